// The brand: the node mark with its word mark, and the seeded line art of the
// intro and the sidebar.
const SVG = 'http://www.w3.org/2000/svg';

function svgEl(tag, attrs) {
  const n = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs || {})) n.setAttribute(k, String(v));
  return n;
}

// Three rounded squares joined by three beams.
export function logoMark() {
  const svg = svgEl('svg', { class: 'vnx-mark', viewBox: '0 0 48 48', 'aria-hidden': 'true' });
  const nodes = [[24, 9], [9, 37], [39, 37]];
  const beams = svgEl('g', { class: 'vnx-beams', stroke: '#fff', 'stroke-width': '4', 'stroke-linecap': 'round' });
  for (const [a, b] of [[0, 1], [1, 2], [2, 0]]) {
    beams.appendChild(svgEl('line', { x1: nodes[a][0], y1: nodes[a][1], x2: nodes[b][0], y2: nodes[b][1] }));
  }
  svg.appendChild(beams);
  const g = svgEl('g', { class: 'vnx-nodes' });
  for (const [x, y] of nodes) g.appendChild(svgEl('rect', { x: x - 7, y: y - 7, width: 14, height: 14, rx: 4 }));
  svg.appendChild(g);
  return svg;
}

export function logo(withWord = true) {
  const root = document.createElement('span');
  root.className = 'vnx-logo';
  root.appendChild(logoMark());
  if (withWord) {
    const word = document.createElement('span');
    word.className = 'vnx-word';
    word.dataset.noi18n = '';
    const w = document.createElement('span');
    w.className = 'vnx-w';
    w.textContent = 'Varnix';
    const d = document.createElement('span');
    d.className = 'vnx-d';
    d.textContent = '.drive';
    word.append(w, d);
    root.appendChild(word);
  }
  return root;
}

export function drawLogo(host, withWord = true) {
  if (!host) return;
  host.replaceChildren(logo(withWord));
}

function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Speed lines and a scatter of dots, the same on every start.
export function drawArt(host, { seed = 7, width = 1600, height = 900, lines = 26, dots = 90, angle = -18 } = {}) {
  if (!host) return;
  const r = rng(seed);
  const svg = svgEl('svg', { viewBox: `0 0 ${width} ${height}`, preserveAspectRatio: 'xMidYMid slice', class: 'art', 'aria-hidden': 'true' });
  const g = svgEl('g', { transform: `rotate(${angle} ${width / 2} ${height / 2})` });
  for (let i = 0; i < lines; i++) {
    const y = r() * height * 1.4 - height * 0.2;
    const x = r() * width * 1.2 - width * 0.3;
    const len = 120 + r() * width * 0.6;
    const w = 0.6 + r() * (r() < 0.2 ? 5 : 1.8);
    const accent = r() < 0.45;
    g.appendChild(svgEl('line', {
      x1: x, y1: y, x2: x + len, y2: y, 'stroke-width': w.toFixed(2), 'stroke-linecap': 'round',
      class: accent ? 'art-line acc' : 'art-line', style: `--d:${(r() * 1.4).toFixed(2)}s;--o:${(0.08 + r() * 0.5).toFixed(2)}`,
    }));
  }
  svg.appendChild(g);
  const dg = svgEl('g', { class: 'art-dots' });
  for (let i = 0; i < dots; i++) {
    dg.appendChild(svgEl('circle', {
      cx: (r() * width).toFixed(1), cy: (r() * height).toFixed(1), r: (0.6 + r() * 2.2).toFixed(2),
      class: r() < 0.3 ? 'art-dot acc' : 'art-dot', style: `--o:${(0.1 + r() * 0.5).toFixed(2)}`,
    }));
  }
  svg.appendChild(dg);
  host.replaceChildren(svg);
}
