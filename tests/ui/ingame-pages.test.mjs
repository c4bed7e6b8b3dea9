// The in-game pages as the game loads them: the launcher installs them into
// the game's user folder (ui/varnix) and they run from there as file pages,
// reading only the data files beside them. Commands go to the game's Lua
// (bngApi.engineLua, replaced here by a recorder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startLauncher, chromiumPath, browserArgs, until } from './harness.mjs';

let launcher;
let browser;
let overlay;

// The arguments of a recorded VRNX_cmd("name","json") call.
function decodeCall(lua) {
  const m = /^VRNX_cmd\("((?:[^"\\]|\\\d{1,3})*)","((?:[^"\\]|\\\d{1,3})*)"\)$/.exec(lua);
  assert.ok(m, `not a command call: ${lua}`);
  const unescape = (s) => new TextDecoder().decode(new Uint8Array([...s.matchAll(/\\(\d{1,3})|([^\\])/g)]
    .flatMap(([, d, c]) => (d ? [Number(d)] : [...new TextEncoder().encode(c)]))));
  return { cmd: unescape(m[1]), args: JSON.parse(unescape(m[2])) };
}

async function openFilePage(file, { lang, viewport = { width: 1280, height: 800 } } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.addInitScript(() => {
    window.__lua = [];
    window.bngApi = { engineLua: (code) => window.__lua.push(code) };
  });
  if (lang) {
    const dataFile = path.join(overlay, 'data.json');
    const data = JSON.parse(await readFile(dataFile, 'utf8'));
    data.settings.language = lang;
    await writeFile(dataFile, JSON.stringify(data));
  }
  const [name, query] = file.split('?');
  await page.goto(pathToFileURL(path.join(overlay, name)).href + (query ? `?${query}` : ''));
  await page.waitForSelector('body[data-ready="1"]', { timeout: 30000 });
  return page;
}

const calls = async (page) => (await page.evaluate(() => window.__lua)).map(decodeCall);

before(async () => {
  launcher = await startLauncher({ install: 'small' });
  overlay = path.join(launcher.userPath, 'ui', 'varnix');
  await until(() => existsSync(path.join(overlay, 'data.json')), 30000, 'the overlay files');
  const { chromium } = await import('playwright-core');
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: [...browserArgs, '--allow-file-access-from-files'] });
});

after(async () => {
  await browser?.close().catch(() => {});
  await launcher?.stop();
});

test('the pause page changes the vehicle and the time of day through the game', async () => {
  const page = await openFilePage('pause.html?ov=1&api=http%3A%2F%2F127.0.0.1%3A1');
  assert.deepEqual((await calls(page)).map((c) => c.cmd), ['status'], 'it asks the game for its status once');

  // The game reports its status by a window message, as the in-game script does.
  await page.evaluate(() => window.postMessage({ vrnx: 'status', data: { level: 'italy', model: 'pickup', mp: false } }, '*'));
  await page.getByRole('button', { name: 'Fahrzeug wechseln' }).click();
  await page.getByRole('button', { name: 'Mods' }).click();
  const modRows = page.locator('.pz-veh');
  await until(async () => (await modRows.count()) > 0, 5000, 'mod vehicles');
  const models = await modRows.evaluateAll((rows) => rows.map((r) => r.dataset.model));
  const data = JSON.parse(await readFile(path.join(overlay, 'data.json'), 'utf8'));
  assert.deepEqual(models, data.vehicles.filter((v) => v.mod).map((v) => v.model), 'the mod vehicles of data.json');
  // Mod vehicles show the previews the launcher made beside the page.
  const thumb = await modRows.first().locator('img').getAttribute('src');
  assert.match(thumb, /^thumbs\/[0-9a-f]{20}\.jpg$/);

  await page.locator('.pz-veh[data-model="modcar_0001"]').click();
  await page.locator('.pz-config[data-config="mod_sport"] .pz-go').click();
  await page.locator('.pz-config[data-config="mod_base"] .pz-spawn').click();
  let sent = await calls(page);
  assert.deepEqual(sent.slice(1), [
    { cmd: 'vehicle', args: { model: 'modcar_0001', config: 'vehicles/modcar_0001/mod_sport.pc' } },
    { cmd: 'spawnnew', args: { model: 'modcar_0001', config: 'vehicles/modcar_0001/mod_base.pc' } },
  ]);

  // Time of day: a preset, then the slider set back; edits within 120 ms go as one command.
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Wetter & Zeit' }).click();
  await page.locator('.env-time', { hasText: 'Abend' }).click();
  await until(async () => (await calls(page)).length === 4, 5000, 'the env command');
  sent = await calls(page);
  assert.deepEqual(sent[3], { cmd: 'env', args: { time: 1170 } });
  await page.locator('.env-wx[data-preset="rain"]').click();
  await page.locator('.env-time', { hasText: 'Wie Karte' }).click();
  // Both edits normally arrive as one command; a slow machine may split them.
  await until(async () => {
    const merged = Object.assign({}, ...(await calls(page)).slice(4).map((c) => c.args));
    return merged.reset && merged.rain !== undefined;
  }, 5000, 'the batched env command');
  sent = await calls(page);
  assert.ok(sent.slice(4).every((c) => c.cmd === 'env') && sent.length <= 6);
  assert.deepEqual(Object.assign({}, ...sent.slice(4).map((c) => c.args)),
    { clouds: 0.9, fog: 0.2, rain: 0.6, snow: 0, wind: 0.3, reset: ['time'] });

  // Escape goes back, then resumes.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await until(async () => (await calls(page)).at(-1)?.cmd === 'resume', 5000, 'resume');

  // Quitting needs a second click within 2.5 s.
  await page.getByRole('button', { name: 'Spiel beenden' }).click();
  assert.notEqual((await calls(page)).at(-1).cmd, 'quit');
  await page.getByRole('button', { name: 'Wirklich beenden?' }).click();
  assert.equal((await calls(page)).at(-1).cmd, 'quit');
  assert.deepEqual(page.errors, []);
});

test('without the game API the pause page hands commands to the game page', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.__msgs = [];
    window.addEventListener('message', (e) => { if (e.data?.vrnx) window.__msgs.push(e.data); });
  });
  await page.goto(pathToFileURL(path.join(overlay, 'pause.html')).href + '?ov=1');
  await page.waitForSelector('body[data-ready="1"]');
  await page.getByRole('button', { name: 'Auf die Straße' }).click();
  await until(async () => (await page.evaluate(() => window.__msgs)).some((m) => m.cmd === 'road'), 5000, 'the message');
  // In multiplayer the traffic, slow-motion, replay and split-screen entries are hidden.
  await page.evaluate(() => window.postMessage({ vrnx: 'status', data: { mp: true } }, '*'));
  await until(async () => !(await page.getByRole('button', { name: 'Verkehr' }).count()), 5000, 'multiplayer menu');
  for (const name of ['Zeitlupe', 'Wiederholung', 'Geteilter Bildschirm']) {
    assert.equal(await page.getByRole('button', { name }).count(), 0, name);
  }
  await context.close();
});

test('the loading page shows the start from loading.json, as text', async () => {
  await writeFile(path.join(overlay, 'loading.json'), JSON.stringify({
    mode: 'sp', server: '', level: 'italy', model: 'modcar_0001', config: 'mod_sport', accent: '#22cc88', language: 'en',
    animations: 'full', time: 1170, weather: 'rain', levelTitle: '<img src=x onerror="window.__hit=1">Italia',
    vehicleName: '<b>Mod</b> Car', brand: 'Brand & <i>Co</i>', configName: 'Sport <script>window.__hit=1</script>', power: 210,
  }));
  const page = await openFilePage('loading.html');
  assert.equal(await page.locator('#lpTitleText').textContent(), '<img src=x onerror="window.__hit=1">Italia');
  assert.equal(await page.locator('#lpCarName').textContent(), '<b>Mod</b> Car');
  assert.equal(await page.locator('#lpBrand').textContent(), 'Brand & <i>Co</i>');
  assert.equal(await page.locator('#lpConfig').textContent(), 'Sport <script>window.__hit=1</script> · 210 kW');
  assert.equal(await page.evaluate(() => window.__hit), undefined, 'no markup from the data runs');
  assert.equal(await page.locator('#lpKind').textContent(), 'Free roam');
  assert.equal(await page.locator('#lpEnv').textContent(), '19:30 · Rain');
  assert.deepEqual(await page.evaluate(() => window.__lua), ['VRNX_ldShown()'], 'it tells the game it is shown, nothing else');
  // Stage texts from the in-game script, also the join script's German messages.
  await page.evaluate(() => window.postMessage({ vrnx: 'stage', text: 'vehicle' }, '*'));
  await until(async () => (await page.locator('#lpStageText').textContent()) === 'Placing the vehicle …', 5000, 'the stage');
  await page.evaluate(() => window.postMessage({ vrnx: 'stage', text: 'Verbinde mit Mein <Server> …' }, '*'));
  await until(async () => (await page.locator('#lpStageText').textContent()) === 'Connecting to Mein <Server> …', 5000, 'the join text');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim()), '#22cc88');
  assert.deepEqual(page.errors, []);
});

// Every game setting the menu sets through "set", on the tab that offers it
// (the HUD tab's first switch is the "hud" command, not a setting).
const SETTINGS_BY_TAB = [
  ['HUD', ['hud', 'uiUnits', 'showNavigationArrows', 'showMissionMarkers', 'showNavigationGroundmarkers']],
  ['Bildschirm', ['vsync', 'GraphicEVCompensation', 'fpsLimitEnabled', 'fpsLimit', 'fpsLimitBackgroundEnabled', 'fpsLimitBackground',
    'GraphicHDREnabled', 'GraphicHDRPeakWhiteNits', 'GraphicHDRPaperWhiteNits']],
  ['Spiel', ['enableSmartRecovery', 'pauseGameOnInstability', 'disableDynamicCollision', 'trafficLoadForFreeroam', 'trafficAmount',
    'enableGasStationsInFreeroam', 'enableDragRaceInFreeroam', 'enableDriftInFreeroam', 'enableTaxiInFreeroam']],
  ['Fahren', ['defaultGearboxBehavior', 'absBehavior', 'escBehavior', 'autoClutch', 'autoThrottle', 'gearboxSafety',
    'startThermalsPreHeated', 'startBrakeThermalsPreHeated']],
  ['Steuerung', ['steeringAutocenterEnabled', 'steeringSlowdownEnabled', 'steeringLimitEnabled', 'steeringUndersteerReductionEnabled',
    'steeringStabilizationEnabled']],
  ['Kamera', ['cameraDriverFov', 'cameraDriverPhysics', 'cameraDriverLookAheadAngle', 'cameraDriverStableHorizon', 'cameraDriverAutocenter',
    'cameraOrbitMaxDynamicFov', 'cameraOrbitFovModifier', 'cameraCollision', 'enableCrashCam']],
  ['Audio', ['AudioMasterVol', 'AudioMusicVol', 'AudioUiVol', 'AudioEnvironmentVol', 'AudioPowerVol', 'AudioForcedInductionVol',
    'AudioTransmissionVol', 'AudioSuspensionVol', 'AudioSurfaceVol', 'AudioCollisionVol', 'AudioAeroVol']],
  ['Grafik', ['GraphicOverallQuality', 'GraphicMeshQuality', 'GraphicTextureQuality', 'GraphicLightingQuality', 'GraphicShadowsQuality',
    'GraphicCloudsQuality', 'GraphicClusteredQuality', 'GraphicGrassDensity', 'GraphicAntialiasType', 'GraphicUpscalingQuality',
    'GraphicUpscalingSharpness', 'PostFXSSAOGeneralEnabled', 'PostFXSSAOGeneralQuality', 'PostFXScreenSpaceShadowsEnabled',
    'PostFXMotionBlurEnabled', 'PostFXMotionBlurStrength', 'PostFXMotionBlurPlayerVehicle', 'PostFXDOFGeneralEnabled',
    'GraphicDynReflectionQuality', 'GraphicDynMirrorsQuality', 'PostFXSSRQuality', 'PostFXSpecularOcclusionEnabled', 'vehicleShadowEnabled']],
  ['VR', ['openXRresolutionScale', 'openXRwindowViewMode', 'openXRhorizonLockDriver', 'openXRsnapTurnDriver', 'openXRsnapTurnUnicycle',
    'openXRsnapTurnUnicycleDegrees', 'openXRfreeCenter', 'openXRuseControllers', 'openXRhandPoseMultiplier',
    'openXRhandPoseDirectionDegrees', 'openXRuiEnabled', 'openXRuiMode', 'openXRuiCurve', 'openXRuiDepth', 'openXRuiWidth', 'openXRuiHeight']],
];

// The settings keys the in-game script accepts for "set".
async function gameSettingKeys() {
  const lua = await readFile(new URL('../../src/ingame/lua/bridge.lua', import.meta.url), 'utf8');
  const list = /local SETTING_KEYS = \{([^}]*)\}/.exec(lua);
  assert.ok(list, 'SETTING_KEYS in bridge.lua');
  return [...list[1].matchAll(/'([^']+)'/g)].map((m) => m[1]);
}

const settingsTab = (page, label) => page.locator('.pz-settings .pz-tabs button').filter({ hasText: new RegExp(`^${label}$`) });
const tabKeys = (page) => page.locator('.pz-set-rows [data-key]').evaluateAll((rows) => rows.map((r) => r.dataset.key));

async function slide(page, key, value) {
  await page.locator(`.pz-set-rows [data-key="${key}"] input[type=range]`).evaluate((input, v) => {
    input.value = String(v);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

test('the settings tabs offer every game setting, and a change sets it in the game', async () => {
  const offered = SETTINGS_BY_TAB.flatMap(([, keys]) => keys).filter((k) => k !== 'hud');
  const accepted = await gameSettingKeys();
  assert.equal(accepted.length, 94);
  assert.deepEqual([...offered].sort(), [...accepted].sort(), 'each key the game takes, once');

  const page = await openFilePage('pause.html?ov=1');
  await page.evaluate(() => window.postMessage({ vrnx: 'status', data: { level: 'italy', model: 'pickup', mp: false, hud: true,
    aaModes: { keys: ['fxaa', 'smaa', 'dlss'] },
    set: { autoClutch: 1, showNavigationArrows: true, absBehavior: 'realistic', GraphicUpscalingQuality: 0.6, GraphicAntialiasType: 'dlss',
      AudioForcedInductionVol: 0.4, cameraDriverPhysics: 40 } } }, '*'));
  await until(async () => (await page.locator('#pzWhere b').textContent()) !== 'Pause', 5000, 'the status');
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  for (const [label, keys] of SETTINGS_BY_TAB) {
    await settingsTab(page, label).click();
    assert.deepEqual(await tabKeys(page), keys, `tab ${label}`);
  }

  const before = (await calls(page)).length;
  await settingsTab(page, 'HUD').click();
  await page.locator('[data-key="hud"] input').click();
  await page.locator('[data-key="showNavigationArrows"] input').click();
  await settingsTab(page, 'Fahren').click();
  await page.locator('[data-key="absBehavior"] select').selectOption('off');
  await page.locator('[data-key="autoClutch"] input').click();
  await settingsTab(page, 'Grafik').click();
  const scale = page.locator('[data-key="GraphicUpscalingQuality"] select');
  assert.equal(await scale.inputValue(), '0.588', 'the stored scale snaps to the nearest choice');
  await scale.selectOption('0.5');
  const aa = page.locator('[data-key="GraphicAntialiasType"] select');
  assert.deepEqual(await aa.locator('option').evaluateAll((o) => o.map((x) => x.value)), ['fxaa', 'smaa', 'dlss'], 'the modes the game reports');
  assert.equal(await aa.inputValue(), 'dlss');
  await settingsTab(page, 'Audio').click();
  assert.equal(await page.locator('[data-key="AudioForcedInductionVol"] .range-val').textContent(), '40 %');
  await slide(page, 'AudioForcedInductionVol', 0.65);
  await until(async () => (await calls(page)).length >= before + 6, 5000, 'the slider command');
  await settingsTab(page, 'VR').click();
  await slide(page, 'openXRhandPoseDirectionDegrees', -30);
  await until(async () => (await calls(page)).length >= before + 7, 5000, 'the VR slider command');

  assert.deepEqual((await calls(page)).slice(before), [
    { cmd: 'hud', args: {} },
    { cmd: 'set', args: { key: 'showNavigationArrows', value: false } },
    { cmd: 'set', args: { key: 'absBehavior', value: 'off' } },
    { cmd: 'set', args: { key: 'autoClutch', value: 0 } },
    { cmd: 'set', args: { key: 'GraphicUpscalingQuality', value: 0.5 } },
    { cmd: 'set', args: { key: 'AudioForcedInductionVol', value: 0.65 } },
    { cmd: 'set', args: { key: 'openXRhandPoseDirectionDegrees', value: -30 } },
  ]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the settings tabs in English leave no German behind', async () => {
  const page = await openFilePage('pause.html?ov=1', { lang: 'en' });
  await page.evaluate(() => window.postMessage({ vrnx: 'status', data: { level: 'italy', mp: false, aaModes: { keys: ['fxaa', 'vendorAA'] } } }, '*'));
  await until(async () => (await page.locator('#pzWhere b').textContent()) !== 'Pause', 5000, 'the status');
  await page.getByRole('button', { name: 'Settings' }).click();
  const tabs = page.locator('.pz-settings .pz-tabs button');
  assert.equal(await tabs.count(), SETTINGS_BY_TAB.length);
  for (let i = 0; i < SETTINGS_BY_TAB.length; i += 1) {
    await tabs.nth(i).click();
    const left = await page.evaluate(async () => (await import('./js/i18n.js')).untranslatedIn(document.getElementById('pzView')));
    assert.deepEqual(left, [], `tab ${SETTINGS_BY_TAB[i][0]}`);
  }
  // A mode only the game knows keeps its own name.
  await tabs.nth(SETTINGS_BY_TAB.findIndex(([label]) => label === 'Grafik')).click();
  assert.equal(await page.locator('[data-key="GraphicAntialiasType"] option[value="vendorAA"]').textContent(), 'vendorAA');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('as a page of the launcher the settings go to /api/ingame', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const posted = [];
  await page.route('**/api/ingame', (route) => {
    if (route.request().method() === 'POST') posted.push(route.request().postDataJSON());
    route.fulfill({ contentType: 'application/json', body: JSON.stringify({
      ingame: { menuSeq: 1, status: { level: 'italy', mp: false, set: { fpsLimitBackground: 30 } } }, pauseWindow: false }) });
  });
  await page.goto(`${launcher.url}/pause.html`);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 30000 });
  await until(async () => (await page.locator('#pzWhere b').textContent()) !== 'Pause', 5000, 'the status');
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await settingsTab(page, 'Bildschirm').click();
  assert.equal(await page.locator('[data-key="fpsLimitBackground"] .range-val').textContent(), '30');
  await slide(page, 'fpsLimitBackground', 45);
  await until(() => posted.length > 0, 5000, 'the command');
  assert.deepEqual(posted, [{ cmd: 'set', args: { key: 'fpsLimitBackground', value: 45 } }]);
  await context.close();
});
