// Runtime translation of the German interface into English, French and
// Russian. The tables hold lines "Deutsch|English|Français|Русский"; a "#"
// in the German text stands for a number.
import shellTable from './i18n/shell.js';
import playTable from './i18n/play.js';
import pauseTable from './i18n/pause.js';
import settingsTable from './i18n/settings.js';
import controlsTable from './i18n/controls.js';
import setupTable from './i18n/setup.js';
import modsTable from './i18n/mods.js';
import modViewsTable from './i18n/mod-views.js';

const COLS = { en: 1, fr: 2, ru: 3 };
const SEPS = [' · ', ' – ', ': '];
const NUM = /\d+(?:[.,]\d+)?/g;

const exact = new Map();
const templates = new Map();

export function addTable(text) {
  for (const raw of String(text || '').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('//')) continue;
    const cols = line.split('|').map((c) => c.trim());
    if (cols.length < 2 || !cols[0]) continue;
    (cols[0].includes('#') ? templates : exact).set(cols[0], cols);
  }
  cache.clear();
}

const cache = new Map();

export function normLang(lang) {
  const l = String(lang || '').toLowerCase();
  if (l === 'de') return 'de';
  return COLS[l] ? l : 'en';
}

function fromTemplate(core, ci) {
  const nums = [];
  const key = core.replace(NUM, (n) => { nums.push(n); return '#'; });
  if (!nums.length) return null;
  const row = templates.get(key);
  const t = row && row[ci];
  if (!t) return null;
  let i = 0;
  return t.replace(/#/g, () => (i < nums.length ? nums[i++] : '#'));
}

function lookup(core, ci, depth) {
  const row = exact.get(core);
  if (row && row[ci]) return row[ci];
  const t = fromTemplate(core, ci);
  if (t != null) return t;
  if (depth > 6) return null;
  for (const sep of SEPS) {
    if (!core.includes(sep)) continue;
    let any = false;
    const parts = core.split(sep).map((p) => {
      const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(p);
      if (!m[2]) return p;
      const tp = lookup(m[2], ci, depth + 1);
      if (tp == null) return p;
      any = true;
      return m[1] + tp + m[3];
    });
    return any ? parts.join(sep) : null;
  }
  return null;
}

// The text in the language, or the text itself when nothing matches.
export function tr(text, lang) {
  if (text == null) return text;
  const L = normLang(lang);
  const s = String(text);
  if (L === 'de') return s;
  const ck = L + '\u0000' + s;
  const hit = cache.get(ck);
  if (hit !== undefined) return hit;
  const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(s);
  let out = s;
  if (m[2] && /\p{L}/u.test(m[2])) {
    const t = lookup(m[2], COLS[L], 0);
    if (t != null) out = m[1] + t + m[3];
  }
  if (cache.size > 20000) cache.clear();
  cache.set(ck, out);
  return out;
}

// The shell's lines win where both tables know a text.
addTable(setupTable);
addTable(playTable);
addTable(pauseTable);
addTable(settingsTable);
addTable(controlsTable);
addTable(modsTable);
addTable(modViewsTable);
addTable(shellTable);

// ---- the document ----

let lang = 'de';
let observer = null;
const textSrc = new WeakMap();
const attrSrc = new WeakMap();
const ATTRS = ['placeholder', 'title', 'aria-label'];
const SKIP = new Set(['SCRIPT', 'STYLE', 'TEXTAREA', 'CODE', 'PRE', 'NOSCRIPT']);

export function currentLanguage() { return lang; }

function skipped(node) {
  for (let e = node.nodeType === 1 ? node : node.parentElement; e; e = e.parentElement) {
    if (SKIP.has(e.tagName) || (e.hasAttribute && e.hasAttribute('data-noi18n'))) return true;
  }
  return false;
}

function doText(node) {
  const rec = textSrc.get(node);
  if (!rec && lang === 'de') return;
  const data = node.data;
  // A text the application wrote since our last change is the new German source.
  const src = rec && data === rec.shown ? rec.src : data;
  if (!/\S/.test(src)) return;
  const out = tr(src, lang);
  textSrc.set(node, { src, shown: out });
  if (data !== out) node.data = out;
}

function doAttr(elm, name) {
  if (!elm.hasAttribute(name)) return;
  let recs = attrSrc.get(elm);
  const rec = recs && recs[name];
  if (!rec && lang === 'de') return;
  const val = elm.getAttribute(name);
  const src = rec && val === rec.shown ? rec.src : val;
  const out = tr(src, lang);
  if (!recs) { recs = {}; attrSrc.set(elm, recs); }
  recs[name] = { src, shown: out };
  if (val !== out) elm.setAttribute(name, out);
}

function doElement(elm) {
  if (skipped(elm)) return;
  for (const a of ATTRS) doAttr(elm, a);
  const walker = document.createTreeWalker(elm, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    acceptNode(n) {
      if (n.nodeType === 1) return SKIP.has(n.tagName) || n.hasAttribute('data-noi18n') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
      return NodeFilter.FILTER_ACCEPT;
    },
  });
  // Attributes of descendants are handled separately (the walker skips elements).
  for (const a of ATTRS) for (const e of elm.querySelectorAll(`[${a}]`)) if (!skipped(e)) doAttr(e, a);
  let n;
  while ((n = walker.nextNode())) doText(n);
}

export function translateTree(root = document.body) {
  if (!root) return;
  if (root.nodeType === 3) { if (!skipped(root)) doText(root); return; }
  if (root.nodeType === 1) doElement(root);
}

function onMutations(list) {
  for (const m of list) {
    if (m.type === 'characterData') { if (!skipped(m.target)) doText(m.target); }
    else if (m.type === 'attributes') { if (!skipped(m.target)) doAttr(m.target, m.attributeName); }
    else for (const n of m.addedNodes) { if (n.isConnected) translateTree(n); }
  }
}

export function setLanguage(l) {
  lang = normLang(l);
  document.documentElement.lang = lang;
  translateTree(document.body);
  if (!observer) {
    observer = new MutationObserver(onMutations);
    observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ATTRS });
  }
  return lang;
}

// Texts under root that the tables do not know (for checking them).
function known(src) {
  const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(src);
  // a bare version number reads the same everywhere
  return /^v\d+(\.\d+)*$/.test(m[2]) || lookup(m[2], COLS[lang], 0) != null;
}

export function untranslatedIn(root = document.body) {
  const out = new Set();
  if (lang === 'de' || !root) return [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let n;
  while ((n = walker.nextNode())) {
    if (skipped(n)) continue;
    const src = textSrc.get(n)?.src ?? n.data;
    if (/\p{L}/u.test(src) && !known(src)) out.add(src.trim());
  }
  for (const a of ATTRS) {
    for (const e of root.querySelectorAll(`[${a}]`)) {
      if (skipped(e)) continue;
      const src = attrSrc.get(e)?.[a]?.src ?? e.getAttribute(a);
      if (/\p{L}/u.test(src) && !known(src)) out.add(src.trim());
    }
  }
  return [...out];
}
