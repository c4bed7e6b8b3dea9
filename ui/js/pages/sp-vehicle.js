// Vehicle step of the Singleplayer page: search, type chips, brand filter,
// model grid and the configuration panel with its data.
import { el, clear, picture } from '../dom.js';
import { vehImg } from '../api.js';
import { fmtInt, fmtNum } from '../format.js';
import { selectBox } from '../widgets/selectBox.js';
import {
  VEHICLE_CHIPS, filterVehicles, brandList, sortVehicles, chipMatches, configFacts, findVehicle, findConfig,
} from './sp-logic.js';

const game = { dataset: { noi18n: '' } }; // names from the game are not translated

// ctx: vehicles() → list, sel() → {model, config}, pick(model, config)
export function vehicleStep(ctx) {
  const filter = { chip: 'cars', brand: '', query: '' };
  const root = el('div', { class: 'veh' });
  const grid = el('div', { class: 'veh-grid' });
  const count = el('span', { class: 'veh-count' });
  const detail = el('aside', { class: 'veh-detail' });
  let brandBox = el('span');
  const chipsRow = el('div', { class: 'chips' });
  const search = el('input', {
    class: 'search', type: 'search', placeholder: 'Fahrzeug suchen', spellcheck: false,
    on: { input: () => { filter.query = search.value; drawGrid(); } },
  });

  // Start on the chip of the chosen vehicle so that it is visible.
  const chosen = findVehicle(ctx.vehicles(), ctx.sel().model);
  if (chosen && !chipMatches(chosen, 'cars')) filter.chip = chosen.mod ? 'mods' : 'all';

  function drawChips() {
    clear(chipsRow);
    for (const c of VEHICLE_CHIPS) {
      const n = ctx.vehicles().filter((v) => chipMatches(v, c.id)).length;
      chipsRow.append(el('button', {
        class: `chip${filter.chip === c.id ? ' on' : ''}`, type: 'button', dataset: { chip: c.id },
        on: { click: () => { filter.chip = c.id; filter.brand = ''; drawChips(); drawBrands(); drawGrid(); } },
      }, c.label, el('span', { class: 'chip-n' }, String(n))));
    }
  }

  function drawBrands() {
    const inChip = ctx.vehicles().filter((v) => chipMatches(v, filter.chip));
    const options = [{ value: '', label: 'Alle Marken' },
      ...brandList(inChip).map((b) => ({ value: b.brand, label: b.brand, sub: `${b.count}` }))];
    const box = selectBox(filter.brand, options, (v) => { filter.brand = v; drawGrid(); });
    box.classList.add('veh-brand');
    brandBox.replaceWith(box);
    brandBox = box;
  }

  // Big catalogues (mods) hold thousands of vehicles: cards are added in
  // pages while the grid scrolls, so a filter change stays quick.
  const PAGE = 72;
  let list = [];
  let shownCount = 0;
  const more = el('div', { class: 'veh-more' });
  const io = typeof IntersectionObserver === 'function'
    ? new IntersectionObserver((entries) => { if (entries.some((e) => e.isIntersecting)) addCards(PAGE); }, { root: grid, rootMargin: '400px' })
    : null;

  function card(v, selModel) {
    const n = Array.isArray(v.configs) ? v.configs.length : 0;
    return el('button', {
      class: `veh-card${v.model.toLowerCase() === selModel ? ' on' : ''}`,
      type: 'button', dataset: { model: v.model },
      on: { click: () => { ctx.pick(v.model, ''); } },
    },
    el('div', { class: 'veh-card-img' }, v.img ? picture(vehImg(v.model, '', 320), 'veh-thumb') : el('span', { class: 'noimg' })),
    el('div', { class: 'veh-card-name', ...game }, v.name),
    el('div', { class: 'veh-card-sub' },
      el('span', game, v.brand || v.type || ''),
      n > 1 ? el('span', { class: 'veh-card-n' }, `${n} Varianten`) : ''),
    v.mod ? el('span', { class: 'tag tag-mod' }, 'Mod') : '');
  }

  function addCards(count) {
    if (shownCount >= list.length) return;
    const selModel = String(ctx.sel().model).toLowerCase();
    const frag = document.createDocumentFragment();
    const end = Math.min(list.length, shownCount + count);
    for (let i = shownCount; i < end; i++) frag.append(card(list[i], selModel));
    shownCount = end;
    more.before(frag);
    more.hidden = shownCount >= list.length;
  }

  function drawGrid() {
    clear(grid);
    list = sortVehicles(filterVehicles(ctx.vehicles(), filter));
    shownCount = 0;
    count.textContent = `${list.length} Fahrzeuge`;
    if (!list.length) {
      grid.append(el('div', { class: 'empty' }, ctx.vehicles().length ? 'Keine Fahrzeuge für diese Auswahl.' : 'Keine Fahrzeuge gefunden.'));
      return;
    }
    grid.append(more);
    addCards(PAGE);
    io?.observe(more);
    if (!io) addCards(list.length);
  }

  function drawDetail() {
    clear(detail);
    const sel = ctx.sel();
    const v = findVehicle(ctx.vehicles(), sel.model);
    if (!v) {
      detail.append(el('div', { class: 'empty' }, 'Kein Fahrzeug gewählt.'));
      return;
    }
    const cfg = findConfig(v, sel.config);
    const configs = Array.isArray(v.configs) ? v.configs : [];
    const facts = configFacts(cfg, { int: fmtInt, num: fmtNum });
    detail.append(
      el('div', { class: 'veh-hero' }, picture(vehImg(v.model, cfg?.id || '', 640), 'veh-hero-img')),
      el('div', { class: 'veh-title' },
        el('div', { class: 'kicker', ...game }, [v.brand, v.country].filter(Boolean).join(' · ')),
        el('h2', game, v.name),
        el('div', { class: 'veh-cfgname', ...game }, cfg?.name || sel.config || '')),
      facts.length ? el('dl', { class: 'facts' }, ...facts.flatMap(([k, val]) => [el('dt', {}, k), el('dd', {}, val)])) : '',
      el('div', { class: 'veh-cfg-head' }, el('h3', {}, 'Konfiguration'), el('span', { class: 'muted' }, `${configs.length} Varianten`)),
      el('div', { class: 'veh-cfgs' }, ...configs.map((c) => el('button', {
        class: `veh-cfg${cfg && c.id === cfg.id ? ' on' : ''}`, type: 'button', dataset: { config: c.id },
        on: { click: () => ctx.pick(v.model, c.id) },
      },
      c.img ? picture(vehImg(v.model, c.id, 160), 'veh-cfg-img') : el('span', { class: 'veh-cfg-img noimg' }),
      el('span', { class: 'veh-cfg-txt' },
        el('span', { class: 'veh-cfg-name', ...game }, c.name || c.id),
        el('span', { class: 'veh-cfg-sub' }, c.power > 0 ? `${fmtInt(Math.round(c.power))} PS` : '',
          c.type ? el('span', game, c.type) : ''))))),
    );
  }

  drawChips();
  root.append(
    el('div', { class: 'veh-browser' },
      el('div', { class: 'toolbar' }, search, brandBox, count),
      chipsRow,
      grid),
    detail,
  );
  drawBrands();
  drawGrid();
  drawDetail();

  return {
    el: root,
    destroy() { io?.disconnect(); },
    refresh() { drawChips(); drawBrands(); drawGrid(); drawDetail(); },
    selectionChanged() {
      for (const c of grid.children) c.classList?.toggle('on', !!c.dataset.model && c.dataset.model.toLowerCase() === String(ctx.sel().model).toLowerCase());
      drawDetail();
    },
  };
}
