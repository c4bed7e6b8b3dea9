// Einstellungen and Steuerung against the real launcher on a generated
// installation: a graphics setting rewrites the game's settings file with a
// backup, ReShade is switched by renaming dxgi.dll, the wheel's angle and
// force feedback are written into its own input map.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { startLauncher, openPage, closeBrowser, until, laterBackends, buildDir } from './harness.mjs';

after(closeBrowser);

const text = (file) => readFile(file, 'utf8').catch(() => '');

test('Einstellungen: a graphics setting and ReShade reach the game files', async () => {
  const launcher = await startLauncher();
  try {
    const local = path.join(launcher.userPath, 'settings', 'settings.json');
    const before = await text(local);
    const page = await openPage(launcher.url, { mock: laterBackends });
    await page.click('#nav button[data-page="settings"]');
    const row = page.locator('#page-settings .set-row', { hasText: 'Bewegungsunschärfe' }).first();
    await row.locator('.tgl').click();
    await until(async () => /"PostFXMotionBlurEnabled": false/.test(await text(local)), 10000, 'settings.json rewritten');
    assert.equal(await text(`${local}.launcher-backup`), before);
    await page.waitForSelector('#page-settings .set-saved.on');
    // Keys come out sorted, the game's own values stay.
    const written = JSON.parse(await text(local));
    assert.deepEqual(Object.keys(written), [...Object.keys(written)].sort());
    assert.equal(written.GraphicGrassDensity, 0.8);

    // The generated game is the Windows build: the ReShade card is there.
    const reshade = page.locator('#page-settings .set-row', { hasText: /^ReShade$/ }).first();
    await reshade.locator('.tgl').click();
    const bin = path.join(launcher.gamePath, 'Bin64');
    await until(() => existsSync(path.join(bin, 'dxgi.dll.off')), 10000, 'dxgi.dll switched off');
    assert.equal(existsSync(path.join(bin, 'dxgi.dll')), false);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('Steuerung: the wheel is chosen first and its angle and force feedback are saved', async () => {
  const launcher = await startLauncher();
  try {
    const diff = path.join(launcher.userPath, 'settings', 'inputmaps', 'wheel_g29.diff');
    const page = await openPage(launcher.url, { mock: laterBackends });
    const posts = [];
    page.on('request', (r) => { if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/controls') posts.push(JSON.parse(r.postData())); });
    await page.click('#nav button[data-page="controls"]');
    await page.waitForSelector('#page-controls .ctl-dev.on[data-id="wheel_g29"]');
    assert.match(await page.textContent('#page-controls .ctl-dev[data-id="wheel_g29"]'), /Eigene/);
    const sliders = page.locator('#page-controls .ctl-steer input[type=range]');
    await sliders.nth(0).fill('1080');
    await sliders.nth(1).fill('300');
    await page.click('#page-controls .ctl-steer button:has-text("Speichern")');
    await until(() => posts.length === 1, 5000, 'the POST');
    // Only what changed is sent: the smoothing stays out.
    assert.deepEqual(posts[0], { device: 'wheel_g29', angle: 1080, forceCoef: 300 });
    await until(async () => /"angle": 1080/.test(await text(diff)), 10000, 'wheel_g29.diff rewritten');
    const map = JSON.parse(await text(diff));
    assert.equal(map.bindings[0].ffb.forceCoef, 300);
    assert.equal(map.bindings[0].ffb.smoothing, 50);
    assert.ok(existsSync(`${diff}.launcher-backup`));
    await page.waitForSelector('.toast:has-text("Lenkrad-Einstellungen gespeichert")');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('both pages in English have no untranslated texts', async () => {
  const launcher = await startLauncher();
  try {
    const page = await openPage(launcher.url, { mock: laterBackends, lang: 'en' });
    for (const [id, tabs] of [['settings', 7], ['controls', 0]]) {
      await page.click(`#nav button[data-page="${id}"]`);
      await page.waitForSelector(`#page-${id}.on .set-card`);
      const seen = new Set();
      for (let i = 0; i <= tabs; i++) {
        if (tabs && i < tabs) await page.locator(`#page-${id} .seg-btn`).nth(i).click();
        const missing = await page.evaluate(async (pid) => (await import('/js/i18n.js')).untranslatedIn(document.getElementById(`page-${pid}`)), id);
        for (const m of missing) seen.add(m);
        if (!tabs) break;
      }
      assert.deepEqual([...seen], [], `${id}: untranslated`);
    }
  } finally {
    await launcher.stop();
  }
});

const GAME_TABS = ['graphics', 'display', 'driving', 'camera', 'audio', 'gameplay'];

// The label each choice on the Einstellungen page shows, by its row's name, over the six game tabs.
async function choiceLabels(page) {
  const shown = {};
  for (const id of GAME_TABS) {
    await page.click(`#page-settings .seg-btn[data-id="${id}"]`);
    await page.waitForSelector('#page-settings .set-card .set-row');
    Object.assign(shown, await page.$$eval('#page-settings .set-row', (rows) => Object.fromEntries(rows
      .filter((r) => r.querySelector('.select'))
      .map((r) => [r.querySelector('.set-name').textContent, r.querySelector('.sel-label').textContent]))));
  }
  return shown;
}

test('Einstellungen: every choice shows the value the game files hold, whatever its kind', async () => {
  const launcher = await startLauncher();
  try {
    // The generated game describes every setting the page edits, so no choice is left empty.
    const page = await openPage(launcher.url, { mock: laterBackends });
    await page.click('#nav button[data-page="settings"]');
    await page.waitForSelector('#page-settings.on .set-card');
    const shown = await choiceLabels(page);
    assert.ok(Object.keys(shown).length >= 25, JSON.stringify(shown));
    assert.deepEqual(Object.entries(shown).filter(([, label]) => label === '–'), []);
    // The local file over the defaults, the refresh rate kept as text by the game.
    assert.equal(shown['Texturen'], 'Ultra');
    assert.equal(shown['Modelle'], 'Hoch');
    assert.equal(shown['Bildwiederholrate'], '144 Hz');
    assert.equal(shown['Auflösung'], '2560 × 1440');
    assert.equal(shown['Anisotrope Filterung'], '16×');
    assert.equal(shown['Wolken'], 'Ultra');  // from the cloud file
    assert.deepEqual(page.errors, []);
    await page.context().close();

    // Value kinds the game's files may hold → what the choice shows.
    const cases = [
      // [key, stored value, row, shown]
      ['GraphicMeshQuality', 'High', 'Modelle', 'Hoch'],
      ['GraphicTextureQuality', 'ultra', 'Texturen', 'Ultra'],                // another letter case
      ['GraphicAnisotropic', '16', 'Anisotrope Filterung', '16×'],            // a number kept as text
      ['GraphicDisplayRefreshRates', 144, 'Bildwiederholrate', '144 Hz'],
      ['spawnVehicleIgnitionLevel', '2.0', 'Zündung beim Erscheinen', 'Zündung an'],
      ['absBehavior', 'off', 'ABS', 'Aus'],
      ['GraphicDynMirrorsQuality', 'Disabled', 'Spiegel', 'Aus'],
      ['GraphicOverallQuality', 'Custom', 'Gesamtqualität', 'Custom'],       // unknown: shown as it is
      ['GraphicTerrainQuality', null, 'Gelände', '–'],
      // GraphicLightingQuality absent from every file: nothing chosen
    ];
    const values = Object.fromEntries(cases.map(([key, value]) => [key, value]));
    const mocked = await openPage(launcher.url, {
      mock: { ...laterBackends, '/api/gamesettings': { values, running: false, files: ['', ''], upscaler: null } },
    });
    await mocked.click('#nav button[data-page="settings"]');
    await mocked.waitForSelector('#page-settings.on .set-card');
    const labels = await choiceLabels(mocked);
    for (const [key, value, name, want] of cases) assert.equal(labels[name], want, `${key} = ${JSON.stringify(value)}`);
    assert.equal(labels['Beleuchtung'], '–');
    // A choice without a value still offers every option.
    await mocked.click('#page-settings .seg-btn[data-id="graphics"]');
    await mocked.locator('#page-settings .set-row', { hasText: 'Beleuchtung' }).first().locator('.select').click();
    assert.deepEqual(await mocked.$$eval('.sel-pop .sel-opt-label', (o) => o.map((x) => x.textContent)),
      ['Sehr niedrig', 'Niedrig', 'Normal', 'Hoch', 'Ultra']);
    assert.deepEqual(mocked.errors, []);
  } finally {
    await launcher.stop();
  }
});

const standIn = path.join(buildDir, 'tests', 'standins', 'fake_game');
const desktopSkip = !process.env.DISPLAY ? 'needs a desktop (run under tests/with-desktop.sh)'
  : !existsSync(standIn) ? `stand-in game missing: ${standIn}` : false;

test('performance mode switched on the page: large mods off for the drive and back after it', { skip: desktopSkip }, async () => {
  const launcher = await startLauncher();
  try {
    const bin = path.join(launcher.gamePath, 'BinLinux');
    await mkdir(bin, { recursive: true });
    await copyFile(standIn, path.join(bin, 'BeamNG.drive.x64'));
    await writeFile(path.join(bin, 'fake_game.env'), 'FAKE_GAME_MODE=close\nFAKE_GAME_CLOSE_AFTER_S=6\nFAKE_GAME_LUA=0\n');
    // A 21 MiB mod the drive does not need, in a register of the game's own layout.
    const mods = path.join(launcher.userPath, 'mods');
    await writeFile(path.join(mods, 'big_pack.zip'), Buffer.alloc(21 * 1024 * 1024));
    const db = path.join(mods, 'db.json');
    const register = { header: { version: 1.1 }, mods: { big_pack: { active: true, filename: 'big_pack.zip', fullpath: '/mods/big_pack.zip' } } };
    const dbBefore = JSON.stringify(register, null, 4);
    await writeFile(db, dbBefore);
    const local = path.join(launcher.userPath, 'settings', 'settings.json');
    const localBefore = await text(local);

    const page = await openPage(launcher.url, { mock: laterBackends });
    await page.click('#nav button[data-page="settings"]');
    await page.waitForSelector('#page-settings.on .set-card');
    await page.locator('#page-settings .set-card', { hasText: 'Performance-Modus' }).locator('.tgl').click();
    // The way back is written first, the settings file right after it.
    await until(() => existsSync(path.join(launcher.dataDir, 'perf-settings.json')), 15000, 'the way back recorded');
    await until(async () => /"GraphicShadowsQuality": "High"/.test(await text(local)), 15000, 'settings lowered');

    const r = await fetch(`${launcher.url}/api/launch`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ level: 'italy', model: 'pickup' }) });
    assert.equal(r.status, 200, await r.text());
    await until(async () => (await (await fetch(`${launcher.url}/api/gamestate`)).json()).phase === 'running', 30000, 'the game window');
    assert.equal(JSON.parse(await text(db)).mods.big_pack.active, false);
    await until(() => !existsSync(path.join(launcher.dataDir, 'perf-restore.json')), 60000, 'the mods back');
    assert.equal(await text(db), dbBefore);

    // The launch overlay followed the drive; back on Einstellungen the switch goes off.
    await page.waitForSelector('#loading', { state: 'hidden', timeout: 40000 });
    await page.click('#nav button[data-page="settings"]');
    await page.waitForSelector('#page-settings.on .set-card');
    await page.locator('#page-settings .set-card', { hasText: 'Performance-Modus' }).locator('.tgl').click();
    await until(() => !existsSync(path.join(launcher.dataDir, 'perf-settings.json')), 15000, 'settings back');
    assert.equal(await text(local), localBefore);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});
