// The launcher's own update: check, ask, install with progress.
import { state } from './state.js';
import { apiGet } from './api.js';
import { el, clear, icon } from './dom.js';
import { toast } from './widgets/toast.js';
import { modal } from './widgets/modal.js';

let checking = false;
let installing = false;
let lastInfo = null;

// Draws the version chip from the last update check (or none).
export function renderVersionChip(info = lastInfo) {
  lastInfo = info;
  const corner = document.getElementById('corner');
  if (!corner) return;
  const chip = document.getElementById('verChip');
  const current = info?.current || state.status?.appVersion || '';
  if (!current) { chip?.remove(); return; }
  const node = (() => {
    if (info && info.available && info.latest) {
      return el('button', { id: 'verChip', class: 'chip chip-update', type: 'button', on: { click: () => checkUpdate(true) } },
        icon('download'), 'Update auf ', el('b', null, `v${info.latest}`));
    }
    if (info && info.latest && !info.error && !info.available) {
      return el('span', { id: 'verChip', class: 'chip chip-ver' }, icon('check'), `v${current} aktuell`);
    }
    return el('span', { id: 'verChip', class: 'chip chip-ver muted', title: 'Update-Server nicht erreichbar' }, icon('info'), `v${current}`);
  })();
  if (chip) chip.replaceWith(node); else corner.append(node);
}

export async function checkUpdate(manual = false) {
  if (checking) return;
  checking = true;
  let info;
  try {
    info = await apiGet(manual ? '/api/update?manual=1' : '/api/update');
  } catch (e) {
    checking = false;
    renderVersionChip(null);
    if (manual) toast(`Update-Prüfung fehlgeschlagen: ${e.message}`, 'err');
    return;
  }
  checking = false;
  renderVersionChip(info);
  if (!info || !info.configured) { if (manual) toast('Der Update-Server ist noch nicht eingerichtet.', 'info'); return; }
  if (info.error) { if (manual) toast(`Update-Prüfung fehlgeschlagen: ${info.error}`, 'err'); return; }
  if (!info.available) { if (manual) toast(`Du hast die neueste Version (v${info.current}).`, 'ok'); return; }
  if (!manual && info.skipped) return;
  if (info.auto && !manual && !info.installNote) { installUpdate(info); return; }
  askUpdate(info);
}

function askUpdate(info) {
  const body = el('div', { class: 'dlg dlg-update' },
    el('div', { class: 'dlg-icon' }, icon('download')),
    el('h3', { class: 'dlg-title' }, `Update v${info.latest}`),
    el('p', { class: 'dlg-text' }, 'Wollen Sie die Version aktualisieren?'),
    el('p', { class: 'dlg-meta' }, `Installiert: v${info.current}`),
    info.notes ? el('div', { class: 'dlg-notes', dataset: { noi18n: '' } }, info.notes) : null,
    // An update the launcher may not install by itself (no https, no checksum).
    info.installNote ? el('p', { class: 'dlg-err' }, info.installNote) : null,
    info.installNote ? el('div', { class: 'dlg-actions' },
      el('button', { class: 'btn ghost', type: 'button', on: { click: () => m.close() } }, 'Schließen'),
      el('button', { class: 'btn primary', type: 'button', on: { click: () => {
        m.close();
        apiGet('/api/openurl?k=updates').catch(() => {});
      } } }, icon('external'), 'Zur Website')) :
    el('div', { class: 'dlg-actions' },
      el('button', { class: 'btn ghost', type: 'button', on: { click: () => {
        m.close();
        apiGet(`/api/update?a=skip&v=${encodeURIComponent(info.latest)}`).catch(() => {});
      } } }, 'Später'),
      el('button', { class: 'btn primary', type: 'button', on: { click: () => { m.close(); installUpdate(info); } } }, icon('download'), 'Aktualisieren')));
  const m = modal(body);
}

function installUpdate(info) {
  if (installing) return;
  installing = true;
  const fill = el('div', { class: 'bar-fill' });
  const text = el('p', { class: 'dlg-text' }, 'Wird heruntergeladen …');
  const err = el('p', { class: 'dlg-err', hidden: true });
  const actions = el('div', { class: 'dlg-actions' });
  const pct = el('span', { class: 'dlg-pct' }, '0 %');
  const body = el('div', { class: 'dlg dlg-update' },
    el('div', { class: 'dlg-icon' }, icon('download')),
    el('h3', { class: 'dlg-title' }, `Update v${info.latest}`),
    text, el('div', { class: 'bar' }, fill), pct, err, actions);
  const m = modal(body, { closable: false, onClose: () => { installing = false; } });
  const failed = (msg) => {
    err.textContent = msg;
    err.hidden = false;
    clear(actions).append(el('button', { class: 'btn', type: 'button', on: { click: () => m.close() } }, 'Schließen'));
    m.setClosable(true);
  };
  const poll = async () => {
    let st;
    try { st = await apiGet('/api/update?a=status'); } catch { setTimeout(poll, 800); return; }
    const p = Math.max(0, Math.min(1, Number(st?.progress) || 0));
    fill.style.width = `${p * 100}%`;
    pct.textContent = `${Math.round(p * 100)} %`;
    if (st?.phase === 'error') { failed(st.error || 'unbekannter Fehler'); return; }
    if (st?.phase === 'restarting') { fill.style.width = '100%'; pct.textContent = '100 %'; text.textContent = 'Fertig – der Launcher startet neu …'; return; }
    setTimeout(poll, 400);
  };
  apiGet('/api/update?a=install').then(() => poll()).catch((e) => failed(e.message));
}
