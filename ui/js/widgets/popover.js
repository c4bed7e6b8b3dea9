// One floating panel at a time, placed at an anchor and kept inside the view.
import { el } from '../dom.js';

let current = null;

export function closePopover() {
  if (!current) return;
  const c = current;
  current = null;
  c.cleanup();
  c.node.remove();
  c.onClose?.();
}

export function popover(anchor, element, { width, maxHeight = 420, onClose } = {}) {
  closePopover();
  const root = document.getElementById('popover-root') || document.body;
  const node = el('div', { class: 'popover', attrs: { role: 'dialog' } }, element);
  root.appendChild(node);

  const place = () => {
    const r = anchor.getBoundingClientRect();
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const w = Math.min(width || r.width, vw - 20);
    node.style.width = `${w}px`;
    const below = vh - r.bottom - 10;
    const above = r.top - 10;
    const up = below < 220 && above > below;
    const room = Math.max(80, (up ? above : below) - 6);
    node.style.maxHeight = `${Math.min(maxHeight, room)}px`;
    let left = Math.max(10, Math.min(r.left, vw - 10 - w));
    node.style.left = `${left}px`;
    if (up) { node.style.top = ''; node.style.bottom = `${vh - r.top + 6}px`; node.classList.add('up'); }
    else { node.style.bottom = ''; node.style.top = `${r.bottom + 6}px`; node.classList.remove('up'); }
  };
  place();

  const onDown = (e) => { if (!node.contains(e.target) && !anchor.contains(e.target)) closePopover(); };
  const onKey = (e) => { if (e.key === 'Escape') { e.stopPropagation(); closePopover(); } };
  const onResize = () => closePopover();
  // Registered on the next tick so the click that opened it does not close it.
  const t = setTimeout(() => document.addEventListener('pointerdown', onDown, true), 0);
  document.addEventListener('keydown', onKey, true);
  window.addEventListener('resize', onResize);
  current = {
    node,
    onClose,
    cleanup() {
      clearTimeout(t);
      document.removeEventListener('pointerdown', onDown, true);
      document.removeEventListener('keydown', onKey, true);
      window.removeEventListener('resize', onResize);
    },
  };
  requestAnimationFrame(() => node.classList.add('in'));
  const handle = { el: node, close: () => { if (current?.node === node) closePopover(); }, place };
  return handle;
}

export function popoverOpen() { return !!current; }
