// The Mods page's "Konflikte" view: per active mod, the mods that ship the
// same files, how many, which one wins, and the paths on demand.
import { el, icon, clear } from '../dom.js';
import { apiGet, urlPart } from '../api.js';
import { fmtInt } from '../format.js';
import { conflictsByMod, pairPaths, gamePaths } from './mods-views-logic.js';

// getMods gives the page's current mod list (for titles).
export function buildConflicts(getMods) {
  const list = el('div', { class: 'conflict-list' });
  const summary = el('div', { class: 'muted conflict-summary' });
  const box = el('div', { class: 'mods-panel conflicts-panel' },
    el('div', { class: 'toolbar' },
      el('p', { class: 'muted conflict-intro' }, 'Dateien, die mehrere aktive Mods mitbringen. Es gilt die Datei der Mod, die in der Ladereihenfolge zuerst kommt; Dateien des Spiels gehen vor.'),
      el('button', { class: 'btn', type: 'button', on: { click: () => load() } }, icon('refresh'), 'Neu prüfen')),
    summary, list);

  const paths = new Map();  // mod name -> its answer with paths
  async function pathsOf(mod) {
    if (!paths.has(mod)) paths.set(mod, await apiGet(`/api/modconflicts?mod=${urlPart(mod)}`));
    return paths.get(mod);
  }

  function pathList(items) {
    return el('ul', { class: 'conflict-paths', dataset: { noi18n: '' } }, items.map((p) => el('li', { title: p }, p)));
  }

  function toggleButton(loadPaths) {
    let open = null;
    const btn = el('button', { class: 'btn ghost small conflict-show', type: 'button' }, 'Pfade zeigen');
    btn.addEventListener('click', async () => {
      if (open) { open.remove(); open = null; btn.textContent = 'Pfade zeigen'; return; }
      btn.disabled = true;
      try {
        open = pathList(await loadPaths());
        btn.after(open);
        btn.textContent = 'Pfade ausblenden';
      } catch (e) {
        open = el('div', { class: 'conflict-err' }, e.message);
        btn.after(open);
      } finally {
        btn.disabled = false;
      }
    });
    return btn;
  }

  function modRow(m) {
    const rows = [
      ...m.partners.map((p) => el('div', { class: 'conflict-pair', dataset: { other: p.other } },
        el('span', { class: ['tag', p.wins ? 'tag-ok' : 'tag-lose'] }, p.wins ? 'gewinnt' : 'verliert'),
        el('span', { class: 'conflict-other', title: p.title, dataset: { noi18n: '' } }, p.title),
        el('span', { class: 'muted conflict-n' }, `${fmtInt(p.count)} gemeinsame Dateien`),
        toggleButton(async () => pairPaths(await pathsOf(m.name), m.name, p.other)))),
      ...m.game.map((g) => el('div', { class: 'conflict-pair conflict-game', dataset: { archive: g.archive } },
        el('span', { class: 'tag tag-lose' }, 'Spiel geht vor'),
        el('span', { class: 'conflict-other', title: g.archive, dataset: { noi18n: '' } }, g.archive),
        el('span', { class: 'muted conflict-n' }, `${fmtInt(g.count)} Dateien des Spiels`),
        toggleButton(async () => gamePaths(await pathsOf(m.name), m.name, g.archive)))),
    ];
    return el('details', { class: 'conflict-mod', dataset: { name: m.name } },
      el('summary', null,
        el('span', { class: 'conflict-title', title: m.title, dataset: { noi18n: '' } }, m.title),
        el('span', { class: 'muted' }, `${fmtInt(m.partners.length + m.game.length)} Überschneidungen · ${fmtInt(m.total)} Dateien`)),
      el('div', { class: 'conflict-body' }, rows));
  }

  async function load() {
    paths.clear();
    clear(list).append(el('div', { class: 'muted' }, 'Wird geprüft …'));
    try {
      const report = await apiGet('/api/modconflicts');
      const titles = new Map((getMods() || []).map((m) => [m.name, m.title || m.name]));
      const mods = conflictsByMod(report, titles);
      summary.textContent = `${fmtInt(report?.mods ?? 0)} aktive Mods geprüft · ${fmtInt(report?.pairs?.length ?? 0)} Mod-Paare mit gemeinsamen Dateien`;
      clear(list).append(...(mods.length ? mods.map(modRow)
        : [el('div', { class: 'empty-state' }, icon('check'), el('h3', null, 'Keine Konflikte'), el('p', null, 'Keine aktive Mod überschreibt Dateien einer anderen.'))]));
    } catch (e) {
      summary.textContent = '';
      clear(list).append(el('div', { class: 'empty-state' }, icon('alert'), el('h3', null, 'Konflikte konnten nicht geprüft werden.'), el('p', null, e.message)));
    }
  }

  return { box, load };
}
