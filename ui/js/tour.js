// The first-start tour: one highlighted element and one card at a time.
import { saveSetting } from './api.js';
import { el, icon } from './dom.js';

export const TOUR_STEPS = [
  ['#nav [data-page="sp"]', 'Singleplayer', 'Fahrzeug, Wetter und Karte wählen – dann „Fahrt starten“.'],
  ['#nav [data-page="mp"]', 'Multiplayer', 'Eigenen Server mit Freunden hosten oder der BeamMP-Serverliste beitreten.'],
  ['#nav [data-page="career"]', 'Karriere', 'Allein mit deinem Profil oder zusammen mit Freunden.'],
  ['#nav [data-page="mods"]', 'Mods', 'Mods verwalten, online suchen und mit einem Klick alle an- oder ausschalten.'],
  ['#nav [data-page="settings"]', 'Einstellungen', 'Grafik, Audio, Steuerung – und unter „Launcher“ HUD-Größe, Farbe und Updates.'],
  ['#gameStatus', 'Spielstatus', 'Zeigt, ob BeamNG.drive bereit ist oder läuft. Im Spiel öffnet Esc das Varnix-Pausemenü.'],
  ['#support', 'Unterstützen', 'Patreon, PayPal und unser Discord.'],
  ['#quitBtn', 'Beenden', 'Schließt den Launcher komplett.'],
];

let active = null;

export function tourRunning() { return !!active; }

export function runTour() {
  if (active) return;
  let idx = 0;
  const ring = el('div', { class: 'tour-ring' });
  const title = el('h3', { class: 'tour-title' });
  const text = el('p', { class: 'tour-text' });
  const count = el('span', { class: 'tour-count' });
  const next = el('button', { class: 'btn primary', type: 'button', on: { click: () => go(1) } });
  const card = el('div', { class: 'tour-card', attrs: { role: 'dialog' } },
    el('div', { class: 'tour-head' }, icon('sparkle'), count),
    title, text,
    el('div', { class: 'tour-actions' },
      el('button', { class: 'btn ghost', type: 'button', on: { click: () => end() } }, 'Überspringen'),
      next));
  const layer = el('div', { class: 'tour', id: 'tour' }, ring, card);
  document.body.appendChild(layer);

  const place = () => {
    const [sel, t, body] = TOUR_STEPS[idx];
    title.textContent = t;
    text.textContent = body;
    count.textContent = `${idx + 1} / ${TOUR_STEPS.length}`;
    next.textContent = idx === TOUR_STEPS.length - 1 ? 'Fertig' : 'Weiter';
    const target = document.querySelector(sel);
    const r = target ? target.getBoundingClientRect() : { left: 20, top: 20, width: 0, height: 0, right: 20, bottom: 20 };
    const pad = 6;
    Object.assign(ring.style, { left: `${r.left - pad}px`, top: `${r.top - pad}px`, width: `${r.width + 2 * pad}px`, height: `${r.height + 2 * pad}px` });
    const cw = 340;
    const ch = card.offsetHeight || 180;
    let left = r.right + 22;
    if (left + cw > window.innerWidth - 12) left = Math.max(12, r.left - cw - 22);
    let top = Math.max(12, Math.min(window.innerHeight - ch - 12, r.top + r.height / 2 - ch / 2));
    Object.assign(card.style, { left: `${left}px`, top: `${top}px`, width: `${cw}px` });
  };
  const go = (d) => {
    idx += d;
    if (idx >= TOUR_STEPS.length) { end(); return; }
    place();
  };
  const onKey = (e) => {
    if (e.key === 'Escape') { e.preventDefault(); end(); }
    else if (e.key === 'Enter' || e.key === 'ArrowRight') { e.preventDefault(); go(1); }
  };
  function end() {
    if (!active) return;
    document.removeEventListener('keydown', onKey, true);
    window.removeEventListener('resize', place);
    layer.classList.remove('in');
    setTimeout(() => layer.remove(), 250);
    active = null;
    saveSetting({ tutorialDone: true }).catch(() => {});
  }
  active = { end };
  document.addEventListener('keydown', onKey, true);
  window.addEventListener('resize', place);
  place();
  requestAnimationFrame(() => { place(); layer.classList.add('in'); });
}
