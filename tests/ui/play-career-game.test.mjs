// The Karriere page against the real launcher and the stand-in game on a
// virtual desktop (tests/with-desktop.sh): a profile made on the page and
// started, the saves the stand-in writes backed up after the game, restored
// before the next start, a co-op host whose code the page shows with its
// label, and a join by a typed code.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { closeBrowser, buildDir } from './harness.mjs';
import { start, open, waitFor } from './play-support.mjs';

after(closeBrowser);

const standIn = path.join(buildDir, 'tests', 'standins', 'fake_game');
const skip = !process.env.DISPLAY ? 'needs a desktop (run under tests/with-desktop.sh)'
  : !existsSync(standIn) ? `stand-in game missing: ${standIn}` : false;

async function gameState(url) { return (await fetch(`${url}/api/gamestate`)).json(); }

// Waits until the overlay has gone after the game of this start ended.
async function gameEnded(page, url, since) {
  await waitFor(async () => {
    const g = await gameState(url);
    return g.started >= since && g.phase === 'exited';
  }, 90000, 'the game to end');
  await page.waitForSelector('#loading', { state: 'hidden', timeout: 30000 });
}

// After a game the window goes back to Singleplayer; the Karriere page is opened again.
async function openCareer(page) {
  await page.waitForSelector('#page-sp.on', { timeout: 10000 });
  await page.click('#nav button[data-page="career"]');
  await page.click('.choice[data-mode="sp"]');
  await page.waitForSelector('#page-career.on .profile[data-profile]');
}

async function luaCalls(file, call) {
  const text = await readFile(file, 'utf8').catch(() => '');
  return text.split('\n').filter(Boolean).map((l) => { try { return JSON.parse(l); } catch { return null; } })
    .filter((c) => c && c.call === call);
}

test('Karriere live: create, start, backup, restore, co-op host and join', { skip, timeout: 400000 }, async () => {
  const launcher = await start({ settings: { skipIntro: true, tutorialDone: true, language: 'de', afterLaunch: 'keep' } });
  try {
    const bin = path.join(launcher.gamePath, 'BinLinux');
    await mkdir(bin, { recursive: true });
    await copyFile(standIn, path.join(bin, 'BeamNG.drive.x64'));
    const calls = path.join(launcher.dir, 'lua.jsonl');
    await writeFile(path.join(bin, 'fake_game.env'),
      `FAKE_GAME_MODE=close\nFAKE_GAME_CLOSE_AFTER_S=5\nFAKE_GAME_LUA_LOG=${calls}\nFAKE_GAME_LOG=${path.join(launcher.dir, 'start.json')}\n`);
    const folder = path.join(launcher.userPath, 'settings', 'cloud', 'saves', 'career', 'Test');
    const zip = path.join(launcher.dataDir, 'profiles', 'SPprofileTest.zip');
    const page = await open(launcher.url);

    await page.click('#nav button[data-page="career"]');
    await page.click('.choice[data-mode="sp"]');
    await page.waitForSelector('#page-career.on .profiles .empty');
    await page.fill('.new-profile input', 'Test');
    await page.click('[data-act="create"]');
    await page.waitForSelector('.profile.on[data-profile="Test"]');
    assert.match(await page.textContent('.profile[data-profile="Test"]'), /noch nie gespielt/);

    // First start: the game makes the profile and its save; a backup follows the game.
    let since = Date.now();
    await page.click('.card-start [data-act="start"]');
    await page.waitForSelector('#loading:not([hidden])');
    await gameEnded(page, launcher.url, since);
    await waitFor(() => existsSync(zip), 30000, 'the backup zip');
    await waitFor(async () => {
      const rec = JSON.parse(await readFile(path.join(launcher.dataDir, 'profiles', 'SPprofileTest.json'), 'utf8'));
      return rec.backup > 0;
    }, 10000, 'the record to show the backup');
    await openCareer(page);
    assert.match(await page.textContent('.profile[data-profile="Test"]'), /· 1 Spielstände/);

    // The game lost the folder: the next start restores it before the game runs.
    await rm(folder, { recursive: true, force: true });
    await rm(calls, { force: true });
    since = Date.now();
    await page.click('.card-start [data-act="start"]');
    await page.waitForSelector('#loading:not([hidden])');
    await gameEnded(page, launcher.url, since);
    const saved = await luaCalls(calls, 'fake.careerSaved');
    assert.equal(saved.at(-1)?.args[1], 2, 'the game loaded the restored save');
    assert.equal(saved.at(-1)?.args[2], false, 'the folder was there before the game looked');
    await openCareer(page);

    // Co-op host in the profile: the page shows the session code with its label.
    await rm(calls, { force: true });
    since = Date.now();
    await page.click('[data-act="host-session"]');
    await page.waitForSelector('#loading:not([hidden])');
    await page.waitForSelector('#ldCode:not([hidden]) .ld-code-val:has-text("BNG-123456789-0042")', { timeout: 60000 });
    assert.equal(await page.textContent('#ldCode .ld-code-label'), 'Einladungscode für deinen Freund');
    await gameEnded(page, launcher.url, since);
    await openCareer(page);

    // Join by a typed code.
    await rm(calls, { force: true });
    since = Date.now();
    await page.fill('.coop-join input', ' bng-123456789-0042 ');
    await page.click('[data-act="join-session"]');
    await page.waitForSelector('#loading:not([hidden])');
    await waitFor(async () => (await luaCalls(calls, 'multiplayer_sessionManager.joinSessionThruSessionsServer')).length > 0,
      30000, 'the join call in the game');
    const join = await luaCalls(calls, 'multiplayer_sessionManager.joinSessionThruSessionsServer');
    assert.deepEqual(join[0].args, ['123456789', '0042']);
    assert.equal((await gameState(launcher.url)).mode, 'join');
    await gameEnded(page, launcher.url, since);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});
