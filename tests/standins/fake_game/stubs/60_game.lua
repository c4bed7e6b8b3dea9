-- Smaller pieces of the game: log, guihooks, the mod manager.
--
-- core_modmanager.isReady() is true from FAKE_GAME_MODS_READY_S game seconds
-- on (default 2).

function log(level, tag, msg)
  fake.record('log', level, tag, msg)
  io.stderr:write(string.format('fake game [%s] %s: %s\n', tostring(level), tostring(tag), tostring(msg)))
end

guihooks = {}
function guihooks.trigger(name, ...) fake.record('guihooks.trigger', name, ...) end
function guihooks.triggerRawJS(name, ...) fake.record('guihooks.triggerRawJS', name, ...) end

local modsReadyAt = tonumber(fake.config('FAKE_GAME_MODS_READY_S', '2')) or 2
core_modmanager = {}
function core_modmanager.isReady() return fake.time >= modsReadyAt end
