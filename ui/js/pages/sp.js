// Singleplayer: a wizard of vehicle, time and weather, map and spawn; starts
// the game through /api/launch and hands over to the launch overlay.
import { el, clear, icon } from '../dom.js';
import { apiPost, saveSetting, vehImg, levelImg } from '../api.js';
import { state, bus } from '../state.js';
import { navigate } from '../nav.js';
import { showLaunchOverlay } from '../overlay.js';
import { toast } from '../widgets/toast.js';
import { createEnvEditor } from '../envEditor.js';
import { envFromSettings, envPayload, envLabel, timeText, weatherText } from '../envModel.js';
import { vehicleStep } from './sp-vehicle.js';
import { mapStep, spawnTitle } from './sp-map.js';
import {
  defaultLevel, defaultVehicle, rememberedSpawn, findLevel, findVehicle, findConfig, configFor,
} from './sp-logic.js';

const STEPS = ['Fahrzeug', 'Tageszeit & Wetter', 'Karte & Startpunkt'];
const ENV_SAVE_DELAY = 400;
const WX_ICON = { clear: 'sun', cloudy: 'cloud', overcast: 'cloud', rain: 'rain', storm: 'storm', fog: 'fog', snow: 'snow' };
const game = { dataset: { noi18n: '' } };

const sel = { level: '', spawn: '', model: '', config: '' };
let env = null;
let step = 0;
let defaultsDone = false;
let section = null;
let shown = false;
let starting = false;
let envTimer = 0;
let views = {}; // built step views

function applyDefaults() {
  const levels = state.levels || [];
  const vehicles = state.vehicles || [];
  if (!levels.length && !vehicles.length) return false;
  const s = state.settings || {};
  const level = defaultLevel(levels, s);
  sel.level = level?.id || '';
  sel.spawn = rememberedSpawn(level, s);
  const { vehicle, config } = defaultVehicle(vehicles, s);
  sel.model = vehicle?.model || '';
  sel.config = config;
  defaultsDone = true;
  return true;
}

// After a catalogue reload keep what still exists, else take the defaults.
function revalidate() {
  if (!defaultsDone) return applyDefaults();
  const s = state.settings || {};
  if (!findLevel(state.levels || [], sel.level)) {
    const level = defaultLevel(state.levels || [], s);
    sel.level = level?.id || '';
    sel.spawn = rememberedSpawn(level, s);
  }
  const v = findVehicle(state.vehicles || [], sel.model);
  if (!v) {
    const d = defaultVehicle(state.vehicles || [], s);
    sel.model = d.vehicle?.model || '';
    sel.config = d.config;
  } else sel.config = configFor(v, sel.config);
  return true;
}

function scheduleEnvSave() {
  clearTimeout(envTimer);
  envTimer = setTimeout(() => {
    saveSetting({ envTime: env.time, envWeather: env.weather || 'default', envX: envPayload(env) })
      .catch((e) => toast(`Einstellungen nicht gespeichert: ${e.message}`, 'err'));
  }, ENV_SAVE_DELAY);
}

// ---- selection changes -------------------------------------------------

function pickVehicle(model, config) {
  const v = findVehicle(state.vehicles || [], model);
  if (!v) return;
  sel.model = v.model;
  sel.config = configFor(v, config);
  views.vehicle?.selectionChanged();
  drawSummary();
}

function pickLevel(id) {
  const l = findLevel(state.levels || [], id);
  if (!l) return;
  sel.level = l.id;
  sel.spawn = ''; // chosen by hand: the map's default spawn
  views.map?.refreshList();
  views.map?.loadMinimap();
  drawSummary();
}

function pickSpawn(object, fromMap, quiet) {
  sel.spawn = object || '';
  views.map?.spawnChanged(!fromMap && !quiet);
  drawSummary();
}

// ---- layout ----------------------------------------------------------------

let stepNav, body, summary, footer;

function build() {
  clear(section);
  section.classList.add('play', 'play-sp');
  stepNav = el('nav', { class: 'steps' });
  body = el('div', { class: 'sp-body' });
  summary = el('div', { class: 'sp-summary' });
  footer = el('div', { class: 'sp-actions' });
  section.append(
    el('header', { class: 'play-head' },
      el('div', { class: 'play-title' }, el('div', { class: 'kicker' }, 'Freie Fahrt'), el('h1', {}, 'Singleplayer')),
      stepNav),
    body,
    el('footer', { class: 'sp-bar' }, summary, footer),
  );
}

function drawSteps() {
  clear(stepNav);
  STEPS.forEach((label, i) => {
    stepNav.append(el('button', {
      class: `step${i === step ? ' on' : ''}${i < step ? ' done' : ''}`, type: 'button', dataset: { step: String(i) },
      on: { click: () => goStep(i) },
    }, el('span', { class: 'step-n' }, String(i + 1)), el('span', { class: 'step-l' }, label)));
  });
}

function noGameNotice() {
  if (state.status && state.status.gameFound === false) {
    return el('div', { class: 'notice notice-warn' },
      el('b', {}, 'Spiel nicht gefunden'),
      el('span', {}, 'Der Spielordner von BeamNG.drive ist nicht festgelegt.'),
      el('button', { class: 'btn ghost', type: 'button', on: { click: () => navigate('setup') } }, 'Unter Setup festlegen'));
  }
  if (!(state.levels || []).length && !(state.vehicles || []).length) {
    return el('div', { class: 'notice' }, el('b', {}, 'Keine Inhalte gefunden'),
      el('span', {}, 'Es wurden keine Karten und Fahrzeuge gefunden.'));
  }
  return null;
}

function drawBody() {
  views.map?.destroy();
  views.vehicle?.destroy();
  views = {};
  clear(body);
  const notice = noGameNotice();
  if (notice) body.append(notice);
  if (step === 0) {
    views.vehicle = vehicleStep({ vehicles: () => state.vehicles || [], sel: () => sel, pick: pickVehicle });
    body.append(views.vehicle.el);
  } else if (step === 1) {
    const editor = createEnvEditor({
      value: env,
      onChange: (next) => { env = next; drawSummary(); scheduleEnvSave(); },
    });
    views.env = editor;
    body.append(editor.el);
  } else {
    views.map = mapStep({
      levels: () => state.levels || [], sel: () => sel, pickLevel, pickSpawn,
    });
    body.append(views.map.el);
    views.map.loadMinimap();
    requestAnimationFrame(() => views.map?.scrollToCurrent());
  }
}

function lastRide() {
  const s = state.settings || {};
  if (!s.lastLevel || !s.lastModel) return null;
  return { level: s.lastLevel, model: s.lastModel, config: s.lastConfig || '', spawn: s.lastSpawn || '' };
}

function drawSummary() {
  if (!summary) return;
  clear(summary);
  const v = findVehicle(state.vehicles || [], sel.model);
  const c = findConfig(v, sel.config);
  const l = findLevel(state.levels || [], sel.level);
  const item = (i, label, main, sub, img) => el('button', {
    class: `sum-item${step === i ? ' on' : ''}`, type: 'button', on: { click: () => goStep(i) },
  },
  img instanceof Node ? el('span', { class: 'sum-img sum-ic' }, img)
    : img ? el('span', { class: 'sum-img', style: { backgroundImage: `url("${img}")` } }) : el('span', { class: 'sum-img noimg' }),
  el('span', { class: 'sum-txt' }, el('span', { class: 'sum-k' }, label), main, sub));
  summary.append(
    item(0, 'Fahrzeug', el('b', game, v ? v.name : '–'), el('small', game, c?.name || sel.config || ''),
      v?.img ? vehImg(v.model, sel.config, 160) : ''),
    item(1, 'Tageszeit & Wetter', el('b', {}, timeText(env.time)), el('small', {}, weatherText(env)), icon(WX_ICON[env.weather] || 'clock')),
    item(2, 'Karte & Startpunkt', el('b', game, l ? l.title : '–'),
      sel.spawn ? el('small', game, (l && spawnTitle(l.id, sel.spawn)) || sel.spawn) : el('small', {}, 'Standard der Karte'),
      l && l.previews > 0 ? levelImg(l.id, 0, 240) : ''),
  );
  summary.lastChild.querySelector('.sum-img')?.classList.add('wide');
  clear(footer);
  const last = lastRide();
  footer.append(el('button', {
    class: 'btn ghost', type: 'button', disabled: !last || starting, title: last ? 'Letzte Fahrt erneut starten' : 'Noch keine letzte Fahrt',
    dataset: { act: 'last' }, on: { click: () => startLast() },
  }, 'Letzte Fahrt'));
  if (step < STEPS.length - 1) {
    footer.append(el('button', { class: 'btn', type: 'button', dataset: { act: 'next' }, on: { click: () => goStep(step + 1) } }, 'Weiter'));
  }
  footer.append(el('button', {
    class: 'btn primary btn-go', type: 'button', dataset: { act: 'start' }, disabled: starting || !sel.level,
    on: { click: () => start() },
  }, 'Fahrt starten'));
}

function goStep(i) {
  step = Math.max(0, Math.min(STEPS.length - 1, i));
  drawSteps();
  drawBody();
  drawSummary();
}

// ---- start -----------------------------------------------------------------

async function launch(choice) {
  if (starting) return;
  const level = findLevel(state.levels || [], choice.level);
  starting = true;
  drawSummary();
  const request = {
    level: level ? level.id : choice.level,
    model: choice.model || '',
    config: choice.config || '',
    time: Number.isInteger(env.time) ? env.time : -1,
    weather: env.weather || 'default',
    env: envPayload(env),
    spawn: choice.spawn || '',
  };
  try {
    await apiPost('/api/launch', request);
  } catch (e) {
    toast(e.message, 'err', 7000);
    starting = false;
    drawSummary();
    return;
  }
  starting = false;
  Object.assign(state.settings, {
    lastLevel: request.level, lastModel: request.model, lastConfig: request.config, lastSpawn: request.spawn,
  });
  const v = findVehicle(state.vehicles || [], request.model);
  const c = findConfig(v, request.config);
  drawSummary();
  showLaunchOverlay({
    mode: 'sp',
    level: request.level,
    kicker: 'Singleplayer',
    title: level ? level.title : request.level,
    sub: v ? [v.brand, v.name].filter(Boolean).join(' ') + (c ? ` · ${c.name}` : '') : '',
    pills: [envLabel(env)],
  });
}

function start() {
  return launch({ level: sel.level, model: sel.model, config: sel.config, spawn: sel.spawn });
}

function startLast() {
  const last = lastRide();
  if (last) return launch(last);
}

// ---- page hooks ------------------------------------------------------------

function onData() {
  revalidate();
  if (shown) goStep(step);
}

function onGame() {
  // A finished game brings the wizard back to its first step.
  if (state.game?.phase === 'exited') {
    step = 0;
    if (shown) goStep(0);
  }
}

document.addEventListener('data', onData);
bus.addEventListener('game', onGame);

export default {
  id: 'sp',
  enter(sec, arg) {
    section = sec;
    shown = true;
    if (!env) env = envFromSettings(state.settings || {});
    if (!defaultsDone) applyDefaults();
    else revalidate();
    if (arg === 'reset' || arg?.reset || arg?.step === 0) step = 0;
    else if (typeof arg?.step === 'number') step = arg.step;
    build();
    goStep(step);
  },
  leave() {
    shown = false;
    views.map?.destroy();
  },
};

// For tests and the shell: the current choice.
export function spSelection() {
  return { ...sel, env: env ? { ...env, x: { ...env.x } } : null, step };
}
