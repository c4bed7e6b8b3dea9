// The missing BeamMP client on the Multiplayer page against the real
// /api/beammp/install: an installer beside the launcher's program is offered,
// started with the user's own rights, and the page unlocks once the client is
// there. Without one, the page offers BeamMP's site.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, writeFile, chmod, link, copyFile, readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { closeBrowser, launcherBinary, buildDir, until } from './harness.mjs';
import { start, open } from './play-support.mjs';

after(closeBrowser);

// A folder holding a copy of the launcher (linked when possible: it is large).
async function programFolder() {
  const bin = await mkdtemp(path.join(os.tmpdir(), 'varnix-bin-'));
  const program = path.join(bin, 'varnix-drive');
  try { await link(launcherBinary, program); } catch { await copyFile(launcherBinary, program); }
  return { bin, program };
}

test('an installer beside the launcher is started and the page unlocks', async () => {
  const { bin, program } = await programFolder();
  // The stand-in installer puts the BeamMP client where the launcher looks for
  // it ($HOME of the launcher under test) and records that it ran.
  const installer = path.join(bin, 'BeamMP_Installer.exe');
  await writeFile(installer, '#!/bin/sh\nid -u > "$(dirname "$0")/ran.tmp"\nmv "$(dirname "$0")/ran.tmp" "$(dirname "$0")/ran"\nmkdir -p "$HOME/BeamMP-Launcher"\n'
    + 'sleep 1\nprintf "#!/bin/sh\\n" > "$HOME/BeamMP-Launcher/BeamMP-Launcher"\n');
  await chmod(installer, 0o755);
  const launcher = await start({ program });
  try {
    const got = await (await fetch(`${launcher.url}/api/beammp/install`)).json();
    assert.deepEqual(got, { hasInstaller: true, installed: false, installer: 'BeamMP_Installer.exe' });

    const shots = path.join(buildDir, 'screenshots');
    await mkdir(shots, { recursive: true });
    const english = await open(launcher.url, { lang: 'en' });
    await english.click('#nav button[data-page="mp"]');
    await english.waitForSelector('.lock-card [data-act="install"]');
    await english.waitForTimeout(500);
    const left = await english.evaluate(() => import('/js/i18n.js').then((m) => m.untranslatedIn(document.querySelector('.lock-card'))));
    assert.deepEqual(left, []);
    await english.screenshot({ path: path.join(shots, 'en-mp-beammp-installer.png') });
    await english.close();

    const page = await open(launcher.url, { lang: 'de' });
    await page.click('#nav button[data-page="mp"]');
    await page.waitForSelector('.lock-card:has-text("BeamMP ist nicht installiert")');
    await page.screenshot({ path: path.join(shots, 'de-mp-beammp-installer.png') });
    await page.click('[data-act="install"]');
    await page.waitForSelector('.toast:has-text("Installer gestartet")');
    await until(() => existsSync(path.join(bin, 'ran')), 30000, 'the installer ran');
    assert.equal((await readFile(path.join(bin, 'ran'), 'utf8')).trim(), String(process.getuid()));
    await page.waitForSelector('.toast:has-text("BeamMP ist installiert")', { timeout: 30000 });
    await page.waitForSelector('.lock-card', { state: 'detached' });
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('without an installer the page offers the BeamMP site', async () => {
  const { program } = await programFolder();
  const launcher = await start({ program });
  try {
    const got = await (await fetch(`${launcher.url}/api/beammp/install`)).json();
    assert.deepEqual(got, { hasInstaller: false, installed: false, installer: '.' });
    const refused = await fetch(`${launcher.url}/api/beammp/install`, { method: 'POST' });
    assert.equal(refused.status, 404);
    const page = await open(launcher.url);
    await page.click('#nav button[data-page="mp"]');
    await page.waitForSelector('.lock-card [data-act="site"]');
    assert.equal(await page.$('.lock-card [data-act="install"]'), null);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});
