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
let friends = null;
let body, tabsBox;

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
    class: 'input', type: 'text', placeholder: 'Neues Profil', maxLength: 40, attrs: { spellcheck: 'false' },
    on: { keydown: (e) => { if (e.key === 'Enter') createProfile(input); } },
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
      }, icon('play'), 'Karriere starten'))));
}

bus.addEventListener('game', () => friends?.refreshGame());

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
  },
  leave() {
    shown = false;
    friends?.destroy();
    friends = null;
  },
};
