// Map step of the Singleplayer page: level list with search and thumbnails,
// the vector minimap with spawn picking and the spawn list.
import { el, clear, picture } from '../dom.js';
import { apiGet, levelImg, urlPart } from '../api.js';
import { fmtInt } from '../format.js';
import { state } from '../state.js';
import { createMinimap } from '../minimap.js';
import { levelMatches, chooseSpawn, levelSize, findLevel } from './sp-logic.js';

const game = { dataset: { noi18n: '' } };
const MINIMAP_KEEP_MS = 10 * 60 * 1000;
const cache = new Map(); // level id → {at, data}

const reducedMotion = () => ['reduced', 'off'].includes(state.settings?.animations);

// The title of a spawn point from the minimap answers read so far; "" when unknown.
export function spawnTitle(levelId, object) {
  const spawns = cache.get(String(levelId).toLowerCase())?.data?.spawns;
  const spawn = Array.isArray(spawns) ? spawns.find((s) => s.object === object) : null;
  return spawn ? spawn.title || spawn.object : '';
}

// ctx: levels(), sel() → {level, spawn}, pickLevel(id), pickSpawn(object, fromMap)
export function mapStep(ctx) {
  const root = el('div', { class: 'map' });
  const list = el('div', { class: 'map-list' });
  const search = el('input', {
    class: 'search', type: 'search', placeholder: 'Karte suchen', spellcheck: false,
    on: { input: () => drawList() },
  });
  const count = el('span', { class: 'map-count' });
  const head = el('div', { class: 'map-head' });
  const status = el('div', { class: 'map-status' });
  const spawnList = el('div', { class: 'spawns' });
  const mm = createMinimap({ onPick: (obj) => ctx.pickSpawn(obj, true), reduced: reducedMotion });
  let request = 0;
  let minimap = null; // answer for the shown level

  function drawList() {
    clear(list);
    const q = search.value;
    const levels = ctx.levels().filter((l) => levelMatches(l, q));
    count.textContent = `${levels.length} Karten`;
    if (!levels.length) {
      list.append(el('div', { class: 'empty' }, ctx.levels().length ? 'Keine Karte passt zur Suche.' : 'Keine Karten gefunden.'));
      return;
    }
    const cur = String(ctx.sel().level).toLowerCase();
    for (const l of levels) {
      const sub = l.spawns > 0 ? `${l.spawns} Startpunkte` : l.id;
      list.append(el('button', {
        class: `map-row${l.id.toLowerCase() === cur ? ' on' : ''}`, type: 'button', dataset: { level: l.id },
        on: { click: () => ctx.pickLevel(l.id) },
      },
      l.previews > 0 ? picture(levelImg(l.id, 0, 240), 'map-thumb') : el('span', { class: 'map-thumb noimg' }),
      el('span', { class: 'map-row-txt' },
        el('span', { class: 'map-row-title', ...game }, l.title),
        el('span', { class: 'map-row-sub' }, l.mod ? `Mod · ${sub}` : sub))));
    }
  }

  function drawHead(level) {
    clear(head);
    if (!level) return;
    const size = levelSize(level, fmtInt);
    head.append(
      el('h2', game, level.title),
      size ? el('span', { class: 'map-size' }, size) : '',
      level.mod ? el('span', { class: 'tag tag-mod' }, 'Mod') : '',
      el('span', { class: 'grow' }),
    );
  }

  function drawSpawns() {
    clear(spawnList);
    const level = findLevel(ctx.levels(), ctx.sel().level);
    const spawns = minimap && Array.isArray(minimap.spawns) ? minimap.spawns : [];
    if (!spawns.length) {
      spawnList.append(el('div', { class: 'spawn spawn-default on' },
        el('span', { class: 'spawn-num' }, '1'), el('span', { class: 'spawn-title' }, 'Standard der Karte')));
      return;
    }
    const cur = ctx.sel().spawn;
    spawns.forEach((sp, i) => {
      const img = sp.preview && level
        ? el('img', { class: 'spawn-img', alt: '', loading: 'lazy', src: `/api/spawnimg?id=${urlPart(level.id)}&sp=${urlPart(sp.object)}` })
        : null;
      // A picture that cannot be loaded is removed rather than shown broken.
      img?.addEventListener('error', () => img.remove(), { once: true });
      spawnList.append(el('button', {
        class: `spawn${sp.object === cur ? ' on' : ''}`, type: 'button', dataset: { object: sp.object },
        on: { click: () => ctx.pickSpawn(sp.object, false) },
      }, el('span', { class: 'spawn-num' }, String(i + 1)), img || '', el('span', { class: 'spawn-title', ...game }, sp.title || sp.object)));
    });
  }

  async function loadMinimap() {
    const level = findLevel(ctx.levels(), ctx.sel().level);
    drawHead(level);
    const mine = ++request;
    minimap = null;
    mm.setData(null);
    drawSpawns();
    if (!level) {
      mm.setMessage('Keine Karte gewählt.');
      return;
    }
    const hit = cache.get(level.id.toLowerCase());
    let data = hit && Date.now() - hit.at < MINIMAP_KEEP_MS ? hit.data : null;
    if (!data) {
      mm.setMessage('Karte wird gelesen …');
      root.classList.add('loading');
      try {
        data = await apiGet(`/api/minimap?id=${urlPart(level.id)}`);
        cache.set(level.id.toLowerCase(), { at: Date.now(), data });
      } catch (e) {
        if (mine !== request) return; // a newer request owns the view
        root.classList.remove('loading');
        mm.setMessage(`Minimap nicht verfügbar: ${e.message}`);
        return;
      }
    }
    if (mine !== request) return;
    root.classList.remove('loading');
    minimap = data || {};
    const spawn = chooseSpawn(minimap.spawns, ctx.sel().spawn, minimap.default);
    const image = !(Array.isArray(minimap.roads) && minimap.roads.length) && minimap.image
      ? `/api/minimapimg?id=${urlPart(level.id)}` : '';
    mm.setData(minimap, { image, size: level.size });
    if (spawn !== ctx.sel().spawn) ctx.pickSpawn(spawn, false, true);
    else {
      drawSpawns();
      selectionChanged();
    }
  }

  function selectionChanged() {
    const cur = ctx.sel().spawn;
    mm.setSelected(cur);
    for (const b of spawnList.children) if (b.dataset.object) b.classList.toggle('on', b.dataset.object === cur);
  }

  root.append(
    el('div', { class: 'map-side' }, el('div', { class: 'toolbar' }, search, count), list),
    el('div', { class: 'map-main' }, head, el('div', { class: 'map-view' }, mm.el, status),
      el('div', { class: 'spawns-wrap' }, el('h3', {}, 'Startpunkt'), spawnList)),
  );
  drawList();

  return {
    el: root,
    loadMinimap,
    refreshList() {
      const cur = String(ctx.sel().level).toLowerCase();
      for (const r of list.children) r.classList?.toggle('on', r.dataset.level?.toLowerCase() === cur);
    },
    redraw() { drawList(); },
    spawnChanged(focus) {
      drawSpawns();
      selectionChanged();
      if (focus) mm.focus(ctx.sel().spawn);
    },
    scrollToCurrent() {
      list.querySelector('.map-row.on')?.scrollIntoView({ block: 'center' });
    },
    destroy() { mm.destroy(); },
  };
}
