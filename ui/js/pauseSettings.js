// The game settings the pause page offers, by tab. Each row sets one of the
// game's own settings keys through the "set" command; the screen tab sends
// "display", the HUD switch "hud" and the VR tab "vr". Keys the launcher's
// Einstellungen page edits too take that page's row (label, control and
// range), so both pages show one setting alike; the rest are defined here.
import { GAME_TABS, VR_ROWS, AA_MODES, RENDER_SCALES } from './pages/settings-model.js';

const on = (key, label) => ({ key, label, kind: 'toggle' });
const num = (key, label, min, max, step, unit = '') => ({ key, label, kind: 'slider', min, max, step, unit });

// The anti-aliasing modes the game can take as GraphicAntialiasType; "off"
// is a different key (GraphicAntialias) the pause menu does not set.
const AA_TYPES = AA_MODES.filter(([m]) => m !== 'off');

const OWN = [
  on('showNavigationGroundmarkers', 'Bodenmarkierungen'),
  on('enableSmartRecovery', 'Intelligentes Zurücksetzen'),
  on('disableDynamicCollision', 'Dynamische Kollision aus'),
  on('enableTaxiInFreeroam', 'Taxi-Aufträge'),
  { ...num('cameraDriverStableHorizon', 'Stabiler Horizont', 0, 1, 0.05), percent: true },
  num('cameraOrbitFovModifier', 'Sichtfeld der Außenkamera', -20, 20, 1, '°'),
  { key: 'GraphicAntialiasType', label: 'Kantenglättung / Upscaling', kind: 'choice', options: AA_TYPES, fromStatus: 'aaModes' },
  { key: 'GraphicUpscalingQuality', label: 'Renderauflösung', kind: 'choice', options: RENDER_SCALES, nearest: true },
  num('GraphicUpscalingSharpness', 'Schärfe', 0, 1, 0.05),
  on('openXRsnapTurnUnicycle', 'Ruckweise drehen zu Fuß'),
  num('openXRsnapTurnUnicycleDegrees', 'Drehschritt zu Fuß', 15, 90, 15, '°'),
  { ...num('openXRuiCurve', 'Krümmung der Oberfläche', 0, 1, 0.05), percent: true },
  num('openXRuiHeight', 'Höhe der Oberfläche', 0, 4, 0.05, ' m'),
  num('openXRhandPoseMultiplier', 'Verstärkung der Handbewegung', 0, 3, 0.05, '×'),
  num('openXRhandPoseDirectionDegrees', 'Neigung der Hände', -90, 90, 1, '°'),
];

const ROWS = new Map([...Object.values(GAME_TABS).flat().flatMap((group) => group.rows), ...VR_ROWS, ...OWN]
  .map((row) => [row.key, row]));

function rows(keys) {
  return keys.map((key) => {
    if (typeof key !== 'string') return key;
    const row = ROWS.get(key);
    if (!row) throw new Error(`pause settings: no row for ${key}`);
    return row;
  });
}

export const SETTINGS_TABS = [
  { id: 'hud', label: 'HUD', rows: rows([
    { cmd: 'hud', label: 'HUD anzeigen', kind: 'toggle', statusKey: 'hud' },
    'uiUnits', 'showNavigationArrows', 'showMissionMarkers', 'showNavigationGroundmarkers',
  ]) },
  { id: 'screen', label: 'Bildschirm', rows: rows([
    { display: true },
    'vsync', 'GraphicEVCompensation', 'fpsLimitEnabled', 'fpsLimit', 'fpsLimitBackgroundEnabled', 'fpsLimitBackground',
    'GraphicHDREnabled', 'GraphicHDRPeakWhiteNits', 'GraphicHDRPaperWhiteNits',
  ]) },
  { id: 'game', label: 'Spiel', rows: rows([
    'enableSmartRecovery', 'pauseGameOnInstability', 'disableDynamicCollision', 'trafficLoadForFreeroam', 'trafficAmount',
    'enableGasStationsInFreeroam', 'enableDragRaceInFreeroam', 'enableDriftInFreeroam', 'enableTaxiInFreeroam',
  ]) },
  { id: 'drive', label: 'Fahren', rows: rows([
    'defaultGearboxBehavior', 'absBehavior', 'escBehavior', 'autoClutch', 'autoThrottle', 'gearboxSafety',
    'startThermalsPreHeated', 'startBrakeThermalsPreHeated',
  ]) },
  { id: 'controls', label: 'Steuerung', rows: rows([
    'steeringAutocenterEnabled', 'steeringSlowdownEnabled', 'steeringLimitEnabled', 'steeringUndersteerReductionEnabled',
    'steeringStabilizationEnabled',
  ]) },
  { id: 'camera', label: 'Kamera', rows: rows([
    'cameraDriverFov', 'cameraDriverPhysics', 'cameraDriverLookAheadAngle', 'cameraDriverStableHorizon', 'cameraDriverAutocenter',
    'cameraOrbitMaxDynamicFov', 'cameraOrbitFovModifier', 'cameraCollision', 'enableCrashCam',
  ]) },
  { id: 'audio', label: 'Audio', rows: rows([
    'AudioMasterVol', 'AudioMusicVol', 'AudioUiVol', 'AudioEnvironmentVol', 'AudioPowerVol', 'AudioForcedInductionVol',
    'AudioTransmissionVol', 'AudioSuspensionVol', 'AudioSurfaceVol', 'AudioCollisionVol', 'AudioAeroVol',
  ]) },
  { id: 'graphics', label: 'Grafik', rows: rows([
    'GraphicOverallQuality', 'GraphicMeshQuality', 'GraphicTextureQuality', 'GraphicLightingQuality', 'GraphicShadowsQuality',
    'GraphicCloudsQuality', 'GraphicClusteredQuality', 'GraphicGrassDensity',
    'GraphicAntialiasType', 'GraphicUpscalingQuality', 'GraphicUpscalingSharpness',
    'PostFXSSAOGeneralEnabled', 'PostFXSSAOGeneralQuality', 'PostFXScreenSpaceShadowsEnabled', 'PostFXMotionBlurEnabled',
    'PostFXMotionBlurStrength', 'PostFXMotionBlurPlayerVehicle', 'PostFXDOFGeneralEnabled', 'GraphicDynReflectionQuality',
    'GraphicDynMirrorsQuality', 'PostFXSSRQuality', 'PostFXSpecularOcclusionEnabled', 'vehicleShadowEnabled',
  ]) },
  { id: 'vr', label: 'VR', rows: rows([
    { vr: true },
    'openXRresolutionScale', 'openXRwindowViewMode', 'openXRhorizonLockDriver', 'openXRsnapTurnDriver', 'openXRsnapTurnUnicycle',
    'openXRsnapTurnUnicycleDegrees', 'openXRfreeCenter', 'openXRuseControllers', 'openXRhandPoseMultiplier',
    'openXRhandPoseDirectionDegrees', 'openXRuiEnabled', 'openXRuiMode', 'openXRuiCurve', 'openXRuiDepth', 'openXRuiWidth',
    'openXRuiHeight',
  ]) },
];

// The choices of a row: those the game reports where it does (a list of
// keys, or an object with "keys"), else the row's own;
// a current value outside them is kept as a choice of its own, so showing the
// row never changes the setting.
export function choicesFor(row, status, current) {
  let options = row.options.map(([value, label]) => ({ value, label }));
  const reported = row.fromStatus ? status?.[row.fromStatus] : null;
  const keys = Array.isArray(reported) ? reported : Array.isArray(reported?.keys) ? reported.keys : null;
  if (keys && keys.length) {
    const names = new Map(options.map((o) => [String(o.value), o.label]));
    options = keys.filter((k) => k !== 'off' && (typeof k === 'string' || typeof k === 'number'))
      .map((k) => (names.has(String(k)) ? { value: k, label: names.get(String(k)) } : { value: k, label: String(k), raw: true }));
  }
  let selected = current;
  if (row.nearest && Number.isFinite(Number(current)) && current !== '' && current != null) {
    const x = Number(current);
    selected = options.reduce((best, o) => (Math.abs(o.value - x) < Math.abs(best.value - x) ? o : best)).value;
  }
  if (selected != null && selected !== '' && !options.some((o) => String(o.value) === String(selected))) {
    options = [{ value: selected, label: String(selected), raw: true }, ...options];
  }
  return { options, selected };
}
