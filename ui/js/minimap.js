// Vector minimap of a level: roads from the launcher's minimap answer, spawn
// points to click, zoom, pan and an animated focus. Self-contained (SVG built
// with the DOM API, no markup strings), so other pages can embed it.
import { icon } from './dom.js';

const SVG = 'http://www.w3.org/2000/svg';
export const MARGIN_X = 70;
export const MARGIN_Y = 90;
export const MIN_SPAN = 20;
export const ZOOM_IN = 1.5;
export const ZOOM_OUT = 0.67;
export const MIN_ZOOM = 0.6;
export const MAX_ZOOM = 40;
export const FOCUS_ZOOM = 2.2;
export const ANIM_MS = 450;

// The scale (pixels per metre) at which the bounds fill the view inside the
// margins; tiny maps count as at least MIN_SPAN wide and high.
export function fitView(bounds, width, height) {
  const [x0, y0, x1, y1] = Array.isArray(bounds) && bounds.length === 4 ? bounds : [-100, -100, 100, 100];
  const spanX = Math.max(MIN_SPAN, x1 - x0);
  const spanY = Math.max(MIN_SPAN, y1 - y0);
  const availX = Math.max(40, width - 2 * MARGIN_X);
  const availY = Math.max(40, height - 2 * MARGIN_Y);
  return { cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, s: Math.min(availX / spanX, availY / spanY) };
}

export function clampScale(s, fit) {
  return Math.min(fit * MAX_ZOOM, Math.max(fit * MIN_ZOOM, s));
}

// Roads drawn thinnest first so that wide roads lie on top: indices in that order.
export function roadOrder(widths, count) {
  const idx = Array.from({ length: count }, (_, i) => i);
  return idx.sort((a, b) => (Number(widths?.[a]) || 0) - (Number(widths?.[b]) || 0) || a - b);
}

const svg = (tag, attrs = {}) => {
  const n = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
  return n;
};
const div = (cls, text) => {
  const n = document.createElement('div');
  n.className = cls;
  if (text) n.textContent = text;
  return n;
};
const ease = (t) => 1 - Math.pow(1 - t, 3);

// opts: onPick(object), reduced() → true when animations are reduced or off.
export function createMinimap({ onPick = () => {}, reduced = () => false } = {}) {
  const el = div('mm');
  const root = svg('svg', { class: 'mm-svg' });
  const world = svg('g', { class: 'mm-world' });
  const marks = svg('g', { class: 'mm-marks' });
  root.append(world, marks);
  const msg = div('mm-msg');
  const tools = div('mm-tools');
  const btn = (name, title, fn, cls = '') => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = `mm-btn ${cls}`;
    b.append(icon(name));
    b.title = title;
    b.addEventListener('click', (e) => { e.stopPropagation(); fn(); });
    return b;
  };
  tools.append(btn('zoomIn', 'Hineinzoomen', () => zoomBy(ZOOM_IN), 'mm-in'),
    btn('zoomOut', 'Herauszoomen', () => zoomBy(ZOOM_OUT), 'mm-out'), btn('focus', 'Ganze Karte', () => fit(), 'mm-fit'));
  el.append(root, msg, tools);

  let data = null;           // the minimap answer
  let selected = '';
  let width = 600, height = 400;
  let view = { cx: 0, cy: 0, s: 1 };
  let fitS = 1;
  let anim = 0;
  let layers = [];           // [{path, casing, width}]
  let spawnNodes = new Map();
  let userMoved = false;

  function setMessage(text) {
    msg.textContent = text || '';
    msg.hidden = !text;
    el.classList.toggle('mm-has-msg', !!text);
  }

  function apply() {
    const { cx, cy, s } = view;
    world.setAttribute('transform', `matrix(${s} 0 0 ${-s} ${width / 2 - cx * s} ${height / 2 + cy * s})`);
    for (const l of layers) {
      const w = Math.min(22, Math.max(1, l.width * s));
      l.path.setAttribute('stroke-width', w.toFixed(2));
      l.casing.setAttribute('stroke-width', (w + 2.2).toFixed(2));
    }
    for (const [, n] of spawnNodes) {
      const x = width / 2 + (n.sp.x - cx) * s;
      const y = height / 2 - (n.sp.y - cy) * s;
      n.g.setAttribute('transform', `translate(${x.toFixed(1)} ${y.toFixed(1)})`);
    }
  }

  function animateTo(target) {
    cancelAnimationFrame(anim);
    target.s = clampScale(target.s, fitS);
    if (reduced() || !el.isConnected) {
      view = target;
      apply();
      return;
    }
    const from = { ...view };
    const t0 = performance.now();
    const step = (now) => {
      const t = Math.min(1, (now - t0) / ANIM_MS);
      const k = ease(t);
      // Interpolate the scale geometrically so zooming feels even.
      view = {
        cx: from.cx + (target.cx - from.cx) * k,
        cy: from.cy + (target.cy - from.cy) * k,
        s: from.s * Math.pow(target.s / from.s, k),
      };
      apply();
      if (t < 1) anim = requestAnimationFrame(step);
    };
    anim = requestAnimationFrame(step);
  }

  function measure() {
    const r = el.getBoundingClientRect();
    if (r.width > 10 && r.height > 10) {
      width = r.width;
      height = r.height;
    }
    root.setAttribute('viewBox', `0 0 ${width} ${height}`);
  }

  function fit(animated = true) {
    measure();
    const f = fitView(data?.bounds, width, height);
    fitS = f.s;
    userMoved = false;
    if (animated) animateTo(f);
    else { cancelAnimationFrame(anim); view = f; apply(); }
  }

  function zoomBy(factor, px = width / 2, py = height / 2) {
    if (!data) return;
    userMoved = true;
    const s = clampScale(view.s * factor, fitS);
    // Keep the world point under (px, py) in place.
    const wx = view.cx + (px - width / 2) / view.s;
    const wy = view.cy - (py - height / 2) / view.s;
    animateTo({ cx: wx - (px - width / 2) / s, cy: wy + (py - height / 2) / s, s });
  }

  function focus(object) {
    const n = spawnNodes.get(object);
    if (!n) return;
    userMoved = true;
    animateTo({ cx: n.sp.x, cy: n.sp.y, s: Math.max(view.s, fitS * FOCUS_ZOOM) });
  }

  function setSelected(object) {
    selected = object || '';
    for (const [obj, n] of spawnNodes) n.g.classList.toggle('sel', obj === selected);
    const n = spawnNodes.get(selected);
    if (n) marks.appendChild(n.g); // on top
  }

  function drawRoads(d) {
    const roads = Array.isArray(d.roads) ? d.roads : [];
    const widths = Array.isArray(d.widths) ? d.widths : [];
    // One path per rounded width keeps the element count small on big maps.
    const buckets = new Map();
    for (const i of roadOrder(widths, roads.length)) {
      const pts = roads[i];
      if (!Array.isArray(pts) || pts.length < 4) continue;
      const w = Math.max(1, Math.round(Number(widths[i]) || 4));
      let seg = `M${pts[0]} ${pts[1]}`;
      for (let k = 2; k + 1 < pts.length; k += 2) seg += `L${pts[k]} ${pts[k + 1]}`;
      (buckets.get(w) || buckets.set(w, []).get(w)).push(seg);
    }
    const order = [...buckets.keys()].sort((a, b) => a - b);
    const casings = svg('g', { class: 'mm-casing' });
    const fills = svg('g', { class: 'mm-roads' });
    for (const w of order) {
      const d2 = buckets.get(w).join('');
      const casing = svg('path', { d: d2, 'vector-effect': 'non-scaling-stroke' });
      const path = svg('path', { d: d2, 'vector-effect': 'non-scaling-stroke', class: w >= 8 ? 'wide' : '' });
      casings.append(casing);
      fills.append(path);
      layers.push({ path, casing, width: w });
    }
    world.append(casings, fills);
  }

  function drawSpawns(spawns) {
    spawns.forEach((sp, i) => {
      if (typeof sp?.x !== 'number' || typeof sp?.y !== 'number') return;
      const g = svg('g', { class: 'mm-spawn', 'data-object': sp.object, role: 'button', tabindex: '0' });
      const deg = -((Number(sp.dir) || 0) * 180) / Math.PI;
      const arrow = svg('path', { d: 'M0 -17 L5 -9 L-5 -9 Z', class: 'mm-dir', transform: `rotate(${deg.toFixed(1)})` });
      const ring = svg('circle', { r: 11, class: 'mm-ring' });
      const label = svg('text', { class: 'mm-num', 'text-anchor': 'middle', dy: '4' });
      label.textContent = String(i + 1);
      const title = svg('title');
      title.textContent = sp.title || sp.object;
      g.append(title, arrow, ring, label);
      const pick = (e) => {
        e.stopPropagation();
        onPick(sp.object);
      };
      g.addEventListener('click', pick);
      g.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') pick(e); });
      marks.append(g);
      spawnNodes.set(sp.object, { g, sp });
    });
  }

  // d: the /api/minimap answer (or null); opts.image: picture URL when the
  // level has no roads but a minimap picture; opts.size: the level's size.
  function setData(d, opts = {}) {
    cancelAnimationFrame(anim);
    world.replaceChildren();
    marks.replaceChildren();
    layers = [];
    spawnNodes = new Map();
    data = d;
    el.classList.remove('mm-vector', 'mm-image', 'mm-plain');
    if (!d) return;
    const spawns = Array.isArray(d.spawns) ? d.spawns : [];
    const hasRoads = Array.isArray(d.roads) && d.roads.length > 0;
    if (hasRoads) {
      el.classList.add('mm-vector');
      drawRoads(d);
    } else if (opts.image) {
      el.classList.add('mm-image');
      // The picture covers the level, which the game centres on the origin.
      const size = Array.isArray(opts.size) && opts.size.length >= 2 && Number(opts.size[0]) > 0 ? opts.size : null;
      const b = size
        ? [-size[0] / 2, -size[1] / 2, size[0] / 2, size[1] / 2]
        : (Array.isArray(d.bounds) ? d.bounds : [-100, -100, 100, 100]);
      const img = svg('image', {
        href: opts.image, x: b[0], y: b[1], width: b[2] - b[0], height: b[3] - b[1],
        transform: `matrix(1 0 0 -1 0 ${b[1] + b[3]})`, preserveAspectRatio: 'none',
      });
      world.append(img);
      data = { ...d, bounds: b };
    } else {
      el.classList.add('mm-plain');
    }
    drawSpawns(spawns);
    setMessage(hasRoads || opts.image || spawns.length ? '' : 'Für diese Karte gibt es keine Straßendaten.');
    fit(false);
    setSelected(selected);
  }

  // Dragging pans, the wheel zooms around the pointer.
  let drag = null;
  root.addEventListener('pointerdown', (e) => {
    if (!data || e.button !== 0 || e.target.closest?.('.mm-spawn')) return;
    drag = { x: e.clientX, y: e.clientY, cx: view.cx, cy: view.cy, moved: false };
    root.setPointerCapture?.(e.pointerId);
  });
  root.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
    if (!drag.moved) return;
    cancelAnimationFrame(anim);
    userMoved = true;
    view = { ...view, cx: drag.cx - dx / view.s, cy: drag.cy + dy / view.s };
    apply();
    el.classList.add('mm-drag');
  });
  const end = () => { drag = null; el.classList.remove('mm-drag'); };
  root.addEventListener('pointerup', end);
  root.addEventListener('pointercancel', end);
  root.addEventListener('wheel', (e) => {
    if (!data) return;
    e.preventDefault();
    const r = root.getBoundingClientRect();
    zoomBy(e.deltaY < 0 ? ZOOM_IN : ZOOM_OUT, e.clientX - r.left, e.clientY - r.top);
  }, { passive: false });

  const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(() => {
    const w = width, h = height;
    measure();
    if (!data || (Math.abs(w - width) < 1 && Math.abs(h - height) < 1)) return;
    if (userMoved) {
      fitS = fitView(data.bounds, width, height).s;
      apply();
    } else fit(false);
  }) : null;
  ro?.observe(el);

  return {
    el,
    setData,
    setSelected,
    focus,
    setMessage,
    zoomIn: () => zoomBy(ZOOM_IN),
    zoomOut: () => zoomBy(ZOOM_OUT),
    fit: () => fit(true),
    view: () => ({ ...view, fit: fitS }),
    destroy() { cancelAnimationFrame(anim); ro?.disconnect(); },
  };
}
