// The game settings the pause page offers, by tab. Each row sets one of the
// game's own settings keys through the "set" command; the screen tab sends
// "display", the HUD switch "hud" and the VR tab "vr".
const onOff = { kind: 'bool' };
const pct = (v) => `${Math.round(v * 100)} %`;
const vol = (key, label) => ({ key, label, kind: 'range', min: 0, max: 1, step: 0.05, show: pct });
const quality = (key, label) => ({
  key, label, kind: 'choice',
  options: [['Lowest', 'Sehr niedrig'], ['Low', 'Niedrig'], ['Normal', 'Mittel'], ['High', 'Hoch'], ['Ultra', 'Ultra']],
});

export const SETTINGS_TABS = [
  {
    id: 'hud', label: 'HUD', rows: [
      { cmd: 'hud', label: 'HUD anzeigen', kind: 'toggle', statusKey: 'hud' },
      { key: 'uiUnits', label: 'Einheiten', kind: 'choice', options: [['metric', 'Metrisch'], ['imperial', 'Imperial']] },
      { key: 'showNavigationArrows', label: 'Navigationspfeile', ...onOff },
      { key: 'showMissionMarkers', label: 'Missionsmarker', ...onOff },
      { key: 'showNavigationGroundmarkers', label: 'Bodenmarkierungen', ...onOff },
    ],
  },
  {
    id: 'screen', label: 'Bildschirm', rows: [
      { display: true },
      { key: 'vsync', label: 'V-Sync', ...onOff },
      { key: 'fpsLimitEnabled', label: 'FPS-Begrenzung', ...onOff },
      { key: 'fpsLimit', label: 'FPS-Grenze', kind: 'range', min: 30, max: 240, step: 5, show: (v) => `${Math.round(v)} FPS` },
      { key: 'fpsLimitBackgroundEnabled', label: 'FPS im Hintergrund begrenzen', ...onOff },
      { key: 'GraphicHDREnabled', label: 'HDR', ...onOff },
    ],
  },
  {
    id: 'game', label: 'Spiel', rows: [
      { key: 'enableSmartRecovery', label: 'Intelligentes Zurücksetzen', ...onOff },
      { key: 'pauseGameOnInstability', label: 'Bei Instabilität pausieren', ...onOff },
      { key: 'disableDynamicCollision', label: 'Dynamische Kollision aus', ...onOff },
      { key: 'trafficLoadForFreeroam', label: 'Verkehr in der freien Fahrt', ...onOff },
      { key: 'enableGasStationsInFreeroam', label: 'Tankstellen', ...onOff },
      { key: 'enableDragRaceInFreeroam', label: 'Dragrennen', ...onOff },
      { key: 'enableDriftInFreeroam', label: 'Drift-Zonen', ...onOff },
      { key: 'enableTaxiInFreeroam', label: 'Taxi-Aufträge', ...onOff },
    ],
  },
  {
    id: 'drive', label: 'Fahren', rows: [
      { key: 'defaultGearboxBehavior', label: 'Getriebe', kind: 'choice', options: [['arcade', 'Arcade'], ['realistic', 'Realistisch']] },
      { key: 'absBehavior', label: 'ABS', kind: 'choice', options: [['realistic', 'Realistisch'], ['arcade', 'Immer an'], ['off', 'Aus']] },
      { key: 'escBehavior', label: 'ESP', kind: 'choice', options: [['realistic', 'Realistisch'], ['arcade', 'Immer an'], ['off', 'Aus']] },
      { key: 'autoClutch', label: 'Automatische Kupplung', ...onOff },
      { key: 'autoThrottle', label: 'Automatisches Gas', ...onOff },
      { key: 'gearboxSafety', label: 'Getriebeschutz', ...onOff },
      { key: 'startThermalsPreHeated', label: 'Motor vorgewärmt', ...onOff },
      { key: 'startBrakeThermalsPreHeated', label: 'Bremsen vorgewärmt', ...onOff },
    ],
  },
  {
    id: 'controls', label: 'Steuerung', rows: [
      { key: 'steeringAutocenterEnabled', label: 'Lenkung zentriert sich', ...onOff },
      { key: 'steeringSlowdownEnabled', label: 'Lenkung verlangsamen', ...onOff },
      { key: 'steeringLimitEnabled', label: 'Lenkwinkel begrenzen', ...onOff },
      { key: 'steeringUndersteerReductionEnabled', label: 'Untersteuern verringern', ...onOff },
      { key: 'steeringStabilizationEnabled', label: 'Lenkung stabilisieren', ...onOff },
    ],
  },
  {
    id: 'camera', label: 'Kamera', rows: [
      { key: 'cameraDriverFov', label: 'Sichtfeld Fahrer', kind: 'range', min: 30, max: 120, step: 1, show: (v) => `${Math.round(v)}°` },
      { key: 'cameraDriverPhysics', label: 'Kopfbewegung', kind: 'range', min: 0, max: 1, step: 0.05, show: pct },
      { key: 'cameraDriverLookAheadAngle', label: 'Vorausblick', kind: 'range', min: 0, max: 1, step: 0.05, show: pct },
      { key: 'cameraDriverStableHorizon', label: 'Stabiler Horizont', kind: 'range', min: 0, max: 1, step: 0.05, show: pct },
      { key: 'cameraDriverAutocenter', label: 'Kamera zentriert sich', ...onOff },
      { key: 'cameraCollision', label: 'Kamerakollision', ...onOff },
      { key: 'enableCrashCam', label: 'Crash-Kamera', ...onOff },
    ],
  },
  {
    id: 'audio', label: 'Audio', rows: [
      vol('AudioMasterVol', 'Gesamtlautstärke'), vol('AudioMusicVol', 'Musik'), vol('AudioUiVol', 'Oberfläche'),
      vol('AudioEnvironmentVol', 'Umgebung'), vol('AudioPowerVol', 'Motor'), vol('AudioTransmissionVol', 'Getriebe'),
      vol('AudioSurfaceVol', 'Reifen & Boden'), vol('AudioCollisionVol', 'Kollisionen'), vol('AudioAeroVol', 'Fahrtwind'),
    ],
  },
  {
    id: 'graphics', label: 'Grafik', rows: [
      quality('GraphicOverallQuality', 'Gesamtqualität'),
      quality('GraphicTextureQuality', 'Texturen'),
      quality('GraphicShadowsQuality', 'Schatten'),
      quality('GraphicLightingQuality', 'Beleuchtung'),
      { key: 'PostFXMotionBlurEnabled', label: 'Bewegungsunschärfe', ...onOff },
      { key: 'PostFXDOFGeneralEnabled', label: 'Tiefenschärfe', ...onOff },
      { key: 'PostFXSSAOGeneralEnabled', label: 'Umgebungsverdeckung', ...onOff },
      { key: 'vehicleShadowEnabled', label: 'Fahrzeugschatten', ...onOff },
      { key: 'GraphicGrassDensity', label: 'Grasdichte', kind: 'range', min: 0, max: 1, step: 0.05, show: pct },
    ],
  },
  { id: 'vr', label: 'VR', rows: [{ vr: true }] },
];
