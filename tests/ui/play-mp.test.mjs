// The Multiplayer server list against the launcher's /api/servers with the
// stand-in BeamMP backend: colour codes, markup shown as text, tabs, filters,
// search, sort, the 400-row cap, favourites, the detail card, the join
// request, a stale list and the one-line name column.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { closeBrowser, startWebStandin } from './harness.mjs';
import { start, open, makeServers, statusWithBeamMP, waitFor, settingsOf, leaveOverlay } from './play-support.mjs';

after(closeBrowser);

// The stand-in backend serving `servers` as its list; its `env` points the launcher at it.
async function backend(servers) {
  const root = await mkdtemp(path.join(os.tmpdir(), 'varnix-backend-'));
  await writeFile(path.join(root, 'servers-info'), JSON.stringify(servers));
  const web = await startWebStandin(root);
  return { ...web, env: { ...web.env, VRNX_BEAMMP_BACKEND: web.url }, asked: () => web.requests().filter((r) => r.path === '/servers-info').length };
}

const MARKUP = '<img src=x onerror="window.__owned=1"><b>fett</b>';

const LONG_NAME = 'Ein sehr langer Servername ^1mit Farben^r und noch viel mehr Text, damit er sicher nicht in die Spalte passt';

test('server list: colour codes, markup as text, filters, sort, cap and join', async () => {
  const extra = [
    { ip: '1.1.1.1', port: 30814, sname: '^1Rot ^l^2Grün^r Normal', map: '/levels/italy/info.json', players: 7, maxplayers: 10, modstotal: 3, modstotalsize: 3145728, location: 'de', official: 1, sdesc: '^oKursiv', playerslist: 'anna;bert;carla', modlist: '/Resources/Client/alpha.zip;beta.zip' },
    { ip: '2.2.2.2', port: '30815', sname: MARKUP, map: MARKUP, players: '1', maxplayers: '4', location: 'us', sdesc: MARKUP, owner: MARKUP, version: MARKUP, playerslist: `${MARKUP};x`, modlist: `${MARKUP}.zip` },
    { ip: '3.3.3.3', port: 30900, sname: LONG_NAME, map: '/levels/utah/info.json', players: 3, maxplayers: 8, modstotal: 5, official: true, featured: 1, partner: 'true', password: true, location: 'fr' },
  ];
  const servers = makeServers(1000, extra);
  const web = await backend(servers);
  const launcher = await start({ env: web.env });
  try {
    const joins = [];
    const page = await open(launcher.url, {
      mock: {
        '/api/status': statusWithBeamMP(launcher.url),
        '/api/join': (u, req) => { joins.push(JSON.parse(req.postData())); return { ok: true, autoJoin: true }; },
        '/api/gamestate': { phase: 'idle', mode: '', started: 0, window: false },
      },
    });
    await page.click('#nav button[data-page="mp"]');
    await page.waitForSelector('#page-mp.on .srv-row');

    // 1003 servers: 400 rows and the line about the rest.
    assert.equal((await page.$$('.srv-row')).length, 400);
    assert.equal(await page.textContent('.srv-more'), '… und 603 weitere – Suche verfeinern.');
    assert.equal(web.asked(), 1);

    // Default sort: players descending; the coloured server (7/10) leads the 7-player servers.
    const first = await page.$eval('.srv-row', (r) => r.querySelector('.c-players').textContent);
    assert.equal(first, '8/8');

    // Colour codes become styled elements, markup stays text.
    await page.fill('.srv-tools .search', 'rot grün');
    await page.waitForSelector('.srv-row[data-key="1.1.1.1:30814"]');
    assert.equal((await page.$$('.srv-row')).length, 1);
    const spans = await page.$$eval('.srv-row .srv-name .cc', (s) => s.map((x) => [x.textContent, x.dataset.c || '', x.style.fontWeight]));
    assert.deepEqual(spans, [['Rot ', '1', ''], ['Grün', '2', '700']]);
    assert.equal(await page.textContent('.srv-row .srv-name'), 'Rot Grün Normal');
    await page.fill('.srv-tools .search', 'onerror');
    await page.waitForSelector('.srv-row[data-key="2.2.2.2:30815"]');
    assert.equal(await page.textContent('.srv-row .srv-name'), MARKUP);
    assert.equal(await page.$$eval('.srv-rows img, .srv-rows b', (n) => n.length), 0);
    // Every field of the detail card stays text as well.
    await page.click('.srv-row[data-key="2.2.2.2:30815"]');
    await page.waitForSelector('.srv-detail .detail-head');
    const card = await page.textContent('.srv-detail');
    assert.ok(card.split(MARKUP).length - 1 >= 4, card);
    assert.equal(await page.$$eval('.srv-detail img, .srv-detail b', (n) => n.length), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);

    // A long name with badges stays on one line, cut with an ellipsis, badges beside it.
    await page.fill('.srv-tools .search', 'langer servername');
    await page.waitForSelector('.srv-row[data-key="3.3.3.3:30900"]');
    const layout = await page.$eval('.srv-row[data-key="3.3.3.3:30900"]', (row) => {
      const name = row.querySelector('.srv-name');
      const range = document.createRange();
      range.selectNodeContents(name);
      const tops = [...range.getClientRects()].map((r) => Math.round(r.top));
      const n = name.getBoundingClientRect();
      const badges = [...row.querySelectorAll('.srv-badges .tag')].map((b) => b.getBoundingClientRect());
      return {
        lines: new Set(tops).size, cut: name.scrollWidth > name.clientWidth, ellipsis: getComputedStyle(name).textOverflow,
        share: n.width / row.querySelector('.c-name').getBoundingClientRect().width,
        // Badges that show stand beside the name on its line; the rest are clipped whole.
        shown: badges.filter((b) => b.top < n.bottom && b.bottom > n.top).length,
        beside: badges.filter((b) => b.top < n.bottom && b.bottom > n.top).every((b) => b.left >= n.right - 1),
      };
    });
    assert.deepEqual({ lines: layout.lines, cut: layout.cut, ellipsis: layout.ellipsis, beside: layout.beside },
      { lines: 1, cut: true, ellipsis: 'ellipsis', beside: true });
    assert.ok(layout.shown >= 1, 'at least one badge beside the name');
    assert.ok(layout.share >= 0.45, `the name keeps half of its column: ${layout.share}`);

    // Search over players and owner, then toggles, tabs and drop-downs.
    await page.fill('.srv-tools .search', 'carla');
    await waitFor(async () => (await page.$$('.srv-row')).length === 1);
    await page.fill('.srv-tools .search', '');
    await page.click('[data-toggle="hideEmpty"]');
    await waitFor(async () => (await page.$$eval('.srv-row .c-players', (c) => c.every((x) => !x.textContent.startsWith('0/')))));
    await page.click('[data-toggle="hideEmpty"]');
    await page.click('[data-toggle="noPassword"]');
    await page.click('[data-toggle="noMods"]');
    const noPwd = servers.filter((s) => s.password !== true && s.password !== 'true' && s.password !== 1 && Number(s.modstotal || 0) === 0).length;
    await waitFor(async () => (await page.$$('.srv-row')).length === Math.min(400, noPwd));
    await page.click('[data-toggle="noPassword"]');
    await page.click('[data-toggle="noMods"]');
    await page.click('.srv-tabs [data-tab="official"]');
    const official = servers.filter((s) => s.official === true || s.official === 'true' || s.official === 1).length;
    await waitFor(async () => (await page.$$('.srv-row')).length === official);
    assert.match(await page.textContent('.srv-tabs [data-tab="official"]'), new RegExp(`${official}$`));
    await page.click('.srv-tabs [data-tab="all"]');
    await page.click('.srv-region');
    await page.click('.sel-opt:has-text("US")');
    await waitFor(async () => (await page.$$eval('.srv-row .c-loc', (c) => c.length > 0 && c.every((x) => x.textContent === 'US'))));
    await page.click('.srv-region');
    await page.click('.sel-opt:has-text("Alle Regionen")');

    // Sort: the same key flips, a new key starts ascending (name) or descending (players).
    await page.click('.srv-th[data-sort="players"]');
    await waitFor(async () => (await page.$eval('.srv-row .c-players', (c) => c.textContent)) === '0/8');
    await page.click('.srv-th[data-sort="name"]');
    await waitFor(async () => (await page.$eval('.srv-row .srv-name', (c) => c.textContent)) === MARKUP);
    await page.click('.srv-th[data-sort="name"]');
    await waitFor(async () => (await page.$eval('.srv-row .srv-name', (c) => c.textContent)) === 'Server 0999');

    // Favourites live in the settings as address:port.
    await page.fill('.srv-tools .search', 'rot grün');
    await page.waitForSelector('.srv-row[data-key="1.1.1.1:30814"]');
    await page.click('.srv-row[data-key="1.1.1.1:30814"] .fav');
    await waitFor(async () => (await settingsOf(launcher.url)).favorites?.includes('1.1.1.1:30814'));
    await page.fill('.srv-tools .search', '');
    await page.click('.srv-tabs [data-tab="fav"]');
    await waitFor(async () => (await page.$$('.srv-row')).length === 1);

    // Rows are kept out of the page-wide translation, yet their interface
    // words follow the language: switched to English, the badges and the
    // star's title change, the server's own texts do not.
    const rowWords = () => page.$eval('.srv-row[data-key="1.1.1.1:30814"]', (r) => ({
      tags: [...r.querySelectorAll('.tag')].map((t) => t.textContent).filter(Boolean),
      star: r.querySelector('.fav').title, name: r.querySelector('.srv-name').textContent, map: r.querySelector('.c-map').textContent,
    }));
    assert.deepEqual(await rowWords(), { tags: ['Offiziell', '3 Mods'], star: 'Aus Favoriten entfernen', name: 'Rot Grün Normal', map: 'Italy' });
    const language = (l) => page.evaluate((lang) => import('/js/api.js').then((m) => m.saveSetting({ language: lang })), l);
    await language('en');
    await waitFor(async () => (await rowWords()).star === 'Remove from favourites');
    assert.deepEqual(await rowWords(), { tags: ['Official', '3 mods'], star: 'Remove from favourites', name: 'Rot Grün Normal', map: 'Italy' });
    await language('de');
    await waitFor(async () => (await rowWords()).tags[0] === 'Offiziell');
    // Enter on a row joins (here up to the mods question, which is declined).
    await page.focus('.srv-row[data-key="1.1.1.1:30814"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.dlg-title:has-text("Mods vom Server laden?")');
    await page.click('.dlg-actions .btn.ghost');
    await page.waitForSelector('.dlg-title', { state: 'detached' });
    assert.equal(joins.length, 0);

    // Detail card and join with the mods question.
    await page.click('.srv-row[data-key="1.1.1.1:30814"]');
    const detail = await page.textContent('.srv-detail');
    for (const part of ['anna', 'bert', 'carla', 'alpha.zip', 'beta.zip', '1.1.1.1:30814', '7/10', 'DE']) assert.ok(detail.includes(part), part);
    await page.click('.srv-detail [data-act="join"]');
    await page.waitForSelector('.dlg-title:has-text("Mods vom Server laden?")');
    assert.match(await page.textContent('.dlg-text'), /3 Mods \(3,1 MB\)/);
    await page.click('.dlg-actions .btn.primary');
    await waitFor(() => joins.length === 1);
    assert.deepEqual(joins[0], { ip: '1.1.1.1', port: 30814, name: 'Rot Grün Normal' });
    await page.waitForSelector('#loading:not([hidden])');
    assert.equal(await page.textContent('#ldKicker'), 'Multiplayer · BeamMP');
    assert.match(await page.textContent('#ldInfo'), /7\/10 Spieler/);

    // The refresh button asks the backend past its cache; when the backend is
    // down the last list stays, marked with its time.
    // (The page also asks again by itself when its copy is older than 20 s.)
    await leaveOverlay(page);
    let asked = web.asked();
    await page.click('[data-act="refresh"]');
    await waitFor(() => web.asked() > asked);
    assert.equal(await page.$('.srv-stale'), null);
    await web.routes({ '/servers-info': { status: 503, body: 'down' } });
    asked = web.asked();
    await page.click('[data-act="refresh"]');
    await waitFor(() => web.asked() > asked);
    await page.waitForSelector('.srv-stale');
    assert.match(await page.textContent('.srv-stale'), /^Liste von \d\d:\d\d – Backend nicht erreichbar$/);
    assert.equal((await page.$$('.srv-row')).length, 1, 'the list stays');
    await web.routes({});
    await page.click('[data-act="refresh"]');
    await waitFor(async () => !(await page.$('.srv-stale')));
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
    web.stop();
  }
});

test('server list failures and the missing BeamMP client', async () => {
  const web = await backend([]);
  await web.routes({ '/servers-info': { status: 503, body: 'down' } });
  const launcher = await start({ env: web.env });
  try {
    let installed = false;
    let installs = 0;
    const page = await open(launcher.url, {
      mock: {
        '/api/beammp/install': (u, req) => {
          if (req.method() === 'POST') { installs++; setTimeout(() => { installed = true; }, 500); }
          return { installer: 'BeamMP_Installer.exe', hasInstaller: true, installed };
        },
      },
    });
    await page.click('#nav button[data-page="mp"]');
    // The generated installation has no BeamMP client: the list is locked.
    await page.waitForSelector('.lock-card:has-text("BeamMP ist nicht installiert")');
    await page.click('[data-act="install"]');
    await page.waitForSelector('.toast:has-text("Installer gestartet")');
    assert.equal(installs, 1);
    await page.waitForSelector('.toast:has-text("BeamMP ist installiert")', { timeout: 10000 });
    // Unlocked, the list is asked for and its failure reported.
    await page.waitForSelector('.toast-err:has-text("Serverliste nicht geladen: BeamMP Backend: HTTP 503")');
    await page.waitForSelector('.srv-rows .empty:has-text("Serverliste nicht verfügbar: BeamMP Backend: HTTP 503")');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
    web.stop();
  }
});

test('with friends: host start request, running server with its code, join by code', async () => {
  const launcher = await start();
  try {
    const posts = [];
    let st = { phase: 'idle' };
    const page = await open(launcher.url, {
      mock: {
        '/api/hostserver': (u, req) => {
          if (req.method() === 'POST') {
            const b = JSON.parse(req.postData());
            posts.push(b);
            if (b.action === 'join') return { ok: true, ip: '203.0.113.7', port: 30814 };
            if (b.action === 'start') st = { phase: 'running', msg: 'Server läuft', level: 'italy', title: 'Italy', career: false, port: 30814, code: 'BMP-6B01R-GEY2Y', lanCode: 'BMP-60N00-H8Y2Y', upnp: 'failed', upnpMsg: '', players: 2, keyHint: true, log: ['a', 'b'] };
          }
          return { state: st, hasKey: false, serverInstalled: true, beammpFound: true };
        },
        '/api/gamestate': { phase: 'idle', mode: '', started: 0, window: false },
      },
    });
    await page.click('#nav button[data-page="mp"]');
    await page.click('.seg-btn[data-id="friends"]');
    await page.waitForSelector('[data-act="host"]');
    await page.click('[data-act="host"]');
    await waitFor(() => posts.length === 1);
    assert.equal(posts[0].action, 'start');
    assert.equal(posts[0].maxPlayers, 8);
    assert.equal(posts[0].career, false);
    assert.equal(posts[0].autoPlay, true);
    assert.equal(posts[0].authKey, '');
    assert.equal(posts[0].name, 'Spiel mit Freunden');
    assert.equal(typeof posts[0].level, 'string');
    await leaveOverlay(page);
    await page.waitForSelector('.card-host .code:has-text("BMP-6B01R-GEY2Y")', { timeout: 8000 });
    const host = await page.textContent('.card-host');
    for (const part of ['2 verbunden', 'UPnP nicht möglich – Port 30814 ggf. im Router weiterleiten.', 'BMP-60N00-H8Y2Y', 'Spieler wurden wegen des Schlüssels abgewiesen']) assert.ok(host.includes(part), part);

    await page.fill('.code-input', 'bmp-6b01r-gey2y');
    await page.click('[data-act="join-code"]');
    await waitFor(() => posts.some((p) => p.action === 'join'));
    const join = posts.find((p) => p.action === 'join');
    assert.equal(join.code, 'bmp-6b01r-gey2y');
    await page.waitForSelector('.join-info:has-text("203.0.113.7:30814")');
  } finally {
    await launcher.stop();
  }
});
