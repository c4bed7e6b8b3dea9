// Runs the window's tests with node's test runner (ctest entry "UiTests").
// Browser tests need playwright-core from npm and Debian's Chromium; without
// them only the plain-logic tests run and the rest is reported as skipped.
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const chromium = process.env.VARNIX_CHROMIUM || '/usr/bin/chromium';
const files = readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => path.join(here, f));
const needsBrowser = (f) => readFileSync(f, 'utf8').includes('harness.mjs');

const missing = [];
if (!existsSync(path.join(repo, 'node_modules', 'playwright-core'))) missing.push('node_modules/playwright-core (run scripts/install-deps, which runs npm ci)');
if (!existsSync(chromium)) missing.push(`${chromium} (Debian package chromium)`);
const build = process.env.VARNIX_BUILD_DIR || path.join(repo, 'build');
if (!existsSync(path.join(build, 'varnix-drive')) || !existsSync(path.join(build, 'make_fake_install'))) missing.push(`${build}/varnix-drive and make_fake_install (build first)`);

const run = missing.length ? files.filter((f) => !needsBrowser(f)) : files;
if (missing.length) console.log(`UI browser tests skipped – missing: ${missing.join('; ')}`);
const res = spawnSync(process.execPath, ['--test', ...run], { stdio: 'inherit', env: { ...process.env, VARNIX_BUILD_DIR: build } });
if (res.status !== 0) process.exit(res.status ?? 1);
process.exit(missing.length ? 77 : 0);
