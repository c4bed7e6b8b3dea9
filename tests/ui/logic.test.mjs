// Plain logic of the window: translation lookup, German formats, server-name
// colour codes and the launch overlay's rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tr, normLang, addTable } from '../../ui/js/i18n.js';
import { fmtInt, fmtNum, fmtSize, fmtAgo } from '../../ui/js/format.js';
import { parseCodes, plainName } from '../../ui/js/colorcodes.js';
import { creepBar, runningBar, readGameState, hostStatus, sessionCode, doneStatus, stepsFor, NO_WINDOW } from '../../ui/js/launchsteps.js';
import { urlPart, levelImg, vehImg } from '../../ui/js/api.js';

addTable(`
Sedan|Sedan|Berline|Седан
# Varianten|# variants|# variantes|# вариантов
# von # Spielern|# of # players|# sur # joueurs|# из # игроков
`);

test('translation: exact, template, split and language rules', () => {
  const cases = [
    // [text, lang, expected]
    ['Beenden', 'en', 'Quit'],
    ['Beenden', 'fr', 'Quitter'],
    ['Beenden', 'ru', 'Выход'],
    ['Beenden', 'de', 'Beenden'],
    ['Beenden', 'es', 'Quit'], // unknown languages read English
    ['Beenden', '', 'Quit'],
    ['  Beenden\n', 'en', '  Quit\n'], // surrounding white space is kept
    ['18 Varianten', 'en', '18 variants'],
    ['18 Varianten', 'ru', '18 вариантов'],
    ['3 von 16 Spielern', 'fr', '3 sur 16 joueurs'], // numbers go back in order
    ['2,5 Varianten', 'en', '2,5 variants'], // decimal numbers count as one number
    ['Sedan · 18 Varianten', 'en', 'Sedan · 18 variants'], // split, then each piece
    ['Sedan · Unbekannt', 'fr', 'Berline · Unbekannt'], // an unknown piece stays
    ['Daten konnten nicht geladen werden: HTTP 500', 'en', 'Data could not be loaded: HTTP 500'],
    ['Spielfenster ist da – die Karte wird geladen …', 'en', 'Game window is up – loading the map …'], // exact beats split
    ['Völlig unbekannt', 'en', 'Völlig unbekannt'],
    ['12 online', 'ru', '12 онлайн'],
    ['1234', 'en', '1234'],
  ];
  for (const [text, lang, want] of cases) assert.equal(tr(text, lang), want, `${JSON.stringify(text)} → ${lang}`);
  assert.equal(normLang('DE'), 'de');
  assert.equal(normLang('ru'), 'ru');
  assert.equal(normLang('es'), 'en');
});

test('translation table: every line has four columns and no German text twice', async () => {
  const { default: shell } = await import('../../ui/js/i18n/shell.js');
  const { default: play } = await import('../../ui/js/i18n/play.js');
  for (const [name, table] of [['shell', shell], ['play', play]]) {
    const seen = new Set();
    for (const raw of table.split('\n')) {
      const line = raw.trim();
      if (!line || line.startsWith('//')) continue;
      const cols = line.split('|');
      assert.equal(cols.length, 4, `${name}: ${line}`);
      for (const c of cols) assert.ok(c.trim(), `${name}: empty column in ${line}`);
      const hashes = (s) => (s.match(/#/g) || []).length;
      if (cols[0].includes('#')) for (const c of cols.slice(1)) assert.equal(hashes(c), hashes(cols[0]), `${name}: placeholders in ${line}`);
      assert.ok(!seen.has(cols[0]), `${name}: ${cols[0]} twice`);
      seen.add(cols[0]);
    }
  }
});

test('German number, size and time formats', () => {
  assert.equal(fmtInt(1234567), '1.234.567');
  assert.equal(fmtInt(999.6), '1.000');
  assert.equal(fmtNum(3.14159, 2), '3,14');
  assert.equal(fmtNum(1500, 1), '1.500,0');
  const sizes = [
    [0, '–'], [-5, '–'], [512, '1 KB'], [999_400, '999 KB'], [1_000_000, '1,0 MB'], [12_340_000, '12,3 MB'],
    [99_940_000, '99,9 MB'], [100_000_000, '100 MB'], [456_700_000, '457 MB'], [1_000_000_000, '1,0 GB'], [2_345_000_000, '2,3 GB'],
  ];
  for (const [b, want] of sizes) assert.equal(fmtSize(b), want, `${b} bytes`);
  const now = Date.UTC(2026, 11, 15, 12, 0, 0);
  const ago = [
    [30e3, 'gerade eben'], [89e3, 'gerade eben'], [90e3, 'vor 2 min'], [59 * 60e3, 'vor 59 min'],
    [3600e3, 'vor 1 h'], [23 * 3600e3, 'vor 23 h'], [86400e3, 'vor 1 Tagen'], [29 * 86400e3, 'vor 29 Tagen'],
  ];
  for (const [d, want] of ago) assert.equal(fmtAgo(now - d, now), want, `${d} ms ago`);
  assert.equal(fmtAgo(now - 40 * 86400e3, now), new Date(now - 40 * 86400e3).toLocaleDateString('de-DE'));
});

test('server-name colour codes become runs; the plain form drops them', () => {
  assert.deepEqual(parseCodes('^1Blue ^lBold^r plain^pnext'), [
    { text: 'Blue ', color: '1', bold: false, underline: false, italic: false, strike: false },
    { text: 'Bold', color: '1', bold: true, underline: false, italic: false, strike: false },
    { text: ' plain', color: null, bold: false, underline: false, italic: false, strike: false },
    { br: true },
    { text: 'next', color: null, bold: false, underline: false, italic: false, strike: false },
  ]);
  const styled = parseCodes('^n^o^mx')[0];
  assert.deepEqual([styled.underline, styled.italic, styled.strike], [true, true, true]);
  // Unknown codes and markup stay text.
  assert.deepEqual(parseCodes('^z<b>x</b>^').map((r) => r.text), ['^z<b>x</b>^']);
  assert.equal(plainName('^e[DE] ^lFreeroam^r ^a24/7^pCity'), '[DE] Freeroam 24/7 City');
});

test('image URLs can stand inside a CSS url()', () => {
  assert.equal(urlPart("it's (new)"), 'it%27s%20%28new%29');
  assert.equal(levelImg('west_coast_usa', 0, 240), '/api/levelimg?id=west_coast_usa&i=0&w=240');
  assert.equal(vehImg('etk800', "856x (A)"), '/api/vehimg?m=etk800&c=856x%20%28A%29');
  assert.equal(vehImg('pickup'), '/api/vehimg?m=pickup');
});

test('overlay bar: creeps from 4 % towards 70 %, then follows the running game', () => {
  assert.equal(creepBar(0), 4);
  assert.ok(Math.abs(creepBar(25) - (4 + 66 * (1 - Math.exp(-1)))) < 1e-9);
  assert.ok(creepBar(10) < creepBar(20));
  assert.ok(creepBar(1000) <= 70);
  assert.equal(runningBar('sp', 0), 78);
  assert.ok(Math.abs(runningBar('sp', 10) - 89) < 1e-9);
  assert.equal(runningBar('sp', 60), 99);
  assert.equal(runningBar('host', 60), 92);
});

test('overlay: what each game state means', () => {
  const t0 = 1_000_000;
  const ctx = (over) => ({ mode: 'sp', wait: false, openedAt: t0, runningSince: null, autoJoin: true, ...over });
  // starting: the second step only after 5 s
  assert.equal(readGameState(ctx(), { phase: 'starting', started: t0 }, t0 + 3000).step, null);
  const s5 = readGameState(ctx(), { phase: 'starting', started: t0 }, t0 + 5000);
  assert.equal(s5.step, 1);
  assert.equal(s5.status, 'Engine, Mods und Fahrzeugdaten werden initialisiert …');
  assert.equal(readGameState(ctx({ mode: 'mp' }), { phase: 'starting' }, t0 + 6000).status, 'Spiel startet – BeamMP wird verbunden …');
  // running: third step, bar, done after 20 s except for host
  const c = ctx();
  const r0 = readGameState(c, { phase: 'running' }, t0 + 8000);
  assert.deepEqual([r0.step, r0.barMin, r0.done, r0.status], [2, 78, false, 'Spielfenster ist da – die Karte wird geladen …']);
  assert.equal(readGameState(c, { phase: 'running' }, t0 + 28000).done, true);
  const h = ctx({ mode: 'host' });
  readGameState(h, { phase: 'running' }, t0);
  const h30 = readGameState(h, { phase: 'running' }, t0 + 30000);
  assert.deepEqual([h30.done, h30.barMin], [false, 92]);
  assert.equal(readGameState(ctx({ mode: 'mp', autoJoin: false }), { phase: 'running' }, t0).status,
    'Spiel läuft – Server im BeamMP-Menü auswählen (Adresse ist kopiert).');
  // exited, error, idle
  assert.equal(readGameState(ctx(), { phase: 'exited' }, t0 + 1000).exited, true);
  assert.equal(readGameState(ctx(), { phase: 'error', error: 'exe fehlt' }, t0).status, 'Start fehlgeschlagen: exe fehlt');
  assert.equal(readGameState(ctx(), { phase: 'error' }, t0).status, 'Start fehlgeschlagen: unbekannter Fehler');
  assert.equal(readGameState(ctx(), { phase: 'idle' }, t0 + 9000).status, null);
  assert.equal(readGameState(ctx(), { phase: 'idle' }, t0 + 11000).status, NO_WINDOW);
});

test('overlay: an own-server start ignores a game state left from an earlier run', () => {
  const t0 = 5_000_000;
  const ctx = { mode: 'host', wait: true, openedAt: t0, runningSince: null };
  const old = readGameState(ctx, { phase: 'exited', started: t0 - 60000 }, t0 + 2000);
  assert.equal(old.exited, false);
  assert.equal(old.pollHost, true);
  assert.equal(readGameState(ctx, { phase: 'running', started: t0 - 1 }, t0 + 140000).pollHost, true);
  assert.equal(readGameState(ctx, { phase: 'running', started: t0 - 1 }, t0 + 151000).status, NO_WINDOW);
  assert.equal(readGameState(ctx, { phase: 'running', started: t0 + 10 }, t0 + 20000).step, 2);
  assert.equal(hostStatus({ state: { error: 'Port belegt' } }), 'Server-Start fehlgeschlagen: Port belegt');
  assert.equal(hostStatus({ state: { playError: 'kein Spiel' } }), 'Start fehlgeschlagen: kein Spiel');
  assert.equal(hostStatus({ state: { msg: 'Lade Server …' } }), 'Lade Server …');
  assert.equal(hostStatus({ state: {} }), 'Server startet …');
});

test('overlay: multiplayer stages', () => {
  const ctx = { mode: 'mp', wait: false, openedAt: 0, runningSince: null };
  const at = (gs) => readGameState(ctx, { phase: 'running', mpJoin: true, ...gs }, 1000);
  assert.equal(at({ mpStage: 'ready' }).done, true);
  assert.deepEqual([at({ mpStage: 'error' }).failed, at({ mpStage: 'error' }).status, at({ mpStage: 'error' }).actions], [true, 'Beitreten fehlgeschlagen.', 'mpError']);
  assert.equal(at({ mpStage: 'error', mpMsg: 'Server voll' }).status, 'Server voll');
  assert.deepEqual([at({ mpStage: 'map' }).step, at({ mpStage: 'map' }).barMin], [3, 85]);
  assert.deepEqual([at({ mpStage: 'mods' }).step, at({ mpStage: 'mods' }).barMin], [2, 60]);
  assert.deepEqual([at({ mpStage: 'connect' }).step, at({ mpStage: 'connect' }).barMin], [2, 45]);
  assert.deepEqual([at({ mpStage: 'launch' }).step, at({ mpStage: 'launch' }).status], [1, 'Spiel startet …']);
  assert.equal(at({}).status, 'Spiel startet – BeamMP wird verbunden …');
  assert.equal(at({ mpStage: 'mods', mpMsg: 'Lade 3 Mods' }).status, 'Lade 3 Mods');
  assert.equal(doneStatus('keep'), 'Viel Spaß! Der Launcher bleibt im Hintergrund geöffnet.');
  assert.equal(doneStatus(undefined), 'Viel Spaß! Der Launcher wartet minimiert, bis du das Spiel beendest.');
  assert.deepEqual(stepsFor('mp'), ['BeamMP starten', 'Spiel starten', 'Verbinden & Mods', 'Karte laden']);
});

test('overlay: the session code of a co-op host', () => {
  assert.equal(sessionCode({ session: null }), null);
  assert.equal(sessionCode({ session: { code: 'BNG-1-2' }, stale: true }), null);
  assert.deepEqual(sessionCode({ session: { code: 'LAN-7', isLocal: true } }), { code: 'LAN-7', label: 'LAN-Code · nur im selben Netzwerk' });
  assert.deepEqual(sessionCode({ session: { code: 'BNG-1-2', isLocal: false } }), { code: 'BNG-1-2', label: 'Einladungscode für deinen Freund' });
});
