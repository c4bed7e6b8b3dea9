// Steuerung: every input device with its bindings, and a wheel's steering
// angle and force feedback.
import { el, icon, clear } from '../dom.js';
import { apiGet, apiPost } from '../api.js';
import { toast } from '../widgets/toast.js';
import { rangeSlider } from '../widgets/range.js';

const TYPES = {
  keyboard: ['keyboard', 'Tastatur'], mouse: ['dots', 'Maus'], wheel: ['wheel', 'Lenkrad'],
  joystick: ['controls', 'Joystick / Pedale'], xinput: ['controls', 'Gamepad'], gamepad: ['controls', 'Gamepad'],
  controller: ['controls', 'Controller'],
};
const AXES = { xaxis: 'X-Achse', yaxis: 'Y-Achse', zaxis: 'Z-Achse', rxaxis: 'RX-Achse', ryaxis: 'RY-Achse', rzaxis: 'RZ-Achse', slider: 'Schieberegler' };
const NOT_APPLIED = {
  angle: 'Lenkwinkel nicht übernommen – erlaubt sind 90° bis 2520°.',
  forceCoef: 'Force-Feedback-Stärke nicht übernommen – erlaubt sind 0 bis 1000.',
  smoothing: 'FFB-Glättung nicht übernommen – erlaubt sind 0 bis 1000.',
};

let view = { devices: [], running: false };
let selected = '';
let list = null;
let detail = null;
let note = null;

export function typeInfo(type) { return TYPES[type] || TYPES.controller; }

// A control as a key cap: "button3" as "Btn 3", axes by name.
export function keyCap(control) {
  const c = String(control || '');
  const btn = /^button(\d+)$/i.exec(c);
  if (btn) return `Btn ${btn[1]}`;
  if (AXES[c.toLowerCase()]) return AXES[c.toLowerCase()];
  return c.length <= 2 ? c.toUpperCase() : c;
}

// A device name from the game's files stays as it is; keyboard and mouse carry the launcher's own.
const gameName = (d) => !!d.name && d.type !== 'keyboard' && d.type !== 'mouse';

const isSteeringDevice = (d) => d.steering && d.type !== 'keyboard' && d.type !== 'mouse';

// The first device with steering data that is not a keyboard, else the first.
export function firstDevice(devices) {
  return (devices.find((d) => d.steering && d.type !== 'keyboard') || devices[0] || {}).id || '';
}

function renderList() {
  clear(list);
  for (const d of view.devices) {
    const [ic, label] = typeInfo(d.type);
    list.append(el('button', { class: ['ctl-dev', d.id === selected && 'on'], type: 'button', dataset: { id: d.id },
      on: { click: () => { selected = d.id; render(); } } },
      el('span', { class: 'ctl-dev-ic' }, icon(ic)),
      el('span', { class: 'ctl-dev-text' },
        el('span', { class: 'ctl-dev-name', title: d.name || label, attrs: gameName(d) ? { 'data-noi18n': true } : null }, d.name || label),
        el('span', { class: 'ctl-dev-sub' }, `${label} · ${d.bindings.length} Belegungen`)),
      d.hasDiff ? el('span', { class: 'pill ctl-badge' }, 'Eigene') : null));
  }
}

function steeringCard(d) {
  const s = d.steering || {};
  const angle0 = Number.isFinite(Number(s.angle)) && s.angle != null ? Number(s.angle) : 900;
  const force0 = Number.isFinite(Number(s.forceCoef)) && s.forceCoef != null ? Number(s.forceCoef) : 0;
  const smooth0 = Number.isFinite(Number(s.smoothing)) && s.smoothing != null ? Number(s.smoothing) : 0;
  const angle = rangeSlider({ min: 90, max: Math.min(2520, Math.max(1440, angle0)), step: 10, value: angle0, format: (x) => `${x}°` });
  const force = rangeSlider({ min: 0, max: 1000, step: 10, value: force0 });
  const smooth = rangeSlider({ min: 0, max: 500, step: 5, value: smooth0 });
  const save = el('button', { class: 'btn primary', type: 'button', disabled: view.running }, icon('check'), 'Speichern');
  save.addEventListener('click', async () => {
    // Only the values that changed are sent.
    const body = { device: d.id };
    if (angle.value !== angle0) body.angle = angle.value;
    if (force.value !== force0) body.forceCoef = force.value;
    if (smooth.value !== smooth0) body.smoothing = smooth.value;
    if (Object.keys(body).length === 1) { toast('Keine Änderung.', 'info'); return; }
    save.disabled = true;
    try {
      const answer = await apiPost('/api/controls', body);
      for (const k of answer.notApplied || []) toast(NOT_APPLIED[k] || k, 'err', 6000);
      if (answer.stored && Object.keys(answer.stored).length) toast('Lenkrad-Einstellungen gespeichert', 'ok');
      view = { devices: answer.devices || [], running: !!answer.running };
      render();
    } catch (e) {
      toast(e.message, 'err');
      save.disabled = view.running;
    }
  });
  return el('section', { class: 'set-card ctl-steer' },
    el('h2', { class: 'set-card-title' }, icon('wheel'), 'Lenkrad'),
    el('div', { class: 'set-row' }, el('div', { class: 'set-label' }, el('span', { class: 'set-name' }, 'Lenkwinkel')), el('div', { class: 'set-ctl' }, angle)),
    el('div', { class: 'set-row' }, el('div', { class: 'set-label' }, el('span', { class: 'set-name' }, 'Force-Feedback Stärke')), el('div', { class: 'set-ctl' }, force)),
    el('div', { class: 'set-row' }, el('div', { class: 'set-label' }, el('span', { class: 'set-name' }, 'FFB-Glättung')), el('div', { class: 'set-ctl' }, smooth)),
    el('div', { class: 'set-actions' }, save));
}

function renderDetail() {
  clear(detail);
  const d = view.devices.find((x) => x.id === selected);
  if (!d) { detail.append(el('div', { class: 'empty-state' }, 'Keine Geräte gefunden.')); return; }
  const [ic, label] = typeInfo(d.type);
  detail.append(el('div', { class: 'ctl-title' }, icon(ic), el('div', null, el('h2', { attrs: gameName(d) ? { 'data-noi18n': true } : null }, d.name || label), el('span', { class: 'set-hint' }, label))));
  if (isSteeringDevice(d)) detail.append(steeringCard(d));
  const groups = new Map();
  for (const b of d.bindings) {
    if (!groups.has(b.category)) groups.set(b.category, []);
    groups.get(b.category).push(b);
  }
  if (!d.bindings.length) detail.append(el('div', { class: 'empty-state' }, 'Keine Belegungen.'));
  for (const [cat, items] of groups) {
    detail.append(el('section', { class: 'set-card' },
      el('h2', { class: 'set-card-title' }, cat),
      items.map((b) => el('div', { class: ['ctl-bind', b.custom && 'custom'] },
        el('span', { class: 'ctl-bind-title', title: b.title, attrs: { 'data-noi18n': true } }, b.title),
        el('kbd', { class: 'keycap', attrs: keyCap(b.control) === b.control ? { 'data-noi18n': true } : null }, keyCap(b.control))))));
  }
}

function render() {
  if (!list) return;
  clear(note);
  if (view.running) note.append(el('div', { class: 'set-note' }, icon('info'), 'BeamNG.drive läuft – Lenkrad-Einstellungen sind bis zum Beenden nur lesbar.'));
  if (!view.devices.some((d) => d.id === selected)) selected = firstDevice(view.devices);
  renderList();
  renderDetail();
}

async function load() {
  try {
    const answer = await apiGet('/api/controls');
    view = { devices: answer.devices || [], running: !!answer.running };
  } catch (e) {
    view = { devices: [], running: false };
    clear(note).append(el('div', { class: 'set-note err' }, icon('alert'), e.message));
  }
  render();
}

export default {
  id: 'controls',
  enter(section) {
    if (!section.dataset.built) {
      section.dataset.built = '1';
      list = el('div', { class: 'ctl-list' });
      detail = el('div', { class: 'ctl-detail' });
      note = el('div', { class: 'set-notes' });
      clear(section).append(
        el('header', { class: 'page-head' }, el('div', { class: 'page-kicker' }, icon('controls'), 'Varnix.drive'), el('h1', null, 'Steuerung')),
        note, el('div', { class: 'ctl-grid' }, list, detail));
    }
    load();
  },
  leave() {},
};
