// The Setup page's line on how the game is started: natively, through Steam
// (Proton), or the reason why it cannot start, in German and English.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, openPage, closeBrowser, laterBackends } from './harness.mjs';

let L;
before(async () => { L = await startLauncher({ install: 'small' }); });
after(async () => { await closeBrowser(); await L?.stop(); });

const steamMissing = 'Steam wurde nicht gefunden. Das Spiel ist für Proton installiert und startet nur über Steam: '
  + 'bitte Steam installieren, zuerst starten und den Start dann wiederholen.';

async function startRow(lang, patch) {
  const status = async () => {
    const real = await (await fetch(`${L.url}/api/status`)).json();
    return patch ? { ...real, ...patch } : real;
  };
  const page = await openPage(L.url, { lang, mock: { ...laterBackends, '/api/status': status } });
  await page.click('#nav button[data-page="setup"]');
  const row = page.locator('#page-setup .path-row', { has: page.locator('.path-label', { hasText: lang === 'en' ? 'Game start' : 'Spielstart' }) });
  await row.waitFor();
  const result = { text: (await row.locator('.path-val').innerText()).trim(), missing: await row.evaluate((n) => n.classList.contains('missing')) };
  assert.deepEqual(page.errors, []);
  await page.context().close();
  return result;
}

test('the real status of a game folder outside Steam says "nativ"', async () => {
  const real = await (await fetch(`${L.url}/api/status`)).json();
  assert.equal(real.gameStart, 'native');
  assert.equal(real.gameStartError, '');
  assert.deepEqual(await startRow('de'), { text: 'nativ', missing: false });
});

for (const [lang, patch, want] of [
  ['de', { gameStart: 'steam' }, { text: 'über Steam (Proton)', missing: false }],
  ['en', { gameStart: 'steam-flatpak' }, { text: 'through Steam (Proton)', missing: false }],
  ['de', { gameStart: '', gameStartError: steamMissing }, { text: steamMissing, missing: true }],
  ['en', { gameStart: '', gameStartError: steamMissing }, { text: 'Steam was not found. The game is installed for Proton and only starts through Steam: please install Steam, start it first and then try again.', missing: true }],
  ['de', { gameStart: '', gameStartError: '', gameFound: false, gamePath: '' }, { text: 'nicht gefunden', missing: true }],
]) {
  test(`${lang}: ${JSON.stringify(patch)}`, async () => {
    assert.deepEqual(await startRow(lang, patch), want);
  });
}
