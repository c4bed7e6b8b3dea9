// A drop-down button with an optional search for long lists.
import { el, icon, clear } from '../dom.js';
import { popover, closePopover } from './popover.js';

export function selectBox(value, options, onChange) {
  let opts = options || [];
  let val = value;
  const label = el('span', { class: 'sel-label' });
  const sub = el('span', { class: 'sel-sub' });
  const btn = el('button', { class: 'select', type: 'button', attrs: { 'aria-haspopup': 'listbox' } },
    el('span', { class: 'sel-text' }, label, sub), icon('chevDown', 'sel-chev'));

  const render = () => {
    const o = opts.find((x) => x.value === val);
    label.textContent = o ? o.label : (val == null || val === '' ? '–' : String(val));
    sub.textContent = o?.sub ?? '';
    sub.hidden = !o?.sub;
  };

  const open = () => {
    const list = el('div', { class: 'sel-list', attrs: { role: 'listbox' } });
    const box = el('div', { class: 'sel-pop' });
    let search = null;
    if (opts.length > 12) {
      search = el('input', { class: 'sel-search', type: 'search', placeholder: 'Suchen…', attrs: { autocomplete: 'off' } });
      box.appendChild(el('div', { class: 'sel-search-wrap' }, icon('search'), search));
    }
    box.appendChild(list);
    let current = null;
    const fill = (q) => {
      clear(list);
      const needle = (q || '').trim().toLowerCase();
      for (const o of opts) {
        if (needle && !`${o.label} ${o.sub ?? ''}`.toLowerCase().includes(needle)) continue;
        const item = el('button', { class: ['sel-opt', o.value === val && 'on'], type: 'button', attrs: { role: 'option', 'aria-selected': o.value === val ? 'true' : 'false' },
          on: { click: () => { closePopover(); if (o.value !== val) { val = o.value; render(); onChange?.(val, o); } } } },
          el('span', { class: 'sel-opt-label' }, o.label),
          o.sub ? el('span', { class: 'sel-opt-sub' }, o.sub) : null,
          o.value === val ? icon('check', 'sel-opt-check') : null);
        if (o.value === val) current = item;
        list.appendChild(item);
      }
      if (!list.firstChild) list.appendChild(el('div', { class: 'sel-empty' }, 'Keine Treffer'));
    };
    fill('');
    search?.addEventListener('input', () => fill(search.value));
    btn.classList.add('open');
    popover(btn, box, { onClose: () => btn.classList.remove('open') });
    current?.scrollIntoView({ block: 'nearest' });
    search?.focus();
  };
  btn.addEventListener('click', open);

  Object.defineProperty(btn, 'value', { get: () => val, set: (v) => { val = v; render(); } });
  btn.setOptions = (o, v = val) => { opts = o || []; val = v; render(); };
  render();
  return btn;
}
