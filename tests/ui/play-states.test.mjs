// The play pages under bad or thin answers: no game, an empty catalogue,
// minimap failures and maps without roads; and the Karriere page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, reply } from './harness.mjs';
import { start, open, waitFor, leaveOverlay } from './play-support.mjs';

after(closeBrowser);

test('missing game: Singleplayer says so and leads to Setup', async () => {
  const launcher = await start({ install: 'none' });
  try {
    const page = await open(launcher.url);
    await page.waitForSelector('#page-sp.on .notice:has-text("Spiel nicht gefunden")');
    assert.equal(await page.$eval('[data-act="start"]', (b) => b.disabled), true);
    assert.equal(await page.$eval('[data-act="last"]', (b) => b.title), 'Noch keine letzte Fahrt');
    await page.click('.notice button:has-text("Unter Setup festlegen")');
    await page.waitForSelector('#page-setup.on');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('empty catalogue: every step shows its empty state', async () => {
  const launcher = await start();
  try {
    const page = await open(launcher.url, { mock: { '/api/levels': [], '/api/vehicles': [] } });
    await page.waitForSelector('#page-sp.on .notice:has-text("Keine Inhalte gefunden")');
    await page.waitForSelector('.veh-grid .empty:has-text("Keine Fahrzeuge gefunden.")');
    await page.click('.steps .step[data-step="2"]');
    await page.waitForSelector('.map-list .empty:has-text("Keine Karten gefunden.")');
    await page.waitForSelector('.mm-msg:has-text("Keine Karte gewählt.")');
    assert.equal(await page.$eval('[data-act="start"]', (b) => b.disabled), true);
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('minimap: failure message, picture-only map, map without roads and spawns, superseded requests', async () => {
  const launcher = await start();
  try {
    let slow = 0;
    const page = await open(launcher.url, {
      mock: {
        '/api/minimap': async (u) => {
          const id = u.searchParams.get('id').toLowerCase();
          if (id === 'gridmap_v2') return reply(500, { ok: false, error: 'Archiv nicht lesbar' });
          if (id === 'italy') { slow++; return reply(200, { bounds: [0, 0, 10, 10], roads: null, widths: null, spawns: [{ object: 'late', title: 'Zu spät', x: 1, y: 1, dir: 0, preview: false, index: 0 }], default: 'late', count: 0 }, { delay: 1500 }); }
          const r = await fetch(`${launcher.url}/api/minimap?id=${encodeURIComponent(id)}`);
          return reply(r.status, await r.json());
        },
      },
    });
    await page.click('.steps .step[data-step="2"]');
    await page.click('.map-row[data-level="gridmap_v2"]');
    await page.waitForSelector('.mm-msg:has-text("Minimap nicht verfügbar: Archiv nicht lesbar")');

    await page.click('.map-row[data-level="desert_flats"]');
    await page.waitForSelector('.mm.mm-image image');
    assert.match(await page.$eval('.mm image', (i) => i.getAttribute('href')), /\/api\/minimapimg\?id=desert_flats/);

    await page.click('.map-row[data-level="mod_city"]');
    await page.waitForSelector('.mm-msg:has-text("Für diese Karte gibt es keine Straßendaten.")');
    assert.equal(await page.textContent('.spawns'), '1Standard der Karte');

    // A slow answer for a map left meanwhile must not replace the newer one.
    await page.click('.map-row[data-level="Italy"]');
    await page.click('.map-row[data-level="harbor_town"]');
    await page.waitForSelector('.mm-spawn[data-object="spawns_harbor_east"]');
    await page.waitForTimeout(1800);
    assert.equal(slow, 1);
    assert.equal(await page.$$eval('.mm-spawn[data-object="late"]', (n) => n.length), 0);
    assert.equal(await page.textContent('.map-head h2'), 'Harbor Town');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});

test('Karriere: choice dialog, profiles, name check, creation and start', async () => {
  const launcher = await start();
  try {
    const posts = [];
    let started = 0;
    const page = await open(launcher.url, {
      mock: {
        '/api/career': (u, req) => {
          if (req.method() === 'POST') {
            const b = JSON.parse(req.postData());
            posts.push(b);
            if (!b.create) started = Date.now();
            return { ok: true, file: `/data/profiles/SPprofile${b.profile}.json` };
          }
          return { profiles: [{ name: 'Alltag', lastPlay: Math.floor(Date.now() / 1000) - 7200, saves: 2 }, { name: 'Renn', lastPlay: 0, saves: 0 }], dirs: [] };
        },
        '/api/gamestate': () => (started ? { phase: 'starting', mode: 'career', started, window: false } : { phase: 'idle', mode: '', started: 0, window: false }),
      },
    });
    await page.click('#nav button[data-page="career"]');
    await page.waitForSelector('.dlg-title:has-text("Allein spielen oder mit Freunden?")');
    await page.click('.choice[data-mode="sp"]');
    await page.waitForSelector('#page-career.on .profile.on[data-profile="Alltag"]');
    assert.match(await page.textContent('.profile[data-profile="Alltag"]'), /vor 2 h · 2 Spielstände/);

    await page.fill('.new-profile input', 'böse/name');
    await page.click('[data-act="create"]');
    await page.waitForSelector('.toast-err:has-text("Ungültiger Name.")');
    await page.fill('.new-profile input', 'alltag');
    await page.click('[data-act="create"]');
    await page.waitForSelector('.toast-err:has-text("Dieses Profil gibt es schon.")');
    assert.equal(posts.length, 0);

    await page.fill('.new-profile input', '  Jörg 2  ');
    await page.click('[data-act="create"]');
    await page.waitForSelector('.toast:has-text("Profil „Jörg 2“ gespeichert (SPprofileJörg 2)")');
    assert.deepEqual(posts[0], { profile: 'Jörg 2', create: true });
    assert.equal(await page.$eval('.profile.on', (p) => p.dataset.profile), 'Jörg 2');

    await page.click('.card-start [data-act="start"]');
    await waitFor(() => posts.length === 2);
    assert.deepEqual(posts[1], { profile: 'Jörg 2' });
    await page.waitForSelector('#loading:not([hidden])');
    assert.equal(await page.textContent('#ldKicker'), 'Karriere');
    assert.equal(await page.textContent('#ldTitle'), 'Jörg 2');
    assert.match(await page.textContent('#ldSteps'), /Karriere laden/);

    // The multiplayer tab shows the friends cards with the career map fixed.
    await leaveOverlay(page);
    await page.click('#page-career .seg-btn[data-id="mp"]');
    await page.waitForSelector('#page-career .card-host h2:has-text("Karriere-Server hosten")');
    assert.deepEqual(page.errors, []);
  } finally {
    await launcher.stop();
  }
});
