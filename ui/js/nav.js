// Switches between pages and remembers the last one.
import { state } from './state.js';
import { saveSetting } from './api.js';
import { $, $$, fillIcons } from './dom.js';
import { closePopover } from './widgets/popover.js';
import { pages } from './pages/index.js';

export const PAGE_IDS = ['sp', 'mp', 'career', 'mods', 'settings', 'controls', 'setup', 'credits'];

let current = null;

export function currentPage() { return current; }

// Moves the sliding indicator beside the highlighted navigation button.
export function moveNavIndicator(instant = false) {
  const ind = document.getElementById('navInd');
  const btn = state.page ? $(`#nav button[data-page="${state.page}"]`) : null;
  if (!ind) return;
  if (!btn || !btn.offsetHeight) { ind.style.opacity = '0'; return; }
  if (instant) ind.classList.add('instant');
  ind.style.opacity = '1';
  ind.style.height = `${btn.offsetHeight}px`;
  ind.style.transform = `translateY(${btn.offsetTop}px)`;
  if (instant) requestAnimationFrame(() => ind.classList.remove('instant'));
}

export function navigate(pageId, arg) {
  const page = pages[pageId];
  if (!page) return;
  closePopover();
  if (current && current.leave) {
    try { current.leave(); } catch (e) { console.error(e); }
  }
  for (const s of $$('#main > section.page')) s.classList.toggle('on', s.id === `page-${pageId}`);
  const section = document.getElementById(`page-${pageId}`);
  state.page = pageId;
  current = page;
  for (const b of $$('#nav button[data-page]')) {
    const on = b.dataset.page === pageId;
    b.classList.toggle('on', on);
    if (on) b.setAttribute('aria-current', 'page'); else b.removeAttribute('aria-current');
  }
  moveNavIndicator();
  try {
    page.enter(section, arg);
  } catch (e) {
    console.error(e);
  }
  if (section) {
    fillIcons(section);
    section.scrollTop = 0;
  }
  if (pageId !== 'career' && state.settings.lastPage !== pageId) {
    saveSetting({ lastPage: pageId }).catch(() => {});
  }
}

// The page opened at start: the remembered one, but never straight into the
// career choice or the credits.
export function firstPage(lastPage) {
  return PAGE_IDS.includes(lastPage) && lastPage !== 'career' && lastPage !== 'credits' ? lastPage : 'sp';
}
