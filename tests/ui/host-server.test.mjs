// The host card ("Mit Freunden") against the launcher's real /api/hostserver
// with the stand-in BeamMP server program: the download with its progress
// from the HTTPS stand-in, the running server with its players, log and LAN
// code, copying, the own join, and stop. The router search goes to a closed
// loopback port (no router here), so UPnP reports its failure.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, readFile, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { buildDir, closeBrowser, startWebStandin } from './harness.mjs';
import { start, open, waitFor, leaveOverlay } from './play-support.mjs';

after(closeBrowser);

const ASSET = '/BeamMP/BeamMP-Server/releases/latest/download/BeamMP-Server.debian.12.x86_64';

// The stand-in server program padded beyond the size a real one has at least.
async function serverProgram() {
  const program = await readFile(path.join(buildDir, 'tests', 'standins', 'fake_beammp_server'));
  return program.length > 100001 ? program : Buffer.concat([program, Buffer.alloc(100001 - program.length)]);
}

test('host card: download with progress, running server, codes, log, play, stop', async () => {
  const root = await mkdtemp(path.join(os.tmpdir(), 'varnix-codehost-'));
  await mkdir(path.dirname(path.join(root, ASSET)), { recursive: true });
  await writeFile(path.join(root, ASSET), await serverProgram());
  const web = await startWebStandin(root);
  // Half the program at once, the rest after a while: the bar shows the middle.
  await web.routes({ [ASSET]: { stallMs: 2500 } });
  const launcher = await start({
    env: { ...web.env, VRNX_CODE_HOST: web.url.replace(/\/$/, ''), FAKE_SERVER_PLAYERS: '2' },
  });
  try {
    const page = await open(launcher.url, { mock: { '/api/gamestate': { phase: 'idle', mode: '', started: 0, window: false } } });
    await page.click('#nav button[data-page="mp"]');
    await page.click('.seg-btn[data-id="friends"]');
    await page.waitForSelector('[data-act="host"]');
    await page.click('[data-act="host"]');
    await leaveOverlay(page);
    await page.waitForSelector('.card-host .phase-download', { timeout: 20000 });
    await page.waitForSelector('.card-host .bar i');
    await page.waitForSelector('.card-host .phase-running', { timeout: 60000 });

    const answer = await (await fetch(`${launcher.url}/api/hostserver`)).json();
    const st = answer.state;
    assert.equal(st.phase, 'running');
    assert.equal(st.port, 30814);
    assert.equal(st.upnp, 'failed');
    assert.equal(st.upnpMsg, 'kein UPnP-Router gefunden');
    assert.equal(answer.serverInstalled, true);
    assert.equal('authKey' in answer, false);
    assert.ok(st.log.some((l) => l.includes('ALL SYSTEMS STARTED SUCCESSFULLY')));
    // No BeamMP client here: the automatic own join failed, the server runs on.
    assert.ok(st.playError);
    // The key made for this server went into its configuration, never to the page.
    const settings = JSON.parse(await readFile(path.join(launcher.dataDir, 'settings.json'), 'utf8'));
    assert.ok(settings.beammpAutoKey);
    assert.ok(!JSON.stringify(answer).includes(settings.beammpAutoKey));

    await page.waitForSelector('.card-host :text("2 verbunden")', { timeout: 20000 });
    const text = await page.textContent('.card-host');
    assert.ok(text.includes('UPnP nicht möglich – kein UPnP-Router gefunden'), text);
    const code = st.code || st.lanCode;
    if (code) {
      await page.waitForSelector(`.card-host .code:has-text("${code}")`);
      await page.click('.card-host .code');
      await page.waitForSelector('.toast');
    }
    await page.click('.card-host details.log summary');
    await page.waitForSelector('.card-host details.log pre:has-text("BeamMP Server")');

    // The running card as the user sees it, in German and in English.
    const shots = path.join(buildDir, 'screenshots');
    await mkdir(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, 'de-host-running.png') });
    const english = await open(launcher.url, { lang: 'en', mock: { '/api/gamestate': { phase: 'idle', mode: '', started: 0, window: false } } });
    await english.click('#nav button[data-page="mp"]');
    await english.click('.seg-btn[data-id="friends"]');
    await english.waitForSelector('.card-host .phase-running');
    await english.waitForTimeout(800);
    await english.screenshot({ path: path.join(shots, 'en-host-running.png') });
    assert.deepEqual(english.errors, []);
    await english.close();

    // The own join goes to 127.0.0.1:30814 and says why it cannot start here.
    await page.click('.card-host button:has-text("Selbst beitreten")');
    await page.waitForSelector('.toast-err', { timeout: 10000 });

    await page.click('.card-host button:has-text("Server stoppen")');
    await page.waitForSelector('.card-host .phase-idle', { timeout: 20000 });
    const stopped = await (await fetch(`${launcher.url}/api/hostserver`)).json();
    assert.equal(stopped.state.msg, 'Server gestoppt');
    assert.equal(stopped.state.code, '');
    assert.ok(stopped.state.log.some((l) => l.includes('Shutting down')));
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
    web.stop();
  }
});
