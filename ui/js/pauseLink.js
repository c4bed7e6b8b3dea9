// How the pause page reaches the game. Three uses, chosen by the address:
//   ?ov   inside the game's own UI: data from data.json beside the page,
//         commands straight into the game's Lua (VRNX_cmd), status by window
//         messages from the in-game script; never a request to the launcher.
//   ?win  the separate pause window over the game: the launcher's API, and
//         the window's frame measurements for cutting the browser frame away.
//   else  a plain page served by the launcher: the launcher's API.
import { apiGet, apiPost, setApiBase, urlPart } from './api.js';

export function pageMode(search = location.search) {
  const q = new URLSearchParams(search);
  if (q.has('ov')) return 'ov';
  if (q.has('win')) return 'win';
  return 'plain';
}

// A Lua string literal of any text: every byte outside a small safe set as a
// three-digit decimal escape (a shorter one would swallow a following
// digit), so that nothing the page sends can end the literal.
export function luaString(text) {
  const bytes = new TextEncoder().encode(String(text));
  let out = '"';
  for (const b of bytes) {
    const safe = (b >= 48 && b <= 57) || (b >= 65 && b <= 90) || (b >= 97 && b <= 122) || b === 32 || b === 95 || b === 46 || b === 45;
    out += safe ? String.fromCharCode(b) : `\\${String(b).padStart(3, '0')}`;
  }
  return `${out}"`;
}

// The Lua call that runs one command in the game.
export function vrnxCall(cmd, args = {}) {
  return `VRNX_cmd(${luaString(cmd)},${luaString(JSON.stringify(args || {}))})`;
}

// The configuration as a path: a bare configuration id becomes
// "vehicles/<model>/<id>.pc" (the form the game loads).
export function configPath(model, config) {
  if (!model || !config || String(config).includes('/')) return config || '';
  return `vehicles/${model}/${config}.pc`;
}

function gameApi() {
  for (const w of [window, window.parent]) {
    try {
      if (w && w.bngApi && typeof w.bngApi.engineLua === 'function') return w.bngApi;
    } catch { /* another origin */ }
  }
  return null;
}

// Reads a JSON file beside the page (fetch, else XMLHttpRequest for
// file-system schemes that refuse fetch).
export async function readLocalJSON(name) {
  try {
    const r = await fetch(name, { cache: 'no-store' });
    if (r.ok || r.status === 0) return JSON.parse(await r.text());
  } catch { /* try the older way */ }
  return new Promise((resolve) => {
    try {
      const x = new XMLHttpRequest();
      x.open('GET', name);
      x.onload = () => { try { resolve(JSON.parse(x.responseText)); } catch { resolve(null); } };
      x.onerror = () => resolve(null);
      x.send();
    } catch { resolve(null); }
  });
}

export function createLink(mode = pageMode()) {
  const q = new URLSearchParams(location.search);
  const listeners = { status: [], open: [], menu: [] };
  const emit = (kind, v) => { for (const f of listeners[kind]) f(v); };
  let menuSeq = -1;
  if (mode !== 'ov' && q.get('api')) setApiBase(q.get('api'));

  const link = {
    mode,
    on(kind, fn) { listeners[kind].push(fn); },

    async load() {
      if (mode === 'ov') {
        const data = await readLocalJSON('data.json');
        return { settings: data?.settings || {}, levels: data?.levels || [], vehicles: data?.vehicles || [] };
      }
      const [settings, levels, vehicles] = await Promise.all([
        apiGet('/api/settings').catch(() => ({})),
        apiGet('/api/levels').catch(() => []),
        apiGet('/api/vehicles').catch(() => []),
      ]);
      return { settings: settings || {}, levels: levels || [], vehicles: vehicles || [] };
    },

    send(cmd, args = {}) {
      if (mode === 'ov') {
        const api = gameApi();
        if (api) {
          try { api.engineLua(vrnxCall(cmd, args)); return Promise.resolve(); } catch { /* fall back */ }
        }
        try { window.parent.postMessage({ vrnx: 'cmd', cmd, args }, '*'); } catch { /* no game page */ }
        return Promise.resolve();
      }
      return apiPost('/api/ingame', { cmd, args }).then((j) => { if (j?.ingame) emit('status', j.ingame.status); });
    },

    // The overlay asks for a wider frame while a large view is open.
    wide(on) {
      if (mode !== 'ov') return;
      try { window.parent.postMessage({ vrnx: 'size', wide: !!on }, '*'); } catch { /* no game page */ }
    },

    // Back to the launcher window (not from inside the game's UI).
    toLauncher() {
      if (mode === 'ov') return Promise.resolve();
      return link.send('resume').then(() => apiPost('/api/focus', {})).catch(() => {});
    },

    background() {
      return mode === 'ov' ? '' : `${apiBaseURL()}/api/pausebg?t=${urlPart(Date.now())}`;
    },

    start() {
      if (mode === 'ov') {
        window.addEventListener('message', (e) => {
          const m = e.data;
          if (!m || typeof m !== 'object') return;
          if (m.vrnx === 'status') emit('status', m.data || {});
          if (m.vrnx === 'open') emit('open');
        });
        link.send('status');
        return;
      }
      const poll = async () => {
        try {
          const j = await apiGet('/api/ingame');
          const ig = j?.ingame || {};
          emit('status', ig.status || {});
          if (typeof ig.menuSeq === 'number' && ig.menuSeq !== menuSeq) {
            const first = menuSeq < 0;
            menuSeq = ig.menuSeq;
            emit('menu', first);
          }
        } catch { /* the next poll tries again */ }
      };
      poll();
      setInterval(poll, 250);
      if (mode === 'win') {
        const report = () => {
          const dpr = window.devicePixelRatio || 1;
          const top = Math.max(0, window.outerHeight - window.innerHeight);
          const side = Math.max(0, (window.outerWidth - window.innerWidth) / 2);
          apiPost('/api/pausemetrics', { top, side, dpr }).catch(() => {});
        };
        report();
        window.addEventListener('resize', report);
      }
    },
  };
  return link;
}

function apiBaseURL() {
  const q = new URLSearchParams(location.search);
  return (q.get('api') || '').replace(/\/+$/, '');
}
