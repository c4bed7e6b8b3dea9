// Singleplayer choices without DOM: defaults from the settings, vehicle and
// level filters, configuration facts and the spawn choice.

const lc = (s) => String(s ?? '').toLowerCase();

export const DEFAULT_LEVELS = ['west_coast_usa', 'italy', 'utah', 'gridmap_v2'];
export const DEFAULT_MODELS = ['etk800', 'pickup', 'sunburst2', 'vivace'];

export function findLevel(levels, id) {
  if (!id) return null;
  const want = lc(id);
  return levels.find((l) => lc(l.id) === want) || null;
}

export function findVehicle(vehicles, model) {
  if (!model) return null;
  const want = lc(model);
  return vehicles.find((v) => lc(v.model) === want) || null;
}

export function findConfig(vehicle, id) {
  if (!vehicle || !id || !Array.isArray(vehicle.configs)) return null;
  const want = lc(id);
  return vehicle.configs.find((c) => lc(c.id) === want) || null;
}

// The configuration id to use for a model: the wanted one when the model has
// it, else the model's default, else its first.
export function configFor(vehicle, wanted) {
  if (!vehicle) return '';
  const hit = findConfig(vehicle, wanted);
  if (hit) return hit.id;
  const def = findConfig(vehicle, vehicle.defaultConfig);
  if (def) return def.id;
  if (vehicle.defaultConfig && !(vehicle.configs || []).length) return vehicle.defaultConfig;
  return vehicle.configs?.[0]?.id || vehicle.defaultConfig || '';
}

export function defaultLevel(levels, settings = {}) {
  return findLevel(levels, settings.lastLevel)
    || DEFAULT_LEVELS.map((id) => findLevel(levels, id)).find(Boolean)
    || levels[0] || null;
}

// The spawn remembered for a level: only when that level was the last one.
export function rememberedSpawn(level, settings = {}) {
  if (!level || !settings.lastSpawn) return '';
  return lc(level.id) === lc(settings.lastLevel) ? settings.lastSpawn : '';
}

export function defaultVehicle(vehicles, settings = {}) {
  const last = findVehicle(vehicles, settings.lastModel);
  const vehicle = last
    || DEFAULT_MODELS.map((m) => findVehicle(vehicles, m)).find(Boolean)
    || vehicles.find((v) => v.type === 'Car')
    || vehicles[0] || null;
  if (!vehicle) return { vehicle: null, config: '' };
  const wanted = last ? settings.lastConfig : '';
  return { vehicle, config: configFor(vehicle, wanted) };
}

// Type chips of the vehicle step.
export const VEHICLE_CHIPS = [
  { id: 'cars', label: 'Autos & Trucks' },
  { id: 'trailers', label: 'Anhänger' },
  { id: 'other', label: 'Sonstiges' },
  { id: 'mods', label: 'Mods' },
  { id: 'all', label: 'Alle' },
];

export function chipMatches(vehicle, chip) {
  switch (chip) {
    case 'cars': return vehicle.type === 'Car' || vehicle.type === 'Truck';
    case 'trailers': return vehicle.type === 'Trailer';
    case 'other': return !['Car', 'Truck', 'Trailer'].includes(vehicle.type);
    case 'mods': return !!vehicle.mod;
    default: return true;
  }
}

// Every word of the query appears somewhere in the fields.
export function matchesWords(fields, query) {
  const q = lc(query).trim();
  if (!q) return true;
  const hay = fields.map(lc).join(' ');
  return q.split(/\s+/).every((word) => hay.includes(word));
}

export const vehicleMatches = (vehicle, query) =>
  matchesWords([vehicle.name, vehicle.brand, vehicle.model, vehicle.body, vehicle.country, vehicle.type], query);

export function filterVehicles(vehicles, { chip = 'cars', brand = '', query = '' } = {}) {
  return vehicles.filter((v) => chipMatches(v, chip) && (!brand || v.brand === brand) && vehicleMatches(v, query));
}

// Brands of the vehicles in a chip, most vehicles first.
export function brandList(vehicles) {
  const counts = new Map();
  for (const v of vehicles) if (v.brand) counts.set(v.brand, (counts.get(v.brand) || 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0])).map(([brand, count]) => ({ brand, count }));
}

export function sortVehicles(vehicles) {
  return [...vehicles].sort((a, b) => lc(a.brand).localeCompare(lc(b.brand)) || lc(a.name).localeCompare(lc(b.name)));
}

// The data lines of a configuration (label, text), leaving out unknown values.
// fmt = {int(n), num(n, digits)} from the shared formats.
export function configFacts(c, fmt) {
  if (!c) return [];
  const facts = [];
  const n = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
  if (n(c.power)) facts.push(['Leistung', `${fmt.int(Math.round(c.power))} PS`]);
  if (n(c.torque)) facts.push(['Drehmoment', `${fmt.int(Math.round(c.torque))} Nm`]);
  if (n(c.weight)) facts.push(['Gewicht', `${fmt.int(Math.round(c.weight))} kg`]);
  if (n(c.topSpeed)) facts.push(['Höchstgeschwindigkeit', `${fmt.int(Math.round(c.topSpeed * 3.6))} km/h`]);
  if (n(c.accel)) facts.push(['0–100 km/h', `${fmt.num(c.accel, 1)} s`]);
  if (c.drivetrain) facts.push(['Antrieb', c.drivetrain]);
  if (c.transmission) facts.push(['Getriebe', c.transmission]);
  if (c.fuel) facts.push(['Kraftstoff', c.fuel]);
  const y0 = n(c.yearMin), y1 = n(c.yearMax);
  if (y0 || y1) facts.push(['Baujahr', y0 && y1 && y0 !== y1 ? `${y0}–${y1}` : String(y0 || y1)]);
  if (n(c.value)) facts.push(['Wert', `${fmt.int(Math.round(c.value))} $`]);
  return facts;
}

export const levelMatches = (level, query) =>
  matchesWords([level.title, level.id, level.biome, level.features, level.authors], query);

// The spawn picked when a minimap arrives: the remembered one when the map
// has it, else the map's default, else the first.
export function chooseSpawn(spawns, remembered, def) {
  const list = Array.isArray(spawns) ? spawns : [];
  const has = (name) => name && list.find((s) => lc(s.object) === lc(name));
  const hit = has(remembered) || has(def) || list[0];
  return hit ? hit.object : '';
}

// "2048 × 2048 m" when the level's size is known.
export function levelSize(level, fmtInt) {
  const s = level?.size;
  if (!Array.isArray(s) || s.length < 2) return '';
  const w = Number(s[0]), h = Number(s[1]);
  if (!(w > 0 && h > 0)) return '';
  return `${fmtInt(Math.round(w))} × ${fmtInt(Math.round(h))} m`;
}
