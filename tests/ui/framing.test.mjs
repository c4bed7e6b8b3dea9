// A page of another origin tries to show the launcher's window inside itself
// and to end the launcher through a copy of it in a popup.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startLauncher, openPage, closeBrowser, laterBackends, browser } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const within = (p, ms, what) => Promise.race([p, sleep(ms).then(() => { throw new Error(`${what} did not happen within ${ms} ms`); })]);

after(() => closeBrowser());

function foreignSite(launcherUrl) {
  const html = `<!doctype html><title>foreign</title>
<iframe id="f" src="${launcherUrl}/" width="900" height="600"></iframe>
<button id="open" type="button">open</button>
<script>document.getElementById('open').onclick = () => { window.open('${launcherUrl}/', 'copy'); };</script>`;
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test('a foreign page cannot frame the launcher, and closing its popup copy leaves the launcher running', async () => {
  // Started with its watchdog (a stand-in browser that only waits).
  const L = await startLauncher({ install: 'small', window: true });
  const site = await foreignSite(L.url);
  try {
    const windowPage = await openPage(L.url, { mock: laterBackends });

    const context = await (await browser()).newContext();
    const foreign = await context.newPage();
    const launcherRequests = [];
    context.on('request', (r) => { if (r.url().startsWith(L.url)) launcherRequests.push(r.url()); });
    await foreign.goto(`http://127.0.0.1:${site.address().port}/`);
    await sleep(2000);
    const frame = foreign.frames().find((f) => f !== foreign.mainFrame());
    assert.ok(frame, 'the frame exists');
    // Chromium puts its own error page into a refused frame.
    const shown = await frame.evaluate(() => !!document.getElementById('shell') || !!document.getElementById('intro')).catch(() => false);
    assert.equal(shown, false, 'the frame stays empty');
    assert.ok(!frame.url().startsWith(L.url), `the frame shows ${frame.url()}`);
    assert.equal(launcherRequests.filter((u) => u.includes('/api/')).length, 0, 'the framed copy never ran');

    // One click opens a copy of the window in a popup; it pings with an id of its own.
    const pinged = context.waitForEvent('request', { predicate: (r) => r.url().startsWith(`${L.url}/api/ping?page=`), timeout: 30000 });
    const [popup] = await Promise.all([context.waitForEvent('page'), foreign.click('#open')]);
    await pinged;
    await popup.close({ runBeforeUnload: true });
    // Its goodbye arrives; the watchdog looks every 2 s and would act 1.5 s after it.
    await sleep(9000);
    assert.equal(L.alive(), true, 'the popup copy\'s goodbye did not end the launcher while its window lives');

    // The window's own goodbye, as the last page, still ends it.
    await context.close();
    await windowPage.close({ runBeforeUnload: true });
    // (A goodbye in the same second as the window's last ping is seen as
    // followed by it; the heartbeat limit of 20 s then ends the launcher.)
    const { code } = await within(L.exited, 35000, 'exit after the window\'s goodbye');
    assert.equal(code, 0);
    assert.match(L.log(), /window closed \(bye\)|no heartbeat, exiting/);
  } finally {
    site.close();
    await L.stop();
  }
});
