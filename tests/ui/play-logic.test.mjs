// Plain logic of the play pages: defaults, filters, the server list rules and
// the time-and-weather payload. Runs in node without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as sp from '../../ui/js/pages/sp-logic.js';
import * as mp from '../../ui/js/pages/mp-logic.js';
import * as env from '../../ui/js/envModel.js';
import { fitView, clampScale, roadOrder, MIN_ZOOM, MAX_ZOOM } from '../../ui/js/minimap.js';

const L = (id, extra = {}) => ({ id, title: id, biome: '', features: '', authors: '', ...extra });
const V = (model, type = 'Car', extra = {}) => ({
  model, type, name: model, brand: 'B', mod: '', defaultConfig: 'base', configs: [{ id: 'base' }, { id: 'sport' }], ...extra,
});

test('default level: last one, then the preferred list, then the first', () => {
  const cases = [
    { levels: ['a', 'utah', 'italy'], s: { lastLevel: 'UTAH' }, want: 'utah' },
    { levels: ['a', 'utah', 'italy'], s: { lastLevel: 'gone' }, want: 'italy' },
    { levels: ['a', 'Gridmap_V2'], s: {}, want: 'Gridmap_V2' },
    { levels: ['zzz', 'yyy'], s: {}, want: 'zzz' },
    { levels: [], s: {}, want: undefined },
  ];
  for (const c of cases) assert.equal(sp.defaultLevel(c.levels.map((id) => L(id)), c.s)?.id, c.want, JSON.stringify(c));
});

test('a spawn remembered for another level is not used', () => {
  const s = { lastLevel: 'italy', lastSpawn: 'spawn_02' };
  assert.equal(sp.rememberedSpawn(L('Italy'), s), 'spawn_02');
  assert.equal(sp.rememberedSpawn(L('utah'), s), '');
});

test('default vehicle: last model with its configuration, preferred list, first Car, first', () => {
  const vs = [V('trailer1', 'Trailer'), V('car1'), V('PICKUP', 'Truck')];
  assert.deepEqual(pick(sp.defaultVehicle(vs, { lastModel: 'car1', lastConfig: 'SPORT' })), ['car1', 'sport']);
  assert.deepEqual(pick(sp.defaultVehicle(vs, { lastModel: 'nope', lastConfig: 'sport' })), ['PICKUP', 'base']);
  assert.deepEqual(pick(sp.defaultVehicle([V('t', 'Trailer'), V('c2'), V('c3')], {})), ['c2', 'base']);
  assert.deepEqual(pick(sp.defaultVehicle([V('t', 'Trailer'), V('p', 'Prop')], {})), ['t', 'base']);
  // the last configuration only counts for the last model
  assert.deepEqual(pick(sp.defaultVehicle(vs, { lastModel: '', lastConfig: 'sport' })), ['PICKUP', 'base']);
  function pick(d) { return [d.vehicle?.model, d.config]; }
});

test('vehicle chips, brands and search', () => {
  const vs = [V('a', 'Car', { brand: 'X' }), V('b', 'Truck', { brand: 'Y' }), V('c', 'Trailer', { brand: 'X' }),
    V('d', 'Prop', { brand: 'X', mod: 'm.zip' }), V('e', 'Car', { brand: 'Y', mod: 'x.zip', name: 'Super Renner' })];
  const ids = (chip, more = {}) => sp.filterVehicles(vs, { chip, ...more }).map((v) => v.model).join('');
  assert.equal(ids('cars'), 'abe');
  assert.equal(ids('trailers'), 'c');
  assert.equal(ids('other'), 'd');
  assert.equal(ids('mods'), 'de');
  assert.equal(ids('all'), 'abcde');
  assert.equal(ids('all', { brand: 'Y' }), 'be');
  assert.equal(ids('all', { query: 'super ren' }), 'e');
  assert.deepEqual(sp.brandList(vs), [{ brand: 'X', count: 3 }, { brand: 'Y', count: 2 }]);
});

test('configuration facts: units, year range, whole dollars, unknown values left out', () => {
  const fmt = { int: (n) => String(n), num: (n, d) => n.toFixed(d).replace('.', ',') };
  const facts = Object.fromEntries(sp.configFacts({
    power: 300.4, torque: 0, weight: 1500, topSpeed: 50, accel: 5.26, drivetrain: 'AWD', transmission: '',
    fuel: 'Benzin', yearMin: 1990, yearMax: 1995, value: 24999.7,
  }, fmt));
  assert.deepEqual(facts, {
    Leistung: '300 PS', Gewicht: '1500 kg', 'Höchstgeschwindigkeit': '180 km/h', '0–100 km/h': '5,3 s',
    Antrieb: 'AWD', Kraftstoff: 'Benzin', Baujahr: '1990–1995', Wert: '25000 $',
  });
  assert.equal(Object.fromEntries(sp.configFacts({ yearMin: 2001, yearMax: 2001 }, fmt)).Baujahr, '2001');
});

test('level search covers title, id, biome, features and authors', () => {
  const l = L('jungle_rock', { title: 'Jungle Rock Island', biome: 'Tropen', features: 'Strand', authors: 'Ana' });
  for (const q of ['island', 'JUNGLE_ROCK', 'tropen', 'strand', 'ana', 'rock tropen']) assert.ok(sp.levelMatches(l, q), q);
  assert.ok(!sp.levelMatches(l, 'wüste'));
});

test('spawn choice: remembered, else default, else first, else none', () => {
  const spawns = [{ object: 'spawn_a' }, { object: 'spawn_b' }];
  assert.equal(sp.chooseSpawn(spawns, 'spawn_b', 'spawn_a'), 'spawn_b');
  assert.equal(sp.chooseSpawn(spawns, 'gone', 'spawn_b'), 'spawn_b');
  assert.equal(sp.chooseSpawn(spawns, '', 'gone'), 'spawn_a');
  assert.equal(sp.chooseSpawn(null, 'x', 'y'), '');
});

// ---- server list ----------------------------------------------------------

const S = (o) => mp.normServer({ ip: '1.2.3.4', port: 30814, sname: 'srv', map: '/levels/gridmap_v2/info.json', players: 0, maxplayers: 8, ...o });

test('server records: numbers coerced, flags only for true, "true" or 1, region in capitals', () => {
  const s = S({ players: '3', maxplayers: '10', modstotal: '2', official: 'true', featured: 1, partner: 'yes', password: '1', location: 'de' });
  assert.equal(s.players, 3);
  assert.equal(s.maxPlayers, 10);
  assert.equal(s.mods, 2);
  assert.deepEqual([s.official, s.featured, s.partner, s.password], [true, true, false, false]);
  assert.equal(s.region, 'DE');
  assert.equal(S({ location: '' }).region, '??');
  assert.equal(S({}).mapId, 'gridmap_v2');
  assert.equal(S({ sname: '^1Rot ^lFett^r normal' }).plain, 'Rot Fett normal');
});

test('tabs, toggles, map, region and search filters', () => {
  const list = [
    S({ ip: 'a', sname: 'Alpha', players: 0, official: true, location: 'de' }),
    S({ ip: 'b', sname: 'Beta', players: 8, maxplayers: 8, featured: true, modstotal: 3, location: 'us' }),
    S({ ip: 'c', sname: 'Gamma', players: 2, password: true, partner: 1, map: '/levels/utah/info.json', location: 'de', owner: 'Zed' }),
  ];
  const favs = new Set(['b:30814']);
  const names = (f) => mp.filterServers(list, { tab: 'all', ...f }, favs).map((s) => s.plain).join(',');
  assert.equal(names({ tab: 'fav' }), 'Beta');
  assert.equal(names({ tab: 'official' }), 'Alpha');
  assert.equal(names({ tab: 'featured' }), 'Beta');
  assert.equal(names({ tab: 'partner' }), 'Gamma');
  assert.equal(names({ hideEmpty: true }), 'Beta,Gamma');
  assert.equal(names({ hideFull: true }), 'Alpha,Gamma');
  assert.equal(names({ noMods: true }), 'Alpha,Gamma');
  assert.equal(names({ noPassword: true }), 'Alpha,Beta');
  assert.equal(names({ map: 'utah' }), 'Gamma');
  assert.equal(names({ region: 'DE' }), 'Alpha,Gamma');
  assert.equal(names({ query: 'zed' }), 'Gamma');
  assert.deepEqual(mp.tabCounts(list, favs), { all: 3, fav: 1, official: 1, featured: 1, partner: 1 });
  assert.deepEqual(mp.regionChoices(list).map((r) => [r.value, r.count]), [['DE', 2], ['US', 1]]);
});

test('sort: players by players × 1000 + maximum, new key direction, same key flips', () => {
  const list = [S({ sname: 'b', players: 2, maxplayers: 10 }), S({ sname: 'a', players: 2, maxplayers: 20 }), S({ sname: 'c', players: 5, maxplayers: 5 })];
  const order = (sort) => mp.sortServers(list, sort).map((s) => s.plain).join('');
  assert.equal(order({ key: 'players', desc: true }), 'cab');
  assert.equal(order({ key: 'name', desc: false }), 'abc');
  assert.deepEqual(mp.nextSort({ key: 'players', desc: true }, 'name'), { key: 'name', desc: false });
  assert.deepEqual(mp.nextSort({ key: 'name', desc: false }, 'name'), { key: 'name', desc: true });
  assert.deepEqual(mp.nextSort({ key: 'map', desc: false }, 'players'), { key: 'players', desc: true });
  assert.deepEqual(mp.nextSort({ key: 'players', desc: true }, 'players'), { key: 'players', desc: false });
});

test('sort after ranking the list gives the collator\'s order, ties and case included', () => {
  const raw = [['b', 2, 'utah'], ['B', 2, 'italy'], ['a', 2, 'Utah'], ['ä', 5, 'italy'], ['a', 0, 'gridmap'], ['Zeta', 2, 'utah'], ['b ', 1, ''], ['10', 3, 'italy'], ['9', 3, 'italy']];
  const make = () => raw.map(([sname, players, map], i) => S({ ip: `h${i}`, sname, players, maxplayers: 8, map: `/levels/${map}/info.json` }));
  const plain = make();
  const ranked = make();
  mp.rankServers(ranked);
  const order = (list, sort) => mp.sortServers(list, sort).map((s) => s.ip).join(',');
  for (const key of mp.SORT_KEYS) {
    for (const desc of [false, true]) {
      assert.equal(order(ranked, { key, desc }), order(plain, { key, desc }), `${key} ${desc ? 'desc' : 'asc'}`);
      // A filtered part of the ranked list sorts the same way.
      assert.equal(order(ranked.slice(2, 7), { key, desc }), order(plain.slice(2, 7), { key, desc }), `part, ${key}`);
    }
  }
});

test('row cap, mod names, favourites and join codes', () => {
  const { rows, more } = mp.capRows(Array.from({ length: 1000 }, (_, i) => i));
  assert.equal(rows.length, 400);
  assert.equal(more, 600);
  assert.equal(mp.capRows([1, 2]).more, 0);
  assert.deepEqual(mp.modNames('/Resources/Client/a.zip;b.zip;;c/d/e.zip'), ['a.zip', 'b.zip', 'e.zip']);
  assert.equal(mp.modNames(Array.from({ length: 50 }, (_, i) => `m${i}.zip`).join(';')).length, 40);
  assert.deepEqual(mp.toggleFavorite(['a:1'], 'b:2'), ['a:1', 'b:2']);
  assert.deepEqual(mp.toggleFavorite(['a:1', 'b:2'], 'a:1'), ['b:2']);
  for (const ok of ['BMP-60N00-H8Y2Y', 'bmp 60n00 h8y2y', '192.168.1.20:30814', 'host.example:1234']) assert.ok(mp.looksLikeJoinCode(ok), ok);
  for (const bad of ['', 'BMP-60N0', '192.168.1.20', 'a b:1']) assert.ok(!mp.looksLikeJoinCode(bad), bad);
});

// ---- time and weather -------------------------------------------------------

test('weather presets set their values and keep gravity; a slider makes the weather own', () => {
  let e = { time: -1, weather: 'default', x: { gravity: 1.62, clouds: 0.3 } };
  e = env.applyWeatherPreset(e, 'snow');
  assert.deepEqual(env.envPayload(e), { clouds: 0.8, fog: 0.25, rain: 0, snow: 0.7, wind: 0.2, tempAvg: -4, tempMin: -9, tempMax: 0, gravity: 1.62 });
  assert.equal(env.weatherText(e), 'Schnee');
  e = env.applyWeatherPreset(e, 'storm');
  assert.equal(e.x.sky, 0.5);
  assert.equal(e.x.tempAvg, undefined);
  e = env.setEnvValue(e, 'rain', 0.3);
  assert.equal(e.weather, 'default');
  assert.equal(env.weatherText(e), 'Eigenes Wetter');
  e = env.applyWeatherPreset(e, 'default');
  assert.deepEqual(env.envPayload(e), { gravity: 1.62 });
  assert.equal(env.weatherText(e), 'Wetter der Karte');
});

test('payload only holds set values; an old temp becomes tempAvg; times and labels', () => {
  const e = env.envFromSettings({ envTime: 450, envWeather: 'rain', envX: { temp: 12, bogus: 3, play: false, wind: 'x', dayScale: 2 } });
  assert.equal(e.time, 450);
  assert.deepEqual(env.envPayload(e), { tempAvg: 12, play: false, dayScale: 2 });
  assert.equal(env.envLabel(e), '7:30 Uhr · Regen');
  assert.equal(env.envFromSettings({ envTime: -1 }).time, -1);
  assert.deepEqual(env.envPayload(env.envFromSettings({ envWeather: 'fog', envX: { gravity: 3.71 } })),
    { clouds: 0.5, fog: 0.75, rain: 0, snow: 0, wind: 0.02, gravity: 3.71 });
  assert.equal(env.envFromSettings({ envTime: 5000, envWeather: 'hail' }).weather, 'default');
  assert.equal(env.timeText(-1), 'Tageszeit der Karte');
  assert.equal(env.timeText(23 * 60), '23:00 Uhr');
  const keys = env.TIME_PRESETS.map((p) => p.time);
  assert.deepEqual(keys, [-1, 420, 750, 960, 1170, 1380]);
});

// ---- minimap view -----------------------------------------------------------

test('minimap view: margins, minimum span, zoom limits and road order', () => {
  const v = fitView([0, 0, 1000, 500], 1140, 680);
  assert.equal(v.cx, 500);
  assert.equal(v.cy, 250);
  assert.equal(v.s, Math.min((1140 - 140) / 1000, (680 - 180) / 500));
  assert.equal(fitView([5, 5, 6, 6], 240, 220).s, Math.min(100 / 20, 40 / 20));
  assert.equal(clampScale(1000, 2), 2 * MAX_ZOOM);
  assert.equal(clampScale(0.1, 2), 2 * MIN_ZOOM);
  assert.deepEqual(roadOrder([8, 3, 12, 3], 4), [1, 3, 0, 2]);
});

test('host defaults: career map, remembered hosting choice, last drive, pickup', () => {
  const levels = [L('italy'), L('west_coast_usa'), L('utah')];
  const vehicles = [V('pickup', 'Truck'), V('etk800'), V('covet')];
  const d = (s, career = false, lv = levels) => mp.hostDefaults(lv, vehicles, s, career);
  assert.deepEqual(d({ mpLevel: 'utah', mpModel: 'covet', mpConfig: 'sport', lastLevel: 'italy' }), { level: 'utah', model: 'covet', config: 'sport' });
  assert.deepEqual(d({ lastLevel: 'ITALY', lastModel: 'etk800', lastConfig: 'SPORT' }), { level: 'italy', model: 'etk800', config: 'sport' });
  assert.deepEqual(d({}), { level: 'west_coast_usa', model: 'pickup', config: 'base' });
  assert.equal(d({ mpLevel: 'utah' }, true).level, 'west_coast_usa');
  assert.equal(d({}, false, [L('zeta'), L('alpha')]).level, 'zeta');
});

test('play translation table: four columns, same number placeholders, no line of the shell repeated', async () => {
  const play = (await import('../../ui/js/i18n/play.js')).default;
  const shell = (await import('../../ui/js/i18n/shell.js')).default;
  const germanOf = (t) => t.split('\n').filter((l) => l.trim()).map((l) => l.split('|')[0]);
  const shellDe = new Set(germanOf(shell));
  const seen = new Set();
  for (const line of play.split('\n').filter((l) => l.trim())) {
    const cols = line.split('|');
    assert.equal(cols.length, 4, line);
    assert.ok(cols.every((c) => c.trim() !== ''), line);
    const hashes = cols.map((c) => (c.match(/#/g) || []).length);
    assert.ok(hashes.every((n) => n === hashes[0]), `placeholders differ: ${line}`);
    assert.ok(!shellDe.has(cols[0]), `also in the shell table: ${cols[0]}`);
    assert.ok(!seen.has(cols[0]), `twice: ${cols[0]}`);
    seen.add(cols[0]);
  }
  const { tr } = await import('../../ui/js/i18n.js');
  assert.equal(tr('… und 602 weitere – Suche verfeinern.', 'en'), '… and 602 more – Refine the search.');
  assert.equal(tr('Mod · 3 Startpunkte', 'fr'), 'Mod · 3 points de départ');
  assert.equal(tr('19:30 Uhr · Regen', 'en'), '19:30 · Rain');
});

test('launcher messages on the host card: phrases translated in every language, addresses kept', async () => {
  const { tr } = await import('../../ui/js/i18n.js');
  const messages = [
    ['kein UPnP-Router gefunden', []],
    ['kein WAN-Dienst', []],
    ['Router-Adresse übergangen: 192.168.1.5 ist nicht der Absender 192.168.1.1', ['192.168.1.5', '192.168.1.1']],
    ['Router-Adresse übergangen: router.fritz.box ist keine IP-Adresse des Routers', ['router.fritz.box']],
    ['Router-Adresse übergangen: 127.0.0.1 ist eine Loopback-Adresse', ['127.0.0.1']],
    ['Router-Adresse übergangen: Port 8123 ist der des Launchers', []],
    ['Router-Adresse übergangen: ungültige Adresse: http://[::1', ['http://[::1']],
    ['Router-Adresse übergangen: keine http-Adresse: https://10.0.0.1/desc.xml', ['https://10.0.0.1/desc.xml']],
    ['Router antwortet mit 500', []],
    ['Dein Router hat keine öffentliche IP (Doppel-NAT / CGNAT) – Freunde über das Internet kommen evtl. nicht rein.', []],
    ['CareerMP konnte nicht geladen werden: Download fehlgeschlagen (HTTP 404)', []],
    ['CareerMP konnte nicht geladen werden: Das CareerMP-Archiv enthält kein careerMP.lua.', ['careerMP.lua']],
    ['BeamMP-Server konnte nicht geladen werden: Übertragung abgebrochen', []],
    ['Der Server meldet sich nicht (Zeitüberschreitung).', []],
    ['Spiel nicht gefunden', []],
  ];
  for (const [msg, data] of messages) {
    const parts = mp.serverTextParts(msg);
    assert.equal(parts.map((p) => p.text).join(''), msg, 'nothing lost');
    assert.deepEqual(parts.filter((p) => p.data).map((p) => p.text), data, msg);
    for (const lang of ['en', 'fr', 'ru']) {
      for (const p of parts.filter((x) => !x.data && /\p{L}/u.test(x.text))) {
        assert.notEqual(tr(p.text, lang), p.text, `${lang}: "${p.text}" of "${msg}"`);
      }
    }
  }
});
