// The pause menu: inside the game (?ov), as the pause window over the game
// (?win) or as a plain page of the launcher. Everything from the game, mods
// or the catalogue is shown as text, never as markup (el() makes text nodes).
import { el, clear, icon, fillIcons, picture } from './dom.js';
import { logo } from './brand.js';
import { setLanguage } from './i18n.js';
import { createEnvEditor } from './envEditor.js';
import { envPayload } from './envModel.js';
import { rangeSlider } from './widgets/range.js';
import { vehImg } from './api.js';
import { fmtNum } from './format.js';
import { createLink, configPath } from './pauseLink.js';
import { SETTINGS_TABS, choicesFor } from './pauseSettings.js';
import { formatSetting, truthy, asType } from './pages/settings-model.js';

const link = createLink();
const ov = link.mode === 'ov';
const data = { settings: {}, levels: [], vehicles: [] };
let status = {};

// ---- pictures ----

// A vehicle picture: the preview made for mod vehicles, else the game's own
// file (inside the game) or the launcher's picture endpoint.
function vehiclePic(v, c) {
  if (ov) {
    const thumb = (c && c.thumb) || (!c && v.thumb);
    if (thumb) return thumb;
    const path = c ? c.imgPath : v.imgPath;
    return path ? `/${String(path).replace(/^\/+/, '')}` : '';
  }
  return vehImg(v.model, c ? c.id : '', 320);
}

// ---- the batching of environment edits ----

// Edits within 120 ms go to the game as one "env" command with the changed
// keys and the keys set back to the map's value.
export function envDiff(before, after) {
  const out = {};
  const reset = [];
  for (const [k, v] of Object.entries(after)) if (before[k] !== v) out[k] = v;
  for (const k of Object.keys(before)) if (!(k in after)) reset.push(k);
  if (reset.length) out.reset = reset;
  return out;
}

function envValues(env) {
  const p = envPayload(env);
  if (Number.isInteger(env.time) && env.time >= 0) p.time = env.time;
  return p;
}

// ---- views ----

const body = () => document.getElementById('pzView');
const menuEl = () => document.getElementById('pzMenu');
let backTo = null;

function openView(title, content, { wide = false } = {}) {
  const v = body();
  clear(v);
  v.append(
    el('div', { class: 'pz-view-head' },
      el('button', { class: 'pz-back', type: 'button', title: 'Zurück', on: { click: closeView } }, icon('chevLeft'), el('span', {}, 'Zurück')),
      el('h2', {}, title)),
    content);
  fillIcons(v);
  document.body.classList.add('pz-in-view');
  document.body.classList.toggle('pz-wide', wide);
  link.wide(wide);
  backTo = closeView;
  const first = v.querySelector('input, button:not(.pz-back)');
  if (first) first.focus({ preventScroll: true });
}

function closeView() {
  clear(body());
  document.body.classList.remove('pz-in-view', 'pz-wide');
  link.wide(false);
  backTo = null;
  const b = menuEl().querySelector('button');
  if (b) b.focus({ preventScroll: true });
}

function vehicleView() {
  let type = 'cars';
  let query = '';
  let chosen = null;
  const list = el('div', { class: 'pz-list' });
  const side = el('div', { class: 'pz-configs' });
  const search = el('input', { class: 'pz-search', type: 'search', placeholder: 'Fahrzeug suchen', on: { input: () => { query = search.value.trim().toLowerCase(); draw(); } } });
  const tabs = el('div', { class: 'pz-tabs' }, ...[['cars', 'Autos'], ['mods', 'Mods'], ['all', 'Alle']].map(([id, label]) =>
    el('button', { type: 'button', class: id === type ? 'on' : '', dataset: { t: id }, on: { click: () => { type = id; for (const b of tabs.children) b.classList.toggle('on', b.dataset.t === id); draw(); } } }, label)));

  const fits = (v) => {
    if (type === 'cars' && !['car', 'truck'].includes(String(v.type || '').toLowerCase())) return false;
    if (type === 'mods' && !v.mod) return false;
    if (!query) return true;
    return `${v.name} ${v.brand} ${v.model}`.toLowerCase().includes(query);
  };

  function choose(v) {
    chosen = v;
    for (const r of list.children) r.classList.toggle('on', r.dataset.model === v.model);
    clear(side);
    const configs = Array.isArray(v.configs) && v.configs.length ? v.configs : [{ id: v.defaultConfig || '', name: v.name }];
    side.append(el('div', { class: 'pz-configs-head', dataset: { noi18n: '' } }, el('b', {}, v.name), el('span', { class: 'muted' }, v.brand || '')));
    for (const c of configs) {
      const args = { model: v.model, config: configPath(v.model, c.id) };
      side.append(el('div', { class: 'pz-config', dataset: { config: c.id } },
        picture(vehiclePic(v, c.id ? c : null), 'pz-config-img'),
        el('div', { class: 'pz-config-txt' }, el('b', { dataset: { noi18n: '' } }, c.name || c.id),
          el('span', { class: 'muted small' }, c.power > 0 ? `${fmtNum(c.power)} kW` : '')),
        el('button', { type: 'button', class: 'pz-btn pz-go', on: { click: () => link.send('vehicle', args) } }, 'Fahren'),
        el('button', { type: 'button', class: 'pz-btn pz-spawn', title: 'Zusätzlich daneben spawnen', on: { click: () => link.send('spawnnew', args) } }, '+ Spawnen')));
    }
  }

  function draw() {
    clear(list);
    const shown = data.vehicles.filter(fits);
    if (!shown.length) list.append(el('div', { class: 'pz-empty muted' }, 'Keine Fahrzeuge gefunden.'));
    for (const v of shown.slice(0, 400)) {
      list.append(el('button', { type: 'button', class: `pz-veh${chosen === v ? ' on' : ''}`, dataset: { model: v.model }, on: { click: () => choose(v) } },
        picture(vehiclePic(v, null), 'pz-veh-img'),
        el('span', { class: 'pz-veh-txt', dataset: { noi18n: '' } }, el('b', {}, v.name || v.model), el('span', { class: 'muted small' }, v.brand || (v.mod ? 'Mod' : '')))));
    }
  }
  draw();
  const current = data.vehicles.find((v) => v.model === status.model);
  if (current) choose(current);
  openView('Fahrzeug wechseln', el('div', { class: 'pz-vehicles' }, el('div', { class: 'pz-vehicles-side' }, search, tabs, list), side), { wide: true });
}

function tuningView() {
  const tiles = [['parts', 'Teile', 'wrench'], ['tuning', 'Tuning', 'gauge'], ['appearance', 'Lackierung', 'sparkle'], ['occupants', 'Insassen', 'user'], ['other', 'Sonstiges', 'dots']];
  openView('Fahrzeug-Tuning', el('div', { class: 'pz-tiles' },
    ...tiles.map(([tab, label, ic]) => el('button', { type: 'button', class: 'pz-tile', on: { click: () => link.send('vehcfg', { tab }) } }, icon(ic), el('span', {}, label))),
    el('button', { type: 'button', class: 'pz-tile', on: { click: () => link.send('vehsave') } }, icon('download'), el('span', {}, 'Konfiguration speichern')),
    el('button', { type: 'button', class: 'pz-tile', on: { click: () => link.send('mirrors') } }, icon('eye'), el('span', {}, 'Spiegel einstellen'))));
}

function envView() {
  const start = { time: Number.isFinite(status.tod) ? -1 : -1, weather: 'default', x: {} };
  let sent = envValues(start);
  let timer = 0;
  let latest = start;
  const editor = createEnvEditor({
    value: start, compact: true,
    onChange: (env) => {
      latest = env;
      clearTimeout(timer);
      timer = setTimeout(() => {
        const next = envValues(latest);
        const diff = envDiff(sent, next);
        sent = next;
        if (Object.keys(diff).length) link.send('env', diff);
      }, 120);
    },
  });
  openView('Wetter & Zeit', el('div', { class: 'play pz-env' }, editor.el), { wide: true });
}

function trafficView() {
  const t = { amount: 16, police: 2, parked: 20, mods: false, simple: false };
  const presets = [['Leer', 0, 0, 0], ['Ruhig', 6, 0, 8], ['Stadt', 16, 2, 20], ['Rushhour', 32, 4, 30], ['Verfolgung', 10, 8, 10]];
  const sliders = {};
  const slider = (key, label, max) => {
    sliders[key] = rangeSlider({ min: 0, max, step: 1, value: t[key], label, format: (v) => String(v), onInput: (v) => { t[key] = v; } });
    return el('div', { class: 'pz-row' }, el('span', { class: 'pz-row-l' }, label), sliders[key]);
  };
  const sw = (key, label) => el('label', { class: 'pz-row pz-switch' }, el('span', { class: 'pz-row-l' }, label),
    el('input', { type: 'checkbox', checked: t[key], on: { change: (e) => { t[key] = e.target.checked; } } }));
  openView('Verkehr', el('div', { class: 'pz-stack' },
    el('div', { class: 'pz-chips' }, ...presets.map(([label, a, p, k]) => el('button', {
      type: 'button', class: 'pz-chip', on: { click: () => { Object.assign(t, { amount: a, police: p, parked: k }); for (const [key, s] of Object.entries(sliders)) s.value = t[key]; } },
    }, label))),
    slider('amount', 'Fahrzeuge', 60), slider('police', 'Polizei', 20), slider('parked', 'Geparkt', 60),
    sw('mods', 'Mod-Fahrzeuge'), sw('simple', 'Leichte Fahrzeuge'),
    el('div', { class: 'pz-actions' },
      el('button', { type: 'button', class: 'pz-btn pz-primary', on: { click: () => link.send('traffic', { ...t }) } }, 'Verkehr spawnen'),
      el('button', { type: 'button', class: 'pz-btn', on: { click: () => link.send('traffic', { amount: 0, police: 0, parked: 0, mods: false, simple: false }) } }, 'Alle entfernen'))));
}

function slowView() {
  const speeds = [[1, '1×'], [0.5, '1/2'], [0.25, '1/4'], [0.1, '1/10']];
  openView('Zeitlupe', el('div', { class: 'pz-chips' }, ...speeds.map(([value, label]) =>
    el('button', { type: 'button', class: 'pz-chip', on: { click: () => link.send('speed', { value }) } }, label))));
}

function splitView() {
  const on = !!status.split?.on;
  openView('Geteilter Bildschirm', el('div', { class: 'pz-stack' },
    el('p', { class: 'muted' }, on ? 'Der geteilte Bildschirm läuft.' : 'Zwei Spieler an einem Bildschirm (nur in der freien Fahrt).'),
    el('div', { class: 'pz-actions' },
      el('button', { type: 'button', class: 'pz-btn pz-primary', on: { click: () => link.send('split', { exit: false }) } }, on ? 'Einstellungen' : 'Einrichten'),
      on ? el('button', { type: 'button', class: 'pz-btn', on: { click: () => link.send('split', { exit: true }) } }, 'Beenden') : null)));
}

// Where a slider stands while the game has not reported its value: at zero
// where the range has it (an offset or exposure), else at its start.
const unknownAt = (row) => (row.min <= 0 && row.max >= 0 ? 0 : row.min);

function settingRow(row) {
  const set = status.set || {};
  if (row.display) {
    const d = status.disp || {};
    const res = el('input', { class: 'pz-input', value: d.res || '', placeholder: '1920 1080' });
    return el('div', { class: 'pz-row' }, el('span', { class: 'pz-row-l' }, 'Auflösung'), res,
      el('button', { type: 'button', class: 'pz-btn', on: { click: () => link.send('display', { res: res.value.trim(), mode: d.mode ?? '', hz: d.hz ?? '', monitor: d.mon ?? '' }) } }, 'Übernehmen'));
  }
  if (row.vr) {
    return el('div', { class: 'pz-actions' },
      el('button', { type: 'button', class: 'pz-btn', on: { click: () => link.send('vr', { on: !status.vr?.on }) } }, status.vr?.on ? 'VR ausschalten' : 'VR einschalten'),
      el('button', { type: 'button', class: 'pz-btn', on: { click: () => link.send('vr', { center: true }) } }, 'Ansicht zentrieren'));
  }
  const label = el('span', { class: 'pz-row-l', title: row.label }, row.label);
  if (row.kind === 'toggle') {
    const cur = row.cmd ? status[row.statusKey] : set[row.key];
    const box = el('input', { type: 'checkbox', checked: truthy(cur), on: {
      change: (e) => (row.cmd ? link.send(row.cmd) : link.send('set', { key: row.key, value: asType(set[row.key], e.target.checked) })),
    } });
    return el('label', { class: 'pz-row pz-switch', dataset: { key: row.key || row.cmd } }, label, box);
  }
  if (row.kind === 'choice') {
    const { options, selected } = choicesFor(row, status, set[row.key]);
    const sel = el('select', { class: 'pz-input', on: { change: () => link.send('set', { key: row.key, value: options[sel.selectedIndex].value }) } },
      ...options.map((o) => el('option', { value: String(o.value), selected: String(selected) === String(o.value), dataset: o.raw ? { noi18n: '' } : {} }, o.label)));
    return el('div', { class: 'pz-row', dataset: { key: row.key } }, label, sel);
  }
  const raw = set[row.key];
  const cur = raw == null || raw === '' ? NaN : Number(raw);
  let t = 0;
  const slider = rangeSlider({ min: row.min, max: row.max, step: row.step, value: Number.isFinite(cur) ? cur : unknownAt(row), format: (v) => formatSetting(row, v),
    onInput: (v) => { clearTimeout(t); t = setTimeout(() => link.send('set', { key: row.key, value: v }), 150); } });
  return el('div', { class: 'pz-row pz-range', dataset: { key: row.key } }, label, slider);
}

function settingsView() {
  const rows = el('div', { class: 'pz-set-rows' });
  const tabs = el('div', { class: 'pz-tabs pz-tabs-wrap' });
  const show = (tab) => {
    for (const b of tabs.children) b.classList.toggle('on', b.dataset.t === tab.id);
    clear(rows);
    rows.append(...tab.rows.map(settingRow));
  };
  tabs.append(...SETTINGS_TABS.map((tab) => el('button', { type: 'button', dataset: { t: tab.id }, on: { click: () => show(tab) } }, tab.label)));
  show(SETTINGS_TABS[0]);
  openView('Einstellungen', el('div', { class: 'pz-stack pz-settings' }, tabs, rows), { wide: true });
}

// ---- the menu ----

let quitArmed = 0;
function quit(btn) {
  if (Date.now() - quitArmed > 2500) {
    quitArmed = Date.now();
    btn.classList.add('armed');
    btn.querySelector('span').textContent = 'Wirklich beenden?';
    setTimeout(() => { if (Date.now() - quitArmed >= 2500) { btn.classList.remove('armed'); btn.querySelector('span').textContent = 'Spiel beenden'; } }, 2600);
    return;
  }
  link.send('quit');
}

function item(ic, label, onClick, cls = '') {
  return el('button', { type: 'button', class: `pz-item ${cls}`, on: { click: (e) => onClick(e.currentTarget) } }, icon(ic), el('span', {}, label));
}

function drawMenu() {
  const mp = !!status.mp;
  const m = menuEl();
  clear(m);
  // el() skips empty entries; the DOM's own append would write "null".
  m.append(...[
    item('play', 'Weiterfahren', () => link.send('resume'), 'pz-resume'),
    item('wrench', 'Fahrzeug reparieren', () => link.send('repair')),
    item('refresh', 'Zurücksetzen', () => link.send('reset')),
    item('route', 'Auf die Straße', () => link.send('road')),
    el('div', { class: 'pz-sep' }),
    item('car', 'Fahrzeug wechseln', vehicleView),
    item('wrench', 'Fahrzeug-Tuning', tuningView),
    item('sun', 'Wetter & Zeit', envView),
    mp ? null : item('users', 'Verkehr', trafficView),
    mp ? null : item('clock', 'Zeitlupe', slowView),
    mp || status.split?.can === false ? null : item('layers', 'Geteilter Bildschirm', splitView),
    item('settings', 'Einstellungen', settingsView),
    el('div', { class: 'pz-sep' }),
    item('map', 'Karte', () => link.send('bigmap')),
    item('camera', 'Fotomodus', () => link.send('photomode')),
    mp ? null : item('history', 'Wiederholung', () => link.send('replay')),
    item('monitor', 'HUD-Apps', () => link.send('hudapps')),
    item('focus', 'Radialmenü', () => link.send('radial')),
    el('div', { class: 'pz-sep' }),
    el('div', { class: 'pz-links' },
      el('button', { type: 'button', class: 'pz-link', on: { click: () => link.send('openurl', { key: 'discord' }) } }, 'Discord'),
      el('button', { type: 'button', class: 'pz-link', on: { click: () => link.send('openurl', { key: 'website' }) } }, 'Website')),
    ov ? null : item('home', 'Zum Launcher', () => link.toLauncher()),
    item('power', 'Spiel beenden', quit, 'pz-quit'),
  ].filter(Boolean));
  fillIcons(m);
}

function drawHead() {
  const where = document.getElementById('pzWhere');
  const level = data.levels.find((l) => String(l.id).toLowerCase() === String(status.level || '').toLowerCase());
  const veh = data.vehicles.find((v) => v.model === status.model);
  clear(where);
  where.append(...[
    level || status.level ? el('b', { dataset: { noi18n: '' } }, level ? level.title : status.level) : el('b', {}, 'Pause'),
    veh ? el('span', { class: 'muted', dataset: { noi18n: '' } }, `${veh.brand ? `${veh.brand} ` : ''}${veh.name}`) : null,
  ].filter(Boolean));
}

function applySettings(s) {
  const accent = /^#[0-9a-f]{3,8}$/i.test(s.accent || '') ? s.accent : '#ff6b1a';
  document.documentElement.style.setProperty('--accent', accent);
  document.body.classList.toggle('reduced', s.animations === 'reduced');
  document.body.classList.toggle('noanim', s.animations === 'off');
  setLanguage(s.language || 'de');
}

function onKey(e) {
  if (e.target instanceof HTMLInputElement && e.target.type !== 'checkbox' && e.target.type !== 'range' && e.key !== 'Escape') return;
  if (e.key === 'Escape') {
    e.preventDefault();
    if (backTo) backTo();
    else link.send('resume');
    return;
  }
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    const scope = backTo ? body() : menuEl();
    const items = [...scope.querySelectorAll('button:not([disabled])')].filter((b) => b.offsetParent !== null);
    if (!items.length) return;
    e.preventDefault();
    const i = items.indexOf(document.activeElement);
    const next = e.key === 'ArrowDown' ? (i + 1) % items.length : (i <= 0 ? items.length - 1 : i - 1);
    items[next].focus();
    return;
  }
  if (!ov && !backTo && (e.key === 'r' || e.key === 'R') && !e.ctrlKey && !e.metaKey && !e.altKey) link.send('reset');
}

async function boot() {
  document.body.classList.add(`pz-${link.mode}`);
  document.getElementById('pzLogo').append(logo(true));
  const loaded = await link.load();
  Object.assign(data, loaded);
  applySettings(data.settings);
  drawMenu();
  drawHead();
  document.addEventListener('keydown', onKey);
  link.on('status', (s) => {
    const wasMp = !!status.mp;
    status = s && typeof s === 'object' ? s : {};
    if (wasMp !== !!status.mp) drawMenu();
    drawHead();
  });
  link.on('open', () => { closeView(); });
  link.on('menu', () => {
    const bg = document.getElementById('pzBg');
    const url = link.background();
    if (url) bg.style.backgroundImage = `url("${url}")`;
  });
  link.start();
  const first = menuEl().querySelector('button');
  if (first) first.focus({ preventScroll: true });
  document.body.dataset.ready = '1';
}

boot();
