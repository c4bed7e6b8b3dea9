// Helpers of the play-page browser tests: launcher start, a scripted game
// state for the launch overlay, and server lists in the backend's shapes.
import { startLauncher, openPage, laterBackends } from './harness.mjs';

export { until as waitFor, getSettings as settingsOf } from './harness.mjs';

export async function start(opts = {}) {
  return startLauncher({ install: 'minimaps', ...opts });
}

export async function open(url, { mock = {}, lang } = {}) {
  return openPage(url, { lang, mock: { ...laterBackends, ...mock } });
}

// A game that starts when /api/launch (or /api/join …) is accepted and then
// runs through the given phases: [[phase, ms], …]; the last phase stays.
export function scriptedGame(phases, mode = 'sp') {
  let started = 0;
  return {
    launch() { started = Date.now(); },
    state() {
      if (!started) return { phase: 'idle', mode: '', started: 0, window: false };
      let t = Date.now() - started;
      let phase = phases[phases.length - 1][0];
      for (const [p, ms] of phases) {
        if (t < ms) { phase = p; break; }
        t -= ms;
      }
      return { phase, mode, started, window: phase === 'running' };
    },
  };
}

// n servers in the BeamMP backend's record shape, numbers partly as strings.
export function makeServers(n, extra = []) {
  const maps = ['/levels/west_coast_usa/info.json', '/levels/italy/info.json', '/levels/gridmap_v2/info.json', '/levels/utah/info.json'];
  const regions = ['de', 'us', 'fr', ''];
  const list = [];
  for (let i = 0; i < n; i++) {
    list.push({
      ip: `10.0.${Math.floor(i / 250)}.${i % 250}`,
      port: i % 2 ? String(30814 + i) : 30814 + i,
      sname: `Server ${String(i).padStart(4, '0')}`,
      sdesc: 'Freie Fahrt',
      map: maps[i % maps.length],
      players: i % 3 ? String(i % 9) : 0,
      maxplayers: '8',
      modstotal: i % 4 ? '0' : '2',
      modstotalsize: '52428800',
      modlist: '/Resources/Client/a.zip;/Resources/Client/b.zip;',
      playerslist: i % 9 ? 'anna;bert;' : '',
      official: i % 50 === 0 ? 'true' : false,
      featured: i % 70 === 0 ? 1 : 0,
      partner: i % 90 === 0,
      password: i % 11 === 0 ? true : 'false',
      location: regions[i % regions.length],
      owner: `owner${i % 7}`,
      tags: 'Freeroam',
      version: '3.4.1',
    });
  }
  return [...extra, ...list];
}

// The real /api/status with BeamMP reported as found, so the list unlocks.
export function statusWithBeamMP(url) {
  return async () => {
    const r = await fetch(`${url}/api/status`);
    return { ...(await r.json()), beammpFound: true, beammpPath: '/opt/BeamMP/BeamMP-Launcher' };
  };
}

// Closes the launch overlay the way the user does, once it is up; setting it
// hidden from outside races with the overlay's own opening and polling.
export async function leaveOverlay(page) {
  await page.waitForSelector('#loading.on');
  await page.click('#ldActions button:has-text("Zurück zum Launcher")');
  await page.waitForSelector('#loading', { state: 'hidden' });
}
