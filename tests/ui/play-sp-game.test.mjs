// A singleplayer start against the real launcher and the stand-in game on a
// virtual desktop (tests/with-desktop.sh): the stand-in shows its window for
// a few seconds and closes it, so the launch overlay sees starting, running
// and exited from the launcher's own /api/gamestate.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { closeBrowser, buildDir } from './harness.mjs';
import { start, open, waitFor } from './play-support.mjs';

after(closeBrowser);

const standIn = path.join(buildDir, 'tests', 'standins', 'fake_game');
const skip = !process.env.DISPLAY ? 'needs a desktop (run under tests/with-desktop.sh)'
  : !existsSync(standIn) ? `stand-in game missing: ${standIn}` : false;

test('real launch: body, stand-in game window, overlay back to Singleplayer', { skip }, async () => {
  const launcher = await start();
  try {
    const bin = path.join(launcher.gamePath, 'BinLinux');
    await mkdir(bin, { recursive: true });
    await copyFile(standIn, path.join(bin, 'BeamNG.drive.x64'));
    await writeFile(path.join(bin, 'fake_game.env'), 'FAKE_GAME_MODE=close\nFAKE_GAME_CLOSE_AFTER_S=8\nFAKE_GAME_LUA=0\n');
    const page = await open(launcher.url);
    const bodies = [];
    page.on('request', (r) => { if (new URL(r.url()).pathname === '/api/launch') bodies.push(JSON.parse(r.postData() || '{}')); });
    await page.waitForSelector('#page-sp.on .veh-card');
    await page.click('.veh-card[data-model="pickup"]');
    await page.click('.veh-cfg[data-config="d15_v8_m"]');
    await page.click('[data-act="next"]');
    await page.click('.env-wx[data-preset="clear"]');
    await page.click('.env-chip:has-text("Mittag")');
    await page.click('[data-act="next"]');
    await page.click('.map-row[data-level="harbor_town"]');
    await page.click('.mm-spawn[data-object="spawns_harbor_east"]');
    await page.click('[data-act="start"]');
    await waitFor(() => bodies.length === 1);
    assert.deepEqual(bodies[0], {
      level: 'harbor_town', model: 'pickup', config: 'd15_v8_m', time: 750, weather: 'clear',
      env: { clouds: 0.02, fog: 0, rain: 0, snow: 0, wind: 0.05 }, spawn: 'spawns_harbor_east',
    });
    await page.waitForSelector('#loading:not([hidden])');
    await page.waitForFunction(() => /Spielfenster ist da/.test(document.getElementById('ldStatus').textContent), null, { timeout: 30000 });
    await page.waitForSelector('#loading', { state: 'hidden', timeout: 40000 });
    await page.waitForSelector('#page-sp.on .steps .step.on[data-step="0"]', { timeout: 10000 });
    const game = await (await fetch(`${launcher.url}/api/gamestate`)).json();
    assert.equal(game.phase, 'exited');
    assert.equal(game.level, 'harbor_town');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});
