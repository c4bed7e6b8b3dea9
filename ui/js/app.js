// Keeps the launcher alive while this window is open and shows its status.
const PING_MS = 5000;

async function ping() {
  try { await fetch('/api/ping', { cache: 'no-store' }); } catch { /* the launcher may be gone */ }
}

function row(list, key, value) {
  const dt = document.createElement('dt');
  dt.textContent = key;
  const dd = document.createElement('dd');
  dd.textContent = String(value);
  list.append(dt, dd);
}

async function showStatus() {
  const state = document.getElementById('state');
  const list = document.getElementById('status');
  try {
    const res = await fetch('/api/status', { cache: 'no-store' });
    const status = await res.json();
    list.replaceChildren();
    for (const key of Object.keys(status)) row(list, key, status[key]);
    state.textContent = status.gameFound ? 'Spiel gefunden.' : 'Spielordner nicht gefunden.';
  } catch {
    state.textContent = 'Keine Verbindung zum Launcher.';
  }
}

ping();
setInterval(ping, PING_MS);
showStatus();
setInterval(showStatus, PING_MS);
window.addEventListener('pagehide', () => navigator.sendBeacon('/api/bye'));
