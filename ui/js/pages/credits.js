// Credits: who made this and whose work it builds on.
import { el, icon, clear } from '../dom.js';
import { apiGet } from '../api.js';
import { toast } from '../widgets/toast.js';
import { logo } from '../brand.js';

function openLink(k) {
  apiGet(`/api/openurl?k=${encodeURIComponent(k)}`).catch((e) => toast(e.message, 'err'));
}

const linkBtn = (k, ic, label) =>
  el('button', { class: 'btn ghost', type: 'button', on: { click: () => openLink(k) } }, icon(ic), label);

function thanks(ic, title, text, link) {
  return el('div', { class: 'credit-card' },
    el('div', { class: 'credit-ic' }, icon(ic)),
    el('div', { class: 'credit-body' },
      el('h3', null, title),
      el('p', null, text),
      link ? el('button', { class: 'link-btn', type: 'button', on: { click: () => openLink(link) } }, icon('external'), 'Website öffnen') : null));
}

export default {
  id: 'credits',
  enter(section) {
    if (section.dataset.built) return;
    section.dataset.built = '1';
    clear(section).append(
      el('header', { class: 'page-head' },
        el('div', { class: 'page-kicker' }, icon('credits'), 'Varnix.drive'),
        el('h1', null, 'Credits')),
      el('div', { class: 'credits-hero' },
        el('div', { class: 'credits-logo' }, logo()),
        el('p', { class: 'credits-lead' }, 'Varnix.drive wird von einer kleinen Gruppe von Fans in ihrer Freizeit gebaut – für alle, die schneller auf der Straße sein wollen als im Menü.'),
        el('div', { class: 'credits-links' },
          linkBtn('website', 'globe', 'Website'),
          linkBtn('updates', 'download', 'Updates'),
          linkBtn('github', 'github', 'GitHub'),
          linkBtn('discord', 'discord', 'Discord'),
          linkBtn('paypal', 'paypal', 'PayPal'))),
      el('h2', { class: 'section-title' }, 'Danke an'),
      el('div', { class: 'credit-grid' },
        thanks('car', 'BeamNG GmbH', 'Für BeamNG.drive – die Simulation, um die sich hier alles dreht.', 'beamng'),
        thanks('users', 'BeamMP-Team', 'Für den Multiplayer-Mod, mit dem wir zusammen fahren können.', 'beammp'),
        thanks('career', 'CareerMP', 'Für die Karriere mit Freunden.'),
        thanks('code', 'Schriften Kanit und Overpass', 'Unter der SIL Open Font License – danke an ihre Gestalterinnen und Gestalter.')),
      el('p', { class: 'credits-foot' },
        'Varnix.drive ist ein inoffizielles Fanprojekt und steht in keiner Verbindung zu BeamNG GmbH oder BeamMP. BeamNG.drive ist eine Marke der BeamNG GmbH.'));
  },
  leave() {},
};
