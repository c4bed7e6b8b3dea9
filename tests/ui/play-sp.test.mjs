// A whole singleplayer start in the real window: vehicle and configuration,
// weather, map and a spawn picked on the minimap, "Fahrt starten", the body
// of /api/launch and the overlay following the game back to Singleplayer.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, reply } from './harness.mjs';
import { start, open, scriptedGame, waitFor, settingsOf } from './play-support.mjs';

after(closeBrowser);

const worldScale = (page) => page.$eval('.mm-world', (g) => Number(g.getAttribute('transform').match(/matrix\(([-\d.e]+)/)[1]));

test('singleplayer start: choices reach /api/launch and the overlay follows the game', async () => {
  const launcher = await start();
  try {
    const gameRun = scriptedGame([['starting', 2000], ['running', 6000], ['exited', 1]]);
    const launches = [];
    const page = await open(launcher.url, {
      mock: {
        '/api/launch': (u, req) => { launches.push(JSON.parse(req.postData() || '{}')); gameRun.launch(); return { ok: true }; },
        '/api/gamestate': () => gameRun.state(),
      },
    });
    await page.waitForSelector('#page-sp.on .veh-card');

    // Vehicle: search narrows the grid, then a model and one of its configurations.
    await page.fill('.veh .search', 'gavril');
    await waitFor(async () => (await page.$$eval('.veh-card', (c) => c.map((x) => x.dataset.model))).join() === 'pickup');
    await page.click('.veh-card[data-model="pickup"]');
    await page.click('.veh-cfg[data-config="d35_flatbed"]');
    assert.equal(await page.$eval('.veh-card[data-model="pickup"]', (c) => c.classList.contains('on')), true);
    assert.equal(await page.$eval('.veh-cfg.on', (c) => c.dataset.config), 'd35_flatbed');
    await page.fill('.veh .search', '');
    await page.click('.chip[data-chip="mods"]');
    assert.ok((await page.$$('.veh-card')).length > 0);
    assert.equal(await page.$$eval('.veh-card .tag-mod', (t) => t.length), (await page.$$('.veh-card')).length);

    // Time and weather.
    await page.click('[data-act="next"]');
    await page.click('.env-wx[data-preset="rain"]');
    await page.click('.env-chip:has-text("Abend")');
    await page.click('.env-chip:has-text("Mond")');
    assert.match(await page.textContent('.env-summary'), /19:30 Uhr.*Regen/);

    // Map and spawn: pick Harbor Town, focus a spawn from the list, pick the other on the map.
    await page.click('[data-act="next"]');
    await page.click('.map-row[data-level="harbor_town"]');
    await page.waitForSelector('.mm-spawn[data-object="spawns_harbor_east"]');
    assert.equal(await page.$eval('.spawn.on', (s) => s.dataset.object), 'spawn_default');
    await page.click('.mm-fit');
    await page.waitForTimeout(600);
    const fit = await worldScale(page);
    await page.click('.spawn[data-object="spawns_harbor_east"]');
    await page.waitForTimeout(700);
    assert.ok(await worldScale(page) >= fit * 2.2 - 1e-6, 'focusing a spawn zooms in');
    await page.click('.mm-fit');
    await page.waitForTimeout(600);
    await page.click('.mm-in');
    await page.waitForTimeout(600);
    assert.ok(Math.abs(await worldScale(page) / fit - 1.5) < 0.01, 'zoom step ×1.5');
    await page.click('.mm-fit');
    await page.waitForTimeout(600);
    await page.click('.mm-spawn[data-object="spawn_default"]');
    await page.click('.mm-spawn[data-object="spawns_harbor_east"]');
    assert.equal(await page.$eval('.mm-spawn.sel', (s) => s.dataset.object), 'spawns_harbor_east');
    assert.equal(await page.$eval('.spawn.on', (s) => s.dataset.object), 'spawns_harbor_east');

    // The edits are stored 400 ms after the last change.
    await waitFor(async () => (await settingsOf(launcher.url)).envWeather === 'rain');
    const s = await settingsOf(launcher.url);
    assert.equal(s.envTime, 1170);
    assert.deepEqual(s.envX, { clouds: 0.9, fog: 0.2, rain: 0.6, snow: 0, wind: 0.3, gravity: 1.62 });

    await page.click('[data-act="start"]');
    await waitFor(() => launches.length === 1);
    assert.deepEqual(launches[0], {
      level: 'harbor_town', model: 'pickup', config: 'd35_flatbed', time: 1170, weather: 'rain',
      env: { clouds: 0.9, fog: 0.2, rain: 0.6, snow: 0, wind: 0.3, gravity: 1.62 }, spawn: 'spawns_harbor_east',
    });

    // The overlay: starting → running → exited, then back to the first step.
    await page.waitForSelector('#loading:not([hidden])');
    assert.equal(await page.textContent('#ldKicker'), 'Singleplayer');
    assert.equal(await page.textContent('#ldTitle'), 'Harbor Town');
    assert.match(await page.textContent('#ldSub'), /Gavril D-Series/);
    assert.match(await page.textContent('#ldInfo'), /19:30 Uhr · Regen/);
    await page.waitForFunction(() => /Spielfenster ist da/.test(document.getElementById('ldStatus').textContent), null, { timeout: 10000 });
    await page.waitForSelector('#loading', { state: 'hidden', timeout: 15000 });
    await page.waitForSelector('#page-sp.on .steps .step.on[data-step="0"]', { timeout: 10000 });
    assert.equal(await page.$eval('.veh-card.on', (c) => c.dataset.model), 'pickup');

    // "Letzte Fahrt" starts the remembered choice again with the current weather.
    await page.click('[data-act="last"]');
    await waitFor(() => launches.length === 2);
    assert.equal(launches[1].level, 'harbor_town');
    assert.equal(launches[1].spawn, 'spawns_harbor_east');
    assert.equal(launches[1].weather, 'rain');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('a refused start shows the launcher\'s message and opens no overlay; a second click waits for the first', async () => {
  const launcher = await start();
  try {
    let calls = 0;
    const page = await open(launcher.url, {
      mock: { '/api/launch': () => { calls++; return reply(409, { ok: false, error: 'Das Spiel läuft bereits.' }, { delay: 400 }); } },
    });
    await page.waitForSelector('#page-sp.on [data-act="start"]');
    await page.click('[data-act="start"]');
    await page.click('[data-act="start"]', { force: true }).catch(() => {});
    await page.waitForSelector('.toast-err:has-text("Das Spiel läuft bereits.")');
    assert.equal(calls, 1);
    assert.equal(await page.$eval('#loading', (l) => l.hidden), true);
    assert.equal(await page.$eval('[data-act="start"]', (b) => b.disabled), false);
  } finally {
    await launcher.stop();
  }
});

test('defaults: remembered level, spawn, model and configuration; the spawn of another level is not used', async () => {
  const launcher = await start();
  try {
    await fetch(`${launcher.url}/api/settings`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ lastLevel: 'HARBOR_TOWN', lastSpawn: 'spawns_harbor_east', lastModel: 'PICKUP', lastConfig: 'D25_CREW', envWeather: 'fog', envTime: 420 }),
    });
    const page = await open(launcher.url);
    await page.waitForSelector('#page-sp.on .veh-cfg.on');
    assert.equal(await page.$eval('.veh-cfg.on', (c) => c.dataset.config), 'd25_crew');
    await page.click('.steps .step[data-step="2"]');
    await page.waitForSelector('.spawn.on[data-object="spawns_harbor_east"]');
    await page.click('.map-row[data-level="country_lanes"]');
    await page.waitForSelector('.map-row.on[data-level="country_lanes"]');
    await page.waitForFunction(() => document.querySelector('.spawn.on')?.dataset.object !== 'spawns_harbor_east');
    await page.click('.steps .step[data-step="1"]');
    assert.match(await page.textContent('.env-summary'), /7:00 Uhr.*Nebel/);
    assert.equal(await page.$eval('.env-wx.on', (b) => b.dataset.preset), 'fog');

    // A slider moved by hand makes the weather the user's own; its reset removes the value.
    await page.$eval('.env-row[data-key="clouds"] input[type=range]', (i) => { i.value = '0.5'; i.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.match(await page.textContent('.env-summary'), /Eigenes Wetter/);
    assert.equal(await page.$$eval('.env-wx.on', (b) => b.length), 0);
    await waitFor(async () => (await settingsOf(launcher.url)).envX?.clouds === 0.5);
    let s = await settingsOf(launcher.url);
    assert.equal(s.envWeather, 'default');
    assert.equal(s.envX.fog, 0.75);
    await page.click('.env-row[data-key="clouds"] .env-reset');
    await waitFor(async () => { s = await settingsOf(launcher.url); return s.envX && !('clouds' in s.envX); });
    assert.equal(s.envX.fog, 0.75);
  } finally {
    await launcher.stop();
  }
});

test('English window: the wizard is translated, numbers included', async () => {
  const launcher = await start();
  try {
    const page = await open(launcher.url, { lang: 'en' });
    await page.waitForSelector('#page-sp.on .veh-card');
    await page.waitForFunction(() => document.querySelector('[data-act="start"]').textContent.includes('Start driving'));
    const card = await page.textContent('.veh-card[data-model="pickup"] .veh-card-n');
    assert.match(card, /^\d+ variants$/);
    assert.match(await page.textContent('.steps'), /Time & weather/);
  } finally {
    await launcher.stop();
  }
});
