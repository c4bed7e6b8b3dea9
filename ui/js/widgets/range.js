// A slider whose track fills up to the value and which shows the value.
import { el } from '../dom.js';

export function rangeSlider({ min = 0, max = 100, step = 1, value, format, onInput, onChange, label } = {}) {
  const input = el('input', { type: 'range', min: String(min), max: String(max), step: String(step) });
  const out = el('span', { class: 'range-val' });
  const root = el('div', { class: 'range' }, label ? el('span', { class: 'range-label' }, label) : null, input, out);
  const show = () => {
    const v = Number(input.value);
    const pct = max > min ? ((v - min) / (max - min)) * 100 : 0;
    root.style.setProperty('--fill', `${Math.max(0, Math.min(100, pct))}%`);
    out.textContent = format ? format(v) : String(v);
  };
  input.value = String(value ?? min);
  input.addEventListener('input', () => { show(); onInput?.(Number(input.value)); });
  input.addEventListener('change', () => onChange?.(Number(input.value)));
  Object.defineProperty(root, 'value', { get: () => Number(input.value), set: (v) => { input.value = String(v); show(); } });
  root.input = input;
  show();
  return root;
}
