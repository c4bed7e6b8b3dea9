// A yes/no question as a dialog.
import { el } from '../dom.js';
import { modal } from './modal.js';

export function confirmDlg(title, text, ok = 'OK', danger = false) {
  return new Promise((resolve) => {
    let answer = false;
    const okBtn = el('button', { class: ['btn', danger ? 'danger' : 'primary'], type: 'button', on: { click: () => { answer = true; m.close(); } } }, ok);
    const body = el('div', { class: 'dlg' },
      el('h3', { class: 'dlg-title' }, title),
      text ? el('p', { class: 'dlg-text' }, text) : null,
      el('div', { class: 'dlg-actions' },
        el('button', { class: 'btn ghost', type: 'button', on: { click: () => m.close() } }, 'Abbrechen'),
        okBtn));
    const m = modal(body, { onClose: () => resolve(answer) });
    setTimeout(() => okBtn.focus(), 30);
  });
}
