// The client of the launcher's local API. Every page talks to the launcher
// through these functions, so errors look the same everywhere.
import { state } from './state.js';

let base = '';
// A request that gets no answer at all must not freeze a page forever.
let timeoutMs = 45000;

// The in-game pages run inside the game and reach the launcher by an absolute
// loopback address; the launcher window uses relative paths.
export function setApiBase(b) { base = b ? String(b).replace(/\/+$/, '') : ''; }
export function apiBase() { return base; }
export function setApiTimeout(ms) { timeoutMs = ms; }

function apiError(message, status) {
  const err = new Error(message);
  err.status = status;
  return err;
}

async function request(path, init, withHeaders = false) {
  const ctl = typeof AbortController === 'function' ? new AbortController() : null;
  const timer = ctl && timeoutMs > 0 ? setTimeout(() => ctl.abort(), timeoutMs) : 0;
  let res;
  let text;
  try {
    res = await fetch(base + path, { ...init, signal: ctl?.signal });
    text = await res.text();
  } catch (e) {
    if (e?.name === 'AbortError') throw apiError('Zeitüberschreitung – der Launcher antwortet nicht.', 0);
    throw apiError('Keine Verbindung zum Launcher.', 0);
  } finally {
    clearTimeout(timer);
  }
  let body = null;
  let isJSON = false;
  if (text) {
    try { body = JSON.parse(text); isJSON = true; } catch { body = text; }
  }
  if (res.status < 200 || res.status > 299) {
    const msg = isJSON && body && typeof body.error === 'string' && body.error ? body.error : `HTTP ${res.status}`;
    throw apiError(msg, res.status);
  }
  return withHeaders ? { body, headers: res.headers } : body;
}

// Each load of a page has an id of its own that its heartbeat and goodbye
// carry: the launcher then ends only when the last live copy of its page says
// goodbye, not when a copy that another site opened is closed.
function newPageId() {
  const bytes = new Uint8Array(12);
  if (globalThis.crypto?.getRandomValues) globalThis.crypto.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}
export const pageId = newPageId();

export function sendPing() {
  return fetch(`${base}/api/ping?page=${pageId}`, { cache: 'no-store' }).catch(() => {});
}

export function sendGoodbye() {
  try { navigator.sendBeacon(`${base}/api/bye?page=${pageId}`); } catch { /* closing anyway */ }
}

export function apiGet(path) {
  return request(path, { method: 'GET', cache: 'no-store' });
}

// The answer together with its header fields ({body, headers}).
export function apiGetWithHeaders(path) {
  return request(path, { method: 'GET', cache: 'no-store' }, true);
}

export function apiPost(path, body = {}) {
  return request(path, {
    method: 'POST',
    cache: 'no-store',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body ?? {}),
  });
}

// Saves part of the launcher settings; the answer is the whole record.
export async function saveSetting(patch) {
  const next = await apiPost('/api/settings', patch);
  if (next && typeof next === 'object') state.settings = next;
  if (typeof document !== 'undefined') document.dispatchEvent(new Event('settings'));
  return state.settings;
}

// Query values that may also stand inside a CSS url(…).
export function urlPart(v) {
  return encodeURIComponent(String(v ?? '')).replace(/['()]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());
}

export function levelImg(id, i = 0, w) {
  let u = `${base}/api/levelimg?id=${urlPart(id)}&i=${urlPart(i ?? 0)}`;
  if (w) u += `&w=${urlPart(w)}`;
  return u;
}

export function vehImg(model, config, w) {
  let u = `${base}/api/vehimg?m=${urlPart(model)}`;
  if (config) u += `&c=${urlPart(config)}`;
  if (w) u += `&w=${urlPart(w)}`;
  return u;
}
