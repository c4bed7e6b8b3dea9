// Segmented tabs with a sliding indicator.
import { el, icon } from '../dom.js';

export function segTabs(tabs, value, onChange) {
  let val = value;
  const ind = el('span', { class: 'seg-ind' });
  const root = el('div', { class: 'seg', attrs: { role: 'tablist' } }, ind);
  const buttons = new Map();
  for (const t of tabs) {
    const b = el('button', { class: 'seg-btn', type: 'button', attrs: { role: 'tab' }, dataset: { id: t.id },
      on: { click: () => { if (t.id === val) return; val = t.id; sync(); onChange?.(val); } } },
      t.icon ? icon(t.icon) : null, el('span', { class: 'seg-label' }, t.label),
      t.count != null ? el('span', { class: 'seg-count' }, String(t.count)) : null);
    buttons.set(t.id, b);
    root.appendChild(b);
  }
  const move = () => {
    const b = buttons.get(val);
    if (!b || !b.offsetWidth) { ind.style.opacity = '0'; return; }
    ind.style.opacity = '1';
    ind.style.width = `${b.offsetWidth}px`;
    ind.style.transform = `translateX(${b.offsetLeft}px)`;
  };
  function sync() {
    for (const [id, b] of buttons) {
      b.classList.toggle('on', id === val);
      b.setAttribute('aria-selected', id === val ? 'true' : 'false');
    }
    requestAnimationFrame(move);
  }
  // The indicator can only be measured once the tabs are laid out.
  if (typeof ResizeObserver === 'function') new ResizeObserver(move).observe(root);
  Object.defineProperty(root, 'value', { get: () => val, set: (v) => { val = v; sync(); } });
  root.setCount = (id, n) => {
    const b = buttons.get(id);
    if (!b) return;
    let c = b.querySelector('.seg-count');
    if (!c) { c = el('span', { class: 'seg-count' }); b.appendChild(c); }
    c.textContent = String(n);
    requestAnimationFrame(move);
  };
  sync();
  return root;
}
