// Einstellungen: the game's own settings (six tabs), ReShade and the
// upscaler add-on, and the launcher's settings.
import { el, icon, clear } from '../dom.js';
import { apiGet, apiPost, saveSetting } from '../api.js';
import { state } from '../state.js';
import { toast } from '../widgets/toast.js';
import { segTabs } from '../widgets/segTabs.js';
import { selectBox } from '../widgets/selectBox.js';
import { rangeSlider } from '../widgets/range.js';
import { checkUpdate } from '../update.js';
import { GAME_TABS, VR_ROWS, AA_MODES, UPSCALERS, RENDER_SCALES, aaMode, aaAvailable, nearestScale, internalResolution,
  formatSetting, truthy, asType, choiceFor } from './settings-model.js';

const TABS = [
  { id: 'graphics', label: 'Grafik', icon: 'monitor' },
  { id: 'display', label: 'Anzeige', icon: 'monitor' },
  { id: 'driving', label: 'Fahren', icon: 'car' },
  { id: 'camera', label: 'Kamera', icon: 'camera' },
  { id: 'audio', label: 'Audio', icon: 'volume' },
  { id: 'gameplay', label: 'Gameplay', icon: 'flag' },
  { id: 'launcher', label: 'Launcher', icon: 'sparkle' },
];
const ACCENTS = ['#ff6b1a', '#e8a33d', '#ff3b5c', '#3ddc97', '#22c3ee', '#4f7bff', '#a46bff', '#e8e8ea'];
const READ_ONLY = 'Das Spiel läuft – seine Einstellungen sind bis zum Beenden nur lesbar.';

const view = { values: {}, running: false, upscaler: null, error: '', loaded: false };
let tab = 'graphics';
let body = null;
let note = null;
let saved = null;
let pending = {};
let timer = 0;
let argsTimer = 0;
let reloadTimer = 0;

function showSaved(ok, message) {
  if (!saved) return;
  saved.textContent = ok ? 'Gespeichert' : '';
  saved.classList.toggle('on', ok);
  if (ok) setTimeout(() => { saved.classList.remove('on'); }, 1500);
  if (!ok) toast(`Speichern fehlgeschlagen: ${message}`, 'err');
}

async function flush() {
  clearTimeout(timer);
  const batch = pending;
  pending = {};
  if (!Object.keys(batch).length) return;
  try {
    const answer = await apiPost('/api/gamesettings', batch);
    if (answer?.values) view.values = answer.values;
    showSaved(true);
  } catch (e) {
    showSaved(false, e.message);
    render();
  }
}

function change(key, value) {
  if (view.running) { toast(READ_ONLY, 'err'); render(); return; }
  view.values[key] = value;
  pending[key] = value;
  clearTimeout(timer);
  timer = setTimeout(flush, 350);
}

function reloadSoon() {
  clearTimeout(reloadTimer);
  reloadTimer = setTimeout(load, 700);
}

// A switch: keeps the game's own type (1/0 or true/false).
function toggle(value, onChange, disabled) {
  const b = el('button', { class: 'tgl', type: 'button', attrs: { role: 'switch', 'aria-checked': value ? 'true' : 'false' }, disabled: !!disabled });
  b.addEventListener('click', () => {
    const next = b.getAttribute('aria-checked') !== 'true';
    b.setAttribute('aria-checked', next ? 'true' : 'false');
    onChange(next);
  });
  return b;
}

function row(label, control, hint) {
  return el('div', { class: 'set-row' },
    el('div', { class: 'set-label' }, el('span', { class: 'set-name' }, label), hint ? el('span', { class: 'set-hint' }, hint) : null),
    el('div', { class: 'set-ctl' }, control));
}

function gameRow(def) {
  const v = view.values[def.key];
  if (def.kind === 'toggle') {
    return row(def.label, toggle(truthy(v), (on) => change(def.key, asType(v, on))));
  }
  if (def.kind === 'slider') {
    const n = Number(v);
    const s = rangeSlider({ min: def.min, max: def.max, step: def.step, value: Number.isFinite(n) ? n : def.min,
      format: (x) => formatSetting(def, x), onChange: (x) => change(def.key, x) });
    return row(def.label, s);
  }
  const { options, current } = choiceFor(def.options, v);
  return row(def.label, selectBox(current, options, (x) => change(def.key, x)));
}

function card(title, iconName, ...content) {
  return el('section', { class: 'set-card' },
    el('h2', { class: 'set-card-title' }, icon(iconName), title), ...content);
}

function perfCard() {
  const on = !!state.settings.perfMode;
  return card('Performance-Modus', 'bolt',
    el('p', { class: 'set-lead' }, 'Schaltet für jede Fahrt große Mods ab, die Karte und Fahrzeug nicht brauchen, und senkt teure Grafikeinstellungen. Alles wird danach genau wiederhergestellt.'),
    row('Performance-Modus', toggle(on, async (next) => {
      try { await saveSetting({ perfMode: next }); reloadSoon(); } catch (e) { toast(e.message, 'err'); render(); }
    })));
}

function aaCard() {
  const values = view.values;
  const mode = aaMode(values);
  const gpu = values.GraphicGPU;
  const modes = AA_MODES.filter(([m]) => m === mode || aaAvailable(m, gpu)).map(([value, label]) => ({ value, label }));
  const parts = [row('Kantenglättung / Upscaling', selectBox(mode, modes, (m) => {
    if (m === 'off') change('GraphicAntialias', typeof values.GraphicAntialias === 'boolean' ? false : 0);
    else {
      change('GraphicAntialias', typeof values.GraphicAntialias === 'boolean' ? true : 1);
      change('GraphicAntialiasType', m);
    }
    render();
  }))];
  if (UPSCALERS.has(mode)) {
    const scale = nearestScale(values.GraphicUpscalingQuality);
    parts.push(row('Renderauflösung', selectBox(scale, RENDER_SCALES.map(([value, label]) => ({ value, label })), (s) => { change('GraphicUpscalingQuality', s); render(); }),
      `Intern: ${internalResolution(values.GraphicDisplayResolutions, scale)}`));
    const sharp = Number(values.GraphicUpscalingSharpness);
    parts.push(row('Schärfe', rangeSlider({ min: 0, max: 1, step: 0.05, value: Number.isFinite(sharp) ? sharp : 0, format: (x) => x.toFixed(2),
      onChange: (x) => change('GraphicUpscalingSharpness', x) })));
  }
  return card('Kantenglättung und Upscaling', 'sparkle', ...parts);
}

function vrCard() {
  return card('VR', 'eye',
    row('VR mit dem Spiel starten', toggle(!!state.settings.vrOnStart, (next) => saveSetting({ vrOnStart: next }).catch((e) => toast(e.message, 'err')))),
    ...VR_ROWS.map(gameRow));
}

async function upscalerPost(body) {
  if (view.running) { toast(READ_ONLY, 'err'); render(); return; }
  try {
    view.upscaler = await apiPost('/api/upscaler', body);
    showSaved(true);
    render();
    reloadSoon();
  } catch (e) {
    toast(e.message, 'err');
    reloadSoon();
  }
}

function reshadeCard() {
  const u = view.upscaler;
  // A native Linux game has no ReShade or DLSS: the section stays hidden.
  if (!u || u.nativeLinux) return null;
  const parts = [];
  if (u.reshadeInstalled) parts.push(row('ReShade', toggle(u.reshade, (on) => upscalerPost({ reshade: on }))));
  else parts.push(el('p', { class: 'set-lead' }, 'ReShade ist nicht installiert (ReShade.ini und dxgi.dll im Bin64-Ordner).'));
  for (const a of u.addons || []) {
    const addon = row(a.name, toggle(a.enabled, (on) => upscalerPost({ addon: a.name, enabled: on })), a.file);
    addon.querySelector('.set-label').setAttribute('data-noi18n', '');  // file names stay as they are
    parts.push(addon);
  }
  const fsr = u.fsr;
  if (fsr?.available) {
    parts.push(row('Nachschärfen (AMD CAS)', toggle(fsr.enabled, (on) => upscalerPost({ fsr: { enabled: on } }))));
    parts.push(row('Schärfe (CAS)', rangeSlider({ min: 0, max: 1, step: 0.05, value: fsr.sharpening, format: (x) => x.toFixed(2),
      onChange: (x) => upscalerPost({ fsr: { sharpening: x } }) })));
    parts.push(row('Kontrast (CAS)', rangeSlider({ min: 0, max: 1, step: 0.05, value: fsr.contrast, format: (x) => x.toFixed(2),
      onChange: (x) => upscalerPost({ fsr: { contrast: x } }) })));
  }
  if (u.dlss) {
    parts.push(row('DLSS-Feed', toggle(u.dlss.enabled === '1' || u.dlss.enabled === 'true', (on) => upscalerPost({ dlss: { enabled: on ? '1' : '0' } }))));
    parts.push(row('DLSS-Preset', selectBox(u.dlss.preset || 'K', ['J', 'K', 'L', 'M'].map((p) => ({ value: p, label: p })),
      (p) => upscalerPost({ dlss: { preset: p } }))));
    const res = el('input', { class: 'input set-input', value: u.dlss.work_resolution || '', attrs: { 'aria-label': 'Arbeitsauflösung' } });
    res.addEventListener('change', () => upscalerPost({ dlss: { work_resolution: res.value } }));
    parts.push(row('Arbeitsauflösung', res));
  }
  return card('ReShade und Upscaler-Add-on', 'sparkle', ...parts);
}

function launcherTab() {
  const s = state.settings;
  const save = (patch) => saveSetting(patch).then(() => render()).catch((e) => toast(e.message, 'err'));
  const accent = el('div', { class: 'set-swatches', attrs: { 'data-noi18n': true } }, ACCENTS.map((c) => el('button', {
    class: ['swatch', (s.accent || ACCENTS[0]) === c && 'on'], type: 'button', style: { '--c': c }, attrs: { 'aria-label': c },
    on: { click: () => save({ accent: c }) } })));
  const args = el('input', { class: 'input set-input', value: s.extraArgs || '', placeholder: 'z. B. -gfx vk', attrs: { 'aria-label': 'Weitere Startparameter' } });
  args.addEventListener('input', () => { clearTimeout(argsTimer); argsTimer = setTimeout(() => saveSetting({ extraArgs: args.value }).catch((e) => toast(e.message, 'err')), 600); });
  const choice = (key, options) => selectBox(s[key], options.map(([value, label]) => ({ value, label })), (v) => save({ [key]: v }));
  return [
    card('Aussehen', 'sparkle',
      row('Akzentfarbe', accent),
      row('HUD-Größe', rangeSlider({ min: 1, max: 6, step: 1, value: s.uiScale || 3, format: (x) => (x === 3 ? '3 (Standard)' : String(x)), onChange: (x) => save({ uiScale: x }) })),
      row('Animationen', choice('animations', [['full', 'Voll'], ['reduced', 'Reduziert'], ['off', 'Aus']])),
      row('Intro', toggle(!s.skipIntro, (on) => save({ skipIntro: !on }))),
      row('Sprache', choice('language', [['de', 'Deutsch'], ['en', 'English'], ['fr', 'Français'], ['ru', 'Русский']]))),
    card('Spielstart', 'play',
      row('Fenstermodus', choice('windowMode', [['default', 'Wie im Spiel'], ['fullscreen', 'Vollbild'], ['windowed', 'Fenster']])),
      row('Abgesicherter Modus', toggle(!!s.safeMode, (on) => save({ safeMode: on })), '-safemode'),
      row('Konsole', toggle(!!s.consoleLog, (on) => save({ consoleLog: on })), '-console'),
      row('Weitere Startparameter', args),
      row('Nach dem Start', choice('afterLaunch', [['minimize', 'Im Hintergrund'], ['keep', 'Offen lassen'], ['close', 'Schließen']])),
      row('Eigenes Pausemenü im Spiel', toggle(!s.noInGameMenu, (on) => save({ noInGameMenu: !on })))),
    card('Multiplayer', 'users',
      row('Zusatzserver zeigen', toggle(!!s.showAux, (on) => save({ showAux: on }))),
      row('Automatisch beitreten', toggle(!!s.autoJoin, (on) => save({ autoJoin: on }))),
      row('Online mitzählen', toggle(!s.noOnlineCount, (on) => save({ noOnlineCount: !on }))),
      row('Serverliste aktualisieren', choice('serverRefresh', [[0, 'Nie'], [30, 'Alle 30 s'], [60, 'Jede Minute'], [300, 'Alle 5 Minuten']]))),
    card('Wartung', 'download',
      row('Automatisch aktualisieren', toggle(!!s.autoUpdate, (on) => save({ autoUpdate: on }))),
      el('div', { class: 'set-actions' },
        el('button', { class: 'btn ghost', type: 'button', on: { click: () => checkUpdate(true) } }, icon('download'), 'Jetzt prüfen'),
        el('button', { class: 'btn ghost', type: 'button', on: { click: async () => {
          try { await apiPost('/api/rescan'); toast('Spieldaten werden neu eingelesen …', 'info'); } catch (e) { toast(e.message, 'err'); }
        } } }, icon('refresh'), 'Neu einlesen'),
        el('button', { class: 'btn ghost', type: 'button', on: { click: async () => {
          try { await apiPost('/api/clearcache'); toast('Cache geleert', 'ok'); } catch (e) { toast(e.message, 'err'); }
        } } }, icon('trash'), 'Cache leeren'))),
  ];
}

function render() {
  if (!body) return;
  clear(note);
  if (view.error) note.append(el('div', { class: 'set-note err' }, icon('alert'), `Spiel-Einstellungen konnten nicht gelesen werden: ${view.error}`));
  else if (view.running && tab !== 'launcher') note.append(el('div', { class: 'set-note' }, icon('info'), 'BeamNG.drive läuft – es überschreibt seine Einstellungen beim Beenden. Die Spiel-Einstellungen sind bis dahin nur lesbar.'));
  clear(body);
  body.classList.toggle('readonly', view.running && tab !== 'launcher');
  if (tab === 'launcher') { body.append(...launcherTab()); return; }
  if (!view.loaded) return;
  const cards = [];
  if (tab === 'graphics') cards.push(perfCard());
  for (const group of GAME_TABS[tab] || []) {
    const rows = group.rows.map((def) => {
      if (def.key === 'GraphicGPU') {
        const gpu = view.values.GraphicGPU;
        if (!gpu) return null;
        const box = selectBox(gpu, [{ value: gpu, label: gpu }], (x) => change(def.key, x));
        box.setAttribute('data-noi18n', '');  // the card's name as the game found it
        return row(def.label, box);
      }
      return gameRow(def);
    });
    cards.push(card(group.title, 'settings', ...rows));
  }
  if (tab === 'graphics') cards.push(aaCard(), vrCard(), reshadeCard());
  body.append(...cards.filter(Boolean));
}

async function load() {
  try {
    const answer = await apiGet('/api/gamesettings');
    view.values = answer.values || {};
    view.running = !!answer.running;
    view.upscaler = answer.upscaler || null;
    view.error = '';
  } catch (e) {
    view.error = e.message;
  }
  view.loaded = true;
  render();
}

export default {
  id: 'settings',
  enter(section) {
    if (!section.dataset.built) {
      section.dataset.built = '1';
      saved = el('span', { class: 'set-saved', attrs: { 'aria-live': 'polite' } });
      note = el('div', { class: 'set-notes' });
      body = el('div', { class: 'set-body' });
      const tabs = segTabs(TABS, tab, (t) => { flush(); tab = t; render(); });
      clear(section).append(
        el('header', { class: 'page-head set-head' },
          el('div', null, el('div', { class: 'page-kicker' }, icon('settings'), 'Varnix.drive'), el('h1', null, 'Einstellungen')),
          saved),
        el('div', { class: 'set-tabs' }, tabs), note, body);
    }
    load();
  },
  leave() { flush(); },
};
