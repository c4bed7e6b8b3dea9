// The Setup and Credits pages and the update dialog in real Chromium against
// the real launcher: its /api/setup, /api/diagnostics, /api/open, /api/openurl
// and /api/update, with the update manifest on the stand-in web service and
// a stand-in "xdg-open" that only notes what it was asked to open.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, writeFile, chmod, readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startLauncher, startWebStandin, openPage, closeBrowser, until, quickSettings, postSettings, launcherBinary } from './harness.mjs';

let L;
let web;
let opened;  // the file the stand-in xdg-open appends to

before(async () => {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'varnix-setup-ui-'));
  const bin = path.join(dir, 'bin');
  await mkdir(bin, { recursive: true });
  opened = path.join(dir, 'opened.txt');
  await writeFile(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(path.join(bin, 'xdg-open'), 0o755);
  // The manifest names a file that is no program: the install must refuse it.
  const site = path.join(dir, 'site');
  await mkdir(site, { recursive: true });
  await writeFile(path.join(site, 'next.bin'), 'not a launcher');
  await writeFile(path.join(site, 'update.json'), JSON.stringify({
    version: '1.7.0', url: 'next.bin', notes: 'Schnellere Kartenliste',
    sha256: 'f5b4b7a3f2fbd0c9a5b1c1d4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8',
  }));
  web = await startWebStandin(site);
  L = await startLauncher({
    install: 'small',
    env: { ...web.env, VRNX_UPDATE_URL: `${web.url}update.json`, PATH: `${bin}:${process.env.PATH}`, DBUS_SESSION_BUS_ADDRESS: '' },
  });
});
after(async () => { await closeBrowser(); await L?.stop(); web?.stop(); });

const openedLines = async () => (existsSync(opened) ? (await readFile(opened, 'utf8')).split('\n').filter(Boolean) : []);

// Pages other than the update dialog's skip the new version, so that the
// start-up check does not ask.
async function page(lang = 'de', skipVersion = '1.7.0') {
  await postSettings(L.url, { ...quickSettings, language: lang, lastPage: '', skipVersion });
  return openPage(L.url, { lang });
}

describe('update dialog against the real endpoint', () => {
  test('shows the new version and its notes; a file that is no program is refused', async () => {
    const p = await page('de', '');
    await p.waitForSelector('.modal .dlg-update', { timeout: 20000 });
    assert.match(await p.locator('.modal .dlg-title').innerText(), /Update v1\.7\.0/);
    assert.equal(await p.locator('.modal .dlg-notes').innerText(), 'Schnellere Kartenliste');
    await p.click('.modal .btn.primary');
    await p.waitForSelector('.modal .dlg-err:not([hidden])', { timeout: 30000 });
    // The hash does not match the file, so it never becomes the update.
    assert.equal(await p.locator('.modal .dlg-err').innerText(), 'Prüfsumme stimmt nicht – Update verworfen');
    assert.equal(existsSync(`${launcherBinary}.update`), false);
    assert.deepEqual(p.errors, []);
    await p.context().close();
  });
});

describe('setup page', () => {
  test('shows the folders, the system and makes a diagnostics package', async () => {
    const p = await page();
    await p.click('#nav [data-page="setup"]');
    const row = (label) => p.locator('#page-setup .setup-row', { hasText: label });
    await until(async () => (await row('Spielordner').locator('.path-val').innerText()) === L.gamePath, 15000, 'game path');
    assert.match(await row('Spielordner').innerText(), /automatisch/);
    assert.equal(await row('Benutzerordner').locator('.path-val').innerText(), L.userPath);
    assert.equal(await row('Einstellungen & Log').locator('.path-val').innerText(), L.dataDir);
    const facts = await p.locator('#page-setup .setup-facts').innerText();
    assert.match(facts, /v1\.6\.3/);
    assert.match(facts, /linux\//);

    await row('Cache').getByRole('button', { name: 'Öffnen' }).click();
    await until(async () => (await openedLines()).includes(path.join(L.dataDir, 'cache')), 10000, 'cache folder opened');

    await p.getByRole('button', { name: 'Diagnosepaket erstellen' }).click();
    const file = p.locator('#page-setup .setup-file .path-val');
    await file.waitFor({ timeout: 20000 });
    const saved = await file.innerText();
    assert.match(path.basename(saved), /^Varnix-Diagnose-\d{4}-\d\d-\d\d_\d\d-\d\d\.zip$/);
    assert.equal(existsSync(saved), true);
    assert.deepEqual(p.errors, []);
    await p.context().close();
  });

  test('English: no German left on the page', async () => {
    const p = await page('en');
    await p.click('#nav [data-page="setup"]');
    await p.waitForSelector('#page-setup .setup-row');
    const text = await p.locator('#page-setup').innerText();
    for (const word of ['Spielordner', 'Diagnosepaket', 'Betriebssystem', 'Öffnen']) assert.equal(text.includes(word), false, word);
    assert.match(text, /Game folder/);
    await p.context().close();
  });
});

describe('credits page', () => {
  test('link buttons hand the fixed addresses to the shell', async () => {
    const p = await page();
    await p.click('#nav [data-page="credits"]');
    const before = (await openedLines()).length;
    await p.locator('#page-credits .credits-links').getByRole('button', { name: 'GitHub' }).click();
    await p.locator('#page-credits .credits-links').getByRole('button', { name: 'PayPal' }).click();
    await until(async () => (await openedLines()).length >= before + 2, 10000, 'links opened');
    assert.deepEqual((await openedLines()).slice(before), ['https://github.com/varnixdrive/varnix-drive', 'https://www.paypal.com/donate/']);
    await p.context().close();
  });
});
