// What the Einstellungen page edits: the game's settings keys by tab, with
// the kind of control and its range, and the anti-aliasing rules.
const QUALITY = [['Lowest', 'Sehr niedrig'], ['Low', 'Niedrig'], ['Normal', 'Normal'], ['High', 'Hoch'], ['Ultra', 'Ultra']];
const DYNAMIC = [['Disabled', 'Aus'], ...QUALITY];
const q = (key, label) => ({ key, label, kind: 'choice', options: QUALITY });
const dq = (key, label) => ({ key, label, kind: 'choice', options: DYNAMIC });
const on = (key, label) => ({ key, label, kind: 'toggle' });
const num = (key, label, min, max, step, unit = '') => ({ key, label, kind: 'slider', min, max, step, unit });
const pick = (key, label, options) => ({ key, label, kind: 'choice', options });

export const GAME_TABS = {
  graphics: [
    { title: 'Qualität', rows: [
      q('GraphicOverallQuality', 'Gesamtqualität'), q('GraphicMeshQuality', 'Modelle'), q('GraphicTextureQuality', 'Texturen'),
      q('GraphicLightingQuality', 'Beleuchtung'), q('GraphicShadowsQuality', 'Schatten'), q('GraphicTerrainQuality', 'Gelände'),
      q('GraphicCloudsQuality', 'Wolken'), q('GraphicClusteredQuality', 'Lichtquellen'),
      pick('GraphicAnisotropic', 'Anisotrope Filterung', [[0, 'Aus'], [2, '2×'], [4, '4×'], [8, '8×'], [16, '16×']]),
      num('GraphicGrassDensity', 'Grasdichte', 0, 1, 0.05), num('GraphicMaxDecalCount', 'Max. Decals', 500, 20000, 500),
      on('lowFovDetailEnabled', 'Mehr Details bei kleinem Sichtfeld'),
    ] },
    { title: 'Effekte', rows: [
      on('PostFXSSAOGeneralEnabled', 'Umgebungsverdeckung (SSAO)'), q('PostFXSSAOGeneralQuality', 'SSAO-Qualität'),
      on('PostFXScreenSpaceShadowsEnabled', 'Screen-Space-Schatten'), on('PostFXMotionBlurEnabled', 'Bewegungsunschärfe'),
      num('PostFXMotionBlurStrength', 'Stärke der Bewegungsunschärfe', 0, 0.5, 0.01),
      on('PostFXMotionBlurPlayerVehicle', 'Bewegungsunschärfe am eigenen Fahrzeug'), on('PostFXDOFGeneralEnabled', 'Tiefenunschärfe'),
      dq('GraphicDynReflectionQuality', 'Dynamische Reflexionen'), num('GraphicDynReflectionFacesPerupdate', 'Reflexions-Seiten pro Update', 1, 6, 1),
      dq('GraphicDynMirrorsQuality', 'Spiegel'), pick('PostFXSSRQuality', 'Screen-Space-Reflexionen', [['Off', 'Aus'], ['Low', 'Niedrig'], ['Medium', 'Mittel'], ['High', 'Hoch']]),
      on('PostFXSpecularOcclusionEnabled', 'Glanzlicht-Verdeckung'), on('vehicleShadowEnabled', 'Fahrzeugschatten'),
      on('lastSplitCastersEnabled', 'Schatten in der Ferne'),
    ] },
  ],
  display: [
    { title: 'Bild', rows: [
      pick('GraphicDisplayModes', 'Anzeigemodus', [['Window', 'Fenster'], ['Borderless', 'Randloses Fenster'], ['Fullscreen', 'Vollbild']]),
      pick('GraphicDisplayResolutions', 'Auflösung', ['1280 720', '1600 900', '1920 1080', '2560 1440', '3440 1440', '3840 2160'].map((r) => [r, r.replace(' ', ' × ')])),
      pick('GraphicDisplayRefreshRates', 'Bildwiederholrate', [60, 75, 100, 120, 144, 165, 240].map((r) => [r, `${r} Hz`])),
      on('vsync', 'V-Sync'), num('GraphicEVCompensation', 'Belichtung', -3, 3, 0.1, ' EV'),
      { key: 'GraphicGPU', label: 'Grafikkarte', kind: 'choice', options: [] },
      num('uiContentScale', 'Größe der Spieloberfläche', 0.5, 2, 0.05), on('GraphicTripleMonitorEnabled', 'Drei Monitore'),
    ] },
    { title: 'Bildrate', rows: [
      on('fpsLimitEnabled', 'FPS begrenzen'), num('fpsLimit', 'FPS-Grenze', 30, 500, 1),
      on('fpsLimitBackgroundEnabled', 'FPS im Hintergrund begrenzen'), num('fpsLimitBackground', 'FPS im Hintergrund', 5, 120, 1),
    ] },
    { title: 'HDR', rows: [
      on('GraphicHDREnabled', 'HDR'), num('GraphicHDRPeakWhiteNits', 'Spitzenhelligkeit', 400, 10000, 50, ' nits'),
      num('GraphicHDRPaperWhiteNits', 'Papierweiß', 80, 500, 5, ' nits'), num('GraphicHDRUiMultiplier', 'Helligkeit der Oberfläche', 0.1, 8, 0.1),
    ] },
  ],
  driving: [
    { title: 'Fahrhilfen', rows: [
      pick('defaultGearboxBehavior', 'Getriebe', [['arcade', 'Arcade'], ['realistic', 'Realistisch']]),
      on('autoClutch', 'Automatische Kupplung'), on('autoThrottle', 'Automatisches Gas beim Schalten'), on('gearboxSafety', 'Getriebeschutz'),
      pick('absBehavior', 'ABS', [['realistic', 'Realistisch'], ['arcade', 'Arcade'], ['off', 'Aus']]),
      pick('escBehavior', 'ESP', [['realistic', 'Realistisch'], ['arcade', 'Arcade'], ['off', 'Aus']]),
      pick('spawnVehicleIgnitionLevel', 'Zündung beim Erscheinen', [[0, 'Aus'], [1, 'Zubehör'], [2, 'Zündung an'], [3, 'Motor läuft']]),
      on('startThermalsPreHeated', 'Motor vorgewärmt'), on('startBrakeThermalsPreHeated', 'Bremsen vorgewärmt'),
    ] },
    { title: 'Lenkung', rows: [
      on('steeringAutocenterEnabled', 'Automatische Rückstellung'), on('steeringSlowdownEnabled', 'Langsamer lenken bei Tempo'),
      on('steeringLimitEnabled', 'Lenkbegrenzung bei Tempo'), on('steeringUndersteerReductionEnabled', 'Untersteuern mindern'),
      on('steeringStabilizationEnabled', 'Lenkstabilisierung'),
    ] },
  ],
  camera: [
    { title: 'Fahrerkamera', rows: [
      num('cameraDriverFov', 'Sichtfeld', 30, 120, 1, '°'), num('cameraDriverPhysics', 'Kamerabewegung', 0, 100, 1, ' %'),
      num('cameraDriverLookAheadAngle', 'Blick in die Kurve', 0, 30, 1, '°'), on('cameraDriverAutocenter', 'Automatisch zentrieren'),
      on('cameraDriverAllowSeatAdjustments', 'Sitzverstellung erlauben'),
    ] },
    { title: 'Außenkamera', rows: [
      on('cameraOrbitSmoothing', 'Weiche Verfolgung'), on('cameraCollision', 'Kamerakollision'),
      num('cameraOrbitMaxDynamicFov', 'Dynamisches Sichtfeld', 0, 30, 1, '°'), num('cameraTransitionTime', 'Übergangszeit', 0, 1000, 10, ' ms'),
      on('enableCrashCam', 'Crash-Kamera'),
    ] },
  ],
  audio: [
    { title: 'Lautstärke', rows: [
      ['AudioMasterVol', 'Gesamt'], ['AudioMusicVol', 'Musik'], ['AudioUiVol', 'Oberfläche'], ['AudioEnvironmentVol', 'Umgebung'],
      ['AudioIntercomVol', 'Beifahrer'], ['AudioPowerVol', 'Motor'], ['AudioForcedInductionVol', 'Turbo und Kompressor'],
      ['AudioTransmissionVol', 'Getriebe'], ['AudioSuspensionVol', 'Fahrwerk'], ['AudioSurfaceVol', 'Fahrbahn'],
      ['AudioCollisionVol', 'Kollisionen'], ['AudioAeroVol', 'Fahrtwind'], ['AudioLfeVol', 'Subwoofer'],
    ].map(([key, label]) => ({ key, label, kind: 'slider', min: 0, max: 1, step: 0.01, percent: true })) },
    { title: 'Ausgabe', rows: [on('AudioEnableStereoHeadphones', 'Kopfhörer-Stereo'), on('AudioMuteOnWindowLoseFocus', 'Stumm im Hintergrund')] },
  ],
  gameplay: [
    { title: 'Verkehr', rows: [
      on('trafficLoadForFreeroam', 'Verkehr im Freien Fahren'), num('trafficAmount', 'Fahrzeuge im Verkehr', 0, 40, 1),
      on('trafficParkedVehicles', 'Geparkte Fahrzeuge'), num('trafficParkedAmount', 'Geparkte Fahrzeuge (Anzahl)', 0, 60, 1),
      on('trafficSimpleVehicles', 'Einfache Verkehrsfahrzeuge'), on('trafficAllowMods', 'Mod-Fahrzeuge im Verkehr'),
    ] },
    { title: 'Freies Fahren', rows: [
      on('enableGasStationsInFreeroam', 'Tankstellen'), on('enableDragRaceInFreeroam', 'Dragrennen'), on('enableDriftInFreeroam', 'Drift-Wertung'),
      on('showMissionMarkers', 'Missionsmarker'), on('showNavigationArrows', 'Navigationspfeile'),
    ] },
    { title: 'Einheiten', rows: [
      pick('uiUnits', 'Einheiten', [['metric', 'Metrisch'], ['imperial', 'Imperial']]),
      pick('uiUnitPower', 'Leistung', [['hp', 'PS (hp)'], ['kw', 'kW'], ['bhp', 'bhp']]),
      pick('uiUnitTemperature', 'Temperatur', [['c', '°C'], ['f', '°F'], ['k', 'K']]),
      pick('uiUnitPressure', 'Druck', [['bar', 'bar'], ['psi', 'psi'], ['kpa', 'kPa']]),
    ] },
    { title: 'Online und Stabilität', rows: [
      pick('onlineFeatures', 'Online-Funktionen', [['enable', 'An'], ['disable', 'Aus'], ['ask', 'Nachfragen']]),
      on('richPresenceDiscord', 'Discord-Status'), on('pauseGameOnInstability', 'Pause bei Instabilität'), on('modAutoUpdates', 'Mods automatisch aktualisieren'),
    ] },
  ],
};

export const VR_ROWS = [
  num('openXRresolutionScale', 'Auflösung', 0.25, 1, 0.05),
  pick('openXRwindowViewMode', 'Bild im Fenster', [['both', 'Beide Augen'], ['left', 'Linkes Auge'], ['none', 'Keins']]),
  on('openXRhorizonLockDriver', 'Horizont fixieren'), on('openXRsnapTurnDriver', 'Ruckweise drehen'), on('openXRfreeCenter', 'Freie Mitte'),
  on('openXRuseControllers', 'VR-Controller benutzen'), on('openXRuiEnabled', 'Oberfläche in VR'),
  pick('openXRuiMode', 'Art der Oberfläche', [['head', 'Am Kopf'], ['world', 'Im Raum']]),
  num('openXRuiDepth', 'Abstand der Oberfläche', 0, 3, 0.05, ' m'), num('openXRuiWidth', 'Breite der Oberfläche', 0, 4, 0.05, ' m'),
];

export const AA_MODES = [
  ['off', 'Aus'], ['fxaa', 'FXAA'], ['smaa', 'SMAA'], ['smaaT2x', 'SMAA T2x'],
  ['dlss', 'NVIDIA DLSS'], ['fsr3', 'AMD FSR 3'], ['fsr4', 'AMD FSR 4'], ['xess', 'Intel XeSS'],
];
export const UPSCALERS = new Set(['dlss', 'fsr3', 'fsr4', 'xess', 'fsrCustom', 'smaaT2x']);
export const RENDER_SCALES = [
  [1, 'Nativ (DLAA / Native AA)'], [0.667, 'Qualität (67 %)'], [0.588, 'Ausgewogen (59 %)'],
  [0.5, 'Leistung (50 %)'], [0.333, 'Ultra-Leistung (33 %)'],
];

// The mode as the game's two keys say it.
export function aaMode(values) {
  const aa = values.GraphicAntialias;
  if (aa === false || aa === 0 || aa === '0' || aa === 'false') return 'off';
  return values.GraphicAntialiasType || 'fxaa';
}

// Which modes the graphics card offers; an unknown card offers all.
export function aaAvailable(mode, gpu) {
  const name = String(gpu || '');
  if (!name) return true;
  if (mode === 'dlss') return /nvidia/i.test(name) && /\bRTX\b/.test(name);
  if (mode === 'fsr4') return /radeon|amd/i.test(name) && /RX 9\d{3}/.test(name);
  return true;
}

// A slider's value as the settings pages show it.
export function formatSetting(row, v) {
  if (row.percent) return `${Math.round(v * 100)} %`;
  const digits = row.step < 0.01 ? 3 : row.step < 0.1 ? 2 : row.step < 1 ? 1 : 0;
  return `${Number(v).toFixed(digits)}${row.unit || ''}`;
}

// The game keeps switches as 1/0 or true/false; a change keeps its type.
export const truthy = (v) => v === true || v === 1 || v === '1' || v === 'true';
export const asType = (old, on) => (typeof old === 'number' ? (on ? 1 : 0) : on);

export function nearestScale(v) {
  const x = Number(v);
  const want = Number.isFinite(x) && x > 0 ? x : 0.667;
  let best = RENDER_SCALES[0][0];
  for (const [s] of RENDER_SCALES) if (Math.abs(s - want) < Math.abs(best - want)) best = s;
  return best;
}

export function internalResolution(res, scale) {
  const [w, h] = String(res || '1920 1080').trim().split(/\s+/).map(Number);
  if (!w || !h) return '';
  return `${Math.round(w * scale)} × ${Math.round(h * scale)}`;
}

// The choice a stored value stands for. The game keeps some numbers as text
// ("144", "16") and may write a word in another letter case, so a value
// matches an option by its text, then by number, then ignoring case. A value
// no option matches is offered as a choice of its own, so it is shown as it
// is and kept until the user picks another; a missing value selects nothing
// (shown as "–") while every option stays on offer.
export function choiceFor(options, value) {
  const all = options.map(([v, label]) => ({ value: v, label }));
  if (value == null || value === '') return { options: all, current: null };
  const text = String(value);
  const num = typeof value === 'boolean' || text.trim() === '' ? NaN : Number(text);
  const found = all.find((o) => String(o.value) === text)
    ?? (Number.isFinite(num) ? all.find((o) => typeof o.value === 'number' && o.value === num) : undefined)
    ?? (typeof value === 'string' ? all.find((o) => String(o.value).toLowerCase() === text.toLowerCase()) : undefined);
  if (found) return { options: all, current: found.value };
  return { options: [{ value, label: text }, ...all], current: value };
}
