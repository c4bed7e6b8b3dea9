// Mods: the installed mods (switch, delete, all on/off), installing from
// files and links, and the game maker's online repository.
import { el, icon, clear } from '../dom.js';
import { apiGet, apiPost, urlPart } from '../api.js';
import { state } from '../state.js';
import { toast } from '../widgets/toast.js';
import { confirmDlg } from '../widgets/confirm.js';
import { modal } from '../widgets/modal.js';
import { segTabs } from '../widgets/segTabs.js';
import { selectBox } from '../widgets/selectBox.js';
import { fmtInt, fmtNum, fmtSize } from '../format.js';
import { loadData } from '../app.js';
import {
  TYPE_CHIPS, CATEGORIES, ORDERS, modType, typeLabel, chipMatches, searchMatches, sortMods,
  bulkCandidates, isWebAddress, isUploadName, uploadPercent, downloadPercent,
} from './mods-logic.js';
import { buildConflicts } from './mods-conflicts.js';
import { buildProfiles } from './mods-profiles.js';

const view = { tab: 'installed', chip: 'all', query: '', onlyActive: false };
const repo = { q: '', cat: '', order: '', page: 1, pages: 1, seq: 0 };
let mods = [];
let gameRunning = false;
let root = null;
let panels = {};
let reloadTimer = 0;

function reloadCatalogueSoon(ms) {
  clearTimeout(reloadTimer);
  reloadTimer = setTimeout(() => loadData(), ms);
}

// ---- installed ----

async function loadMods() {
  try {
    const r = await apiGet('/api/mods');
    mods = Array.isArray(r?.mods) ? r.mods : [];
    gameRunning = !!r?.gameRunning;
    panels.dir = String(r?.dir ?? '');
  } catch (e) {
    mods = [];
    toast(e.message, 'err');
  }
  drawInstalled();
}

function modIcon(m) {
  const fallback = () => el('span', { class: 'mod-ic-fallback' }, icon(modType(m, state.levels, state.vehicles) === 'vehicle' ? 'car' : 'box'));
  if (m.unpacked) return el('div', { class: 'mod-ic' }, fallback());
  const img = el('img', { alt: '', loading: 'lazy', src: `/api/modicon?name=${urlPart(m.name)}` });
  const box = el('div', { class: 'mod-ic' }, img);
  img.addEventListener('error', () => { clear(box).append(fallback()); }, { once: true });
  return box;
}

async function toggleMod(m, on) {
  try {
    await apiPost('/api/mods', { action: 'toggle', name: m.name, active: on });
    m.active = on;
    reloadCatalogueSoon(1200);
  } catch (e) {
    toast(e.message, 'err', 6500);
  }
  drawInstalled();
}

async function deleteModCard(m) {
  if (!await confirmDlg('Mod löschen?', m.title || m.name, 'Löschen', true)) return;
  try {
    await apiPost('/api/mods', { action: 'delete', name: m.name });
    toast(`${m.title || m.name} gelöscht`, 'ok');
    reloadCatalogueSoon(1200);
  } catch (e) {
    toast(e.message, 'err', 6500);
  }
  loadMods();
}

async function switchAll(on) {
  if (gameRunning) { toast('Bitte BeamNG.drive zuerst schließen.', 'err'); return; }
  if (!bulkCandidates(mods, on).length) {
    toast(on ? 'Alle Mods sind schon aktiv.' : 'Alle Mods sind schon aus.', 'info');
    return;
  }
  if (!on && !await confirmDlg('Alle Mods deaktivieren?', null, 'Deaktivieren', true)) return;
  try {
    const r = await apiPost('/api/mods', { action: 'toggleAll', active: on });
    toast(`${fmtInt(r?.changed ?? 0)} Mods ${on ? 'aktiviert' : 'deaktiviert'}`, 'ok');
    reloadCatalogueSoon(1200);
  } catch (e) {
    toast(e.message, 'err', 6500);
  }
  loadMods();
}

let cardSerial = 0;

function modCard(m) {
  // The switch is labelled by the card's title element: a mod's name is data,
  // so it must not pass through the translation of attributes.
  const titleId = `mod-title-${++cardSerial}`;
  const type = modType(m, state.levels, state.vehicles);
  const meta = [m.author, m.version ? `v${m.version}` : '', m.size ? fmtSize(m.size) : ''].filter(Boolean).join(' · ');
  const sw = el('button', {
    class: ['mod-switch', m.active && 'on'], type: 'button', title: m.active ? 'Ausschalten' : 'Einschalten',
    attrs: { role: 'switch', 'aria-checked': m.active ? 'true' : 'false', 'aria-labelledby': titleId },
    on: { click: () => toggleMod(m, !m.active) },
  }, el('span', { class: 'mod-knob' }));
  return el('div', { class: ['mod-card', !m.active && 'off'], dataset: { name: m.name } },
    modIcon(m),
    el('div', { class: 'mod-main' },
      el('div', { class: 'mod-title', id: titleId, title: m.title, dataset: { noi18n: '' } }, m.title || m.name),
      el('div', { class: 'mod-meta' },
        el('span', { class: 'tag' }, typeLabel(type)),
        m.repo ? el('span', { class: 'tag' }, 'Repository') : null,
        el('span', { class: 'mod-meta-text', dataset: { noi18n: '' } }, meta)),
      m.tagline ? el('div', { class: 'mod-tagline', dataset: { noi18n: '' } }, m.tagline) : null),
    sw,
    el('button', { class: 'btn ghost icon-only mod-del', type: 'button', title: 'Löschen', on: { click: () => deleteModCard(m) } }, icon('trash')));
}

function drawInstalled() {
  const p = panels.installed;
  if (!p) return;
  const typed = mods.map((m) => ({ m, type: modType(m, state.levels, state.vehicles) }));
  const shown = sortMods(typed
    .filter(({ m, type }) => chipMatches(m, type, view.chip) && searchMatches(m, type, view.query) && (!view.onlyActive || m.active))
    .map(({ m }) => m));
  clear(p.chips).append(...TYPE_CHIPS.map((c) => el('button', {
    class: ['chip', view.chip === c.id && 'on'], type: 'button', dataset: { chip: c.id },
    on: { click: () => { view.chip = c.id; drawInstalled(); } },
  }, c.label, el('span', { class: 'chip-n' }, fmtInt(typed.filter(({ m, type }) => chipMatches(m, type, c.id)).length)))),
  el('button', {
    class: ['chip', 'toggle', view.onlyActive && 'on'], type: 'button',
    on: { click: () => { view.onlyActive = !view.onlyActive; drawInstalled(); } },
  }, icon(view.onlyActive ? 'check' : 'filter'), 'Nur aktive'));
  p.note.hidden = !gameRunning;
  clear(p.list);
  if (!shown.length) {
    p.list.append(el('div', { class: 'empty-state' }, icon('mods'),
      el('h3', null, mods.length ? 'Keine Mods gefunden' : 'Noch keine Mods installiert'),
      el('p', null, mods.length ? 'Suche oder Filter ändern.' : 'Im Tab „Durchsuchen“ findest du Mods aus dem offiziellen Repository.')));
    return;
  }
  p.list.append(...shown.map(modCard));
}

function buildInstalled() {
  const search = el('input', {
    class: 'search', type: 'search', placeholder: 'Mods durchsuchen', spellcheck: false,
    on: { input: () => { view.query = search.value; drawInstalled(); } },
  });
  const p = {
    chips: el('div', { class: 'chips' }),
    list: el('div', { class: 'mods-list' }),
    note: el('div', { class: 'mod-note' }, icon('alert'), 'BeamNG.drive läuft – Änderungen an Mods sind erst nach dem Beenden möglich.'),
  };
  p.box = el('div', { class: 'mods-panel' },
    el('div', { class: 'toolbar' }, search,
      el('button', { class: 'btn', type: 'button', on: { click: () => switchAll(true) } }, icon('check'), 'Alle an'),
      el('button', { class: 'btn', type: 'button', on: { click: () => switchAll(false) } }, icon('minus'), 'Alle aus'),
      el('button', { class: 'btn ghost', type: 'button', on: { click: () => apiPost('/api/mods', { action: 'open' }).catch((e) => toast(e.message, 'err')) } }, icon('folder'), 'Ordner öffnen')),
    p.chips, p.note, p.list);
  panels.installed = p;
  return p.box;
}

// ---- install from file or link ----

function progressRow(name) {
  const bar = el('span', { class: 'mod-bar-fill' });
  const status = el('span', { class: 'mod-up-status' }, '0 %');
  const row = el('div', { class: 'mod-up' },
    el('span', { class: 'mod-up-name', dataset: { noi18n: '' }, title: name }, name),
    el('span', { class: 'mod-bar' }, bar), status);
  panels.install.rows.prepend(row);
  return {
    set(pct, text) { bar.style.width = `${pct}%`; status.textContent = text ?? `${pct} %`; },
    done(ok, text) { row.classList.add(ok ? 'ok' : 'err'); bar.style.width = '100%'; status.textContent = text; },
  };
}

function uploadOne(file) {
  const row = progressRow(file.name);
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', `/api/mods/upload?name=${encodeURIComponent(file.name)}`);
    xhr.upload.addEventListener('progress', (e) => row.set(uploadPercent(e.loaded, e.total || file.size)));
    xhr.addEventListener('load', () => {
      let body = null;
      try { body = JSON.parse(xhr.responseText); } catch { body = null; }
      if (xhr.status === 200 && body?.ok) { row.done(true, 'Installiert'); resolve(true); return; }
      row.done(false, body?.error || `HTTP ${xhr.status}`);
      resolve(false);
    });
    xhr.addEventListener('error', () => { row.done(false, 'Keine Verbindung zum Launcher.'); resolve(false); });
    xhr.send(file);
  });
}

async function uploadFiles(files) {
  const list = [...files];
  if (!list.length) return;
  showTab('install');
  const zips = list.filter((f) => isUploadName(f.name));
  if (zips.length < list.length) toast('Bitte .zip-Dateien verwenden.', 'err');
  let ok = 0;
  for (const f of zips) if (await uploadOne(f)) ok++;
  if (ok) {
    toast(`${ok} installiert – Spieldaten werden aktualisiert`, 'ok');
    reloadCatalogueSoon(1200);
    loadMods();
  }
}

async function pickFile() {
  try {
    const r = await apiPost('/api/mods', { action: 'installFile' });
    if (r?.cancelled) return;
    toast(`${r.file} installiert – Spieldaten werden aktualisiert`, 'ok');
    reloadCatalogueSoon(1200);
    loadMods();
  } catch (e) {
    toast(e.message, 'err', 6500);
  }
}

async function installLink(input, btn) {
  const url = input.value.trim();
  if (!isWebAddress(url)) { toast('Bitte einen gültigen http(s)-Link eingeben.', 'err'); return; }
  btn.disabled = true;
  const row = progressRow(url);
  row.set(30, 'Wird geladen …');
  try {
    const r = await apiPost('/api/mods', { action: 'installUrl', url });
    row.done(true, 'Installiert');
    toast(`${r.file} installiert – Spieldaten werden aktualisiert`, 'ok');
    input.value = '';
    reloadCatalogueSoon(1200);
    loadMods();
  } catch (e) {
    row.done(false, e.message);
  } finally {
    btn.disabled = false;
  }
}

function buildInstall() {
  const fileInput = el('input', { type: 'file', accept: '.zip', multiple: true, class: 'mod-file-input',
    on: { change: () => { uploadFiles(fileInput.files); fileInput.value = ''; } } });
  const link = el('input', { class: 'input', type: 'url', placeholder: 'https://… (Link zu einer .zip-Datei)', spellcheck: false });
  const linkBtn = el('button', { class: 'btn primary', type: 'button' }, icon('download'), 'Installieren');
  linkBtn.addEventListener('click', () => installLink(link, linkBtn));
  link.addEventListener('keydown', (e) => { if (e.key === 'Enter') installLink(link, linkBtn); });
  panels.install = { rows: el('div', { class: 'mod-ups' }) };
  return el('div', { class: 'mods-panel' },
    el('div', { class: 'mod-drop' },
      icon('upload'),
      el('h2', null, 'Zip-Dateien hierher ziehen'),
      el('p', { class: 'muted' }, 'Mods werden in den Mods-Ordner des Spiels kopiert und beim nächsten Spielstart eingetragen.'),
      el('div', { class: 'mod-drop-actions' },
        el('button', { class: 'btn primary', type: 'button', on: { click: pickFile } }, icon('folder'), 'Datei auswählen'),
        el('label', { class: 'btn ghost' }, icon('upload'), 'Hochladen …', fileInput))),
    el('div', { class: 'mod-link' }, el('h3', null, 'Von einem Link installieren'), el('div', { class: 'toolbar' }, link, linkBtn)),
    panels.install.rows);
}

// ---- repository ----

function repoCard(m) {
  const pic = isWebAddress(m.icon) ? el('img', { alt: '', loading: 'lazy', src: m.icon, referrerPolicy: 'no-referrer' }) : null;
  if (pic) pic.addEventListener('error', () => pic.remove(), { once: true });
  return el('button', { class: 'repo-card', type: 'button', dataset: { slug: m.slug }, on: { click: () => openDetail(m.slug) } },
    el('div', { class: 'repo-pic' }, icon('box'), pic),
    el('div', { class: 'repo-body' },
      el('div', { class: 'repo-title', dataset: { noi18n: '' }, title: m.title },
        m.prefix ? el('span', { class: 'tag' }, m.prefix) : null, m.title),
      el('div', { class: 'repo-meta', dataset: { noi18n: '' } },
        [m.author, m.version ? `v${m.version}` : ''].filter(Boolean).join(' · ')),
      m.tagline ? el('div', { class: 'repo-tagline', dataset: { noi18n: '' } }, m.tagline) : null,
      el('div', { class: 'repo-stats' },
        el('span', null, icon('download'), fmtInt(m.downloads)),
        m.rating ? el('span', null, icon('star'), fmtNum(m.rating, 1)) : null,
        m.installed ? el('span', { class: 'tag tag-ok' }, icon('check'), 'Installiert') : null)));
}

async function loadRepo() {
  const p = panels.browse;
  if (!p) return;
  const seq = ++repo.seq;
  clear(p.grid).append(el('div', { class: 'repo-loading muted' }, 'Wird geladen …'));
  const q = repo.q.trim();
  const query = `a=list&q=${urlPart(q)}&cat=${urlPart(q ? '' : repo.cat)}&order=${urlPart(repo.order)}&page=${repo.page}`;
  try {
    const r = await apiGet(`/api/repo?${query}`);
    if (seq !== repo.seq) return;
    repo.pages = Math.max(1, Number(r?.pages) || 1);
    const list = Array.isArray(r?.mods) ? r.mods : [];
    clear(p.grid).append(...(list.length ? list.map(repoCard)
      : [el('div', { class: 'empty-state' }, icon('search'), el('h3', null, 'Keine Mods gefunden'))]));
  } catch (e) {
    if (seq !== repo.seq) return;
    clear(p.grid).append(el('div', { class: 'empty-state' }, icon('alert'), el('h3', null, 'Repository nicht erreichbar'), el('p', null, e.message)));
  }
  p.pageText.textContent = `Seite ${repo.page} von ${repo.pages}`;
  p.prev.disabled = repo.page <= 1;
  p.next.disabled = repo.page >= repo.pages;
}

function openExternal(url) {
  apiGet(`/api/repo?a=open&url=${urlPart(url)}`).catch((e) => toast(e.message, 'err'));
}

async function installFromRepo(d, btn, bar, status) {
  btn.disabled = true;
  status.textContent = 'Download startet …';
  const poll = setInterval(async () => {
    try {
      const p = await apiGet('/api/repo?a=progress');
      const pct = downloadPercent(p?.[d.slug]);
      if (pct != null) { bar.style.width = `${pct}%`; status.textContent = `${pct} %`; }
    } catch { /* the next tick tries again */ }
  }, 500);
  try {
    const r = await apiPost(`/api/repo?a=install&id=${urlPart(d.slug)}`);
    bar.style.width = '100%';
    status.textContent = '100 % – installiert';
    toast(`${r.file} installiert – Spieldaten werden aktualisiert`, 'ok');
    setTimeout(() => loadData(), 1500);
    loadMods();
  } catch (e) {
    status.textContent = e.message;
    btn.disabled = false;
  } finally {
    clearInterval(poll);
  }
}

async function openDetail(slug) {
  const body = el('div', { class: 'repo-detail' }, el('div', { class: 'muted' }, 'Wird geladen …'));
  modal(body, { wide: true, cls: 'repo-modal' });
  let d;
  try {
    d = await apiGet(`/api/repo?a=mod&id=${urlPart(slug)}`);
  } catch (e) {
    clear(body).append(el('div', { class: 'empty-state' }, icon('alert'), el('h3', null, 'Mod-Seite konnte nicht geladen werden.'), el('p', null, e.message)));
    return;
  }
  const bar = el('span', { class: 'mod-bar-fill' });
  const status = el('span', { class: 'repo-status muted' });
  const installBtn = el('button', { class: 'btn primary', type: 'button' }, icon('download'), d.installed ? 'Erneut installieren' : 'Installieren');
  installBtn.addEventListener('click', () => installFromRepo(d, installBtn, bar, status));
  const images = (Array.isArray(d.images) ? d.images : []).filter(isWebAddress);
  clear(body).append(
    el('div', { class: 'repo-detail-head' },
      el('div', null,
        d.prefix ? el('span', { class: 'tag' }, d.prefix) : null,
        el('h2', { dataset: { noi18n: '' } }, d.title || slug),
        el('div', { class: 'muted', dataset: { noi18n: '' } },
          [d.author, d.version ? `v${d.version}` : '', d.category, d.size].filter(Boolean).join(' · ')))),
    images.length ? el('div', { class: 'repo-images' }, images.map((src) => {
      const img = el('img', { src, alt: '', loading: 'lazy', referrerPolicy: 'no-referrer' });
      img.addEventListener('error', () => img.remove(), { once: true });
      return img;
    })) : null,
    el('div', { class: 'repo-desc', dataset: { noi18n: '' } }, d.description || d.tagline || ''),
    el('div', { class: 'repo-actions' },
      installBtn,
      d.subscribe ? el('button', { class: 'btn', type: 'button', on: { click: () => openExternal(d.subscribe) } }, icon('play'), 'Im Spiel abonnieren') : null,
      d.url ? el('button', { class: 'btn ghost', type: 'button', on: { click: () => openExternal(d.url) } }, icon('external'), 'Im Browser öffnen') : null),
    el('div', { class: 'repo-progress' }, el('span', { class: 'mod-bar' }, bar), status));
}

function buildBrowse() {
  let debounce = 0;
  const search = el('input', {
    class: 'search repo-search', type: 'search', placeholder: 'Auf beamng.com nach Mods suchen', spellcheck: false,
    on: { input: () => { clearTimeout(debounce); debounce = setTimeout(() => { repo.q = search.value; repo.page = 1; loadRepo(); }, 500); } },
  });
  const cat = selectBox(repo.cat, CATEGORIES.map(([value, label]) => ({ value, label })), (v) => { repo.cat = v; repo.page = 1; loadRepo(); });
  const order = selectBox(repo.order, ORDERS.map(([value, label]) => ({ value, label })), (v) => { repo.order = v; repo.page = 1; loadRepo(); });
  cat.classList.add('repo-cat');
  order.classList.add('repo-order');
  const p = {
    grid: el('div', { class: 'repo-grid' }),
    pageText: el('span', { class: 'muted' }),
    prev: el('button', { class: 'btn', type: 'button', on: { click: () => { repo.page = Math.max(1, repo.page - 1); loadRepo(); } } }, 'Zurück'),
    next: el('button', { class: 'btn', type: 'button', on: { click: () => { repo.page += 1; loadRepo(); } } }, 'Weiter'),
  };
  panels.browse = p;
  return el('div', { class: 'mods-panel' },
    el('div', { class: 'toolbar' }, search, cat, order),
    p.grid,
    el('div', { class: 'repo-pager' }, p.prev, p.pageText, p.next));
}

// ---- page ----

function showTab(id) {
  view.tab = id;
  if (panels.tabs && panels.tabs.value !== id) panels.tabs.value = id;
  for (const [key, box] of Object.entries(panels.boxes || {})) box.hidden = key !== id;
  if (id === 'browse' && !panels.browse.loaded) { panels.browse.loaded = true; loadRepo(); }
  if (id === 'conflicts' || id === 'profiles') panels[id].load();
}

function build(section) {
  section.classList.add('play', 'mods-page');
  panels.conflicts = buildConflicts(() => mods);
  panels.profiles = buildProfiles(() => { reloadCatalogueSoon(1200); loadMods(); });
  const boxes = { installed: buildInstalled(), browse: buildBrowse(), install: buildInstall(),
    conflicts: panels.conflicts.box, profiles: panels.profiles.box };
  panels.boxes = boxes;
  panels.tabs = segTabs([
    { id: 'installed', label: 'Installiert', icon: 'layers' },
    { id: 'browse', label: 'Durchsuchen', icon: 'search' },
    { id: 'install', label: 'Datei / Link', icon: 'upload' },
    { id: 'conflicts', label: 'Konflikte', icon: 'alert' },
    { id: 'profiles', label: 'Profile', icon: 'layers' },
  ], view.tab, showTab);
  clear(section).append(
    el('header', { class: 'play-head' }, el('div', null, el('div', { class: 'kicker' }, 'Varnix.drive'), el('h1', null, 'Mods'))),
    panels.tabs,
    el('div', { class: 'mods-body' }, ...Object.values(boxes)));
  showTab(view.tab);
}

if (typeof document !== 'undefined') document.addEventListener('data', () => { if (root) drawInstalled(); });

export default {
  id: 'mods',
  enter(section, arg) {
    if (!section.dataset.built) {
      section.dataset.built = '1';
      root = section;
      build(section);
    }
    loadMods();
    // Zip files dropped anywhere on the window (see widgets/windowDrop.js).
    if (arg?.drop) uploadFiles(arg.drop);
  },
  leave() {},
};
