// A dialog over a dimmed backdrop.
import { el, icon } from '../dom.js';

const open = [];

document.addEventListener('keydown', (e) => {
  if (e.key !== 'Escape' || !open.length) return;
  const top = open[open.length - 1];
  if (top.closable) { e.stopPropagation(); top.close(); }
}, true);

export function modal(content, { closable = true, onClose, wide = false, cls } = {}) {
  const root = document.getElementById('modal-root') || document.body;
  const box = el('div', { class: ['modal', wide && 'wide', cls], attrs: { role: 'dialog', 'aria-modal': 'true' } });
  if (closable) box.appendChild(el('button', { class: 'modal-x', type: 'button', title: 'Schließen', on: { click: () => handle.close() } }, icon('close')));
  box.appendChild(content);
  const back = el('div', { class: 'modal-back' }, box);
  let done = false;
  const handle = {
    el: box,
    closable,
    close() {
      if (done) return;
      done = true;
      const i = open.indexOf(handle);
      if (i >= 0) open.splice(i, 1);
      back.classList.remove('in');
      back.classList.add('out');
      setTimeout(() => back.remove(), 220);
      onClose?.();
    },
    setClosable(v) { handle.closable = v; },
  };
  back.addEventListener('pointerdown', (e) => { if (e.target === back && handle.closable) handle.close(); });
  root.appendChild(back);
  open.push(handle);
  requestAnimationFrame(() => back.classList.add('in'));
  return handle;
}
