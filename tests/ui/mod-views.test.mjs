// The Mods page's "Konflikte" and "Profile" views and zip files dropped
// anywhere on the window, in the real window against the real endpoints.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { closeBrowser, startLauncher, openPage, laterBackends, until } from './harness.mjs';
import * as logic from '../../ui/js/pages/mods-views-logic.js';

after(closeBrowser);

test('conflict and profile view rules', () => {
  const report = {
    mods: 3,
    pairs: [{ winner: 'a', loser: 'b', count: 2 }, { winner: 'a', loser: 'c', count: 1 }],
    gameFiles: [{ mod: 'c', archive: 'pickup.zip', count: 5 }],
  };
  const byMod = logic.conflictsByMod(report, new Map([['a', 'Alpha'], ['b', 'Beta']]));
  assert.deepEqual(byMod.map((m) => [m.name, m.total]), [['c', 6], ['a', 3], ['b', 2]]);
  const a = byMod.find((m) => m.name === 'a');
  assert.deepEqual(a.partners.map((p) => [p.other, p.wins, p.count]), [['b', true, 2], ['c', true, 1]]);
  assert.equal(byMod.find((m) => m.name === 'b').partners[0].wins, false);
  assert.equal(byMod.find((m) => m.name === 'b').partners[0].title, 'Alpha');
  const withPaths = { pairs: [{ winner: 'a', loser: 'b', paths: ['x'] }], gameFiles: [{ mod: 'a', archive: 'g.zip', paths: ['y'] }] };
  assert.deepEqual(logic.pairPaths(withPaths, 'b', 'a'), ['x']);
  assert.deepEqual(logic.gamePaths(withPaths, 'a', 'g.zip'), ['y']);
  assert.equal(logic.cleanName('  <b>"Ночь"</b> '), '<b>"Ночь"</b>');
  assert.equal(logic.cleanName(' \n '), '');
  assert.equal(logic.cleanName('x'.repeat(81)), '');
  const split = logic.splitDrop([{ name: 'a.ZIP' }, { name: 'b.txt' }, { name: 'c.zip' }]);
  assert.deepEqual(split.zips.map((f) => f.name), ['a.ZIP', 'c.zip']);
  assert.deepEqual(split.others.map((f) => f.name), ['b.txt']);
});

// Drops files on the window as the browser does for files from the desktop.
async function dropFiles(page, files) {
  const data = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name));
    return dt;
  }, files.map((f) => ({ name: f.name, b64: f.bytes.toString('base64') })));
  await page.dispatchEvent('#main', 'dragenter', { dataTransfer: data });
  await page.dispatchEvent('#main', 'dragover', { dataTransfer: data });
  await page.dispatchEvent('#main', 'drop', { dataTransfer: data });
}

test('drop, conflicts and profiles in the window', async () => {
  const l = await startLauncher({ install: 'small' });
  try {
    const page = await openPage(l.url, { mock: laterBackends });
    const mods = path.join(l.userPath, 'mods');
    const car = await readFile(path.join(mods, 'super_car.zip'));

    // Two zips dropped on another page: the Mods page opens with one bar per file.
    await page.click('#nav button[data-page="sp"]');
    await dropFiles(page, [{ name: 'Drop_One.zip', bytes: car }, { name: 'Drop_Two.zip', bytes: car }]);
    await page.waitForSelector('#page-mods.on .mod-up.ok:has-text("Drop_One.zip")', { timeout: 30000 });
    await page.waitForSelector('#page-mods.on .mod-up.ok:has-text("Drop_Two.zip")', { timeout: 30000 });
    assert.equal(await page.$$eval('.mod-up', (rows) => rows.length), 2);
    assert.equal(await page.$eval('.mod-up:has-text("Drop_One.zip") .mod-bar-fill', (b) => b.style.width), '100%');
    assert.ok(existsSync(path.join(mods, 'Drop_One.zip')) && existsSync(path.join(mods, 'Drop_Two.zip')));
    await dropFiles(page, [{ name: 'notes.txt', bytes: Buffer.from('hello') }]);
    await page.waitForSelector('.toast:has-text("Nur .zip-Dateien können als Mod installiert werden.")');
    assert.equal(await page.$$eval('.mod-up', (rows) => rows.length), 2, 'nothing uploaded');

    // Conflicts: the dropped copies share every file with super_car; the
    // override pack ships game files again.
    await until(async () => (await (await fetch(`${l.url}/api/modconflicts`)).json()).pairs.length > 0, 60000, 'the rescan');
    await page.click('.seg-btn[data-id="conflicts"]');
    await page.waitForSelector('.conflict-mod[data-name="override_pack"]');
    await page.click('.conflict-mod[data-name="override_pack"] > summary');
    // One row per game archive (the level's and the pickup's): every path list opened.
    const shows = await page.$$('.conflict-mod[data-name="override_pack"] .conflict-game .conflict-show');
    assert.ok(shows.length >= 1);
    for (const b of shows) await b.click();
    await page.waitForSelector('.conflict-mod[data-name="override_pack"] .conflict-paths li:text-is("levels/WEST_COAST_USA/info.json")', { state: 'attached' });
    await page.click('.conflict-mod[data-name="drop_one"] > summary');
    const pairTags = await page.$$eval('.conflict-mod[data-name="drop_one"] .conflict-pair .tag', (t) => t.map((x) => x.textContent));
    assert.ok(pairTags.length >= 2 && pairTags.every((t) => t === 'gewinnt' || t === 'verliert'));

    // Profiles: a name with quotes, markup and Cyrillic shown as text.
    const name = '<b>Drift "Abend"</b> ночь';
    await page.click('.seg-btn[data-id="profiles"]');
    await page.fill('.profile-name', name);
    await page.click('.profile-save');
    await page.waitForSelector('.profile-row.on .profile-title');
    assert.equal(await page.textContent('.profile-row.on .profile-title'), name);
    assert.equal(await page.$$eval('.profile-row b', (b) => b.length), 0, 'no markup from a name');
    await page.click('.profile-row.on .profile-share');
    await page.waitForSelector('.profile-code-out');
    const code = await page.$eval('.profile-code-out', (t) => t.value);
    assert.match(code, /^VXP1-[A-Z2-7]+$/);
    await page.click('.modal-x');

    const changed = code.slice(0, 9) + (code[9] === 'A' ? 'B' : 'A') + code.slice(10);
    await page.fill('.profile-code', changed);
    await page.click('.profile-check');
    await page.waitForSelector('.profile-error:has-text("Der Profil-Code ist beschädigt")');
    await page.fill('.profile-code', code);
    await page.click('.profile-check');
    await page.waitForSelector('.profile-group.present li:has-text("Drop_Two.zip")');
    assert.equal(await page.$$eval('.profile-group.missing', (g) => g.length), 0);
    assert.ok(!(await page.textContent('.profile-import')).includes('null'), 'empty groups leave no trace');
    assert.deepEqual(page.errors, []);
  } finally {
    await l.stop();
  }
});
