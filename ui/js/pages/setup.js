// Setup (placeholder: choosing paths and diagnostics come with their backend);
// shows the folders the launcher found.
import { el, icon, clear } from '../dom.js';
import { state } from '../state.js';
import { comingSoonPage } from './placeholder.js';

const base = comingSoonPage({
  id: 'setup',
  title: 'Setup',
  iconName: 'setup',
  lead: 'Spielordner, Benutzerordner und BeamMP-Launcher festlegen, Daten neu einlesen und ein Diagnosepaket erstellen.',
  items: [
    ['folder', 'Spiel- und Benutzerordner'],
    ['refresh', 'Spieldaten neu einlesen'],
    ['file', 'Diagnosepaket für den Support'],
  ],
});

function rows() {
  const s = state.status || {};
  const row = (ic, label, value) => el('div', { class: ['path-row', !value && 'missing'] },
    el('span', { class: 'path-ic' }, icon(ic)),
    el('span', { class: 'path-label' }, label),
    value ? el('span', { class: 'path-val', dataset: { noi18n: '' }, title: value }, value) : el('span', { class: 'path-val' }, 'nicht gefunden'));
  // How a start runs: the native build, or the Windows build through Steam's
  // Proton; else why it cannot (a German message, translated like the labels).
  const start = { native: 'nativ', steam: 'über Steam (Proton)', 'steam-flatpak': 'über Steam (Proton)' }[s.gameStart];
  const startText = start || s.gameStartError || 'nicht gefunden';
  const startRow = el('div', { class: ['path-row', !start && 'missing'] },
    el('span', { class: 'path-ic' }, icon(start || !s.gameStartError ? 'play' : 'alert')),
    el('span', { class: 'path-label' }, 'Spielstart'),
    el('span', { class: ['path-val', 'wrap'] }, startText));
  return [
    row('folder', 'Spielordner', s.gamePath),
    startRow,
    row('user', 'Benutzerordner', s.userPath),
    row('server', 'BeamMP-Launcher', s.beammpPath),
    row('layers', 'Cache', s.cacheDir),
  ];
}

let box = null;
const refresh = () => { if (box) clear(box).append(...rows()); };
if (typeof document !== 'undefined') document.addEventListener('data', refresh);

export default {
  id: 'setup',
  enter(section, arg) {
    const first = !section.dataset.built;
    base.enter(section, arg);
    if (first) {
      box = el('div', { class: 'path-list' });
      section.append(el('h2', { class: 'section-title' }, 'Erkannte Ordner'), box);
    }
    refresh();
  },
  leave() {},
};
