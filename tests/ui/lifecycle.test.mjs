// The window keeps the launcher alive with its heartbeat; closing it (a
// goodbye beacon without a later ping) or the quit button ends the launcher.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, openPage, closeBrowser, laterBackends } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const within = (p, ms, what) => Promise.race([p, sleep(ms).then(() => { throw new Error(`${what} did not happen within ${ms} ms`); })]);

after(() => closeBrowser());

test('the heartbeat keeps the launcher alive; closing the page ends it', async () => {
  // Started with its watchdog (a stand-in browser that only waits).
  const L = await startLauncher({ install: 'small', window: true });
  try {
    const page = await openPage(L.url, { mock: laterBackends });
    // The watchdog ends a launcher that hears nothing for 20 s.
    await sleep(26000);
    assert.equal(L.alive(), true, 'still running after 26 s of pings');
    await page.close({ runBeforeUnload: true });
    const { code } = await within(L.exited, 15000, 'exit after the goodbye');
    assert.equal(code, 0);
    assert.match(L.log(), /window closed \(bye\)/);
  } finally {
    await L.stop();
  }
});

test('a reload says goodbye and pings again, so the launcher stays', async () => {
  const L = await startLauncher({ install: 'small', window: true });
  try {
    const page = await openPage(L.url, { mock: laterBackends });
    await page.reload();
    await page.waitForSelector('html[data-ready="1"]');
    await sleep(5000);
    assert.equal(L.alive(), true);
    await page.context().close();
  } finally {
    await L.stop();
  }
});

test('"Beenden" fades the page and quits the launcher', async () => {
  const L = await startLauncher({ install: 'small' });
  try {
    const page = await openPage(L.url, { mock: laterBackends });
    await page.click('#quitBtn');
    assert.equal(await page.evaluate(() => document.body.classList.contains('quitting')), true);
    const { code } = await within(L.exited, 10000, 'exit after quit');
    assert.equal(code, 0);
    await page.context().close();
  } finally {
    await L.stop();
  }
});
