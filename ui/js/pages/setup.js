// Setup: where the launcher found the game, its user folder and BeamMP, the
// system at a glance, and the support tools (diagnostics, re-scan, reset).
import { el, icon, clear } from '../dom.js';
import { state } from '../state.js';
import { apiGet, apiPost, saveSetting } from '../api.js';
import { toast } from '../widgets/toast.js';

let section = null;
let info = null;       // the last /api/setup answer
let diagFile = '';     // the last diagnostics archive

// The shell's catalogue reload (imported when needed: the shell imports the pages).
async function loadData() {
  const app = await import('../app.js');
  return app.loadData();
}

const baseName = (p) => String(p || '').split(/[\\/]/).filter(Boolean).pop() || '';

async function loadSetup() {
  try {
    info = await apiGet('/api/setup');
  } catch (e) {
    toast(`Setup-Daten konnten nicht geladen werden: ${e.message}`, 'err');
  }
  render();
}

function openWhat(what) {
  apiGet(`/api/open?what=${encodeURIComponent(what)}`).catch((e) => toast(e.message, 'err'));
}

async function choose(kind, key) {
  let r;
  try { r = await apiGet(`/api/browse?kind=${encodeURIComponent(kind)}`); } catch (e) { toast(e.message, 'err'); return; }
  if (!r || !r.path) return;  // cancelled
  if (kind === 'folder' && !r.valid) { toast('In diesem Ordner wurde BeamNG.drive nicht gefunden.', 'err', 6000); return; }
  try {
    await saveSetting({ [key]: r.path });
  } catch (e) { toast(e.message, 'err'); return; }
  if (key === 'gamePath' || key === 'userPath') {
    toast('Pfad gesetzt – Daten werden neu eingelesen …', 'ok');
    await loadData();
  } else {
    toast('Pfad gesetzt', 'ok');
  }
  loadSetup();
}

async function clearCache() {
  try { await apiPost('/api/clearcache'); toast('Cache geleert', 'ok'); } catch (e) { toast(e.message, 'err'); }
}

async function openMods() {
  try { await apiPost('/api/mods', { action: 'open' }); } catch (e) { toast(e.message, 'err'); }
}

async function makeDiagnostics(btn) {
  btn.disabled = true;
  try {
    const r = await apiPost('/api/diagnostics');
    diagFile = r?.file || '';
    try { await navigator.clipboard?.writeText(diagFile); } catch { /* copying is a help, not a must */ }
    toast('Diagnosepaket gespeichert', 'ok');
  } catch (e) {
    toast(`Diagnosepaket fehlgeschlagen: ${e.message}`, 'err', 7000);
  } finally {
    btn.disabled = false;
  }
  render();
}

async function rescan(btn) {
  btn.disabled = true;
  try {
    await apiPost('/api/rescan');
    await loadData();
    toast(`${state.levels.length} Karten und ${state.vehicles.length} Fahrzeuge geladen`, 'ok');
  } catch (e) {
    toast(e.message, 'err');
  } finally {
    btn.disabled = false;
  }
  loadSetup();
}

async function resetDetection() {
  try {
    await saveSetting({ gamePath: '', userPath: '', beammpPath: '' });
    toast('Pfade werden wieder automatisch erkannt', 'ok');
    await loadData();
  } catch (e) { toast(e.message, 'err'); }
  loadSetup();
}

const btn = (ic, label, onClick, cls = 'ghost') =>
  el('button', { class: `btn sm ${cls}`, type: 'button', on: { click: (e) => onClick(e.currentTarget) } }, icon(ic), label);

// One folder row: label, the path (cut cleanly when long), an "automatisch"
// badge for paths nobody set by hand, and its buttons.
function pathRow({ ic, label, value, sub, auto, optional, actions = [] }) {
  const missing = !value;
  return el('div', { class: ['path-row', 'setup-row', missing && !optional && 'missing'] },
    el('span', { class: 'path-ic' }, icon(ic)),
    el('span', { class: 'path-label' }, label),
    el('span', { class: 'setup-val' },
      value
        ? el('span', { class: 'path-val', dataset: { noi18n: '' }, title: value }, value)
        : el('span', { class: 'path-val' }, optional ? 'nicht eingerichtet (optional)' : 'nicht gefunden'),
      sub ? el('span', { class: 'setup-sub', dataset: { noi18n: '' } }, sub) : null,
      auto && value ? el('span', { class: 'setup-badge' }, 'automatisch') : null),
    el('span', { class: 'setup-actions' }, ...actions));
}

function factRow(label, value, noi18n = true) {
  return el('div', { class: 'setup-fact' },
    el('span', { class: 'setup-fact-label' }, label),
    el('span', { class: 'setup-fact-val', dataset: noi18n ? { noi18n: '' } : {}, title: value }, value || '–'));
}

// How a start runs: the native build, or the Windows build through Steam's
// Proton; else why it cannot (a German message, translated like the labels).
function startRow(st) {
  const start = { native: 'nativ', steam: 'über Steam (Proton)', 'steam-flatpak': 'über Steam (Proton)' }[st.gameStart];
  return el('div', { class: ['path-row', 'setup-row', !start && 'missing'] },
    el('span', { class: 'path-ic' }, icon(start || !st.gameStartError ? 'play' : 'alert')),
    el('span', { class: 'path-label' }, 'Spielstart'),
    el('span', { class: 'setup-val' }, el('span', { class: ['path-val', 'wrap'] }, start || st.gameStartError || 'nicht gefunden')),
    el('span', { class: 'setup-actions' }));
}

function render() {
  if (!section) return;
  const s = info || {};
  const set = state.settings || {};
  const st = state.status || {};
  const folders = el('div', { class: 'path-list setup-list' },
    pathRow({ ic: 'folder', label: 'Spielordner', value: s.gamePath, sub: s.gameVersion ? `Version ${s.gameVersion}` : '',
      auto: !set.gamePath,
      actions: [s.gamePath ? btn('external', 'Öffnen', () => openWhat('game')) : null, btn('folder', 'Ändern', () => choose('folder', 'gamePath'))] }),
    startRow(st),
    pathRow({ ic: 'user', label: 'Benutzerordner', value: s.userPath, auto: !set.userPath,
      actions: [s.userPath ? btn('external', 'Öffnen', () => openWhat('user')) : null, btn('folder', 'Ändern', () => choose('userfolder', 'userPath'))] }),
    pathRow({ ic: 'box', label: 'Mods', value: s.modsDir, auto: true,
      actions: [s.modsDir ? btn('external', 'Öffnen', openMods) : null] }),
    pathRow({ ic: 'server', label: 'BeamMP-Launcher', value: s.beammpPath, auto: !set.beammpPath, optional: true,
      actions: [btn('globe', 'BeamMP', () => openWhat('beammp')), btn('file', 'Ändern', () => choose('file', 'beammpPath'))] }),
    pathRow({ ic: 'code', label: 'Programm', value: s.launcherExe, actions: [btn('external', 'Zeigen', () => openWhat('launcher'))] }),
    pathRow({ ic: 'settings', label: 'Einstellungen & Log', value: s.configDir, actions: [btn('external', 'Öffnen', () => openWhat('config'))] }),
    pathRow({ ic: 'layers', label: 'Cache', value: s.cacheDir,
      actions: [btn('external', 'Öffnen', () => openWhat('cache')), btn('trash', 'Leeren', clearCache)] }));

  const system = el('div', { class: 'setup-facts' },
    factRow('Launcher', s.appVersion ? `v${s.appVersion}` : ''),
    factRow('BeamNG.drive', s.gameVersion || (s.gameFound === false ? 'nicht gefunden' : ''), !!s.gameVersion),
    factRow('Karten', String(state.levels.length)),
    factRow('Fahrzeuge', String(state.vehicles.length)),
    s.browser ? factRow('Browser', baseName(s.browser)) : factRow('Browser', 'Standardbrowser', false),
    factRow('Betriebssystem', s.os || ''));

  const support = el('div', { class: 'setup-support' },
    el('div', { class: 'setup-card' },
      el('div', { class: 'setup-card-head' }, icon('file'), el('h3', null, 'Diagnosepaket')),
      el('p', null, 'Packt Versionen, Pfade, Logs und Einstellungen (ohne Schlüssel) in eine Zip-Datei für den Support.'),
      btn('download', 'Diagnosepaket erstellen', makeDiagnostics, 'primary'),
      diagFile ? el('p', { class: 'setup-file' }, el('span', null, 'Gespeichert: '),
        el('span', { class: 'path-val', dataset: { noi18n: '' }, title: diagFile }, diagFile)) : null),
    el('div', { class: 'setup-card' },
      el('div', { class: 'setup-card-head' }, icon('refresh'), el('h3', null, 'Neu einlesen')),
      el('p', null, 'Liest Karten, Fahrzeuge und Mods neu aus dem Spielordner.'),
      btn('refresh', 'Neu einlesen', rescan)),
    el('div', { class: 'setup-card' },
      el('div', { class: 'setup-card-head' }, icon('history'), el('h3', null, 'Automatische Erkennung')),
      el('p', null, 'Vergisst die selbst gewählten Pfade und sucht Spiel, Benutzerordner und BeamMP wieder selbst.'),
      btn('history', 'Zurücksetzen', resetDetection)));

  clear(section).append(
    el('header', { class: 'page-head' },
      el('div', { class: 'page-kicker' }, icon('setup'), 'Varnix.drive'),
      el('h1', null, 'Setup')),
    el('h2', { class: 'section-title' }, 'Ordner'),
    folders,
    el('h2', { class: 'section-title' }, 'System'),
    system,
    el('h2', { class: 'section-title' }, 'Support'),
    support);
}

if (typeof document !== 'undefined') document.addEventListener('data', () => { if (section?.isConnected) render(); });

export default {
  id: 'setup',
  enter(sec) {
    section = sec;
    render();
    loadSetup();
  },
  leave() {},
};
