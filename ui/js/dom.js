// Builds elements. Texts always become text nodes, never markup, so names and
// descriptions from the game, mods or the server list cannot inject anything.
import { iconSVG } from './icons.js';

function append(node, child) {
  if (child == null || child === false || child === true) return;
  if (Array.isArray(child)) { for (const c of child) append(node, c); return; }
  if (typeof Node !== 'undefined' && child instanceof Node) { node.appendChild(child); return; }
  node.appendChild(document.createTextNode(String(child)));
}

export function el(tag, props, ...children) {
  const node = document.createElement(tag);
  if (props && (typeof props !== 'object' || Array.isArray(props) || props instanceof Node)) {
    children.unshift(props);
    props = null;
  }
  for (const [k, v] of Object.entries(props || {})) {
    if (v == null) continue;
    if (k === 'class') node.className = Array.isArray(v) ? v.filter(Boolean).join(' ') : String(v);
    else if (k === 'style') {
      if (typeof v === 'string') node.style.cssText = v;
      else for (const [sk, sv] of Object.entries(v)) {
        if (sv == null) continue;
        if (sk.startsWith('--') || sk.includes('-')) node.style.setProperty(sk, String(sv));
        else node.style[sk] = sv;
      }
    } else if (k === 'dataset') Object.assign(node.dataset, v);
    else if (k === 'attrs') { for (const [ak, av] of Object.entries(v)) if (av != null && av !== false) node.setAttribute(ak, av === true ? '' : String(av)); }
    else if (k === 'on') { for (const [ev, fn] of Object.entries(v)) if (fn) node.addEventListener(ev, fn); }
    else node[k] = v;
  }
  append(node, children);
  return node;
}

export function clear(node) {
  while (node && node.firstChild) node.removeChild(node.firstChild);
  return node;
}

export function $(sel, root = document) { return root.querySelector(sel); }
export function $$(sel, root = document) { return [...root.querySelectorAll(sel)]; }

function fill(i) {
  const name = i.dataset.i;
  if (i.dataset.filled === name) return;
  // The icon table holds our own fixed drawings, not outside text.
  i.innerHTML = iconSVG(name);
  i.dataset.filled = name;
}

export function icon(name, cls) {
  const i = document.createElement('i');
  i.dataset.i = name;
  if (cls) i.className = cls;
  i.setAttribute('aria-hidden', 'true');
  fill(i);
  return i;
}

export function fillIcons(root = document) {
  if (root instanceof Element && root.matches('i[data-i]')) fill(root);
  for (const i of root.querySelectorAll('i[data-i]')) fill(i);
}

// A picture loaded when it comes into view; it is marked "broken" when it
// fails, so that the styles show a placeholder instead.
export function picture(src, cls) {
  const img = el('img', { class: cls, src, alt: '', loading: 'lazy', decoding: 'async', draggable: false });
  img.addEventListener('error', () => img.classList.add('broken'), { once: true });
  return img;
}
