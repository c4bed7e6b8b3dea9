// The server list with 5,000 servers: /api/servers from a warm cache, and the
// Multiplayer page re-rendering the list after one letter typed in its search.
//   VARNIX_BUILD_DIR=build node bench/mp_servers_bench.mjs [rounds]
// With VARNIX_BENCH_BASELINE_UI=folder the page's figures are also taken from
// the web interface in that folder (say an earlier commit's ui/, unpacked with
// `git archive <commit> ui | tar -x -C /tmp/base`) on a second launcher, in
// turn with the current one, so both see the same machine load.
// Prints medians: /api/servers beside /api/ping on the same launcher (the
// HTTP round trip alone), and the page's search re-render measured inside the
// page with performance.now() (input handler up to the painted frame, in
// German and in English) beside a bare frame with nothing typed.
import { mkdtemp, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startLauncher, startWebStandin, openPage, closeBrowser, laterBackends } from '../tests/ui/harness.mjs';
import { makeServers, statusWithBeamMP } from '../tests/ui/play-support.mjs';

const rounds = Number(process.argv[2] || 200);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const fmt = (n) => n.toFixed(2);

const root = await mkdtemp(path.join(os.tmpdir(), 'varnix-bench-backend-'));
const list = JSON.stringify(makeServers(5000));
await writeFile(path.join(root, 'servers-info'), list);
const web = await startWebStandin(root);
const launcher = await startLauncher({ install: 'small', env: { ...web.env, VRNX_BEAMMP_BACKEND: web.url } });
let baseline = null;
try {
  const time = async (p) => {
    const t0 = performance.now();
    const r = await fetch(launcher.url + p);
    await r.arrayBuffer();
    return performance.now() - t0;
  };
  await time('/api/servers');  // fills the cache
  const servers = [];
  const ping = [];
  for (let i = 0; i < rounds; i++) {
    servers.push(await time('/api/servers'));
    ping.push(await time('/api/ping'));
  }
  console.log(`list: 5000 servers, ${(list.length / 1048576).toFixed(2)} MiB; backend asked ${web.requests().length} time(s)`);
  console.log(`/api/servers warm: median ${fmt(median(servers))} ms (target <= 20 ms); /api/ping: median ${fmt(median(ping))} ms; ratio ${fmt(median(servers) / median(ping))}`);

  // One letter typed, measured in the page: from setting the box's value
  // through the input handler, the translation of what it added, style,
  // layout and paint, up to the task after the next animation frame (a
  // message posted from inside the frame arrives once it is painted). The
  // baseline is the same wait with nothing typed: one bare frame.
  const typing = async (where, lang) => {
    const page = await openPage(where.url, { lang, mock: { ...laterBackends, '/api/status': statusWithBeamMP(where.url) } });
    await page.click('#nav button[data-page="mp"]');
    await page.waitForSelector('.srv-row', { timeout: 30000 });
    const figures = await page.evaluate(async (n) => {
      const input = document.querySelector('.srv-tools .search');
      const rows = document.querySelector('.srv-rows');
      const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = resolve;
        ch.port2.postMessage(0);
      }));
      // Letters every server of the generated list contains (the first 400
      // rows stay) and letters only a part contains (other rows come in).
      const kinds = { all: 'aeinorst', part: 'cdgy' };
      const typed = { all: [], part: [] };
      const shown = { all: 0, part: 0 };
      const bare = [];
      await painted();
      for (let i = 0; i < n; i++) {
        for (const [kind, letters] of Object.entries(kinds)) {
          // From the empty box to one letter and back, each a full re-render.
          for (const value of [letters[i % letters.length], '']) {
            const t0 = performance.now();
            input.value = value;
            input.dispatchEvent(new Event('input', { bubbles: true }));
            await painted();
            if (value) { typed[kind].push(performance.now() - t0); shown[kind] = rows.querySelectorAll('.srv-row').length; }
          }
        }
        const t1 = performance.now();
        await painted();
        bare.push(performance.now() - t1);
      }
      const med = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
      const all = [...typed.all, ...typed.part];
      return {
        typed: med(all), worst: Math.max(...all), bare: med(bare),
        all: med(typed.all), part: med(typed.part), shownAll: shown.all, shownPart: shown.part,
      };
    }, Math.min(rounds, 60));
    await page.context().close();
    return figures;
  };
  const baselineUi = process.env.VARNIX_BENCH_BASELINE_UI;
  const uis = [{ name: 'now', url: launcher.url }];
  if (baselineUi) {
    baseline = await startLauncher({ install: 'small', env: { ...web.env, VRNX_BEAMMP_BACKEND: web.url }, args: ['-devui', path.resolve(baselineUi)] });
    uis.unshift({ name: 'baseline', url: baseline.url });
  }
  for (const lang of ['de', 'en']) for (const ui of uis) {
    const f = await typing(ui, lang);
    console.log(`${ui.name}: search re-render of 5000 servers, one letter typed (${lang}): median ${fmt(f.typed)} ms, worst ${fmt(f.worst)} ms (target <= 50 ms); `
      + `bare frame ${fmt(f.bare)} ms; ratio ${fmt(f.typed / f.bare)}\n`
      + `  letters in every server (${f.shownAll} rows): median ${fmt(f.all)} ms; letters in some (${f.shownPart} rows, others come in): median ${fmt(f.part)} ms`);
  }
} finally {
  await closeBrowser();
  await launcher.stop();
  await baseline?.stop();
  web.stop();
}
