// Time-and-weather editor: presets, sliders, temperatures and gravity. Used by
// the Singleplayer page; written so that the in-game pause page can embed it.
import { el, clear, icon } from './dom.js';
import { rangeSlider } from './widgets/range.js';
import { fmtNum } from './format.js';
import {
  TIME_PRESETS, WEATHER_PRESETS, GRAVITY_PRESETS, WEATHER_SLIDERS, TEMP_SLIDERS,
  applyWeatherPreset, setEnvValue, envLabel, timeText, weatherText,
} from './envModel.js';

const WX_ICON = { default: 'map', clear: 'sun', cloudy: 'cloud', overcast: 'cloud', rain: 'rain', storm: 'storm', fog: 'fog', snow: 'snow' };
const hm = (t) => `${Math.floor(t / 60)}:${String(t % 60).padStart(2, '0')}`;

// value: {time, weather, x}; onChange(env) after every edit.
export function createEnvEditor({ value, onChange = () => {}, compact = false } = {}) {
  let env = { time: -1, weather: 'default', x: {}, ...value, x: { ...(value?.x || {}) } };
  const root = el('div', { class: `env${compact ? ' env-compact' : ''}` });

  const changed = (rebuild) => {
    onChange(env);
    if (rebuild) render();
    else refreshSummary();
  };

  let summaryTime, summaryWeather;
  function refreshSummary() {
    if (summaryTime) summaryTime.textContent = timeText(env.time);
    if (summaryWeather) summaryWeather.textContent = weatherText(env);
    root.dataset.label = envLabel(env);
  }

  // A slider row that may be empty ("Wie Karte" = the map's own value).
  function sliderRow(field, cur, set) {
    const isSet = typeof cur === 'number';
    const valueText = el('span', { class: 'env-val' }, isSet ? field.show(cur) : 'Wie Karte');
    const row = el('div', { class: `env-row${isSet ? ' set' : ''}`, dataset: { key: field.key } });
    const slider = rangeSlider({
      min: field.min, max: field.max, step: field.step,
      value: isSet ? cur : (field.initial ?? field.min),
      format: (v) => field.show(Number(v)),
      onInput: (v) => {
        const n = Number(v);
        set(n);
        row.classList.add('set');
        valueText.textContent = field.show(n);
        reset.hidden = false;
      },
      onChange: () => {},
    });
    const reset = el('button', {
      class: 'env-reset', type: 'button', title: 'Auf Kartenwert zurücksetzen',
      on: { click: () => { set(undefined, true); } },
    }, '×');
    reset.hidden = !isSet;
    row.append(el('div', { class: 'env-row-head' }, el('span', { class: 'env-lbl' }, field.label), valueText, reset), slider);
    return row;
  }

  // The active weather tile; none while the weather is the user's own.
  function markPreset(presets) {
    const own = weatherText(env) === 'Eigenes Wetter';
    for (const b of presets.children) b.classList.toggle('on', !own && b.dataset.preset === env.weather);
  }

  function chip(label, sub, active, onClick, extra = '') {
    return el('button', { class: `env-chip${active ? ' on' : ''} ${extra}`, type: 'button', on: { click: onClick } },
      el('span', { class: 'env-chip-l' }, label), sub ? el('span', { class: 'env-chip-s' }, sub) : '');
  }

  function render() {
    clear(root);
    summaryTime = el('b', {}, timeText(env.time));
    summaryWeather = el('b', {}, weatherText(env));

    // Time of day.
    const timeChips = el('div', { class: 'env-chips' }, ...TIME_PRESETS.map((p) => chip(
      p.label, p.time < 0 ? 'Karte' : `${hm(p.time)} Uhr`, env.time === p.time,
      () => { env = { ...env, time: p.time }; changed(true); }, 'env-time')));
    const timeField = { key: 'time', label: 'Uhrzeit', min: 0, max: 1435, step: 5, initial: 720, show: (v) => `${hm(v)} Uhr` };
    const timeRow = sliderRow(timeField, env.time >= 0 ? env.time : undefined, (v, rebuild) => {
      env = { ...env, time: typeof v === 'number' ? Math.round(v) : -1 };
      if (rebuild) changed(true);
      else {
        changed(false);
        for (const c of timeChips.children) c.classList.remove('on');
      }
    });
    const playSeg = el('div', { class: 'env-chips env-small' }, ...[
      { label: 'Wie Karte', v: undefined }, { label: 'Zeit läuft', v: true }, { label: 'Zeit steht', v: false },
    ].map((o) => chip(o.label, '', env.x.play === o.v, () => { env = setEnvValue(env, 'play', o.v); changed(true); })));
    const dayRow = sliderRow(
      { key: 'dayScale', label: 'Zeitraffer', min: 0.05, max: 10, step: 0.05, initial: 1, show: (v) => `×${fmtNum(v, 2)}` },
      env.x.dayScale, (v, rebuild) => { env = setEnvValue(env, 'dayScale', v); changed(!!rebuild); });

    // Weather.
    const presets = el('div', { class: 'env-presets' }, ...WEATHER_PRESETS.map((p) => el('button', {
      class: `env-wx wx-${p.id}`, type: 'button', dataset: { preset: p.id },
      on: { click: () => { env = applyWeatherPreset(env, p.id); changed(true); } },
    }, el('span', { class: 'env-wx-art' }, icon(WX_ICON[p.id])), el('span', { class: 'env-wx-l' }, p.label))));
    const wxRows = WEATHER_SLIDERS.map((s) => sliderRow(s, env.x[s.key], (v, rebuild) => {
      env = setEnvValue(env, s.key, v);
      markPreset(presets);
      changed(!!rebuild);
    }));
    const tempRows = TEMP_SLIDERS.map((s) => sliderRow({ ...s, initial: 15 }, env.x[s.key], (v, rebuild) => {
      env = setEnvValue(env, s.key, v);
      markPreset(presets);
      changed(!!rebuild);
    }));
    markPreset(presets);

    // Gravity.
    const grav = el('div', { class: 'env-chips' },
      chip('Wie Karte', '', env.x.gravity === undefined, () => { env = setEnvValue(env, 'gravity', undefined); changed(true); }),
      ...GRAVITY_PRESETS.map((g) => chip(g.label, `${fmtNum(g.value, 2)} m/s²`, env.x.gravity === g.value,
        () => { env = setEnvValue(env, 'gravity', g.value); changed(true); })));

    root.append(
      el('div', { class: 'env-summary' }, summaryTime, el('span', { class: 'env-dot' }, '·'), summaryWeather),
      el('div', { class: 'env-grid' },
        el('section', { class: 'env-card' },
          el('h3', {}, 'Tageszeit'), timeChips, timeRow, el('div', { class: 'env-sub' }, 'Zeitablauf'), playSeg, dayRow),
        el('section', { class: 'env-card env-card-wx' },
          el('h3', {}, 'Wetter'), presets, el('div', { class: 'env-sliders' }, ...wxRows)),
        el('section', { class: 'env-card' },
          el('h3', {}, 'Temperatur'), ...tempRows, el('h3', { class: 'env-h-gap' }, 'Schwerkraft'), grav)),
    );
    refreshSummary();
  }

  render();
  return {
    el: root,
    get: () => env,
    set(next) {
      env = { time: -1, weather: 'default', ...next, x: { ...(next?.x || {}) } };
      render();
    },
  };
}
