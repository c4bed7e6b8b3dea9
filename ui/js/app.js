// Start-up of the launcher window: look, heartbeat, data, intro, first page.
import { state, bus, indexCatalogue } from './state.js';
import { apiGet, apiPost, sendPing, sendGoodbye } from './api.js';
import { fillIcons, $$ } from './dom.js';
import { setLanguage } from './i18n.js';
import { toast } from './widgets/toast.js';
import { navigate, firstPage, moveNavIndicator } from './nav.js';
import { renderGameCard, wireGameCard, shortVersion } from './gamecard.js';
import { hideLaunchOverlay } from './overlay.js';
import { runTour } from './tour.js';
import { checkUpdate, renderVersionChip } from './update.js';
import { drawLogo, drawArt } from './brand.js';
import { openCareerChoice } from './pages/career.js';
import { installWindowDrop } from './widgets/windowDrop.js';

const ZOOM = [0.8, 0.9, 1, 1.1, 1.22, 1.36];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function applyVisuals(s = state.settings) {
  const root = document.documentElement;
  const accent = /^#[0-9a-f]{3,8}$/i.test(s.accent || '') ? s.accent : '#ff6b1a';
  root.style.setProperty('--accent', accent);
  root.classList.toggle('reduced', s.animations === 'reduced');
  root.classList.toggle('noanim', s.animations === 'off');
  const step = Number.isInteger(s.uiScale) && s.uiScale >= 1 && s.uiScale <= 6 ? s.uiScale : 3;
  document.body.style.zoom = String(ZOOM[step - 1]);
  setLanguage(s.language || 'en');
  requestAnimationFrame(() => moveNavIndicator(true));
}

function heartbeat() {
  sendPing();
  setInterval(sendPing, 5000);
}

export async function loadData() {
  document.body.classList.add('data-loading');
  try {
    let status = await apiGet('/api/status');
    for (let i = 0; i < 200 && status && (status.loading || !status.loaded); i++) {
      await sleep(300);
      status = await apiGet('/api/status');
    }
    state.status = status;
    const [levels, vehicles] = await Promise.all([apiGet('/api/levels'), apiGet('/api/vehicles')]);
    state.levels = Array.isArray(levels) ? levels : [];
    state.vehicles = Array.isArray(vehicles) ? vehicles : [];
    indexCatalogue();
  } catch (e) {
    toast(`Daten konnten nicht geladen werden: ${e.message}`, 'err', 7000);
  }
  const ver = document.getElementById('brandVer');
  if (ver && state.status) {
    const gv = shortVersion(state.status.version);
    ver.textContent = `Launcher ${state.status.appVersion || ''}${gv ? ` · BeamNG ${gv}` : ''}`;
  }
  document.body.classList.remove('data-loading');
  renderVersionChip();
  renderGameCard();
  document.dispatchEvent(new Event('data'));
}

function playIntro() {
  const intro = document.getElementById('intro');
  const s = state.settings;
  if (!intro) return Promise.resolve();
  if (s.skipIntro || s.animations === 'off') { intro.remove(); return Promise.resolve(); }
  const ms = s.animations === 'reduced' ? 1600 : 3900;
  intro.hidden = false;
  intro.classList.add('play');
  intro.style.setProperty('--intro-ms', `${ms}ms`);
  return new Promise((resolve) => {
    let done = false;
    const finish = (how) => {
      if (done) return;
      done = true;
      document.documentElement.dataset.introEnd = how;
      clearTimeout(timer);
      intro.removeEventListener('click', onClick);
      document.removeEventListener('keydown', onKey, true);
      intro.classList.add('out');
      setTimeout(() => intro.remove(), 450);
      resolve();
    };
    const onKey = (e) => {
      if (e.key === 'Escape' || e.key === 'Enter' || e.key === ' ') { e.preventDefault(); finish('key'); }
    };
    const onClick = () => finish('click');
    const timer = setTimeout(() => finish('timer'), ms);
    intro.addEventListener('click', onClick);
    document.addEventListener('keydown', onKey, true);
  });
}

async function pollOnline() {
  try {
    const r = await apiGet('/api/online');
    const n = r && Number.isFinite(r.online) ? r.online : null;
    let chip = document.getElementById('onlineChip');
    if (n == null) { chip?.remove(); return; }
    if (!chip) {
      chip = document.createElement('span');
      chip.id = 'onlineChip';
      chip.className = 'chip chip-online';
      chip.title = 'Spieler, die gerade Varnix.drive nutzen';
      const dot = document.createElement('span');
      dot.className = 'live-dot';
      chip.append(dot, document.createTextNode(''));
      document.getElementById('corner')?.prepend(chip);
    }
    chip.lastChild.data = `${n} online`;
  } catch {
    // the count is a nicety; it comes back on the next tick
  }
}

let gameBusy = false;
async function pollGame() {
  if (gameBusy) return;
  gameBusy = true;
  let g;
  try { g = await apiGet('/api/gamestate'); } catch { g = null; } finally { gameBusy = false; }
  if (!g || typeof g !== 'object') return;
  const prev = state.game?.phase;
  const changed = g.phase !== prev || !!g.window !== !!state.game?.window || g.mode !== state.game?.mode;
  state.game = g;
  if (!changed) return;
  renderGameCard();
  if (g.phase === prev) return;
  bus.dispatchEvent(new CustomEvent('game', { detail: { phase: g.phase, prev } }));
  if ((prev === 'running' || prev === 'starting') && g.phase === 'exited') {
    setTimeout(() => { hideLaunchOverlay(); navigate('sp', { reset: true }); }, 600);
  }
}

function quit() {
  document.body.classList.add('quitting');
  setTimeout(() => {
    apiPost('/api/quit').catch(() => {});
    setTimeout(() => window.close(), 500);
  }, 500);
}

function wire() {
  for (const b of $$('#nav button[data-page]')) {
    b.addEventListener('click', () => {
      if (b.dataset.page === 'career') openCareerChoice();
      else navigate(b.dataset.page);
    });
  }
  document.getElementById('quitBtn')?.addEventListener('click', quit);
  for (const b of $$('[data-url]')) {
    b.addEventListener('click', () => apiGet(`/api/openurl?k=${encodeURIComponent(b.dataset.url)}`).catch((e) => toast(e.message, 'err')));
  }
  wireGameCard();
  let rt = 0;
  window.addEventListener('resize', () => { clearTimeout(rt); rt = setTimeout(() => moveNavIndicator(true), 80); });
  pollGame();
  setInterval(pollGame, 3000);
  window.addEventListener('pagehide', sendGoodbye);
}

async function boot() {
  fillIcons(document);
  try {
    const s = await apiGet('/api/settings');
    state.settings = s && typeof s === 'object' ? s : {};
  } catch {
    state.settings = {};
  }
  applyVisuals();
  document.addEventListener('settings', () => applyVisuals());
  heartbeat();
  drawLogo(document.getElementById('brandLogo'));
  drawLogo(document.getElementById('introLogo'));
  drawLogo(document.getElementById('ldBrand'));
  drawArt(document.getElementById('introArt'), { seed: 11, lines: 34, dots: 120 });
  drawArt(document.getElementById('sideArt'), { seed: 5, width: 300, height: 900, lines: 16, dots: 40, angle: -62 });
  renderGameCard();
  renderVersionChip(null);
  // The catalogue may take a while on a first start; the shell comes up
  // after the intro regardless and the pages fill in on the "data" event.
  loadData();
  installWindowDrop((files) => navigate('mods', { drop: files }));
  await playIntro();
  const shell = document.getElementById('shell');
  shell.hidden = false;
  requestAnimationFrame(() => shell.classList.add('on'));
  wire();
  navigate(firstPage(state.settings.lastPage));
  requestAnimationFrame(() => moveNavIndicator(true));
  setTimeout(() => {
    if (!state.settings.tutorialDone) runTour();
    checkUpdate(false);
  }, 700);
  setInterval(() => checkUpdate(false), 30 * 60 * 1000);
  pollOnline();
  setInterval(pollOnline, 10000);
  document.documentElement.dataset.ready = '1';
}

boot();
