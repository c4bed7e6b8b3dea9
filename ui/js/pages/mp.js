// Multiplayer: the public BeamMP server list and playing with friends.
import { el, clear, icon } from '../dom.js';
import { tr, currentLanguage } from '../i18n.js';
import { apiGet, apiGetWithHeaders, apiPost, saveSetting } from '../api.js';
import { state, bus } from '../state.js';
import { colorName } from '../colorcodes.js';
import { fmtInt, fmtSize } from '../format.js';
import { toast } from '../widgets/toast.js';
import { segTabs } from '../widgets/segTabs.js';
import { selectBox } from '../widgets/selectBox.js';
import { confirmDlg } from '../widgets/confirm.js';
import { copyText } from '../widgets/copy.js';
import { showLaunchOverlay } from '../overlay.js';
import { friendsCards } from './mp-friends.js';
import {
  normServer, SERVER_TABS, SERVER_TOGGLES, tabCounts, filterServers, sortServers, nextSort, capRows,
  mapChoices, regionChoices, splitList, modNames, toggleFavorite, rankServers,
} from './mp-logic.js';

const STALE_MS = 20000;
const game = { dataset: { noi18n: '' } };

let section = null;
let shown = false;
let tab = 'list';
let servers = [];
let loadedAt = 0;
let loading = false;
let loadError = '';
// Set when the launcher could not reach the backend and served its last good
// list: the time that list was fetched.
let staleSince = null;
let refreshTimer = 0;
let friends = null;
let selectedKey = '';
let joining = false;
let beammp = { checked: false, installed: true, hasInstaller: false, pollTimer: 0, started: false };
const filter = { tab: 'all', hideEmpty: false, hideFull: false, noMods: false, noPassword: false, map: '', region: '', query: '' };
let sort = { key: 'players', desc: true };

let body, listWrap, rowsBox, detailBox, tabsBox, toolsBox, countLine;

const favSet = () => new Set(Array.isArray(state.settings?.favorites) ? state.settings.favorites : []);

// ---- loading ----------------------------------------------------------------

let forceAfterLoad = false;

async function loadServers(force = false) {
  // A click on refresh during a background load still asks past the cache.
  if (loading) {
    if (force) forceAfterLoad = true;
    return;
  }
  loading = true;
  drawListState();
  try {
    const { body: raw, headers } = await apiGetWithHeaders(force ? '/api/servers?force=1' : '/api/servers');
    if (!Array.isArray(raw)) throw new Error('ungültige Antwort vom BeamMP Backend');
    servers = raw.map((r) => normServer(r, state.levelById));
    rankServers(servers);
    loadedAt = Date.now();
    loadError = '';
    staleSince = staleTime(headers.get('X-Stale-Since'));
  } catch (e) {
    loadError = e.message;
    if (force || !servers.length) toast(`Serverliste nicht geladen: ${e.message}`, 'err');
  } finally {
    loading = false;
  }
  if (shown && tab === 'list') drawList();
  if (forceAfterLoad) {
    forceAfterLoad = false;
    loadServers(true);
  }
}

function staleTime(header) {
  const t = header ? new Date(header) : null;
  return t && !Number.isNaN(t.getTime()) ? t : null;
}

const hhmm = (t) => `${String(t.getHours()).padStart(2, '0')}:${String(t.getMinutes()).padStart(2, '0')}`;

function scheduleRefresh() {
  clearInterval(refreshTimer);
  const secs = Number(state.settings?.serverRefresh ?? 60);
  if (!(secs > 0)) return;
  refreshTimer = setInterval(() => {
    if (shown && tab === 'list' && document.visibilityState === 'visible' && beammp.installed) loadServers(false);
  }, secs * 1000);
}

// ---- BeamMP missing ------------------------------------------------------------

async function checkBeamMP() {
  if (state.status && state.status.beammpFound !== false) {
    beammp.installed = true;
    return;
  }
  try {
    const r = await apiGet('/api/beammp/install');
    beammp.installed = !!r.installed;
    beammp.hasInstaller = !!r.hasInstaller;
  } catch (e) {
    beammp.installed = false;
  }
  beammp.checked = true;
}

function waitForBeamMP() {
  clearTimeout(beammp.pollTimer);
  beammp.pollTimer = setTimeout(async () => {
    try {
      const r = await apiGet('/api/beammp/install');
      if (r.installed) {
        beammp.installed = true;
        try { state.status = await apiGet('/api/status'); } catch { /* the next poll of the shell fixes it */ }
        toast('BeamMP ist installiert', 'ok');
        if (shown) drawTab();
        return;
      }
    } catch { /* asked again */ }
    waitForBeamMP();
  }, 3000);
}

async function installBeamMP() {
  try {
    await apiPost('/api/beammp/install');
    beammp.started = true;
    toast('Installer gestartet – bitte die Installation abschließen. Die Liste wird danach automatisch freigegeben.', 'info', 8000);
  } catch (e) {
    toast(e.message, 'err');
    return;
  }
  drawTab();
  waitForBeamMP();
}

function openBeamMPSite() {
  apiGet('/api/open?what=beammp').catch(() => {});
  beammp.started = true;
  drawTab();
  waitForBeamMP();
}

function lockPanel() {
  return el('div', { class: 'lock' },
    el('div', { class: 'lock-card' },
      icon('lock'),
      el('h2', {}, 'BeamMP ist nicht installiert'),
      el('p', { class: 'muted' }, beammp.started
        ? 'Installer gestartet – bitte die Installation abschließen. Die Liste wird danach automatisch freigegeben.'
        : 'Für die Serverliste wird der BeamMP-Client gebraucht.'),
      el('div', { class: 'btn-row' },
        beammp.hasInstaller
          ? el('button', { class: 'btn primary', type: 'button', dataset: { act: 'install' }, on: { click: installBeamMP } }, icon('download'), 'Installieren')
          : el('button', { class: 'btn primary', type: 'button', dataset: { act: 'site' }, on: { click: openBeamMPSite } }, icon('external'), 'BeamMP-Seite öffnen'),
        el('button', { class: 'btn ghost', type: 'button', on: { click: () => { tab = 'friends'; drawTabs(); drawTab(); } } }, 'Später'))));
}

// ---- join ---------------------------------------------------------------------

async function join(s) {
  if (joining) {
    toast('Das Spiel wird bereits gestartet.', 'info');
    return;
  }
  if (s.mods > 0) {
    const ok = await confirmDlg('Mods vom Server laden?',
      `Der Server nutzt ${fmtInt(s.mods)} Mods (${fmtSize(s.modSize)}). Sie werden beim Beitreten heruntergeladen.`, 'Beitreten');
    if (!ok) return;
  }
  joining = true;
  drawDetail();
  copyText(`${s.ip}:${s.port}`);
  try {
    const r = await apiPost('/api/join', { ip: s.ip, port: s.port, name: s.plain });
    if (r && r.autoJoin === false) toast('Adresse kopiert – im BeamMP-Menü den Server wählen.', 'info', 8000);
    showLaunchOverlay({
      mode: 'mp', level: s.mapId, kicker: 'Multiplayer · BeamMP', title: s.map, sub: s.plain,
      pills: [`${s.players}/${s.maxPlayers} Spieler`, s.region, `${s.mods} Mods`, `${s.ip}:${s.port}`],
    });
  } catch (e) {
    toast(e.message, 'err', 7000);
  } finally {
    joining = false;
    if (shown) drawDetail();
  }
}

async function toggleFav(s) {
  try {
    await saveSetting({ favorites: toggleFavorite(state.settings?.favorites, s.key) });
  } catch (e) {
    toast(e.message, 'err');
  }
  if (shown) drawList();
}

// ---- drawing -----------------------------------------------------------------

function build() {
  clear(section);
  section.classList.add('play', 'play-mp');
  tabsBox = el('div', { class: 'play-tabs' });
  body = el('div', { class: 'mp-body' });
  section.append(
    el('header', { class: 'play-head' },
      el('div', { class: 'play-title' }, el('div', { class: 'kicker' }, 'BeamMP'), el('h1', {}, 'Multiplayer')),
      tabsBox),
    body,
  );
}

function drawTabs() {
  clear(tabsBox).append(segTabs([{ id: 'friends', label: 'Mit Freunden', icon: 'users' }, { id: 'list', label: 'Serverliste', icon: 'globe' }],
    tab, (t) => { tab = t; drawTab(); }));
}

function drawTab() {
  friends?.destroy();
  friends = null;
  clear(body);
  if (tab === 'friends') {
    friends = friendsCards({ career: false });
    body.append(friends.el);
    return;
  }
  listWrap = el('div', { class: 'srv' });
  body.append(listWrap);
  if (!beammp.installed) {
    listWrap.append(lockPanel());
    return;
  }
  toolsBox = el('div', { class: 'srv-tools' });
  rowsBox = el('div', { class: 'srv-rows', on: { click: onRowClick, dblclick: onRowJoin, keydown: onRowJoin } });
  detailBox = el('aside', { class: 'srv-detail' });
  countLine = el('div', { class: 'srv-status' });
  listWrap.append(el('div', { class: 'srv-main' }, toolsBox, el('div', { class: 'srv-table' }, headerRow(), rowsBox), countLine), detailBox);
  if (!servers.length || Date.now() - loadedAt > STALE_MS) loadServers(false);
  drawList();
}

function headerRow() {
  const col = (key, label, cls) => el('button', {
    class: `srv-th ${cls}${sort.key === key ? (sort.desc ? ' desc' : ' asc') : ''}`, type: 'button', dataset: { sort: key },
    on: { click: () => { sort = nextSort(sort, key); listWrap.querySelector('.srv-head').replaceWith(headerRow()); drawRows(); } },
  }, label, icon(sort.key === key && !sort.desc ? 'chevUp' : 'chevDown'));
  return el('div', { class: 'srv-head' }, el('span', { class: 'srv-fav-h' }),
    col('name', 'Server', 'c-name'), col('map', 'Karte', 'c-map'), col('players', 'Spieler', 'c-players'), col('location', 'Region', 'c-loc'));
}

function drawTools() {
  clear(toolsBox);
  const favs = favSet();
  const counts = tabCounts(servers, favs);
  const search = el('input', {
    class: 'search', type: 'search', placeholder: 'Server, Karte, Spieler suchen', value: filter.query, spellcheck: false,
    on: { input: () => { filter.query = search.value; drawRows(); } },
  });
  const refresh = el('button', { class: `btn ghost icon-btn${loading ? ' spin' : ''}`, type: 'button', title: 'Aktualisieren', dataset: { act: 'refresh' },
    on: { click: () => loadServers(true) } }, icon('refresh'));
  const maps = mapChoices(servers);
  const regions = regionChoices(servers);
  const mapBox = selectBox(filter.map, [{ value: '', label: 'Alle Karten' }, ...maps.map((m) => ({ value: m.value, label: m.label, sub: String(m.count) }))],
    (v) => { filter.map = v; drawRows(); });
  const regionBox = selectBox(filter.region, [{ value: '', label: 'Alle Regionen' }, ...regions.map((r) => ({ value: r.value, label: r.label, sub: String(r.count) }))],
    (v) => { filter.region = v; drawRows(); });
  mapBox.classList.add('srv-map');
  regionBox.classList.add('srv-region');
  toolsBox.append(
    el('div', { class: 'srv-tools-row' }, search, mapBox, regionBox, refresh),
    el('div', { class: 'chips srv-tabs' }, ...SERVER_TABS.map((t) => el('button', {
      class: `chip${filter.tab === t.id ? ' on' : ''}`, type: 'button', dataset: { tab: t.id },
      on: { click: () => { filter.tab = t.id; drawTools(); drawRows(); } },
    }, t.label, el('span', { class: 'chip-n' }, fmtInt(counts[t.id]))))),
    el('div', { class: 'chips srv-toggles' }, ...SERVER_TOGGLES.map((t) => el('button', {
      class: `chip toggle${filter[t.id] ? ' on' : ''}`, type: 'button', dataset: { toggle: t.id },
      on: { click: (e) => { filter[t.id] = !filter[t.id]; e.currentTarget.classList.toggle('on', filter[t.id]); drawRows(); } },
    }, icon(filter[t.id] ? 'check' : 'filter'), t.label))),
  );
}

function drawList() {
  if (!listWrap || !toolsBox) return;
  drawTools();
  drawRows();
  drawDetail();
}

function drawListState() {
  if (!countLine) return;
  countLine.classList.toggle('busy', loading);
  toolsBox?.querySelector('[data-act="refresh"]')?.classList.toggle('spin', loading);
}

// ---- rows ----------------------------------------------------------------------
//
// A row is built once per server record and language and reused by every
// later filter, search and sort: typing in the search box moves existing rows
// instead of rebuilding 400 of them. Rows hold the server's own texts, so
// they are kept out of the page-wide translation (data-noi18n); their few
// interface words are translated here when the row is built.

const rowOf = new WeakMap();        // server -> { row, lang, fav }
const serverOf = new WeakMap();     // row -> server
// Icons are drawn once and copied into each row.
let starIcon = null;
let lockIcon = null;

function buildRow(s, lang) {
  starIcon ??= icon('star');
  lockIcon ??= icon('lock');
  const t = (text) => tr(text, lang);
  const full = s.maxPlayers > 0 && s.players >= s.maxPlayers;
  const row = el('div', {
    class: `srv-row${s.players ? '' : ' empty-srv'}`, dataset: { key: s.key, noi18n: '' },
    attrs: { role: 'button', tabindex: '0' },
  },
  el('button', { class: 'fav', type: 'button' }, starIcon.cloneNode(true)),
  el('span', { class: 'c-name' },
    el('span', { class: 'srv-name' }, colorName(s.name)),
    el('span', { class: 'srv-badges' },
      s.official ? el('span', { class: 'tag tag-off' }, t('Offiziell')) : '',
      s.featured ? el('span', { class: 'tag tag-feat' }, t('Featured')) : '',
      s.partner ? el('span', { class: 'tag tag-part' }, t('Partner')) : '',
      s.password ? el('span', { class: 'tag tag-lock', title: t('Passwort') }, lockIcon.cloneNode(true)) : '',
      s.mods ? el('span', { class: 'tag tag-mods' }, t(`${s.mods} Mods`)) : '')),
  el('span', { class: 'c-map' }, s.map),
  el('span', { class: `c-players${full ? ' full' : ''}` }, `${s.players}/${s.maxPlayers}`),
  el('span', { class: 'c-loc' }, s.region));
  serverOf.set(row, s);
  return row;
}

function serverRow(s, favs, lang) {
  let r = rowOf.get(s);
  if (!r || r.lang !== lang) {
    r = { row: buildRow(s, lang), lang, fav: null };
    rowOf.set(s, r);
  }
  const fav = favs.has(s.key);
  if (r.fav !== fav) {
    const star = r.row.firstChild;
    star.classList.toggle('on', fav);
    star.title = tr(fav ? 'Aus Favoriten entfernen' : 'Zu Favoriten', lang);
    r.fav = fav;
  }
  r.row.classList.toggle('on', s.key === selectedKey);
  return r.row;
}

// One set of listeners on the list serves every row.
function rowEvent(e) {
  const row = e.target.closest('.srv-row');
  const s = row && serverOf.get(row);
  return s ? { row, s, onStar: !!e.target.closest('.fav') } : null;
}

function onRowClick(e) {
  const hit = rowEvent(e);
  if (!hit) return;
  if (hit.onStar) {
    toggleFav(hit.s);
    return;
  }
  selectedKey = hit.s.key;
  for (const r of rowsBox.children) r.classList.toggle('on', r.dataset.key === selectedKey);
  drawDetail();
}

// A double click or Enter on a row joins; on its star they only toggle the favourite.
function onRowJoin(e) {
  if (e.type === 'keydown' && e.key !== 'Enter') return;
  const hit = rowEvent(e);
  if (hit && !hit.onStar) join(hit.s);
}

// Puts the wanted nodes in order while leaving rows already in place alone:
// rows that stay keep their style and layout, so a letter that leaves most of
// the list as it was costs next to nothing.
function placeRows(nodes) {
  const wanted = new Set(nodes);
  let cur = rowsBox.firstChild;
  const drop = () => { const next = cur.nextSibling; cur.remove(); cur = next; };
  for (const node of nodes) {
    while (cur && !wanted.has(cur)) drop();
    if (cur === node) cur = cur.nextSibling;
    else rowsBox.insertBefore(node, cur);
  }
  while (cur) drop();
}

function drawRows() {
  const favs = favSet();
  const lang = currentLanguage();
  const list = sortServers(filterServers(servers, filter, favs), sort);
  const { rows, more } = capRows(list);
  const nodes = [];
  if (!servers.length) {
    nodes.push(el('div', { class: 'empty' }, loading ? 'Serverliste wird geladen …'
      : loadError ? `Serverliste nicht verfügbar: ${loadError}` : 'Keine Server gefunden.'));
  } else if (!list.length) {
    nodes.push(el('div', { class: 'empty' }, 'Kein Server passt zu den Filtern.'));
  }
  for (const s of rows) nodes.push(serverRow(s, favs, lang));
  if (more > 0) nodes.push(el('div', { class: 'srv-more' }, `… und ${fmtInt(more)} weitere – Suche verfeinern.`));
  placeRows(nodes);
  clear(countLine);
  if (servers.length) countLine.append(el('span', {}, `${fmtInt(list.length)} von ${fmtInt(servers.length)} Servern`));
  if (servers.length && staleSince) {
    countLine.append(el('span', { class: 'srv-stale' }, icon('alert'), `Liste von ${hhmm(staleSince)} – Backend nicht erreichbar`));
  }
  drawListState();
}

function drawDetail() {
  if (!detailBox) return;
  clear(detailBox);
  const s = servers.find((x) => x.key === selectedKey);
  if (!s) {
    detailBox.append(el('div', { class: 'empty detail-empty' }, icon('server'), el('p', {}, 'Server wählen, um Details zu sehen.')));
    return;
  }
  const players = splitList(s.playerList);
  const mods = modNames(s.modList);
  detailBox.append(
    el('div', { class: 'detail-head' },
      el('h2', { class: 'srv-name', ...game }, colorName(s.name)),
      el('div', { class: 'muted', ...game }, s.map)),
    s.desc ? el('p', { class: 'srv-desc', ...game }, colorName(s.desc)) : '',
    el('dl', { class: 'facts' },
      el('dt', {}, 'Spieler'), el('dd', {}, `${s.players}/${s.maxPlayers}`),
      el('dt', {}, 'Region'), el('dd', {}, s.region),
      el('dt', {}, 'Mods'), el('dd', {}, s.mods ? (s.modSize > 0 ? `${fmtInt(s.mods)} · ${fmtSize(s.modSize)}` : fmtInt(s.mods)) : 'Keine'),
      el('dt', {}, 'Version'), el('dd', game, s.version || '–'),
      el('dt', {}, 'Besitzer'), el('dd', game, s.owner || '–'),
      el('dt', {}, 'Adresse'), el('dd', {}, el('button', { class: 'code small', type: 'button', on: { click: () => copyText(`${s.ip}:${s.port}`) } }, `${s.ip}:${s.port}`))),
    players.length ? el('div', { class: 'detail-list' }, el('h3', {}, 'Spieler'), el('div', { class: 'pills', ...game }, ...players.map((p) => el('span', { class: 'pill' }, p)))) : '',
    mods.length ? el('div', { class: 'detail-list' }, el('h3', {}, 'Mods'), el('ul', { class: 'mod-list', ...game }, ...mods.map((m) => el('li', {}, m)))) : '',
    el('div', { class: 'btn-row detail-actions' },
      el('button', { class: 'btn primary', type: 'button', dataset: { act: 'join' }, disabled: joining, on: { click: () => join(s) } }, icon('play'), joining ? 'Verbinde …' : 'Beitreten'),
      el('button', { class: `btn ghost fav-btn${favSet().has(s.key) ? ' on' : ''}`, type: 'button', on: { click: () => toggleFav(s) } }, icon('star'),
        favSet().has(s.key) ? 'Favorit' : 'Zu Favoriten')),
  );
}

function onSettings() {
  if (!shown) return;
  scheduleRefresh();
  // The rows carry their own translations: redraw them once the shell has
  // switched the language (it does so on the same event).
  setTimeout(() => {
    if (shown && tab === 'list' && rowsBox?.isConnected) {
      const row = rowsBox.querySelector('.srv-row');
      if (row && rowOf.get(serverOf.get(row))?.lang !== currentLanguage()) drawRows();
    }
  });
}

function onGame() {
  friends?.refreshGame();
}

document.addEventListener('settings', onSettings);
bus.addEventListener('game', onGame);

export default {
  id: 'mp',
  async enter(sec, arg) {
    section = sec;
    shown = true;
    if (arg === 'friends' || arg?.tab === 'friends') tab = 'friends';
    else if (arg === 'list' || arg?.tab === 'list') tab = 'list';
    build();
    drawTabs();
    if (!beammp.checked || !beammp.installed) {
      await checkBeamMP();
      if (!beammp.installed && beammp.started) waitForBeamMP();
    }
    if (!shown) return;
    drawTab();
    scheduleRefresh();
  },
  leave() {
    shown = false;
    clearInterval(refreshTimer);
    friends?.destroy();
    friends = null;
  },
};
