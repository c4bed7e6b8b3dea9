// The Mods page's rules without the page: types, filters, order and the
// addresses it may show or open.

export const TYPE_CHIPS = [
  { id: 'all', label: 'Alle' },
  { id: 'vehicle', label: 'Fahrzeuge' },
  { id: 'map', label: 'Karten' },
  { id: 'other', label: 'Sonstiges' },
  { id: 'repo', label: 'Aus Repository' },
];

const TYPE_LABELS = {
  vehicle: 'Fahrzeug', terrain: 'Karte', map: 'Karte', level: 'Karte', app: 'UI-App',
  skin: 'Lackierung', sound: 'Sound', scenario: 'Szenario', unknown: 'Mod', neu: 'Neu',
};

export const CATEGORIES = [
  ['', 'Alle Kategorien'], ['vehicles.2', 'Fahrzeuge'], ['terrains-levels-maps.9', 'Karten'],
  ['scenarios.8', 'Szenarien'], ['skins.12', 'Lackierungen'], ['mods-of-mods.7', 'Mods für Mods'],
  ['user-interface-apps.10', 'UI-Apps'], ['sounds.13', 'Sounds'], ['license-plates.15', 'Kennzeichen'],
  ['props.5', 'Props'], ['land.3', 'Land'], ['track-builder.17', 'Track Builder'], ['automation.16', 'Automation'],
];

export const ORDERS = [
  ['', 'Zuletzt aktualisiert'], ['resource_date', 'Neueste'], ['download_count', 'Meiste Downloads'],
  ['rating_weighted', 'Beste Bewertung'], ['title', 'Name A–Z'],
];

// A mod's type; an empty or "unknown" type is told by what the mod brings.
export function modType(mod, levels = [], vehicles = []) {
  const t = String(mod?.type ?? '').toLowerCase();
  if (t && t !== 'unknown') return t;
  const name = String(mod?.name ?? '').toLowerCase();
  if (name && levels.some((l) => String(l.mod ?? '').toLowerCase() === name)) return 'map';
  if (name && vehicles.some((v) => String(v.mod ?? '').toLowerCase() === name)) return 'vehicle';
  return t || 'unknown';
}

export const isMapType = (t) => ['terrain', 'map', 'level'].includes(t) || t.includes('level') || t.includes('map');

export function typeLabel(t) { return TYPE_LABELS[t] ?? (isMapType(t) ? 'Karte' : 'Mod'); }

export function chipMatches(mod, type, chip) {
  switch (chip) {
    case 'vehicle': return type === 'vehicle';
    case 'map': return isMapType(type);
    case 'other': return type !== 'vehicle' && !isMapType(type);
    case 'repo': return !!mod.repo;
    default: return true;
  }
}

export function searchMatches(mod, type, query) {
  const q = String(query ?? '').trim().toLowerCase();
  if (!q) return true;
  const hay = [mod.title, mod.name, mod.author, mod.tagline, type].map((s) => String(s ?? '').toLowerCase()).join('\n');
  return q.split(/\s+/).every((w) => hay.includes(w));
}

// Active first, then by title.
export function sortMods(list) {
  return [...list].sort((a, b) => (b.active ? 1 : 0) - (a.active ? 1 : 0)
    || String(a.title ?? '').toLowerCase().localeCompare(String(b.title ?? '').toLowerCase()));
}

// The mods "Alle an"/"Alle aus" would change: known to the game, not its own multiplayer mods.
export function bulkCandidates(mods, active) {
  return mods.filter((m) => m.inDb && !!m.active !== active && !String(m.file ?? '').toLowerCase().startsWith('multiplayer/'));
}

export function isWebAddress(u) { return /^https?:\/\/[^\s/]+/i.test(String(u ?? '')); }
export function isUploadName(name) { return /\.zip$/i.test(String(name ?? '')); }

// Upload progress fills 96 % of the bar; the rest is the check and the move.
export function uploadPercent(loaded, total) {
  if (!(total > 0)) return 0;
  return Math.max(0, Math.min(96, Math.round((loaded / total) * 96)));
}

export function downloadPercent(entry) {
  if (!entry || !(entry.total > 0)) return null;
  return Math.max(0, Math.min(100, Math.round((entry.n / entry.total) * 100)));
}
