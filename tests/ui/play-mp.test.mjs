// The Multiplayer server list against answers in the backend's shapes:
// colour codes, markup shown as text, tabs, filters, search, sort, the
// 400-row cap, favourites, the detail card and the join request.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, reply } from './harness.mjs';
import { start, open, makeServers, statusWithBeamMP, waitFor, settingsOf, leaveOverlay } from './play-support.mjs';

after(closeBrowser);

const MARKUP = '<img src=x onerror="window.__owned=1"><b>fett</b>';

test('server list: colour codes, markup as text, filters, sort, cap and join', async () => {
  const launcher = await start();
  try {
    const extra = [
      { ip: '1.1.1.1', port: 30814, sname: '^1Rot ^l^2Grün^r Normal', map: '/levels/italy/info.json', players: 7, maxplayers: 10, modstotal: 3, modstotalsize: 3145728, location: 'de', official: 1, sdesc: '^oKursiv', playerslist: 'anna;bert;carla', modlist: '/Resources/Client/alpha.zip;beta.zip' },
      { ip: '2.2.2.2', port: '30815', sname: MARKUP, map: '/levels/west_coast_usa/info.json', players: '1', maxplayers: '4', location: 'us' },
    ];
    const servers = makeServers(1000, extra);
    const joins = [];
    let forced = 0;
    const page = await open(launcher.url, {
      mock: {
        '/api/status': statusWithBeamMP(launcher.url),
        '/api/servers': (u) => { if (u.searchParams.get('force') === '1') forced++; return servers; },
        '/api/join': (u, req) => { joins.push(JSON.parse(req.postData())); return { ok: true, autoJoin: true }; },
        '/api/gamestate': { phase: 'idle', mode: '', started: 0, window: false },
      },
    });
    await page.click('#nav button[data-page="mp"]');
    await page.waitForSelector('#page-mp.on .srv-row');

    // 1002 servers: 400 rows and the line about the rest.
    assert.equal((await page.$$('.srv-row')).length, 400);
    assert.equal(await page.textContent('.srv-more'), '… und 602 weitere – Suche verfeinern.');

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
    assert.equal(await page.evaluate(() => window.__owned), undefined);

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

    // The refresh button asks the backend past its cache.
    await leaveOverlay(page);
    await page.click('[data-act="refresh"]');
    await waitFor(() => forced === 1);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('server list failures and the missing BeamMP client', async () => {
  const launcher = await start();
  try {
    let installed = false;
    let installs = 0;
    const page = await open(launcher.url, {
      mock: {
        '/api/servers': reply(502, { ok: false, error: 'BeamMP Backend: HTTP 503' }),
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
