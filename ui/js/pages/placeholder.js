// The common look of a page whose tools come with a later version.
import { el, icon, clear } from '../dom.js';

export function comingSoonPage({ id, title, iconName, lead, items = [] }) {
  return {
    id,
    enter(section) {
      if (section.dataset.built) return;
      section.dataset.built = '1';
      clear(section).append(
        el('header', { class: 'page-head' },
          el('div', { class: 'page-kicker' }, icon(iconName), 'Varnix.drive'),
          el('h1', null, title)),
        el('div', { class: 'soon' },
          el('div', { class: 'soon-badge' }, icon('sparkle'), 'Bald verfügbar'),
          el('h2', { class: 'soon-title' }, 'Dieser Bereich ist in Arbeit'),
          el('p', { class: 'soon-lead' }, lead),
          el('ul', { class: 'soon-list' }, items.map(([ic, text]) => el('li', null, icon(ic), el('span', null, text))))));
    },
    leave() {},
  };
}
