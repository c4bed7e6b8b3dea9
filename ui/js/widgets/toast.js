// Short messages in the corner; a click closes them.
import { el, icon } from '../dom.js';

const ICON = { info: 'info', ok: 'check', err: 'alert' };

export function toast(message, kind = 'info', ms = 4200) {
  const root = document.getElementById('toasts');
  if (!root) return null;
  const k = ICON[kind] ? kind : 'info';
  const node = el('div', { class: ['toast', `toast-${k}`], attrs: { role: k === 'err' ? 'alert' : 'status' } },
    el('span', { class: 'toast-ic' }, icon(ICON[k])),
    el('span', { class: 'toast-msg' }, String(message ?? '')));
  let gone = false;
  const close = () => {
    if (gone) return;
    gone = true;
    node.classList.add('out');
    setTimeout(() => node.remove(), 260);
  };
  node.addEventListener('click', close);
  root.appendChild(node);
  requestAnimationFrame(() => node.classList.add('in'));
  setTimeout(close, ms);
  return { el: node, close };
}
