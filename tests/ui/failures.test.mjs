// Bad answers from the launcher give toasts and states, never a blank or
// frozen window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, openPage, closeBrowser, laterBackends, reply, TIMEOUT, postSettings, quickSettings, until } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let L;
before(async () => { L = await startLauncher({ install: 'small' }); });
after(async () => { await closeBrowser(); await L?.stop(); });

async function open(mock, settings = {}) {
  await postSettings(L.url, { ...quickSettings, lastPage: '', ...settings });
  return openPage(L.url, { mock: { ...laterBackends, ...mock } });
}
const toasts = (page) => page.locator('#toasts .toast-msg').allTextContents();
const shellUp = async (page) => {
  assert.equal(await page.locator('#shell').isVisible(), true);
  assert.ok((await page.locator('#main > section.page.on').innerText()).trim().length > 0, 'the page shows something');
};

const cases = [
  ['an error answer of the level list', { '/api/levels': reply(500, { error: 'Katalog kaputt', ok: false }) }, 'Daten konnten nicht geladen werden: Katalog kaputt'],
  ['a non-JSON error of the vehicle list', { '/api/vehicles': reply(502, 'Bad Gateway') }, 'Daten konnten nicht geladen werden: HTTP 502'],
  ['a status request that times out', { '/api/status': TIMEOUT }, 'Daten konnten nicht geladen werden: Keine Verbindung zum Launcher.'],
];
for (const [name, mock, message] of cases) {
  test(`${name} → toast, shell still there`, async () => {
    const page = await open(mock);
    await until(async () => (await toasts(page)).includes(message), 5000, message);
    await shellUp(page);
    assert.equal(await page.locator('#toasts .toast-err').count() >= 1, true);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test('settings that cannot be read: defaults (English), still a shell', async () => {
  const page = await open({ '/api/settings': reply(500, { error: 'kaputt', ok: false }) });
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  await shellUp(page);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an empty catalogue is not an error', async () => {
  const page = await open({ '/api/levels': [], '/api/vehicles': [] });
  await sleep(800);
  await shellUp(page);
  assert.deepEqual(await page.locator('#toasts .toast-err').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('backends that are not there yet (404) stay quiet', async () => {
  const page = await open({ '/api/gamestate': reply(404, '404 page not found'), '/api/online': reply(404, '404 page not found'), '/api/update': reply(404, '404 page not found') });
  await sleep(3500);
  await shellUp(page);
  assert.equal(await page.locator('#toasts .toast').count(), 0);
  assert.equal(await page.locator('#onlineChip').count(), 0);
  assert.equal((await page.locator('#verChip').innerText()).trim(), 'v1.6.3');
  await page.context().close();
});

test('a catalogue that is still loading is asked again every 300 ms until it is loaded', async () => {
  let calls = 0;
  let levels = 0;
  const page = await open({
    '/api/status': async (u, req) => {
      calls += 1;
      const real = await (await fetch(`${L.url}/api/status`)).json();
      return calls <= 5 ? { ...real, loaded: false, loading: true } : real;
    },
    '/api/levels': async () => { levels += 1; return (await fetch(`${L.url}/api/levels`)).json(); },
  });
  await until(() => levels === 1, 10000, 'level list');
  assert.equal(calls, 6);
  await until(() => page.evaluate(() => import('/js/state.js').then((m) => m.state.levels.length > 0)), 5000, 'levels in the state');
  await until(async () => (await page.locator('body.data-loading').count()) === 0, 5000, 'loading state ends');
  await page.context().close();
});

test('a catalogue that never reports loaded still ends in a shell and loads the lists after 200 tries', async () => {
  let calls = 0;
  let lists = 0;
  const page = await open({
    '/api/status': async () => { calls += 1; return { ...(await (await fetch(`${L.url}/api/status`)).json()), loaded: false }; },
    '/api/levels': async () => { lists += 1; return (await fetch(`${L.url}/api/levels`)).json(); },
  });
  // The shell does not wait for the catalogue.
  await shellUp(page);
  assert.equal(await page.locator('body.data-loading').count(), 1);
  assert.equal(await page.locator('.chip-loading').isVisible(), true);
  await until(() => lists === 1, 90000, 'level list after the tries');
  assert.equal(calls, 201);
  await until(async () => (await page.locator('body.data-loading').count()) === 0, 5000, 'loading state ends');
  await page.context().close();
});

test('no game installation: the card says so and leads to Setup', async () => {
  const N = await startLauncher({ install: 'none' });
  try {
    const page = await openPage(N.url, { mock: laterBackends });
    await until(async () => (await page.locator('#gameStatus .gc-title').innerText()) === 'Spiel nicht gefunden', 20000, 'missing card');
    assert.equal(await page.locator('#gameStatus .gc-sub').innerText(), 'Unter Setup festlegen');
    await page.click('#gameStatus');
    assert.equal(await page.locator('#page-setup').evaluate((n) => n.classList.contains('on')), true);
    await shellUp(page);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  } finally {
    await N.stop();
  }
});

test('names from outside are text, never markup', async () => {
  const page = await open({});
  const r = await page.evaluate(async () => {
    const { colorName } = await import('/js/colorcodes.js');
    const { el } = await import('/js/dom.js');
    const box = document.createElement('div');
    box.append(colorName('^1<img src=x onerror="window.pwned=1">^lBold^pNext'), el('span', null, '<b>not bold</b>'));
    document.body.append(box);
    return { imgs: box.querySelectorAll('img,b').length, spans: box.querySelectorAll('span.cc').length, br: box.querySelectorAll('br').length, text: box.textContent };
  });
  await sleep(200);
  assert.deepEqual(r, { imgs: 0, spans: 3, br: 1, text: '<img src=x onerror="window.pwned=1">BoldNext<b>not bold</b>' });
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  await page.context().close();
});
