// The public server list without DOM: coercion of the backend's loosely typed
// records, tabs, filters, search, sort and the row cap.
import { plainName } from '../colorcodes.js';
import { findLevel, findVehicle, configFor } from './sp-logic.js';

export const ROW_CAP = 400;

// Flags arrive as true, "true" or 1.
export const flag = (v) => v === true || v === 'true' || v === 1;
const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const text = (v) => (v === undefined || v === null ? '' : String(v));

// "/levels/west_coast_usa/info.json" gives west_coast_usa.
export function mapId(map) {
  const m = text(map).replace(/\\/g, '/').match(/levels\/([^/]+)/i);
  if (m) return m[1];
  return text(map).replace(/^\/+|\/+$/g, '');
}

export function prettyMap(id) {
  return id.split(/[_-]+/).filter(Boolean).map((p) => p[0].toUpperCase() + p.slice(1)).join(' ');
}

export function normServer(raw, levelById = new Map()) {
  const r = raw && typeof raw === 'object' ? raw : {};
  const ip = text(r.ip);
  const port = num(r.port);
  const id = mapId(r.map);
  const level = levelById.get(id.toLowerCase());
  const location = text(r.location).trim().toUpperCase();
  return {
    raw: r,
    key: `${ip}:${port}`,
    ip,
    port,
    name: text(r.sname),
    plain: plainName(text(r.sname)),
    desc: text(r.sdesc),
    mapId: id,
    map: level?.title || prettyMap(id) || '?',
    players: num(r.players),
    maxPlayers: num(r.maxplayers),
    mods: num(r.modstotal),
    modSize: num(r.modstotalsize),
    modList: text(r.modlist),
    playerList: text(r.playerslist),
    owner: text(r.owner),
    tags: text(r.tags),
    version: text(r.version),
    region: location || '??',
    official: flag(r.official),
    featured: flag(r.featured),
    partner: flag(r.partner),
    password: flag(r.password),
  };
}

export const SERVER_TABS = [
  { id: 'all', label: 'Alle' },
  { id: 'fav', label: 'Favoriten' },
  { id: 'official', label: 'Offiziell' },
  { id: 'featured', label: 'Featured' },
  { id: 'partner', label: 'Partner' },
];

export const SERVER_TOGGLES = [
  { id: 'hideEmpty', label: 'Leere ausblenden' },
  { id: 'hideFull', label: 'Volle ausblenden' },
  { id: 'noMods', label: 'Ohne Mods' },
  { id: 'noPassword', label: 'Ohne Passwort' },
];

export function inTab(s, tab, favs) {
  switch (tab) {
    case 'fav': return favs.has(s.key);
    case 'official': return s.official;
    case 'featured': return s.featured;
    case 'partner': return s.partner;
    default: return true;
  }
}

export function tabCounts(servers, favs) {
  const counts = {};
  for (const t of SERVER_TABS) counts[t.id] = servers.filter((s) => inTab(s, t.id, favs)).length;
  return counts;
}

// The searched text of a server, lower-cased once per server rather than on
// every key stroke (5,000 servers re-filter per letter typed).
const hayOf = new WeakMap();
function searchText(s) {
  let hay = hayOf.get(s);
  if (hay === undefined) {
    hay = [s.plain, s.map, s.tags, plainName(s.desc), s.playerList, s.owner, s.region].map((f) => String(f ?? '').toLowerCase()).join(' ');
    hayOf.set(s, hay);
  }
  return hay;
}

const queryWords = (query) => {
  const q = String(query ?? '').toLowerCase().trim();
  return q ? q.split(/\s+/) : [];
};

const hasWords = (s, words) => {
  if (!words.length) return true;
  const hay = searchText(s);
  return words.every((word) => hay.includes(word));
};

export function searchMatches(s, query) {
  return hasWords(s, queryWords(query));
}

export function filterServers(servers, f, favs) {
  // The query is split once for the whole list, not once per server.
  const words = queryWords(f.query);
  return servers.filter((s) => inTab(s, f.tab || 'all', favs)
    && (!f.hideEmpty || s.players > 0)
    && (!f.hideFull || s.maxPlayers <= 0 || s.players < s.maxPlayers)
    && (!f.noMods || s.mods === 0)
    && (!f.noPassword || !s.password)
    && (!f.map || s.mapId.toLowerCase() === f.map)
    && (!f.region || s.region === f.region)
    && hasWords(s, words));
}

// Drop-down choices (value, label, count), most servers first.
export function mapChoices(servers) {
  const m = new Map();
  for (const s of servers) {
    const k = s.mapId.toLowerCase();
    const e = m.get(k) || { value: k, label: s.map, count: 0 };
    e.count++;
    m.set(k, e);
  }
  return [...m.values()].sort((a, b) => b.count - a.count || a.label.localeCompare(b.label));
}

export function regionChoices(servers) {
  const m = new Map();
  for (const s of servers) m.set(s.region, (m.get(s.region) || 0) + 1);
  return [...m].map(([value, count]) => ({ value, label: value, count }))
    .sort((a, b) => b.count - a.count || a.label.localeCompare(b.label));
}

export const SORT_KEYS = ['name', 'map', 'players', 'location'];

export function sortValue(s, key) {
  switch (key) {
    case 'name': return s.plain.toLowerCase();
    case 'map': return s.map.toLowerCase();
    case 'location': return s.region;
    default: return s.players * 1000 + s.maxPlayers;
  }
}

// One collator for every comparison: String.localeCompare is far slower per call.
const collator = new Intl.Collator();

// Collation ranks of a whole list (name, map and the plain name that breaks
// ties), worked out once after loading: every sort after that compares
// integers, which keeps a re-sort of 5,000 servers per key stroke cheap.
// Equal texts share a rank, so the order is the collator's own.
const ranksOf = new WeakMap();

function collationRanks(servers, text) {
  const order = servers.map((s) => ({ s, t: text(s) })).sort((a, b) => collator.compare(a.t, b.t));
  const ranks = new Map();
  let rank = 0;
  order.forEach((e, i) => {
    if (i > 0 && collator.compare(order[i - 1].t, e.t) !== 0) rank++;
    ranks.set(e.s, rank);
  });
  return ranks;
}

export function rankServers(servers) {
  const name = collationRanks(servers, (s) => s.plain.toLowerCase());
  const map = collationRanks(servers, (s) => s.map.toLowerCase());
  const plain = collationRanks(servers, (s) => s.plain);
  for (const s of servers) ranksOf.set(s, { name: name.get(s), map: map.get(s), plain: plain.get(s), list: servers });
}

function rankedValue(s, key, r) {
  switch (key) {
    case 'name': return r.name;
    case 'map': return r.map;
    default: return sortValue(s, key);
  }
}

export function sortServers(servers, sort) {
  const dir = sort.desc ? -1 : 1;
  const first = servers.length ? ranksOf.get(servers[0]) : null;
  if (first && servers.every((s) => ranksOf.get(s)?.list === first.list)) {
    const keyed = servers.map((s) => {
      const r = ranksOf.get(s);
      return { s, v: rankedValue(s, sort.key, r), p: r.plain };
    });
    keyed.sort((a, b) => {
      const c = typeof a.v === 'number' ? a.v - b.v : collator.compare(a.v, b.v);
      return c * dir || a.p - b.p;
    });
    return keyed.map((e) => e.s);
  }
  return [...servers].sort((a, b) => {
    const va = sortValue(a, sort.key), vb = sortValue(b, sort.key);
    const c = typeof va === 'number' ? va - vb : collator.compare(va, vb);
    return c * dir || collator.compare(a.plain, b.plain);
  });
}

// A click on a column: the same key flips the order; another key starts
// descending for players and ascending for the rest.
export function nextSort(sort, key) {
  if (sort.key === key) return { key, desc: !sort.desc };
  return { key, desc: key === 'players' };
}

export function capRows(list, cap = ROW_CAP) {
  return { rows: list.slice(0, cap), more: Math.max(0, list.length - cap) };
}

// Players and mods of the detail card.
export function splitList(s, sep = ';') {
  return text(s).split(sep).map((x) => x.trim()).filter(Boolean);
}

export function modNames(modList, max = 40) {
  return splitList(modList).map((m) => m.replace(/\\/g, '/').split('/').filter(Boolean).pop() || m).slice(0, max);
}

export function toggleFavorite(favorites, key) {
  const list = Array.isArray(favorites) ? favorites.filter((f) => typeof f === 'string') : [];
  return list.includes(key) ? list.filter((f) => f !== key) : [...list, key];
}

// Join codes "BMP-XXXXX-XXXXX" or a plain address with ":" and port.
export function looksLikeJoinCode(input) {
  const t = text(input).trim();
  if (/^bmp[\s-]*[0-9a-z]{5}[\s-]*[0-9a-z]{5}$/i.test(t)) return true;
  return /^[^\s/\\'":]+:\d{1,5}$/.test(t) || /^\[[0-9a-f:]+\]:\d{1,5}$/i.test(t);
}

// Host defaults: the career map, else the remembered hosting map, the last
// driven one or West Coast (the first level when that does not exist).
export function hostDefaults(levels, vehicles, settings, career) {
  const wanted = career ? 'west_coast_usa' : (settings.mpLevel || settings.lastLevel || 'west_coast_usa');
  const level = findLevel(levels, wanted) || findLevel(levels, 'west_coast_usa') || levels[0] || null;
  let vehicle = findVehicle(vehicles, settings.mpModel);
  let config = settings.mpConfig;
  if (!vehicle) { vehicle = findVehicle(vehicles, settings.lastModel); config = settings.lastConfig; }
  if (!vehicle) { vehicle = findVehicle(vehicles, 'pickup'); config = ''; }
  return { level: level?.id || wanted, model: vehicle?.model || '', config: configFor(vehicle, config) };
}

// A message the launcher made (router reasons, start errors) cut into text
// and data: addresses, links and file names stay as they are, the German
// phrases and the separators between them become pieces of their own, so the
// page translation finds each phrase in the tables.
const DATA_TOKEN = /(https?:\/\/\S+|\b\d{1,3}(?:\.\d{1,3}){3}(?::\d+)?\b|\b[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)+\b)/;
const SEPARATOR = /(: | – )/;
export function serverTextParts(msg) {
  const out = [];
  String(msg ?? '').split(DATA_TOKEN).forEach((piece, i) => {
    if (!piece) return;
    if (i % 2 === 1) { out.push({ text: piece, data: true }); return; }
    for (const part of piece.split(SEPARATOR)) if (part) out.push({ text: part, data: false });
  });
  return out;
}
