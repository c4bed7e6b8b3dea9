// The Mods page in the real window against the real endpoints and the
// stand-in repository site: browse, search, detail, install with progress,
// the vehicle in Singleplayer, switch off, delete, upload and link install.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdir, readdir, readFile, rename, writeFile, copyFile, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import os from 'node:os';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import path from 'node:path';
import { closeBrowser, startLauncher, startWebStandin, openPage, laterBackends, until, repoDir } from './harness.mjs';
import * as logic from '../../ui/js/pages/mods-logic.js';

after(closeBrowser);
const run = promisify(execFile);

test('mods page rules', () => {
  assert.equal(logic.modType({ name: 'a', type: '' }, [{ mod: 'A' }], []), 'map');
  assert.equal(logic.modType({ name: 'b', type: 'unknown' }, [], [{ mod: 'b' }]), 'vehicle');
  assert.equal(logic.modType({ name: 'c', type: 'Skin' }, [], []), 'skin');
  assert.equal(logic.typeLabel('terrain'), 'Karte');
  assert.equal(logic.typeLabel('custom_level_pack'), 'Karte');
  assert.ok(logic.chipMatches({}, 'levelpack', 'map'));
  assert.ok(logic.chipMatches({}, 'app', 'other'));
  assert.ok(logic.chipMatches({ repo: true }, 'vehicle', 'repo'));
  assert.ok(logic.searchMatches({ title: 'Super Truck', author: 'Ann' }, 'vehicle', 'truck ann'));
  assert.ok(!logic.searchMatches({ title: 'Super Truck' }, 'vehicle', 'car'));
  const sorted = logic.sortMods([{ title: 'b', active: false }, { title: 'c', active: true }, { title: 'A', active: true }]);
  assert.deepEqual(sorted.map((m) => m.title), ['A', 'c', 'b']);
  const mods = [
    { inDb: true, active: true, file: 'a.zip' }, { inDb: true, active: false, file: 'b.zip' },
    { inDb: true, active: true, file: 'multiplayer/mp.zip' }, { inDb: false, active: true, file: 'new.zip' },
  ];
  assert.equal(logic.bulkCandidates(mods, false).length, 1, '"Alle aus" leaves multiplayer and unregistered mods');
  assert.equal(logic.bulkCandidates(mods, true).length, 1);
  assert.ok(logic.isWebAddress('https://x.test/a.zip') && !logic.isWebAddress('javascript:alert(1)') && !logic.isWebAddress('ftp://x'));
  assert.equal(logic.uploadPercent(50, 100), 48);
  assert.equal(logic.uploadPercent(100, 100), 96);
  assert.equal(logic.downloadPercent({ n: 5, total: -1 }), null);
  assert.equal(logic.downloadPercent({ n: 30, total: 60 }), 50);
});

async function mkdtempDir() {
  const { mkdtemp } = await import('node:fs/promises');
  return mkdtemp(path.join(os.tmpdir(), 'varnix-site-'));
}

const vehicleModels = async (url) => (await (await fetch(`${url}/api/vehicles`)).json()).map((v) => v.model);

test('mods page end to end with the stand-in repository', async () => {
  const root = await mkdtempDir();
  await cp(path.join(repoDir, 'tests/fixtures/repo_site'), root, { recursive: true });
  await mkdir(path.join(root, 'files'), { recursive: true });
  const site = await startWebStandin(root);
  let relaunched = null;
  try {
    relaunched = await startLauncher({ install: 'small', env: { ...site.env, VRNX_BEAMNG_SITE: site.url } });
    // The repository's download is the fake installation's unregistered
    // vehicle mod, taken out of the mods folder first.
    // Padded with a few stored megabytes, so the download takes long enough to be watched.
    await run('python3', ['-c', [
      'import sys, zipfile',
      'src = zipfile.ZipFile(sys.argv[1])',
      'out = zipfile.ZipFile(sys.argv[2], "w")',
      'for info in src.infolist(): out.writestr(info, src.read(info.filename))',
      'out.writestr("pad.bin", bytes(4 << 20))',
      'out.close()',
    ].join('\n'), path.join(relaunched.userPath, 'mods', 'New_Download.zip'), path.join(root, 'files', 'van.zip')]);
    await rm(path.join(relaunched.userPath, 'mods', 'New_Download.zip'));
    await copyFile(path.join(relaunched.userPath, 'mods', 'super_car.zip'), path.join(root, 'files', 'linked.zip'));
    await fetch(`${relaunched.url}/api/rescan`, { method: 'POST' });
    await site.routes({
      '/resources/': { file: 'list.html' },
      '/resources/categories/terrains-levels-maps.9/': { file: 'category_maps.html' },
      '/search/search': { redirect: '/search/777/?o=relevance&q=truck' },
      '/search/777/': { file: 'search.html' },
      '/resources/super-truck.201/': { file: 'mod_201.html' },
      '/resources/super-truck.201/download': {
        file: 'files/van.zip', stallMs: 150, headers: { 'Content-Disposition': 'attachment; filename="Repo_Van.zip"' },
      },
    });
    const url = relaunched.url;
    assert.ok(!(await vehicleModels(url)).includes('new_van'));
    const page = await openPage(url, { mock: laterBackends });
    await page.click('#nav button[data-page="mods"]');
    await page.waitForSelector('#page-mods.on .mod-card[data-name="super_car"]');

    // Browse: a category, a search, a detail.
    await page.click('.seg-btn[data-id="browse"]');
    await page.waitForSelector('.repo-card[data-slug="super-truck.201"]');
    assert.equal(await page.$$eval('.repo-card', (c) => c.length), 2);
    await page.click('.repo-cat');
    await page.click('.sel-opt:has-text("Karten"), [role="option"]:has-text("Karten")');
    await page.waitForSelector('.repo-card[data-slug="canyon-map.401"]');
    await page.fill('.repo-search', 'truck');
    await page.waitForSelector('.repo-card .repo-tagline:has-text("Search hit for trucks")');
    await page.click('.repo-card[data-slug="super-truck.201"]');
    await page.waitForSelector('.repo-detail h2:has-text("Super Truck")');
    assert.match(await page.textContent('.repo-desc'), /second <b> line/);
    assert.ok(await page.$$eval('.repo-images img', (i) => i.every((x) => /^https?:/.test(x.src))), 'only web pictures');

    // Install with the bar moving to 100 %.
    const widths = [];
    const watch = setInterval(async () => {
      try { widths.push(await page.$eval('.repo-progress .mod-bar-fill', (b) => b.style.width)); } catch { /* closing */ }
    }, 100);
    await page.click('.repo-actions .btn.primary');
    await page.waitForSelector('.repo-status:has-text("installiert")', { timeout: 60000 });
    clearInterval(watch);
    assert.equal(await page.$eval('.repo-progress .mod-bar-fill', (b) => b.style.width), '100%');
    assert.ok(widths.some((w) => w && w !== '0%' && w !== '100%' && w !== ''), `the bar moved: ${widths.join(',')}`);
    assert.ok(existsSync(path.join(relaunched.userPath, 'mods', 'Repo_Van.zip')));
    await page.keyboard.press('Escape');
    await page.click('.modal-x').catch(() => {});

    // Installed list and Singleplayer.
    await page.click('.seg-btn[data-id="installed"]');
    await page.waitForSelector('.mod-card[data-name="repo_van"]', { timeout: 20000 });
    await until(async () => (await vehicleModels(url)).includes('new_van'), 60000, 'the vehicle in the catalogue');
    await page.click('#nav button[data-page="sp"]');
    await page.waitForSelector('.veh-card[data-model="new_van"]', { timeout: 30000 });

    // The game registers the new zip at its next start; then it can be switched off.
    const dbPath = path.join(relaunched.userPath, 'mods', 'db.json');
    const db = JSON.parse(await readFile(dbPath, 'utf8'));
    db.mods.repo_van = { fullpath: '/mods/Repo_Van.zip', modType: 'vehicle', active: true, modData: { title: 'Repo Van' } };
    await writeFile(dbPath, JSON.stringify(db));
    await page.click('#nav button[data-page="mods"]');
    await page.waitForSelector('.mod-card[data-name="repo_van"] .mod-switch.on');
    await page.click('.mod-card[data-name="repo_van"] .mod-switch');
    await page.waitForSelector('.mod-card[data-name="repo_van"].off');
    await until(async () => !(await vehicleModels(url)).includes('new_van'), 60000, 'the vehicle gone after switching off');
    assert.equal(JSON.parse(await readFile(dbPath, 'utf8')).mods.repo_van.active, false);

    // Delete with the confirmation.
    await page.click('.mod-card[data-name="repo_van"] .mod-del');
    await page.click('.dlg-actions .btn.danger');
    await until(async () => !existsSync(path.join(relaunched.userPath, 'mods', 'Repo_Van.zip')), 15000, 'the file gone');
    await page.waitForSelector('.mod-card[data-name="repo_van"]', { state: 'detached' });

    // Upload from disk through the page, and install from a pasted link.
    const upload = path.join(relaunched.dir, 'Uploaded_Car.zip');
    await copyFile(path.join(relaunched.userPath, 'mods', 'super_car.zip'), upload);
    await page.click('.seg-btn[data-id="install"]');
    await page.setInputFiles('.mod-file-input', upload);
    await page.waitForSelector('.mod-up.ok:has-text("Uploaded_Car.zip")', { timeout: 30000 });
    assert.ok(existsSync(path.join(relaunched.userPath, 'mods', 'Uploaded_Car.zip')));
    await page.fill('.mod-link .input', `${site.url}files/linked.zip`);
    await page.click('.mod-link .btn.primary');
    await page.waitForSelector('.mod-up.ok:has-text("linked.zip")', { timeout: 30000 });
    assert.ok(existsSync(path.join(relaunched.userPath, 'mods', 'linked.zip')));
    await page.fill('.mod-link .input', 'ftp://nope');
    await page.click('.mod-link .btn.primary');
    await page.waitForSelector('.toast:has-text("Bitte einen gültigen http(s)-Link eingeben.")');
    assert.deepEqual(page.errors, []);
    const left = (await readdir(path.join(relaunched.userPath, 'mods'))).filter((n) => n.endsWith('.part'));
    assert.deepEqual(left, []);
  } finally {
    site.stop();
    await relaunched?.stop();
    await rm(root, { recursive: true, force: true });
  }
});

// "Datei auswählen" asks the system's file dialog (zenity) for a zip. A
// stand-in zenity first on PATH answers with what the test put in its answer
// file, or is cancelled (exit 1) when there is none.
test('install through the file dialog: chosen, cancelled, not a zip', async () => {
  const stubs = await mkdtempDir();
  const answer = path.join(stubs, 'answer');
  const calls = path.join(stubs, 'calls');
  await writeFile(path.join(stubs, 'zenity'), [
    '#!/bin/sh',
    `printf '%s\\n' "$@" >> '${calls}'`,
    `if [ -s '${answer}' ]; then cat '${answer}'; else exit 1; fi`,
    '',
  ].join('\n'), { mode: 0o755 });
  let launcher = null;
  try {
    launcher = await startLauncher({ install: 'small', env: { PATH: `${stubs}:${process.env.PATH}` } });
    const modsDir = path.join(launcher.userPath, 'mods');
    // Files only: the launcher sets up its own folder in there on its way up.
    const filesIn = async (dir) => (await readdir(dir, { withFileTypes: true })).filter((e) => e.isFile()).map((e) => e.name).sort();
    const before = await filesIn(modsDir);
    const page = await openPage(launcher.url, { mock: laterBackends });
    await page.click('#nav button[data-page="mods"]');
    await page.click('.seg-btn[data-id="install"]');
    const pick = async () => {
      const answered = page.waitForResponse((r) => r.url().endsWith('/api/mods') && r.request().method() === 'POST', { timeout: 30000 });
      await page.click('.mod-drop-actions .btn.primary');
      const r = await answered;
      return { status: r.status(), body: await r.json() };
    };

    // Cancelled: the page's "cancelled" answer, no message, nothing written.
    const toastsBefore = await page.$$eval('.toast', (t) => t.length);
    const cancelled = await pick();
    assert.equal(cancelled.status, 200);
    assert.deepEqual(cancelled.body, { cancelled: true, ok: false });
    const args = (await readFile(calls, 'utf8')).split('\n');
    assert.ok(args.includes('--file-selection') && args.includes('--file-filter=Mod (*.zip) | *.zip'), args.join(' '));
    assert.equal(await page.$$eval('.toast', (t) => t.length), toastsBefore);
    assert.deepEqual(await filesIn(modsDir), before);

    // Chosen: a real zip outside the mods folder, with a space and an umlaut in its path.
    const chosenDir = path.join(launcher.dir, 'Meine Downloads ä');
    await mkdir(chosenDir, { recursive: true });
    await copyFile(path.join(modsDir, 'super_car.zip'), path.join(chosenDir, 'Dialog_Car.zip'));
    await writeFile(answer, `${path.join(chosenDir, 'Dialog_Car.zip')}\n`);
    const chosen = await pick();
    assert.equal(chosen.status, 200);
    assert.deepEqual(chosen.body, { file: 'Dialog_Car.zip', ok: true });
    await page.waitForSelector('.toast:has-text("Dialog_Car.zip installiert")');
    assert.deepEqual(await readFile(path.join(modsDir, 'Dialog_Car.zip')), await readFile(path.join(chosenDir, 'Dialog_Car.zip')));
    assert.ok(existsSync(path.join(chosenDir, 'Dialog_Car.zip')), 'the chosen file is copied, not moved');
    await page.click('.seg-btn[data-id="installed"]');
    await page.waitForSelector('.mod-card[data-name="dialog_car"]', { timeout: 20000 });

    // A chosen file that is not a zip is refused with a message and leaves nothing behind.
    await writeFile(path.join(chosenDir, 'Fake.zip'), 'not a zip at all');
    await writeFile(answer, `${path.join(chosenDir, 'Fake.zip')}\n`);
    await page.click('.seg-btn[data-id="install"]');
    const refused = await pick();
    assert.equal(refused.status, 400);
    assert.equal(refused.body.ok, false);
    await page.waitForSelector('.toast.toast-err');
    assert.ok(!existsSync(path.join(modsDir, 'Fake.zip')));
    assert.deepEqual((await filesIn(modsDir)).filter((n) => !before.includes(n) && n !== 'Dialog_Car.zip'), []);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher?.stop();
    await rm(stubs, { recursive: true, force: true });
  }
});
