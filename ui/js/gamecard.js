// The game status card at the foot of the sidebar.
import { state } from './state.js';
import { apiPost } from './api.js';
import { el, clear, icon } from './dom.js';
import { toast } from './widgets/toast.js';
import { navigate } from './nav.js';

const MODE_LABEL = { sp: 'Singleplayer', mp: 'BeamMP', career: 'Karriere', host: 'Session-Host', join: 'Session' };

export function shortVersion(v) {
  return String(v || '').split('.').slice(0, 3).join('.');
}

// Title, second line and kind of the card for the current status and game.
export function gameCardView(status, game) {
  const g = game || {};
  if (status && !status.gameFound) return { kind: 'missing', title: 'Spiel nicht gefunden', sub: 'Unter Setup festlegen' };
  if (g.phase === 'running' || g.window) return { kind: 'running', title: 'BeamNG.drive läuft', sub: MODE_LABEL[g.mode] || 'Im Spiel' };
  if (g.phase === 'starting') return { kind: 'starting', title: 'Startet …', sub: 'BeamNG.drive wird geladen' };
  const v = shortVersion(status?.version);
  return { kind: 'ready', title: 'BeamNG.drive', sub: `${v ? `v${v} · ` : ''}bereit` };
}

export function renderGameCard() {
  const card = document.getElementById('gameStatus');
  if (!card) return;
  const v = gameCardView(state.status, state.game);
  card.className = `game-card gc-${v.kind}`;
  card.removeAttribute('title');
  card.tabIndex = v.kind === 'missing' || v.kind === 'running' ? 0 : -1;
  if (v.kind === 'running') card.title = 'Pausemenü öffnen';
  clear(card).append(
    el('span', { class: 'gc-ic' }, icon(v.kind === 'missing' ? 'alert' : v.kind === 'running' ? 'play' : 'car'), el('span', { class: 'gc-pulse' })),
    el('span', { class: 'gc-text' }, el('span', { class: 'gc-title' }, v.title), el('span', { class: 'gc-sub' }, v.sub)));
  card.dataset.kind = v.kind;
}

export function wireGameCard() {
  const card = document.getElementById('gameStatus');
  if (!card) return;
  const act = () => {
    const kind = card.dataset.kind;
    if (kind === 'missing') navigate('setup');
    else if (kind === 'running') apiPost('/api/ingame', { cmd: 'menu', args: {} }).catch((e) => toast(e.message, 'err'));
  };
  card.addEventListener('click', act);
  card.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); act(); } });
}
