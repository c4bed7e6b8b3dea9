// The window's shell in real Chromium against the real launcher: boot and
// intro, navigation and the remembered page, translation, the update check,
// the online chip, the game card and the launch overlay.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startLauncher, openPage, closeBrowser, mockApi, laterBackends, reply, getSettings, postSettings, until, quickSettings,
} from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let L;

before(async () => { L = await startLauncher({ install: 'small' }); });
after(async () => { await closeBrowser(); await L?.stop(); });

async function fresh(settings, opts = {}) {
  await postSettings(L.url, { ...quickSettings, lastPage: '', ...settings });
  return openPage(L.url, { mock: laterBackends, ...opts });
}

const visible = (page, sel) => page.locator(sel).isVisible();
const text = (page, sel) => page.locator(sel).innerText();
const done = async (page) => { assert.deepEqual(page.errors, []); await page.context().close(); };

describe('boot', () => {
  test('skipIntro goes straight to the shell on Singleplayer', async () => {
    const page = await fresh({ skipIntro: true });
    assert.equal(await visible(page, '#shell'), true);
    assert.equal(await page.locator('#intro').count(), 0);
    assert.equal(await page.locator('#page-sp').evaluate((n) => n.classList.contains('on')), true);
    assert.equal(await page.locator('#nav [data-page="sp"]').evaluate((n) => n.classList.contains('on')), true);
    assert.match(await text(page, '#brandVer'), /^Launcher 1\.6\.3 · BeamNG 0\.34\.2$/);
    assert.equal(await page.title(), 'Varnix.drive');
    // every icon placeholder got its drawing
    assert.equal(await page.locator('i[data-i]:not(:has(svg))').count(), 0);
    await done(page);
  });

  for (const how of ['click', 'Escape', 'Enter', ' ']) {
    test(`the intro ends early on ${how === ' ' ? 'Space' : how}`, async () => {
      const page = await fresh({ skipIntro: false, animations: 'full' }, { wait: false });
      await page.waitForSelector('#intro.play');
      assert.equal(await visible(page, '#shell'), false);
      if (how === 'click') await page.locator('#intro').click({ force: true });
      else await page.keyboard.press(how);
      await page.waitForSelector('html[data-ready="1"]');
      // Ended by the user, not by the 3.9 s timer.
      assert.equal(await page.evaluate(() => document.documentElement.dataset.introEnd), how === 'click' ? 'click' : 'key');
      assert.equal(await visible(page, '#shell'), true);
      await done(page);
    });
  }

  test('animations "off" skip the intro; zoom and accent follow the settings', async () => {
    const page = await fresh({ skipIntro: false, animations: 'off', uiScale: 5, accent: '#22c3ee' });
    assert.equal(await page.locator('#intro').count(), 0);
    assert.equal(await page.evaluate(() => document.body.style.zoom), '1.22');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('noanim')), true);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim()), '#22c3ee');
    await done(page);
    await postSettings(L.url, { animations: 'full', uiScale: 3, accent: '#ff6b1a' });
  });

  test('the first start runs the tour and remembers it', async () => {
    const page = await fresh({ tutorialDone: false });
    await page.waitForSelector('#tour .tour-card');
    assert.equal(await text(page, '.tour-title'), 'Singleplayer');
    await page.keyboard.press('ArrowRight');
    assert.equal(await text(page, '.tour-title'), 'Multiplayer');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '.tour-title'), 'Karriere');
    await page.keyboard.press('Escape');
    await until(async () => (await getSettings(L.url)).tutorialDone === true, 5000, 'tutorialDone');
    await page.waitForSelector('#tour', { state: 'detached' });
    await done(page);
  });
});

describe('navigation', () => {
  test('pages switch, the indicator follows and the page is remembered', async () => {
    const page = await fresh({});
    for (const id of ['mp', 'mods', 'settings', 'controls', 'setup', 'credits', 'sp']) {
      await page.click(`#nav [data-page="${id}"]`);
      assert.equal(await page.locator(`#page-${id}`).evaluate((n) => n.classList.contains('on')), true, id);
      assert.equal(await page.locator('#main > section.page.on').count(), 1);
      await until(async () => (await getSettings(L.url)).lastPage === id, 5000, `lastPage ${id}`);
      // the indicator slides to the button
      await until(() => page.evaluate((pid) => {
        const b = document.querySelector(`#nav [data-page="${pid}"]`);
        const m = new DOMMatrix(getComputedStyle(document.getElementById('navInd')).transform);
        return Math.abs(m.m42 - b.offsetTop) < 1;
      }, id), 3000, 'indicator');
    }
    await done(page);
  });

  test('"Karriere" asks for the mode first and is never remembered', async () => {
    const page = await fresh({ lastPage: 'mp' });
    assert.equal(await page.locator('#page-mp').evaluate((n) => n.classList.contains('on')), true);
    await page.click('#nav [data-page="career"]');
    await page.waitForSelector('.modal');
    assert.match(await text(page, '.modal'), /Allein spielen oder mit Freunden\?/);
    await page.locator('.modal button', { hasText: 'Singleplayer' }).click();
    await until(() => page.locator('#page-career').evaluate((n) => n.classList.contains('on')), 3000, 'career page');
    await sleep(300);
    assert.equal((await getSettings(L.url)).lastPage, 'mp');
    await done(page);
  });

  for (const [last, first] of [['career', 'sp'], ['credits', 'sp'], ['mods', 'mods'], ['setup', 'setup'], ['nonsense', 'sp'], ['', 'sp']]) {
    test(`lastPage "${last}" opens "${first}" at start`, async () => {
      const page = await fresh({ lastPage: last });
      assert.equal(await page.locator(`#page-${first}`).evaluate((n) => n.classList.contains('on')), true);
      await done(page);
    });
  }

  test('support buttons ask the launcher to open their link', async () => {
    const page = await fresh({});
    const seen = [];
    await mockApi(page, { '/api/openurl': (u) => { seen.push(u.searchParams.get('k')); return { ok: true }; } });
    for (const k of ['patreon', 'paypal', 'discord']) await page.click(`[data-url="${k}"]`);
    await until(() => seen.length === 3, 3000, 'openurl');
    assert.deepEqual(seen, ['patreon', 'paypal', 'discord']);
    await done(page);
  });
});

describe('translation', () => {
  const nav = { en: ['Singleplayer', 'Career', 'Settings', 'Quit'], fr: ['Solo', 'Carrière', 'Paramètres', 'Quitter'], ru: ['Одиночная игра', 'Карьера', 'Настройки', 'Выход'] };
  for (const lang of ['en', 'fr', 'ru']) {
    test(`the window reads ${lang}, later texts too`, async () => {
      const page = await fresh({ language: lang });
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
      const got = [];
      for (const id of ['sp', 'career', 'settings']) got.push((await text(page, `#nav [data-page="${id}"]`)).trim());
      got.push((await text(page, '#quitBtn')).trim());
      assert.deepEqual(got, nav[lang]);
      assert.equal(await page.locator('#quitBtn').getAttribute('title'), { en: 'Quit the launcher', fr: 'Quitter le lanceur', ru: 'Закрыть лаунчер' }[lang]);
      // A toast added later, with a message after ": " and a number template.
      await page.evaluate(() => import('/js/widgets/toast.js').then((m) => { m.toast('Daten konnten nicht geladen werden: HTTP 500', 'err'); m.toast('12 online'); }));
      const toasts = await page.locator('#toasts .toast-msg').allInnerTexts();
      const want = {
        en: ['Data could not be loaded: HTTP 500', '12 online'],
        fr: ['Impossible de charger les données: HTTP 500', '12 en ligne'],
        ru: ['Не удалось загрузить данные: HTTP 500', '12 онлайн'],
      }[lang];
      assert.deepEqual(toasts, want);
      // A text the page changes later is translated from its new German source.
      await page.evaluate(() => { document.querySelector('#page-credits').append(Object.assign(document.createElement('p'), { id: 'probe', textContent: 'Beenden' })); });
      await until(async () => (await text(page, '#probe')) === nav[lang][3], 2000, 'probe');
      await page.evaluate(() => { document.querySelector('#probe').firstChild.data = 'Später'; });
      await until(async () => (await text(page, '#probe')) === { en: 'Later', fr: 'Plus tard', ru: 'Позже' }[lang], 2000, 'changed probe');
      // data-noi18n is left alone
      await page.evaluate(() => { const p = document.createElement('p'); p.id = 'raw'; p.dataset.noi18n = ''; p.textContent = 'Beenden'; document.body.append(p); });
      await sleep(100);
      assert.equal(await page.locator('#raw').textContent(), 'Beenden');
      await done(page);
    });
  }

  // Names that read the same in every language.
  const NEUTRAL = new Set(['Varnix.drive', 'BeamNG.drive', 'BeamMP', 'BeamNG GmbH', 'CareerMP']);
  for (const lang of ['en', 'fr', 'ru']) {
    test(`no German is left in the shell's own texts in ${lang}`, async () => {
      const page = await fresh({ language: lang });
      const left = new Set();
      const collect = async (sel) => {
        for (const t of await page.evaluate((s) => import('/js/i18n.js').then((m) => m.untranslatedIn(document.querySelector(s))), sel)) if (!NEUTRAL.has(t)) left.add(t);
      };
      await collect('#sidebar');
      await collect('#corner');
      for (const id of ['mods', 'settings', 'controls', 'setup', 'credits']) {
        await page.click(`#nav [data-page="${id}"]`);
        await collect(`#page-${id}`);
      }
      for (const mode of ['sp', 'career', 'host', 'join', 'mp']) {
        await page.evaluate((m) => import('/js/overlay.js').then((o) => o.showLaunchOverlay({ mode: m })), mode);
        await collect('#loading');
      }
      await page.evaluate(() => import('/js/overlay.js').then((o) => o.hideLaunchOverlay()));
      await page.evaluate(() => import('/js/tour.js').then((t) => t.runTour()));
      for (let i = 0; i < 8; i++) {
        await collect('#tour');
        await page.keyboard.press('ArrowRight');
      }
      await page.evaluate(() => import('/js/widgets/confirm.js').then((c) => { c.confirmDlg('Update v1.7.0', 'Wollen Sie die Version aktualisieren?', 'Aktualisieren', true); }));
      await collect('#modal-root');
      assert.deepEqual([...left], []);
      await done(page);
      await postSettings(L.url, { tutorialDone: true });
    });
  }

  test('an unknown language reads English; switching back to German restores the sources', async () => {
    const page = await fresh({ language: 'es' });
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    assert.equal((await text(page, '#quitBtn')).trim(), 'Quit');
    await page.evaluate(() => import('/js/api.js').then((m) => m.saveSetting({ language: 'de' })));
    await until(async () => (await text(page, '#quitBtn')).trim() === 'Beenden', 3000, 'German again');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
    await done(page);
  });
});

describe('corner, update and game', () => {
  test('the online chip shows the count and leaves when there is none', async () => {
    const page = await fresh({}, { mock: { ...laterBackends, '/api/online': { online: 7 } } });
    await page.waitForSelector('#onlineChip');
    assert.equal((await text(page, '#onlineChip')).trim(), '7 online');
    assert.equal(await page.locator('#onlineChip').getAttribute('title'), 'Spieler, die gerade Varnix.drive nutzen');
    await done(page);
    const quiet = await fresh({}, { mock: { ...laterBackends, '/api/online': { online: null } } });
    await sleep(500);
    assert.equal(await quiet.locator('#onlineChip').count(), 0);
    await done(quiet);
  });

  test('a failing or missing update check stays quiet and leaves the plain version chip', async () => {
    for (const answer of [reply(404, '404 page not found'), reply(502, { error: 'Manifest nicht erreichbar', ok: false })]) {
      const page = await fresh({}, { mock: { ...laterBackends, '/api/update': answer } });
      await sleep(1200);
      assert.equal((await text(page, '#verChip')).trim(), 'v1.6.3');
      assert.equal(await page.locator('#verChip').getAttribute('title'), 'Update-Server nicht erreichbar');
      assert.equal(await page.locator('#toasts .toast').count(), 0);
      await done(page);
    }
  });

  test('an available update asks; "Später" skips the version', async () => {
    const asks = [];
    const page = await fresh({}, {
      mock: {
        ...laterBackends,
        '/api/update': (u) => {
          asks.push(u.search);
          return { current: '1.6.3', auto: false, configured: true, latest: '1.7.0', notes: 'Neu: <b>alles</b>', available: true, skipped: false };
        },
      },
    });
    await page.waitForSelector('.modal .dlg-update');
    assert.equal(await text(page, '.modal .dlg-title'), 'Update v1.7.0');
    assert.match(await text(page, '.modal'), /Installiert: v1\.6\.3/);
    assert.equal(await page.locator('.modal .dlg-notes').textContent(), 'Neu: <b>alles</b>');
    assert.match(await text(page, '#verChip'), /Update auf\s*v1\.7\.0/);
    await page.locator('.modal button', { hasText: 'Später' }).click();
    await until(() => asks.some((q) => q === '?a=skip&v=1.7.0'), 3000, 'skip');
    await done(page);
  });

  test('a manual check reports the result; install shows progress until the restart', async () => {
    let phase = 0;
    const page = await fresh({}, {
      mock: {
        ...laterBackends,
        '/api/update': (u) => {
          const a = u.searchParams.get('a');
          if (a === 'install') return { ok: true };
          if (a === 'status') { phase += 1; return phase < 3 ? { phase: 'download', progress: 0.4 } : { phase: 'restarting', progress: 1 }; }
          if (u.searchParams.get('manual') === '1') return { current: '1.6.3', auto: false, configured: true, latest: '1.7.0', notes: '', available: true, skipped: true };
          return { current: '1.6.3', auto: false, configured: true, latest: '1.7.0', notes: '', available: true, skipped: true };
        },
      },
    });
    await sleep(900);
    assert.equal(await page.locator('.modal').count(), 0, 'a skipped version does not ask by itself');
    await page.click('#verChip');
    await page.waitForSelector('.modal .dlg-update');
    await page.locator('.modal button', { hasText: 'Aktualisieren' }).click();
    await until(async () => /Fertig – der Launcher startet neu/.test(await page.locator('.modal').last().innerText()), 5000, 'restarting');
    assert.equal(await page.locator('.modal').count(), 1);
    assert.equal(await page.locator('.modal .modal-x').count(), 0, 'the install dialog cannot be closed');
    await done(page);
  });

  test('the game card follows the game; the overlay follows a start to its end', async () => {
    const states = [];
    let gs = { phase: 'idle', mode: '', started: 0, window: false };
    const page = await fresh({}, { mock: { ...laterBackends, '/api/gamestate': () => gs, '/api/ingame': (u, req) => { states.push(req.postDataJSON()); return { ok: true }; } } });
    assert.equal(await text(page, '#gameStatus .gc-title'), 'BeamNG.drive');
    await until(async () => (await text(page, '#gameStatus .gc-sub')) === 'v0.34.2 · bereit', 10000, 'ready card with the game version');
    await page.click('#nav [data-page="mods"]');
    const opened = Date.now();
    gs = { phase: 'starting', mode: 'sp', started: opened, window: false };
    await page.evaluate(() => import('/js/overlay.js').then((m) => m.showLaunchOverlay({ mode: 'sp', level: 'gridmap_v2', kicker: 'Singleplayer', title: 'Gridmap', sub: 'ETK 800', pills: ['Mittag · Klar'] })));
    await page.waitForSelector('#loading.on');
    assert.deepEqual(await page.locator('#ldSteps .ld-step-label').allTextContents(), ['Spiel starten', 'Engine & Mods', 'Karte laden', 'Bereit']);
    assert.equal(await text(page, '#ldStatus'), 'Starte BeamNG.drive …');
    assert.equal(await page.locator('#ldKicker').textContent(), 'Singleplayer');
    assert.deepEqual(await page.locator('#ldInfo .pill').allTextContents(), ['Mittag · Klar']);
    await until(async () => (await text(page, '#gameStatus .gc-title')) === 'Startet …', 5000, 'card starting');
    gs = { ...gs, phase: 'running', window: true };
    await until(async () => (await text(page, '#ldStatus')) === 'Spielfenster ist da – die Karte wird geladen …', 5000, 'running status');
    const bar = await page.evaluate(() => parseFloat(document.getElementById('ldBar').style.width));
    assert.ok(bar >= 78, `bar ${bar}`);
    assert.equal(await page.locator('#ldSteps li.cur .ld-step-label').innerText(), 'Karte laden');
    await until(async () => (await text(page, '#gameStatus .gc-title')) === 'BeamNG.drive läuft', 5000, 'card running');
    assert.equal(await text(page, '#gameStatus .gc-sub'), 'Singleplayer');
    assert.equal(await page.locator('#gameStatus').getAttribute('title'), 'Pausemenü öffnen');
    gs = { ...gs, phase: 'exited', window: false };
    await until(async () => (await page.locator('#toasts .toast-msg').allInnerTexts()).includes('Willkommen zurück!'), 5000, 'welcome toast');
    await page.waitForSelector('#loading', { state: 'hidden', timeout: 5000 });
    await until(() => page.locator('#page-sp').evaluate((n) => n.classList.contains('on')), 5000, 'back on sp');
    assert.equal(await text(page, '#gameStatus .gc-title'), 'BeamNG.drive');
    await done(page);
  });

  test('the running game card asks for the pause menu', async () => {
    const posted = [];
    const page = await fresh({}, { mock: { ...laterBackends, '/api/gamestate': { phase: 'running', mode: 'mp', started: 1, window: true }, '/api/ingame': (u, req) => { posted.push(req.postDataJSON()); return { ok: true }; } } });
    await until(async () => (await text(page, '#gameStatus .gc-sub')) === 'BeamMP', 5000, 'mp card');
    await page.click('#gameStatus');
    await until(() => posted.length === 1, 3000, 'menu command');
    assert.deepEqual(posted[0], { cmd: 'menu', args: {} });
    await done(page);
  });

  test('"Zurück zum Launcher" hides the overlay; in mode mp it tells the launcher to stay', async () => {
    const dismiss = [];
    const page = await fresh({}, { mock: { ...laterBackends, '/api/gamestate': { phase: 'starting', mode: 'mp', started: Date.now() + 60000, mpJoin: true }, '/api/mpdismiss': (u) => { dismiss.push(u.search); return { ok: true }; } } });
    const first = await page.evaluate(() => import('/js/overlay.js').then((m) => {
      m.showLaunchOverlay({ mode: 'mp', title: 'Utah', kicker: 'Multiplayer · BeamMP' });
      return document.getElementById('ldStatus').textContent;
    }));
    assert.equal(first, 'Starte BeamMP-Launcher …');
    await page.waitForSelector('#loading.on');
    await until(async () => (await text(page, '#ldStatus')) === 'Spiel startet – BeamMP wird verbunden …', 4000, 'mp status');
    await page.locator('#ldActions button', { hasText: 'Zurück zum Launcher' }).click();
    await page.waitForSelector('#loading', { state: 'hidden' });
    await until(() => dismiss.includes('?stay=1'), 3000, 'mpdismiss');
    await done(page);
  });
});
