// The rules of the launch-progress overlay, free of the page so they can be
// checked on their own: step labels, the bar, and what a game state means.

export const STEPS = {
  sp: ['Spiel starten', 'Engine & Mods', 'Karte laden', 'Bereit'],
  career: ['Spiel starten', 'Hauptmenü', 'Karriere laden', 'Bereit'],
  host: ['Spiel starten', 'Karte laden', 'Session öffnen', 'Code teilen'],
  join: ['Spiel starten', 'Hauptmenü', 'Session beitreten', 'Bereit'],
  mp: ['BeamMP starten', 'Spiel starten', 'Verbinden & Mods', 'Karte laden'],
};

export const RUNNING_MSG = {
  sp: 'Spielfenster ist da – die Karte wird geladen …',
  career: 'Spielfenster ist da – das Karriereprofil wird geladen …',
  host: 'Karte wird geladen, danach öffnet der Launcher die Session …',
  join: 'Spiel läuft – trete der Session bei …',
};

export const NO_WINDOW = 'Kein Spielfenster erkannt. Falls das Spiel läuft, ist alles gut – sonst Log prüfen.';

export function stepsFor(mode) { return STEPS[mode] || STEPS.sp; }

export function firstStatus(mode) { return mode === 'mp' ? 'Starte BeamMP-Launcher …' : 'Starte BeamNG.drive …'; }

// The creeping bar while nothing is known: 4 % rising towards 70 %.
export function creepBar(seconds) {
  return Math.min(70, 4 + 66 * (1 - Math.exp(-Math.max(0, seconds) / 25)));
}

// The bar once the game window is up: 78 % plus 1.1 % a second, held below
// the end until the overlay is done.
export function runningBar(mode, secondsRunning) {
  return Math.min(mode === 'host' ? 92 : 99, 78 + 1.1 * Math.max(0, secondsRunning));
}

export function doneStatus(afterLaunch) {
  return (afterLaunch || 'minimize') === 'keep'
    ? 'Viel Spaß! Der Launcher bleibt im Hintergrund geöffnet.'
    : 'Viel Spaß! Der Launcher wartet minimiert, bis du das Spiel beendest.';
}

// What one answer of /api/gamestate means for the overlay.
//   ctx: {mode, wait, openedAt, runningSince, autoJoin}  (times in ms; runningSince is updated here)
// Returns {kind, step, status, barMin, done, exited, failed, actions, pollHost, noWindow}.
export function readGameState(ctx, gs, now) {
  const g = gs || {};
  let phase = g.phase || 'idle';
  if (ctx.wait && Number(g.started || 0) < ctx.openedAt) phase = 'idle';
  const elapsed = (now - ctx.openedAt) / 1000;
  const out = { phase, step: null, status: null, barMin: 0, done: false, exited: false, failed: false, actions: null, pollHost: false };
  if (phase !== 'running') ctx.runningSince = null;

  if (g.mpJoin && (phase === 'starting' || phase === 'running')) {
    const stage = g.mpStage || '';
    const msg = g.mpMsg || '';
    if (stage === 'ready') { out.done = true; return out; }
    if (stage === 'error') {
      out.failed = true;
      out.status = msg || 'Beitreten fehlgeschlagen.';
      out.actions = 'mpError';
      return out;
    }
    if (stage === 'map') { out.step = 3; out.barMin = 85; }
    else if (stage === 'mods') { out.step = 2; out.barMin = 60; }
    else if (stage === 'connect') { out.step = 2; out.barMin = 45; }
    else out.step = 1;
    out.status = msg || (stage ? 'Spiel startet …' : 'Spiel startet – BeamMP wird verbunden …');
    return out;
  }

  switch (phase) {
    case 'starting':
      if (elapsed >= 5) {
        out.step = 1;
        out.status = ctx.mode === 'mp' ? 'Spiel startet – BeamMP wird verbunden …' : 'Engine, Mods und Fahrzeugdaten werden initialisiert …';
      }
      return out;
    case 'running': {
      if (ctx.runningSince == null) ctx.runningSince = now;
      const s = (now - ctx.runningSince) / 1000;
      out.step = 2;
      if (ctx.mode === 'mp') {
        out.status = ctx.autoJoin === false
          ? 'Spiel läuft – Server im BeamMP-Menü auswählen (Adresse ist kopiert).'
          : 'Spiel läuft – verbinde automatisch mit dem Server …';
      } else out.status = RUNNING_MSG[ctx.mode] || RUNNING_MSG.sp;
      out.barMin = runningBar(ctx.mode, s);
      if (ctx.mode !== 'host' && s >= 20) out.done = true;
      return out;
    }
    case 'exited':
      out.exited = true;
      out.status = 'Spiel wurde beendet.';
      return out;
    case 'error':
      out.failed = true;
      out.status = `Start fehlgeschlagen: ${g.error || 'unbekannter Fehler'}`;
      return out;
    default:
      if (ctx.wait && elapsed <= 150) { out.pollHost = true; return out; }
      if (elapsed > (ctx.wait ? 150 : 10)) { out.noWindow = true; out.status = NO_WINDOW; }
      return out;
  }
}

// The status line for an own server that is still getting ready.
export function hostStatus(answer) {
  const s = answer?.state || {};
  if (s.error) return `Server-Start fehlgeschlagen: ${s.error}`;
  if (s.playError) return `Start fehlgeschlagen: ${s.playError}`;
  return s.msg || 'Server startet …';
}

export function sessionCode(answer) {
  const s = answer?.session;
  if (!s || answer.stale || !s.code) return null;
  return { code: s.code, label: s.isLocal ? 'LAN-Code · nur im selben Netzwerk' : 'Einladungscode für deinen Freund' };
}
