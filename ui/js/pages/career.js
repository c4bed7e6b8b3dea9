// Karriere: alone with a career profile, or with friends on a CareerMP server.
import { el, clear, icon } from '../dom.js';
import { apiGet, apiPost, levelImg } from '../api.js';
import { state, bus, levelOf } from '../state.js';
import { navigate } from '../nav.js';
import { fmtAgo } from '../format.js';
import { modal } from '../widgets/modal.js';
import { toast } from '../widgets/toast.js';
import { segTabs } from '../widgets/segTabs.js';
import { showLaunchOverlay } from '../overlay.js';
import { friendsCards } from './mp-friends.js';
import { sessionCode } from '../launchsteps.js';
import { copyText } from '../widgets/copy.js';

const NAME_RE = /^[\p{L}\p{N} _-]{1,40}$/u;
const game = { dataset: { noi18n: '' } };

let section = null;
let shown = false;
let mode = 'sp';
let profiles = [];
let selected = '';
let loadError = '';
let loaded = false;
let starting = false;
let newName = '';
let friends = null;
let body, tabsBox;
// Co-op session of the game: host (in the chosen profile or a free drive) and join by code.
const coop = { inProfile: true, lan: false, busy: false, code: null, timer: 0, codeValue: '' };
const gameBusy = () => ['starting', 'running'].includes(state.game?.phase);

// The navigation button asks first how to play.
export function openCareerChoice() {
  const pick = (m) => { dlg.close(); navigate('career', { mode: m }); };
  const choice = (m, ic, title, text) => el('button', { class: 'choice', type: 'button', dataset: { mode: m }, on: { click: () => pick(m) } },
    el('span', { class: 'choice-ic' }, icon(ic)), el('b', {}, title), el('span', { class: 'muted' }, text));
  const dlg = modal(el('div', { class: 'dlg career-choice' },
    el('div', { class: 'kicker' }, 'Karriere'),
    el('h3', { class: 'dlg-title' }, 'Allein spielen oder mit Freunden?'),
    el('div', { class: 'choices' },
      choice('sp', 'user', 'Singleplayer', 'Dein Karriereprofil, direkt ins Spiel.'),
      choice('mp', 'users', 'Multiplayer', 'Eigener CareerMP-Server mit Freunden.'))));
}

export function validProfileName(name) {
  return NAME_RE.test(String(name ?? '').trim());
}

async function loadProfiles() {
  try {
    const r = await apiGet('/api/career');
    profiles = Array.isArray(r?.profiles) ? r.profiles.filter((p) => p && typeof p.name === 'string') : [];
    loadError = '';
  } catch (e) {
    loadError = e.message;
    toast(`Profile konnten nicht geladen werden: ${e.message}`, 'err');
  }
  loaded = true;
  if (!profiles.some((p) => p.name === selected)) selected = profiles[0]?.name || '';
  if (shown && mode === 'sp') drawBody();
}

async function createProfile(input) {
  const name = input.value.trim();
  if (!validProfileName(name)) {
    toast('Ungültiger Name.', 'err');
    return;
  }
  if (profiles.some((p) => p.name.toLowerCase() === name.toLowerCase())) {
    toast('Dieses Profil gibt es schon.', 'err');
    selected = profiles.find((p) => p.name.toLowerCase() === name.toLowerCase()).name;
    drawBody();
    return;
  }
  try {
    await apiPost('/api/career', { profile: name, create: true });
  } catch (e) {
    toast(e.message, 'err');
    return;
  }
  profiles = [{ name, lastPlay: 0, saves: 0 }, ...profiles];
  selected = name;
  newName = '';
  toast(`Profil „${name}“ gespeichert (SPprofile${name})`, 'ok');
  drawBody();
}

async function startCareer() {
  if (starting || !selected) return;
  starting = true;
  drawBody();
  try {
    await apiPost('/api/career', { profile: selected });
    const level = levelOf('west_coast_usa');
    showLaunchOverlay({
      mode: 'career', level: 'west_coast_usa', kicker: 'Karriere', title: selected,
      sub: level?.title || 'West Coast, USA', pills: ['Singleplayer'],
    });
  } catch (e) {
    toast(e.message, 'err', 7000);
  } finally {
    starting = false;
    if (shown) drawBody();
  }
}

// The game's session code while a co-op host runs; stale files of an
// earlier game are not shown.
async function pollSession() {
  let ans = null;
  try { ans = await apiGet('/api/session'); } catch { return; }
  const host = ans?.game?.mode === 'host' && ['starting', 'running'].includes(ans?.game?.phase);
  const c = host ? sessionCode(ans) : null;
  if (c?.code === coop.code?.code && c?.label === coop.code?.label) return;
  coop.code = c;
  if (shown && mode === 'sp') drawBody();
}

function startSessionPoll() {
  clearInterval(coop.timer);
  coop.timer = setInterval(() => { if (shown && mode === 'sp') pollSession(); }, 3000);
  pollSession();
}

async function hostCoop() {
  if (coop.busy || gameBusy()) return;
  const career = coop.inProfile ? selected : '';
  coop.busy = true;
  drawBody();
  const s = state.settings || {};
  const body = { action: 'host', career, lan: coop.lan };
  if (!career) Object.assign(body, { level: 'west_coast_usa', model: s.lastModel || '', config: s.lastConfig || '' });
  try {
    await apiPost('/api/session', body);
    coop.code = null;
    const level = levelOf('west_coast_usa');
    showLaunchOverlay({
      mode: 'host', level: 'west_coast_usa', kicker: 'Koop-Session', title: career || 'Freie Fahrt',
      sub: level?.title || 'West Coast, USA', pills: [coop.lan ? 'LAN' : 'Online'],
    });
  } catch (e) {
    toast(e.message, 'err', 7000);
  } finally {
    coop.busy = false;
    if (shown) drawBody();
  }
}

async function joinCoop(input) {
  const code = input.value.trim();
  coop.codeValue = code;
  if (coop.busy || gameBusy() || !code) return;
  coop.busy = true;
  drawBody();
  try {
    await apiPost('/api/session', { action: 'join', code });
    showLaunchOverlay({ mode: 'join', level: 'west_coast_usa', kicker: 'Koop-Session', title: 'Session beitreten', sub: code, pills: [code] });
  } catch (e) {
    toast(e.message, 'err', 7000);
  } finally {
    coop.busy = false;
    if (shown) drawBody();
  }
}

function coopCard() {
  const busy = coop.busy || gameBusy();
  const codeInput = el('input', {
    class: 'input code-input', type: 'text', placeholder: 'BNG-123456789-1234', value: coop.codeValue,
    attrs: { autocomplete: 'off', spellcheck: 'false' }, dataset: { noi18n: '' },
    on: { input: () => { coop.codeValue = codeInput.value; }, keydown: (e) => { if (e.key === 'Enter') joinCoop(codeInput); } },
  });
  const codeBox = coop.code
    ? el('div', { class: 'code-box coop-code' },
      el('span', { class: 'lbl' }, coop.code.label),
      el('button', { class: 'code', type: 'button', title: 'Kopieren', dataset: { noi18n: '' }, on: { click: () => copyText(coop.code.code) } }, coop.code.code, icon('copy')))
    : null;
  const hostWith = coop.inProfile && selected;
  return el('section', { class: 'card card-coop' },
    el('div', { class: 'card-head' }, icon('users'), el('div', {}, el('h2', {}, 'Koop-Session'),
      el('p', { class: 'muted' }, 'Öffne eine Session im Spiel oder tritt der eines Freundes mit seinem Code bei.'))),
    el('div', { class: 'coop-grid' },
      el('div', { class: 'coop-host' },
        el('div', { class: 'coop-opts' },
          segTabs([{ id: 'profile', label: 'Im Profil' }, { id: 'free', label: 'Freie Fahrt' }], coop.inProfile ? 'profile' : 'free',
            (v) => { coop.inProfile = v === 'profile'; drawBody(); }),
          segTabs([{ id: 'online', label: 'Online' }, { id: 'lan', label: 'LAN' }], coop.lan ? 'lan' : 'online',
            (v) => { coop.lan = v === 'lan'; drawBody(); })),
        el('p', { class: 'muted coop-note' }, hostWith ? 'Host im Profil ' : 'Host ohne Karriereprofil', hostWith ? el('b', game, selected) : null),
        el('button', {
          class: 'btn primary', type: 'button', dataset: { act: 'host-session' }, disabled: busy || (coop.inProfile && !selected),
          title: gameBusy() ? 'Das Spiel läuft bereits.' : '', on: { click: hostCoop },
        }, icon('play'), 'Session hosten'),
        codeBox),
      el('div', { class: 'coop-join' },
        el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Code'), codeInput),
        el('button', {
          class: 'btn', type: 'button', dataset: { act: 'join-session' }, disabled: busy,
          title: gameBusy() ? 'Das Spiel läuft bereits.' : '', on: { click: () => joinCoop(codeInput) },
        }, icon('arrowRight'), 'Beitreten'))));
}

function build() {
  clear(section);
  section.classList.add('play', 'play-career');
  tabsBox = el('div', { class: 'play-tabs' });
  body = el('div', { class: 'career-body' });
  section.append(
    el('header', { class: 'play-head' },
      el('div', { class: 'play-title' }, el('div', { class: 'kicker' }, 'BeamNG Karriere'), el('h1', {}, 'Karriere')),
      tabsBox),
    body,
  );
  tabsBox.append(segTabs([{ id: 'sp', label: 'Singleplayer', icon: 'user' }, { id: 'mp', label: 'Multiplayer', icon: 'users' }], mode,
    (m) => { mode = m; drawBody(); }));
}

function drawBody() {
  friends?.destroy();
  friends = null;
  clear(body);
  if (mode === 'mp') {
    friends = friendsCards({ career: true });
    body.append(friends.el);
    return;
  }
  const input = el('input', {
    class: 'input', type: 'text', placeholder: 'Neues Profil', maxLength: 40, attrs: { spellcheck: 'false' }, value: newName,
    on: { input: () => { newName = input.value; }, keydown: (e) => { if (e.key === 'Enter') createProfile(input); } },
  });
  const list = el('div', { class: 'profiles' });
  if (!loaded) list.append(el('div', { class: 'empty' }, 'Profile werden geladen …'));
  else if (!profiles.length) list.append(el('div', { class: 'empty' }, loadError ? `Profile nicht verfügbar: ${loadError}` : 'Noch keine Profile – lege eines an.'));
  for (const p of profiles) {
    const when = Number(p.lastPlay) > 0 ? fmtAgo(Number(p.lastPlay) * 1000) : 'noch nie gespielt';
    list.append(el('button', {
      class: `profile${p.name === selected ? ' on' : ''}`, type: 'button', dataset: { profile: p.name },
      on: { click: () => { selected = p.name; drawBody(); }, dblclick: () => { selected = p.name; startCareer(); } },
    },
    el('span', { class: 'profile-ic' }, icon('user')),
    el('span', { class: 'profile-txt' }, el('b', game, p.name),
      el('small', {}, Number(p.saves) > 0 ? `${when} · ${p.saves} Spielstände` : when))));
  }
  body.append(el('div', { class: 'career-grid' },
    el('section', { class: 'card' },
      el('div', { class: 'card-head' }, icon('career'), el('div', {}, el('h2', {}, 'Profile'), el('p', { class: 'muted' }, 'Wähle dein Karriereprofil.'))),
      list,
      el('div', { class: 'new-profile' }, input,
        el('button', { class: 'btn', type: 'button', dataset: { act: 'create' }, on: { click: () => createProfile(input) } }, icon('plus'), 'Anlegen'))),
    el('section', {
      class: 'card card-start',
      style: levelOf('west_coast_usa')?.previews > 0 ? { '--hero': `url("${levelImg('west_coast_usa', 0, 960)}")` } : null,
    },
      el('div', { class: 'career-hero' },
        el('div', { class: 'kicker' }, 'West Coast, USA'),
        el('h2', game, selected || 'Kein Profil gewählt'),
        el('p', { class: 'muted' }, 'Das Spiel lädt dein Profil direkt – ohne Umweg über das Hauptmenü.')),
      el('button', {
        class: 'btn primary btn-go', type: 'button', dataset: { act: 'start' }, disabled: starting || !selected,
        on: { click: startCareer },
      }, icon('play'), 'Karriere starten'))),
    coopCard());
}

let lastPhase = '';
bus.addEventListener('game', () => {
  friends?.refreshGame();
  const phase = state.game?.phase || '';
  if (phase === lastPhase) return;
  lastPhase = phase;
  // A game that ended changed the saves; buttons follow the busy state.
  if (shown && mode === 'sp') {
    if (phase === 'exited') loadProfiles();
    else drawBody();
  }
});

export default {
  id: 'career',
  enter(sec, arg) {
    section = sec;
    shown = true;
    if (arg?.mode === 'sp' || arg?.mode === 'mp') mode = arg.mode;
    else if (arg === 'sp' || arg === 'mp') mode = arg;
    build();
    drawBody();
    loadProfiles();
    startSessionPoll();
  },
  leave() {
    shown = false;
    clearInterval(coop.timer);
    friends?.destroy();
    friends = null;
  },
};
