// Starts the real launcher on a generated game installation and drives its
// window in Debian's Chromium through playwright-core.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, writeFile, rm, chmod } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.VARNIX_BUILD_DIR || path.join(repoDir, 'build');
export const launcherBinary = path.join(buildDir, 'varnix-drive');
export const chromiumPath = process.env.VARNIX_CHROMIUM || '/usr/bin/chromium';
export const browserArgs = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'];

// Settings that keep tests short: no intro, no tour.
export const quickSettings = { skipIntro: true, tutorialDone: true, language: 'de' };

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function makeInstall(dir, kind) {
  if (kind === 'none') {
    await mkdir(path.join(dir, 'nogame'), { recursive: true });
    await mkdir(path.join(dir, 'nouser'), { recursive: true });
    return { game: path.join(dir, 'nogame'), user: path.join(dir, 'nouser') };
  }
  const args = [path.join(dir, 'install'), kind === 'large' ? 'large' : 'small', 'plain'];
  if (kind === 'minimaps') args.push('minimaps');
  await run(path.join(buildDir, 'make_fake_install'), args, { timeout: 120000 });
  return { game: path.join(dir, 'install', 'BeamNG.drive'), user: path.join(dir, 'install', 'user') };
}

async function waitUp(url, child, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (child.exitCode != null) throw new Error(`launcher ended early (exit ${child.exitCode})`);
    try {
      const r = await fetch(`${url}/api/status`);
      if (r.ok) return;
    } catch { /* not listening yet */ }
    await sleep(60);
  }
  throw new Error('launcher did not answer');
}

// startLauncher({install: 'small'|'minimaps'|'large'|'none', settings, env, args, window})
//   window: true starts it without -nobrowser so its heartbeat watchdog runs;
//   the "browser" it opens is a stand-in that only waits.
export async function startLauncher({ install = 'small', settings = quickSettings, env = {}, args = [], window = false } = {}) {
  if (!existsSync(launcherBinary)) throw new Error(`${launcherBinary} is missing – build first`);
  const dir = await mkdtemp(path.join(os.tmpdir(), 'varnix-ui-'));
  const dataDir = path.join(dir, 'data');
  await mkdir(dataDir, { recursive: true });
  if (settings) await writeFile(path.join(dataDir, 'settings.json'), JSON.stringify(settings, null, 2));
  const places = await makeInstall(dir, install);
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const childEnv = {
    ...process.env,
    HOME: dir,
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    VRNX_DATA: dataDir,
    VRNX_GAMEPATH: places.game,
    VRNX_USERPATH: places.user,
    ...env,
  };
  const argv = ['-addr', `127.0.0.1:${port}`, ...args];
  // Development: VARNIX_DEVUI=ui serves the pages from that folder (-devui)
  // instead of the files compiled into the program, without a rebuild.
  if (process.env.VARNIX_DEVUI && !args.includes('-devui')) argv.push('-devui', path.resolve(repoDir, process.env.VARNIX_DEVUI));
  if (window) {
    const bin = path.join(dir, 'bin');
    await mkdir(bin, { recursive: true });
    const stand = path.join(bin, 'chromium');
    await writeFile(stand, '#!/bin/sh\nexec sleep 900\n');
    await chmod(stand, 0o755);
    childEnv.PATH = `${bin}:/usr/bin:/bin`;
    delete childEnv.DISPLAY;
  } else argv.unshift('-nobrowser');
  const child = spawn(launcherBinary, argv, { env: childEnv, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; if (log.length > 200000) log = log.slice(-100000); });
  const exited = new Promise((resolve) => child.once('exit', (code, sig) => resolve({ code, sig })));
  try {
    await waitUp(url, child);
  } catch (e) {
    child.kill('SIGKILL');
    throw new Error(`${e.message}\n${log}`);
  }
  return {
    url,
    dir,
    dataDir,
    gamePath: places.game,
    userPath: places.user,
    process: child,
    log: () => log,
    exited,
    alive: () => child.exitCode == null && child.signalCode == null,
    async stop() {
      if (child.exitCode == null && child.signalCode == null) {
        child.kill('SIGTERM');
        const t = setTimeout(() => child.kill('SIGKILL'), 3000);
        await exited;
        clearTimeout(t);
      }
      await rm(dir, { recursive: true, force: true }).catch(() => {});
    },
  };
}

let browserPromise = null;

export async function browser() {
  if (!browserPromise) {
    const { chromium } = await import('playwright-core');
    browserPromise = chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs });
  }
  return browserPromise;
}

export async function closeBrowser() {
  if (!browserPromise) return;
  const b = await browserPromise.catch(() => null);
  browserPromise = null;
  await b?.close().catch(() => {});
}

// Opens the window's page. With `lang` the launcher's language setting is
// changed first; `mock` answers API paths whose backends come later.
export async function openPage(url, { lang, mock, wait = true, viewport = { width: 1480, height: 900 } } = {}) {
  if (lang) {
    await fetch(`${url}/api/settings`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ language: lang }) });
  }
  const b = await browser();
  const context = await b.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  if (mock) await mockApi(page, mock);
  await page.goto(url);
  if (wait) await page.waitForSelector('html[data-ready="1"]', { timeout: 30000 });
  return page;
}

export async function getSettings(url) {
  return (await fetch(`${url}/api/settings`)).json();
}

export async function postSettings(url, patch) {
  const r = await fetch(`${url}/api/settings`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(patch) });
  return r.json();
}

// Resolves when the condition holds, polling every 50 ms; fails after `ms`.
export async function until(cond, ms = 10000, what = 'condition') {
  const end = Date.now() + ms;
  for (;;) {
    const v = await cond();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// A canned answer: reply(500, {error: '…'}), reply(200, body, {delay: 300}).
export function reply(status, body, { delay = 0 } = {}) {
  return { __reply: true, status, body, delay };
}
// An answer that never comes: the request fails as a network time-out.
export const TIMEOUT = Symbol('timeout');

// mockApi(page, {'/api/online': {online: 3}, '/api/update': (url) => …})
export async function mockApi(page, routes) {
  const table = new Map(Object.entries(routes));
  await page.route((u) => table.has(u.pathname), async (route) => {
    const u = new URL(route.request().url());
    let v = table.get(u.pathname);
    if (typeof v === 'function') v = await v(u, route.request());
    if (v === TIMEOUT) { await route.abort('timedout'); return; }
    let status = 200;
    let body = v;
    if (v && v.__reply) {
      if (v.delay) await sleep(v.delay);
      status = v.status;
      body = v.body;
    }
    await route.fulfill({
      status,
      contentType: typeof body === 'string' ? 'text/plain; charset=utf-8' : 'application/json',
      body: typeof body === 'string' ? body : JSON.stringify(body ?? null),
    });
  });
}

// Answers of the backends that are not part of this build yet, in the shapes
// their interfaces define: no update server, no online count.
export const laterBackends = {
  '/api/update': { current: '1.6.3', auto: false, configured: true, latest: '1.6.3', notes: '', available: false, skipped: false },
  '/api/online': { online: 12 },
};
