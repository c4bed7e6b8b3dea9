// The Mods page's "Profile" view: named sets of active mods, saved, switched
// in one click, renamed, deleted and shared as a text code; a pasted code
// shows which mods are here, which the repository has (installed with one
// button) and which are missing.
import { el, icon, clear } from '../dom.js';
import { apiGet, apiPost } from '../api.js';
import { toast } from '../widgets/toast.js';
import { confirmDlg } from '../widgets/confirm.js';
import { modal } from '../widgets/modal.js';
import { copyText } from '../widgets/copy.js';
import { fmtInt } from '../format.js';
import { cleanName } from './mods-views-logic.js';
import { downloadPercent } from './mods-logic.js';

const post = (body) => apiPost('/api/modprofiles', body);

// onChanged runs after a change of the active mods (the page reloads its list).
export function buildProfiles(onChanged) {
  const nameInput = el('input', { class: 'input profile-name', type: 'text', placeholder: 'Name des Profils, z. B. Drift-Abend', maxLength: 80, spellcheck: false });
  const saveBtn = el('button', { class: 'btn primary profile-save', type: 'button' }, icon('plus'), 'Aktuelle Auswahl speichern');
  const list = el('div', { class: 'profile-list' });
  const codeInput = el('textarea', { class: 'input profile-code', rows: 3, placeholder: 'Profil-Code einfügen (VXP1-…)', spellcheck: false });
  const checkBtn = el('button', { class: 'btn profile-check', type: 'button' }, icon('search'), 'Code prüfen');
  const result = el('div', { class: 'profile-import' });
  const box = el('div', { class: 'mods-panel profiles-panel' },
    el('div', { class: 'toolbar' }, nameInput, saveBtn),
    list,
    el('h3', null, 'Profil-Code importieren'),
    el('div', { class: 'toolbar profile-code-row' }, codeInput, checkBtn),
    result);

  async function save() {
    const name = cleanName(nameInput.value);
    if (!name) { toast('Bitte einen Namen für das Profil eingeben.', 'err'); return; }
    try {
      const r = await post({ action: 'save', name });
      toast(`Profil gespeichert (${fmtInt(r?.profile?.mods?.length ?? 0)} Mods)`, 'ok');
      nameInput.value = '';
      load();
    } catch (e) {
      toast(e.message, 'err', 6500);
    }
  }
  saveBtn.addEventListener('click', save);
  nameInput.addEventListener('keydown', (e) => { if (e.key === 'Enter') save(); });

  async function switchTo(p) {
    try {
      const r = await post({ action: 'switch', name: p.name });
      const missing = Array.isArray(r?.missing) ? r.missing.length : 0;
      toast(missing ? `Profil aktiviert – ${fmtInt(missing)} Mods fehlen` : 'Profil aktiviert', missing ? 'info' : 'ok', 5000);
      onChanged?.();
      load();
    } catch (e) {
      toast(e.message, 'err', 6500);
    }
  }

  function rename(p) {
    const input = el('input', { class: 'input', type: 'text', value: p.name, maxLength: 80, spellcheck: false });
    const ok = el('button', { class: 'btn primary', type: 'button' }, 'Umbenennen');
    const dlg = modal(el('div', { class: 'profile-dialog' }, el('h2', null, 'Profil umbenennen'), input, el('div', { class: 'repo-actions' }, ok)));
    ok.addEventListener('click', async () => {
      try {
        await post({ action: 'rename', name: p.name, newName: input.value });
        dlg?.close?.();
        load();
      } catch (e) {
        toast(e.message, 'err', 6500);
      }
    });
  }

  async function share(p) {
    try {
      const r = await post({ action: 'export', name: p.name });
      const code = String(r?.code ?? '');
      const area = el('textarea', { class: 'input profile-code-out', rows: 5, readOnly: true, dataset: { noi18n: '' } });
      area.value = code;
      modal(el('div', { class: 'profile-dialog' },
        el('h2', null, 'Profil teilen'),
        el('p', { class: 'muted' }, 'Diesen Code an Freunde schicken; sie fügen ihn unter „Profil-Code importieren“ ein.'),
        area,
        el('div', { class: 'repo-actions' }, el('button', { class: 'btn primary', type: 'button', on: { click: () => copyText(code, 'Code kopiert') } }, icon('copy'), 'Kopieren'))));
    } catch (e) {
      toast(e.message, 'err', 6500);
    }
  }

  async function remove(p) {
    if (!await confirmDlg('Profil löschen?', p.name, 'Löschen', true)) return;
    try {
      await post({ action: 'delete', name: p.name });
      load();
    } catch (e) {
      toast(e.message, 'err', 6500);
    }
  }

  function profileRow(p, current) {
    return el('div', { class: ['profile-row', p.name === current && 'on'], dataset: { name: p.name } },
      el('div', { class: 'profile-main' },
        el('div', { class: 'profile-title', title: p.name, dataset: { noi18n: '' } }, p.name),
        el('div', { class: 'muted' }, `${fmtInt(p.mods?.length ?? 0)} Mods`, p.name === current ? el('span', { class: 'tag tag-ok' }, 'Aktiv') : null)),
      el('button', { class: 'btn primary profile-switch', type: 'button', disabled: p.name === current, on: { click: () => switchTo(p) } }, icon('check'), 'Aktivieren'),
      el('button', { class: 'btn ghost profile-share', type: 'button', on: { click: () => share(p) } }, icon('link'), 'Teilen'),
      el('button', { class: 'btn ghost icon-only profile-rename', type: 'button', title: 'Umbenennen', on: { click: () => rename(p) } }, icon('file')),
      el('button', { class: 'btn ghost icon-only profile-delete', type: 'button', title: 'Löschen', on: { click: () => remove(p) } }, icon('trash')));
  }

  async function load() {
    try {
      const r = await apiGet('/api/modprofiles');
      const profiles = Array.isArray(r?.profiles) ? r.profiles : [];
      clear(list).append(...(profiles.length ? profiles.map((p) => profileRow(p, r?.current ?? ''))
        : [el('div', { class: 'empty-state' }, icon('layers'), el('h3', null, 'Noch keine Profile'), el('p', null, 'Die aktiven Mods unter einem Namen speichern und später mit einem Klick wieder einschalten.'))]));
    } catch (e) {
      clear(list).append(el('div', { class: 'empty-state' }, icon('alert'), el('h3', null, 'Profile konnten nicht geladen werden.'), el('p', null, e.message)));
    }
  }

  // ---- import ----

  function modItems(items, extra) {
    return el('ul', { class: 'profile-mods', dataset: { noi18n: '' } }, items.map((m) => el('li', { title: m.file }, m.file, extra ? extra(m) : null)));
  }

  async function installAll(code, items, btn) {
    btn.disabled = true;
    const rows = new Map();
    const progress = el('div', { class: 'mod-ups profile-progress' }, items.map((m) => {
      const bar = el('span', { class: 'mod-bar-fill' });
      const status = el('span', { class: 'mod-up-status' }, 'Wartet …');
      rows.set(m.repoId, { bar, status });
      return el('div', { class: 'mod-up', dataset: { id: m.repoId } },
        el('span', { class: 'mod-up-name', title: m.file, dataset: { noi18n: '' } }, m.file),
        el('span', { class: 'mod-bar' }, bar), status);
    }));
    btn.after(progress);
    const poll = setInterval(async () => {
      try {
        const p = await apiGet('/api/repo?a=progress');
        for (const [id, row] of rows) {
          const pct = downloadPercent(p?.[id]);
          if (pct != null) { row.bar.style.width = `${pct}%`; row.status.textContent = `${pct} %`; }
        }
      } catch { /* the next tick tries again */ }
    }, 500);
    try {
      const r = await post({ action: 'install', code });
      for (const item of Array.isArray(r?.installed) ? r.installed : []) {
        const row = rows.get(item.repoId);
        if (!row) continue;
        row.bar.style.width = '100%';
        row.status.textContent = item.ok ? 'Installiert' : item.error;
        row.status.parentElement.classList.add(item.ok ? 'ok' : 'err');
      }
      onChanged?.();
    } catch (e) {
      toast(e.message, 'err', 6500);
      btn.disabled = false;
    } finally {
      clearInterval(poll);
    }
  }

  async function check() {
    const code = codeInput.value;
    clear(result);
    try {
      const r = await post({ action: 'check', code });
      const rep = r?.report ?? {};
      const present = rep.present ?? [];
      const installable = rep.installable ?? [];
      const missing = rep.missing ?? [];
      const installBtn = installable.length
        ? el('button', { class: 'btn primary profile-install', type: 'button' }, icon('download'), `${fmtInt(installable.length)} aus dem Repository installieren`)
        : null;
      installBtn?.addEventListener('click', () => installAll(code, installable, installBtn));
      const importBtn = el('button', { class: 'btn profile-import-save', type: 'button' }, icon('plus'), 'Als Profil speichern');
      importBtn.addEventListener('click', async () => {
        try {
          const saved = await post({ action: 'import', code });
          toast(`Profil „${saved?.name ?? ''}“ gespeichert`, 'ok');
          load();
        } catch (e) {
          toast(e.message, 'err', 6500);
        }
      });
      result.append(...[
        el('div', { class: 'profile-import-head' },
          el('strong', { dataset: { noi18n: '' } }, rep.name || ''),
          el('span', { class: 'muted' }, `${fmtInt(present.length)} vorhanden · ${fmtInt(installable.length)} im Repository · ${fmtInt(missing.length)} fehlen`)),
        present.length ? el('div', { class: 'profile-group present' }, el('h4', null, 'Vorhanden'), modItems(present)) : null,
        installable.length ? el('div', { class: 'profile-group installable' }, el('h4', null, 'Im Repository'),
          modItems(installable, (m) => el('span', { class: 'muted' }, ` · ${m.repoId}${m.version ? ` · v${m.version}` : ''}`)), installBtn) : null,
        missing.length ? el('div', { class: 'profile-group missing' }, el('h4', null, 'Fehlen'), modItems(missing)) : null,
        el('div', { class: 'repo-actions' }, importBtn),
      // A group without mods is left out (append would write null as text).
      ].filter(Boolean));
    } catch (e) {
      result.append(el('div', { class: 'mod-note profile-error' }, icon('alert'), e.message));
    }
  }
  checkBtn.addEventListener('click', check);

  return { box, load };
}
