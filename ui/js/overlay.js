// The launch-progress overlay: follows a start from the request until the
// game is up (or failed), then steps back.
import { state, levelOf } from './state.js';
import { apiGet, levelImg } from './api.js';
import { el, clear, icon } from './dom.js';
import { toast } from './widgets/toast.js';
import { copyText } from './widgets/copy.js';
import {
  stepsFor, firstStatus, creepBar, doneStatus, readGameState, hostStatus, sessionCode,
} from './launchsteps.js';

let run = null;
const $id = (id) => document.getElementById(id);

function setStatus(text, kind = '') {
  const s = $id('ldStatus');
  s.textContent = text;
  s.className = kind ? `ld-status ${kind}` : 'ld-status';
}

function setBar(pct) {
  if (!run) return;
  run.bar = Math.max(0, Math.min(100, pct));
  $id('ldBar').style.width = `${run.bar}%`;
  $id('ldBar').parentElement?.setAttribute('aria-valuenow', String(Math.round(run.bar)));
}

function raiseBar(min) { if (run && min > run.bar) setBar(min); }

function setStep(idx) {
  if (!run) return;
  run.step = Math.max(run.step, idx);
  [...$id('ldSteps').children].forEach((li, i) => {
    li.classList.toggle('done', i < run.step || run.done);
    li.classList.toggle('cur', i === run.step && !run.done);
  });
}

function setActions(kind) {
  const a = clear($id('ldActions'));
  if (kind === 'mpError') {
    a.append(
      el('button', { class: 'btn primary', type: 'button', on: { click: () => { apiGet('/api/mpdismiss').catch(() => {}); hideLaunchOverlay(); } } }, icon('play'), 'Zum Spiel wechseln'),
      el('button', { class: 'btn ghost', type: 'button', on: { click: () => { apiGet('/api/mpdismiss?stay=1').catch(() => {}); hideLaunchOverlay(); } } }, icon('arrowLeft'), 'Zurück zum Launcher'));
    return;
  }
  a.append(el('button', { class: 'btn ghost', type: 'button', on: { click: () => back() } }, icon('arrowLeft'), 'Zurück zum Launcher'));
}

function back() {
  if (run?.mode === 'mp') apiGet('/api/mpdismiss?stay=1').catch(() => {});
  hideLaunchOverlay();
}

function finish() {
  if (!run || run.done) return;
  run.done = true;
  clearInterval(run.barTimer);
  clearInterval(run.sessionTimer);
  setStep(stepsFor(run.mode).length - 1);
  setBar(100);
  $id('loading').classList.add('done');
  setStatus(doneStatus(state.settings.afterLaunch), 'ok');
}

function fail(text, actions) {
  if (!run) return;
  run.failed = true;
  clearInterval(run.barTimer);
  $id('loading').classList.add('failed');
  setStatus(text, 'err');
  if (actions) setActions(actions);
}

async function pollGame() {
  const r = run;
  if (!r || r.busy) return;
  r.busy = true;
  let gs;
  try { gs = await apiGet('/api/gamestate'); } catch { gs = null; } finally { r.busy = false; }
  if (run !== r || !gs) return;
  const now = Date.now();
  const v = readGameState(r, gs, now);
  if (v.exited) {
    if (r.exiting) return;
    r.exiting = true;
    clearInterval(r.barTimer);
    setStatus(v.status);
    toast('Willkommen zurück!', 'info', 3000);
    setTimeout(() => { if (run === r) hideLaunchOverlay(); }, 1200);
    return;
  }
  if (r.done) return;
  if (v.done) { finish(); return; }
  if (v.failed) {
    if (r.failedText !== v.status) { r.failedText = v.status; fail(v.status, v.actions); }
    return;
  }
  if (r.failed) {
    // A multiplayer join that reported an error may still go on.
    r.failed = false; r.failedText = null;
    $id('loading').classList.remove('failed');
    setActions();
  }
  if (v.step != null) setStep(v.step);
  if (v.barMin) raiseBar(v.barMin);
  if (v.status) setStatus(v.status);
  if (v.pollHost && now - r.hostPolled >= 1500) {
    r.hostPolled = now;
    apiGet('/api/hostserver').then((h) => {
      if (run !== r || r.done) return;
      const s = hostStatus(h);
      setStatus(s, h?.state?.error || h?.state?.playError ? 'err' : '');
    }).catch(() => {});
  }
}

async function pollSession() {
  const r = run;
  if (!r || r.done) return;
  let ans;
  try { ans = await apiGet('/api/session'); } catch { return; }
  if (run !== r) return;
  const c = sessionCode(ans);
  if (!c) return;
  const box = clear($id('ldCode'));
  box.append(el('span', { class: 'ld-code-label' }, c.label),
    el('button', { class: 'ld-code-val', type: 'button', title: 'Kopieren', dataset: { noi18n: '' }, on: { click: () => copyText(c.code) } }, c.code, icon('copy')));
  box.hidden = false;
  if (r.code !== c.code) { r.code = c.code; copyText(c.code); }
  clearInterval(r.barTimer);
  setStep(3);
  setBar(100);
  setStatus('Session ist offen – gib den Code an deinen Freund weiter.', 'ok');
  r.done = true;
  clearInterval(r.sessionTimer);
  [...$id('ldSteps').children].forEach((li) => { li.classList.remove('cur'); li.classList.add('done'); });
}

export function showLaunchOverlay({ mode = 'sp', level, kicker, title, sub, pills, waitForStart } = {}) {
  hideLaunchOverlay();
  const root = $id('loading');
  if (!root) return;
  const openedAt = Date.now();
  run = {
    mode, wait: !!waitForStart, openedAt, runningSince: null, step: 0, bar: 0, done: false, failed: false,
    hostPolled: 0, autoJoin: state.settings.autoJoin !== false,
  };

  const bg = $id('ldBg');
  bg.style.backgroundImage = '';
  bg.classList.remove('img');
  const lv = levelOf(level);
  if (lv && lv.previews > 0) {
    const url = levelImg(lv.id, 0);
    const probe = new Image();
    probe.onload = () => { if (run && run.openedAt === openedAt) { bg.style.backgroundImage = `url("${url}")`; bg.classList.add('img'); } };
    probe.src = url;
  }
  $id('ldKicker').textContent = kicker || 'Wird geladen';
  $id('ldTitle').textContent = title || '';
  $id('ldSub').textContent = sub || '';
  const info = clear($id('ldInfo'));
  for (const p of pills || []) {
    if (p == null || p === '') continue;
    const item = typeof p === 'object' ? p : { text: String(p) };
    info.append(el('span', { class: 'pill' }, item.icon ? icon(item.icon) : null, item.text));
  }
  const code = clear($id('ldCode'));
  code.hidden = true;
  const steps = clear($id('ldSteps'));
  stepsFor(mode).forEach((label, i) => steps.append(
    el('li', { class: i === 0 ? 'cur' : '' }, el('span', { class: 'ld-dot' }, el('b', null, String(i + 1)), icon('check')), el('span', { class: 'ld-step-label' }, label))));
  setActions();
  setStatus(firstStatus(mode));
  setBar(4);
  root.classList.remove('done', 'failed', 'out');
  root.hidden = false;
  requestAnimationFrame(() => root.classList.add('on'));
  document.body.classList.add('launching');

  run.barTimer = setInterval(() => {
    if (!run || run.bar >= 70) return;
    raiseBar(creepBar((Date.now() - openedAt) / 1000));
  }, 400);
  run.gameTimer = setInterval(pollGame, 1000);
  if (mode === 'host') run.sessionTimer = setInterval(pollSession, 2000);
  setTimeout(pollGame, 250);
}

export function hideLaunchOverlay() {
  const root = $id('loading');
  if (run) {
    clearInterval(run.barTimer);
    clearInterval(run.gameTimer);
    clearInterval(run.sessionTimer);
    run = null;
  }
  if (!root || root.hidden) return;
  root.classList.remove('on');
  root.classList.add('out');
  document.body.classList.remove('launching');
  setTimeout(() => { if (!run) { root.hidden = true; root.classList.remove('out'); } }, 320);
}

export function launchOverlayOpen() { return !!run; }
