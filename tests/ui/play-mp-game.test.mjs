// A multiplayer join from the window, end to end on a virtual desktop
// (tests/with-desktop.sh): the server list from the stand-in BeamMP backend,
// the stand-in BeamMP client launcher as the bridge and the stand-in game with
// its scripted BeamMP module; the launch overlay follows the join to "ready".
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { copyFile, mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { closeBrowser, buildDir, startWebStandin } from './harness.mjs';
import { start, open, waitFor, makeServers } from './play-support.mjs';

after(closeBrowser);

const standIn = path.join(buildDir, 'tests', 'standins', 'fake_game');
const bridgeStandIn = path.join(buildDir, 'tests', 'standins', 'fake_beammp');
const skip = !process.env.DISPLAY ? 'needs a desktop (run under tests/with-desktop.sh)'
  : !existsSync(standIn) || !existsSync(bridgeStandIn) ? 'stand-in game or BeamMP launcher missing' : false;

const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

test('join from the list: bridge, game with the join script, overlay to ready', { skip }, async () => {
  const root = await mkdtemp(path.join(os.tmpdir(), 'varnix-backend-'));
  const servers = makeServers(30, [{ ip: '127.0.0.1', port: 30814, sname: '^2Varnix ^rTestserver', map: '/levels/gridmap_v2/info.json', players: 1, maxplayers: 8, modstotal: 0, location: 'de' }]);
  await writeFile(path.join(root, 'servers-info'), JSON.stringify(servers));
  const web = await startWebStandin(root);
  const launcher = await start({
    env: { ...web.env, VRNX_BEAMMP_BACKEND: web.url, FAKE_GAME_MP: 'ok', FAKE_BEAMMP_READY_MS: '1000' },
    settings: { skipIntro: true, tutorialDone: true, language: 'de', autoJoin: true, afterLaunch: 'keep' },
  });
  try {
    const bin = path.join(launcher.gamePath, 'BinLinux');
    await mkdir(bin, { recursive: true });
    await copyFile(standIn, path.join(bin, 'BeamNG.drive.x64'));
    const bridgeDir = path.join(launcher.dir, 'BeamMP-Launcher');
    await mkdir(bridgeDir, { recursive: true });
    await copyFile(bridgeStandIn, path.join(bridgeDir, 'BeamMP-Launcher'));
    await fetch(`${launcher.url}/api/settings`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ beammpPath: bridgeDir }) });

    const page = await open(launcher.url);
    await page.click('#nav button[data-page="mp"]');
    await page.waitForSelector('.srv-row[data-key="127.0.0.1:30814"]');
    assert.equal((await page.$$('.srv-row')).length, 31);
    assert.equal(web.requests().filter((r) => r.path === '/servers-info').length, 1);
    await page.click('.srv-row[data-key="127.0.0.1:30814"]');
    await page.click('.srv-detail [data-act="join"]');

    // The overlay follows the join script's stages to the end.
    const statuses = new Set();
    await page.waitForSelector('#loading:not([hidden])');
    const end = Date.now() + 90000;
    while (!(await page.$('#loading.done'))) {
      statuses.add(await page.textContent('#ldStatus'));
      assert.ok(Date.now() < end, `overlay never done; saw ${[...statuses].join(' | ')}\n${launcher.log()}`);
      assert.equal(await page.$('#loading.failed'), null, [...statuses].join(' | '));
      await new Promise((r) => setTimeout(r, 100));
    }
    const game = await (await fetch(`${launcher.url}/api/gamestate`)).json();
    assert.equal(game.mpStage, 'ready');
    assert.equal(game.server, 'Varnix Testserver');
    // The overlay polls once a second: it sees some of the script's messages on the way.
    assert.ok([...statuses].some((s) => /Anmeldung bei BeamMP|Verbinde mit Varnix Testserver|Downloading mods|Karte wird geladen/.test(s)), [...statuses].join(' | '));

    const events = readFileSync(path.join(bridgeDir, 'fake_beammp.jsonl'), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    const bridge = events.find((e) => e.event === 'start');
    assert.deepEqual(bridge.args, ['--no-launch']);
    assert.ok(events.some((e) => e.event === 'ready'));
    const record = JSON.parse(readFileSync(path.join(bin, 'fake_game_start.json'), 'utf8'));
    assert.equal(record.args[0], '-lua');

    // The game ends: the bridge and its child end with it.
    process.kill(record.pid, 'SIGKILL');
    await waitFor(async () => (await (await fetch(`${launcher.url}/api/gamestate`)).json()).phase === 'exited', 30000, 'game end');
    await waitFor(() => !alive(bridge.pid) && !alive(bridge.child), 20000, 'bridge end');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
    web.stop();
  }
});
