// Time-and-weather values: presets, slider ranges and the payload sent to the
// launcher. Plain data and functions without DOM access, shared by the
// editor widget, the Singleplayer page and the in-game pause page.

export const TIME_PRESETS = [
  { id: 'map', label: 'Wie Karte', time: -1 },
  { id: 'morning', label: 'Morgen', time: 7 * 60 },
  { id: 'noon', label: 'Mittag', time: 12 * 60 + 30 },
  { id: 'afternoon', label: 'Nachmittag', time: 16 * 60 },
  { id: 'evening', label: 'Abend', time: 19 * 60 + 30 },
  { id: 'night', label: 'Nacht', time: 23 * 60 },
];

export const WEATHER_PRESETS = [
  { id: 'default', label: 'Wie Karte', values: null },
  { id: 'clear', label: 'Klar', values: { clouds: 0.02, fog: 0, rain: 0, snow: 0, wind: 0.05 } },
  { id: 'cloudy', label: 'Bewölkt', values: { clouds: 0.4, fog: 0.02, rain: 0, snow: 0, wind: 0.15 } },
  { id: 'overcast', label: 'Bedeckt', values: { clouds: 0.85, fog: 0.12, rain: 0, snow: 0, wind: 0.2 } },
  { id: 'rain', label: 'Regen', values: { clouds: 0.9, fog: 0.2, rain: 0.6, snow: 0, wind: 0.3 } },
  { id: 'storm', label: 'Gewitter', values: { clouds: 1, fog: 0.25, rain: 1, snow: 0, wind: 0.7, sky: 0.5 } },
  { id: 'fog', label: 'Nebel', values: { clouds: 0.5, fog: 0.75, rain: 0, snow: 0, wind: 0.02 } },
  {
    id: 'snow', label: 'Schnee',
    values: { clouds: 0.8, fog: 0.25, rain: 0, snow: 0.7, wind: 0.2, tempAvg: -4, tempMin: -9, tempMax: 0 },
  },
];

export const GRAVITY_PRESETS = [
  { label: 'Erde', value: 9.81 },
  { label: 'Mond', value: 1.62 },
  { label: 'Mars', value: 3.71 },
  { label: 'Jupiter', value: 24.79 },
];

const pct = (v) => `${Math.round(v * 100)} %`;

// Weather sliders (0..1 unless stated) and temperatures; `show` turns a value
// into the text next to the slider.
export const WEATHER_SLIDERS = [
  { key: 'clouds', label: 'Wolkendichte', min: 0, max: 1, step: 0.01, show: pct },
  { key: 'fog', label: 'Nebel', min: 0, max: 1, step: 0.01, show: pct },
  { key: 'wind', label: 'Wind', min: 0, max: 1, step: 0.01, show: (v) => `${Math.round(v * 30 * 3.6)} km/h` },
  { key: 'rain', label: 'Regen', min: 0, max: 1, step: 0.01, show: pct },
  { key: 'snow', label: 'Schnee', min: 0, max: 1, step: 0.01, show: pct },
  { key: 'sky', label: 'Himmelshelligkeit', min: 0.1, max: 2, step: 0.05, show: (v) => `${Math.round(v * 100)} %` },
];

export const TEMP_SLIDERS = [
  { key: 'tempAvg', label: 'Durchschnitt', min: -50, max: 60, step: 1, show: (v) => `${Math.round(v)} °C` },
  { key: 'tempMin', label: 'Tagestief', min: -50, max: 60, step: 1, show: (v) => `${Math.round(v)} °C` },
  { key: 'tempMax', label: 'Tageshoch', min: -50, max: 60, step: 1, show: (v) => `${Math.round(v)} °C` },
];

const WEATHER_KEYS = [...WEATHER_SLIDERS, ...TEMP_SLIDERS].map((s) => s.key);
// Keys the launcher accepts besides the time (its clamp table) plus `play`.
const PAYLOAD_KEYS = [...WEATHER_KEYS, 'gravity', 'dayScale'];

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

export function weatherPreset(id) {
  return WEATHER_PRESETS.find((p) => p.id === id) || WEATHER_PRESETS[0];
}

// The editor's value from stored settings (`envTime`, `envWeather`, `envX`);
// an old single `temp` becomes `tempAvg`.
export function envFromSettings(settings = {}) {
  const time = Number.isInteger(settings.envTime) && settings.envTime >= 0 && settings.envTime < 1440
    ? settings.envTime : -1;
  const weather = WEATHER_PRESETS.some((p) => p.id === settings.envWeather) ? settings.envWeather : 'default';
  const env = { time, weather, x: normalizeEnvX(settings.envX) };
  // A preset stored without its values (older settings) gets them back.
  if (weather !== 'default' && !WEATHER_KEYS.some((k) => k in env.x)) return applyWeatherPreset(env, weather);
  return env;
}

export function normalizeEnvX(raw) {
  const x = {};
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return x;
  for (const key of PAYLOAD_KEYS) if (finite(raw[key])) x[key] = raw[key];
  if (!('tempAvg' in x) && finite(raw.temp)) x.tempAvg = raw.temp;
  if (typeof raw.play === 'boolean') x.play = raw.play;
  return x;
}

// Choosing a weather preset replaces every weather value by the preset's;
// "Wie Karte" removes them. Gravity, time flow and day speed stay.
export function applyWeatherPreset(env, id) {
  const preset = weatherPreset(id);
  const x = {};
  for (const [k, v] of Object.entries(env.x)) if (!WEATHER_KEYS.includes(k)) x[k] = v;
  if (preset.values) Object.assign(x, preset.values);
  return { ...env, weather: preset.id, x };
}

// A hand-set value makes the weather the user's own (no preset any more).
export function setEnvValue(env, key, value) {
  const x = { ...env.x };
  if (value === undefined || value === null || (typeof value === 'number' && !Number.isFinite(value))) delete x[key];
  else x[key] = value;
  const weather = WEATHER_KEYS.includes(key) ? 'default' : env.weather;
  return { ...env, weather, x };
}

// What goes to the launcher: only the values the user set.
export function envPayload(env) {
  return normalizeEnvX(env.x);
}

export function timeText(time) {
  if (!Number.isInteger(time) || time < 0) return 'Tageszeit der Karte';
  const h = Math.floor(time / 60) % 24;
  const m = time % 60;
  return `${h}:${String(m).padStart(2, '0')} Uhr`;
}

export function weatherText(env) {
  if (env.weather && env.weather !== 'default') return weatherPreset(env.weather).label;
  return WEATHER_KEYS.some((k) => k in env.x) ? 'Eigenes Wetter' : 'Wetter der Karte';
}

export function envLabel(env) {
  return `${timeText(env.time)} · ${weatherText(env)}`;
}
