// Saves a screenshot of every page of the launcher window at 1480×900 in
// German and English, plus the intro, the tour, the launch overlay and the
// update dialog, for looking at the result.
//   node tests/ui/screenshots.mjs [out-folder] [--devui[=folder]]
// --devui serves ui/ from disk (or the given folder) instead of the embedded files.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { startLauncher, openPage, closeBrowser, laterBackends, repoDir, buildDir } from './harness.mjs';
import { makeServers, statusWithBeamMP } from './play-support.mjs';
import { shootIngamePages } from './ingame-shots.mjs';

const argv = process.argv.slice(2);
const devArg = argv.find((a) => a === '--devui' || a.startsWith('--devui='));
const devui = devArg ? (devArg.includes('=') ? path.resolve(devArg.slice(8)) : path.join(repoDir, 'ui')) : null;
const out = path.resolve(argv.find((a) => !a.startsWith('--')) || path.join(buildDir, 'screenshots'));
const PAGES = ['sp', 'mp', 'career', 'mods', 'settings', 'controls', 'setup', 'credits'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function shoot(page, name) {
  const file = path.join(out, `${name}.png`);
  await page.screenshot({ path: file });
  console.log(file);
}

async function main() {
  await mkdir(out, { recursive: true });
  const launcher = await startLauncher({
    install: 'minimaps',
    settings: { skipIntro: true, tutorialDone: true, language: 'de' },
    args: devui ? ['-devui', devui] : [],
  });
  // Backends that come later answer with canned data in their shapes.
  const named = [
    { ...makeServers(1)[0], ip: '192.0.2.10', sname: '^e[DE] ^lVarnix Freeroam^r ^a24/7', map: '/levels/west_coast_usa/info.json', players: '17', maxplayers: '24', official: true, location: 'de' },
    { ...makeServers(1)[0], ip: '192.0.2.11', sname: '^c[US] ^fDrift Kings ^7| ^6Touge', map: '/levels/utah/info.json', players: '9', maxplayers: '16', featured: true, location: 'us' },
  ];
  const mock = {
    ...laterBackends,
    '/api/status': statusWithBeamMP(launcher.url),
    '/api/servers': [...named, ...makeServers(60)],
    '/api/hostserver': { state: { phase: 'idle', msg: '', log: null }, hasKey: false, serverInstalled: false, beammpFound: true },
    '/api/career': { profiles: [{ name: 'Hauptprofil', lastPlay: Math.floor(Date.now() / 1000) - 3 * 3600, saves: 3 }, { name: 'Truck-Karriere', lastPlay: Math.floor(Date.now() / 1000) - 5 * 86400, saves: 1 }], dirs: [] },
    // A co-op host whose game reported its session: the Karriere page shows the code.
    '/api/session': { session: { id: '123456789', joinCode: '0042', isLocal: false, t: Math.floor(Date.now() / 1000), code: 'BNG-123456789-0042' }, game: { phase: 'running', mode: 'host', started: Date.now(), window: true } },
  };
  try {
    for (const lang of ['de', 'en']) {
      const page = await openPage(launcher.url, { lang, mock });
      await sleep(1200);
      for (const id of PAGES) {
        if (id === 'career') {
          await page.click('#nav button[data-page="career"]');
          await sleep(500);
          await shoot(page, `${lang}-career-choice`);
          await page.evaluate(() => import('/js/nav.js').then((m) => { document.querySelector('.modal-back')?.remove(); m.navigate('career', { mode: 'sp' }); }));
        } else {
          await page.click(`#nav button[data-page="${id}"]`);
        }
        await sleep(900);
        await shoot(page, `${lang}-${id}`);
      }
      // The launch overlay, half-way.
      await page.evaluate(() => import('/js/overlay.js').then((m) => m.showLaunchOverlay({
        mode: 'sp', level: 'harbor_town', kicker: 'Singleplayer', title: 'Harbor Town', sub: 'ETK 800 · 856x Sport', pills: ['Mittag · Klar'],
      })));
      await sleep(2500);
      await shoot(page, `${lang}-overlay`);
      await page.evaluate(() => import('/js/overlay.js').then((m) => m.hideLaunchOverlay()));
      await sleep(500);
      // Update dialog and a toast.
      await page.evaluate(() => import('/js/widgets/toast.js').then((m) => m.toast('Daten konnten nicht geladen werden: HTTP 500', 'err')));
      await page.evaluate(() => import('/js/widgets/toast.js').then((m) => m.toast('Kopiert: 127.0.0.1:30814', 'ok')));
      await sleep(400);
      await shoot(page, `${lang}-toasts`);
      await page.close();
      await page.context().close();

      const upd = await openPage(launcher.url, {
        lang,
        mock: { ...mock, '/api/update': { current: '1.6.3', auto: false, configured: true, latest: '1.7.0', notes: 'Neue Karte im Multiplayer, schnellere Serverliste und viele kleine Korrekturen.', available: true, skipped: false } },
      });
      await sleep(1600);
      await shoot(upd, `${lang}-update`);
      await upd.context().close();
    }
    // Intro and first-start tour (German).
    await fetch(`${launcher.url}/api/settings`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ skipIntro: false, tutorialDone: false, language: 'de' }) });
    const intro = await openPage(launcher.url, { wait: false, mock });
    await sleep(2300);
    await shoot(intro, 'de-intro');
    await intro.waitForSelector('html[data-ready="1"]', { timeout: 15000 });
    await sleep(1500);
    await shoot(intro, 'de-tour');
    await intro.context().close();
    await shootIngamePages(launcher, out, shoot);
  } finally {
    await closeBrowser();
    await launcher.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
