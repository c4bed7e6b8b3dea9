// The pause page's way into the game's Lua: every text reaches Lua unchanged
// and never as code (checked in LuaJIT), and configuration paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { luaString, vrnxCall, configPath } from '../../ui/js/pauseLink.js';

const luajit = spawnSync('luajit', ['-v']).status === 0;

test('texts reach Lua unchanged and never as code', { skip: !luajit && 'luajit is missing' }, () => {
  const texts = ['plain', '', '"quoted"', "it's", '\\', '\\"', ']]', ']==]', '\n\r\t\0', 'Ümlaut ß', 'Кириллица', '🚗',
    '") os.exit(3) --', '\\\\")..os.exit(3)..("', '\u2028\u2029', String.fromCharCode(...Array.from({ length: 128 }, (_, i) => i))];
  // One Lua program: each literal is written out as hex, so the comparison sees every byte.
  const lua = texts.map((t) => `io.write((${luaString(t)}):gsub('.', function(c) return string.format('%02x', c:byte()) end), '\\n')`).join('\n');
  const r = spawnSync('luajit', ['-e', lua], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
  assert.deepEqual(r.stdout.split('\n').slice(0, texts.length), texts.map(hex));

  const call = vrnxCall('vehicle', { model: 'x")os.exit(3)--', config: 'a\nb' });
  const check = spawnSync('luajit', ['-e', `local got = {}
function VRNX_cmd(name, args) got.name = name; got.args = args end
${call}
io.write(got.name, '|', got.args)`], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stderr);
  assert.equal(check.stdout, `vehicle|${JSON.stringify({ model: 'x")os.exit(3)--', config: 'a\nb' })}`);
});

test('configuration ids become paths the game loads', () => {
  assert.equal(configPath('pickup', 'd25_crew'), 'vehicles/pickup/d25_crew.pc');
  assert.equal(configPath('pickup', 'vehicles/pickup/x.pc'), 'vehicles/pickup/x.pc');
  assert.equal(configPath('pickup', ''), '');
  assert.equal(configPath('', 'x'), 'x');
});
