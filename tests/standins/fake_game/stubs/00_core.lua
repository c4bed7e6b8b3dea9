-- Core of the stand-in game's Lua side: the call record, JSON, the virtual
-- clock with its timers, and the hooks the C++ host calls (_boot, _started,
-- _tick, _finish). The host has already put into `fake`: userFolder,
-- gameFolder, recordFile, stubsDir, args, and the helpers config, listDir,
-- pathKind, makeDirs, removeFile.

fake.tick = 0      -- ticks since the start
fake.time = 0      -- game seconds since the start (0.1 per tick)
fake.dt = 0.1
fake.seq = 0       -- number of the last record line
fake.quitCode = nil

-- JSON ---------------------------------------------------------------------

local function jsonString(s)
  return '"' .. string.gsub(s, '[%z\1-\31"\\\127]', function(c)
    if c == '"' then return '\\"' end
    if c == '\\' then return '\\\\' end
    return string.format('\\u%04x', string.byte(c))
  end) .. '"'
end

local function isArray(t)
  local n = 0
  for k in pairs(t) do
    if type(k) ~= 'number' or k < 1 or k ~= math.floor(k) then return false end
    n = n + 1
  end
  return n == #t
end

local function encode(v, depth)
  local kind = type(v)
  if v == nil then return 'null' end
  if kind == 'boolean' then return v and 'true' or 'false' end
  if kind == 'number' then
    if v ~= v or v == math.huge or v == -math.huge then return 'null' end
    if v == math.floor(v) and math.abs(v) < 2^53 then return string.format('%d', v) end
    for digits = 15, 17 do
      local text = string.format('%.' .. digits .. 'g', v)
      if tonumber(text) == v then return text end
    end
    return string.format('%.17g', v)
  end
  if kind == 'string' then return jsonString(v) end
  if kind == 'table' then
    local mt = getmetatable(v)
    if mt and mt.__tojson then return encode(mt.__tojson(v), depth) end
    if depth > 12 then return '"<deep table>"' end
    if next(v) == nil then return '{}' end
    local parts = {}
    if isArray(v) then
      for i = 1, #v do parts[i] = encode(v[i], depth + 1) end
      return '[' .. table.concat(parts, ',') .. ']'
    end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = tostring(k) end
    table.sort(keys)
    for _, k in ipairs(keys) do
      local value = v[k]
      if value == nil then value = v[tonumber(k)] end
      parts[#parts + 1] = jsonString(k) .. ':' .. encode(value, depth + 1)
    end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  return jsonString('<' .. kind .. '>')
end

function fake.jsonEncode(v) return encode(v, 0) end

-- A small strict JSON reader (the game's jsonDecode is more lenient; the
-- files the launcher writes are strict JSON).
function fake.jsonDecode(text)
  if type(text) ~= 'string' then return nil end
  local pos = 1
  local function ws() pos = string.find(text, '[^ \t\r\n]', pos) or (#text + 1) end
  local value
  local function str()
    local out = {}
    pos = pos + 1
    while true do
      local c = string.sub(text, pos, pos)
      if c == '' then error('unterminated string') end
      if c == '"' then pos = pos + 1; break end
      if c == '\\' then
        local e = string.sub(text, pos + 1, pos + 1)
        local map = {['"'] = '"', ['\\'] = '\\', ['/'] = '/', b = '\b', f = '\f', n = '\n', r = '\r', t = '\t'}
        if map[e] then
          out[#out + 1] = map[e]; pos = pos + 2
        elseif e == 'u' then
          local code = tonumber(string.sub(text, pos + 2, pos + 5), 16) or 63
          pos = pos + 6
          if code >= 0xD800 and code < 0xDC00 and string.sub(text, pos, pos + 1) == '\\u' then
            local low = tonumber(string.sub(text, pos + 2, pos + 5), 16) or 0xDC00
            code = 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00)
            pos = pos + 6
          end
          if code < 0x80 then out[#out + 1] = string.char(code)
          elseif code < 0x800 then out[#out + 1] = string.char(0xC0 + math.floor(code / 64), 0x80 + code % 64)
          elseif code < 0x10000 then
            out[#out + 1] = string.char(0xE0 + math.floor(code / 4096), 0x80 + math.floor(code / 64) % 64, 0x80 + code % 64)
          else
            out[#out + 1] = string.char(0xF0 + math.floor(code / 262144), 0x80 + math.floor(code / 4096) % 64,
              0x80 + math.floor(code / 64) % 64, 0x80 + code % 64)
          end
        else
          error('bad escape')
        end
      else
        local stop = string.find(text, '["\\]', pos) or (#text + 1)
        out[#out + 1] = string.sub(text, pos, stop - 1)
        pos = stop
      end
    end
    return table.concat(out)
  end
  function value()
    ws()
    local c = string.sub(text, pos, pos)
    if c == '{' then
      local t = {}
      pos = pos + 1; ws()
      if string.sub(text, pos, pos) == '}' then pos = pos + 1; return t end
      while true do
        ws()
        if string.sub(text, pos, pos) ~= '"' then error('key expected') end
        local k = str()
        ws()
        if string.sub(text, pos, pos) ~= ':' then error('colon expected') end
        pos = pos + 1
        t[k] = value()
        ws()
        local d = string.sub(text, pos, pos)
        pos = pos + 1
        if d == '}' then return t end
        if d ~= ',' then error('comma expected') end
      end
    elseif c == '[' then
      local t = {}
      pos = pos + 1; ws()
      if string.sub(text, pos, pos) == ']' then pos = pos + 1; return t end
      while true do
        t[#t + 1] = value()
        ws()
        local d = string.sub(text, pos, pos)
        pos = pos + 1
        if d == ']' then return t end
        if d ~= ',' then error('comma expected') end
      end
    elseif c == '"' then
      return str()
    elseif string.sub(text, pos, pos + 3) == 'true' then pos = pos + 4; return true
    elseif string.sub(text, pos, pos + 4) == 'false' then pos = pos + 5; return false
    elseif string.sub(text, pos, pos + 3) == 'null' then pos = pos + 4; return nil
    end
    local num = string.match(text, '^-?%d+%.?%d*[eE]?[-+]?%d*', pos)
    if not num or num == '' then error('value expected at ' .. pos) end
    pos = pos + #num
    return tonumber(num)
  end
  local ok, result = pcall(function()
    local v = value()
    ws()
    if pos <= #text then error('trailing text') end
    return v
  end)
  if ok then return result end
  return nil
end

-- The record ----------------------------------------------------------------

local recordHandle
local quiet = {}  -- call names left out of the record (fake.quiet)

-- Appends one JSON line {"seq","tick","t","call","args"} to the record file.
function fake.record(name, ...)
  if quiet[name] then return end
  fake.seq = fake.seq + 1
  local n = select('#', ...)
  local args = {...}
  local parts = {}
  for i = 1, n do parts[i] = encode(args[i], 1) end
  local line = '{"seq":' .. fake.seq .. ',"tick":' .. fake.tick .. ',"t":' .. encode(fake.time, 0)
    .. ',"call":' .. jsonString(tostring(name)) .. ',"args":[' .. table.concat(parts, ',') .. ']}\n'
  if not recordHandle and fake.recordFile ~= '' then
    recordHandle = io.open(fake.recordFile, 'a')
  end
  if recordHandle then
    recordHandle:write(line)
    recordHandle:flush()
  end
end

function fake.quiet(name) quiet[name] = true end

-- Records a Lua error (a failed chunk, stub, job or hook); the game goes on.
function fake.error(where, message)
  fake.record('fake.error', tostring(where), tostring(message))
end

-- Timers on the virtual clock --------------------------------------------------

local timers = {}

local function ticksFor(seconds)
  local n = math.ceil((tonumber(seconds) or 0) / fake.dt - 1e-6)
  if n < 1 then n = 1 end
  return n
end
fake.ticksFor = ticksFor

-- Runs fn (protected) once, `seconds` of game time from now.
function fake.after(seconds, fn, name)
  timers[#timers + 1] = {due = fake.tick + ticksFor(seconds), fn = fn, name = name or 'timer'}
end

function fake.pendingTimers() return #timers end

-- Per-tick work of other stub files, run in name order of registration.
local tickHandlers = {}
function fake.onTick(fn) tickHandlers[#tickHandlers + 1] = fn end

local startHandlers, bootHandlers, finishHandlers = {}, {}, {}
function fake.onBoot(fn) bootHandlers[#bootHandlers + 1] = fn end
function fake.onStarted(fn) startHandlers[#startHandlers + 1] = fn end
function fake.onFinish(fn) finishHandlers[#finishHandlers + 1] = fn end

-- Something that keeps the batch mode running (jobs, timers) reports here.
local liveCounters = {}
function fake.addLiveCounter(fn) liveCounters[#liveCounters + 1] = fn end

local function runAll(list, where, ...)
  for _, fn in ipairs(list) do
    local ok, err = pcall(fn, ...)
    if not ok then fake.error(where, err) end
  end
end

function fake.quit(code) fake.quitCode = tonumber(code) or 0 end

-- Host hooks -------------------------------------------------------------------

function fake._boot() runAll(bootHandlers, 'boot') end

function fake._started() runAll(startHandlers, 'started') end

function fake._tick()
  fake.tick = fake.tick + 1
  fake.time = fake.tick / 10
  local due = {}
  local keep = {}
  for _, t in ipairs(timers) do
    if t.due <= fake.tick then due[#due + 1] = t else keep[#keep + 1] = t end
  end
  timers = keep
  for _, t in ipairs(due) do
    local ok, err = pcall(t.fn)
    if not ok then fake.error(t.name, err) end
  end
  runAll(tickHandlers, 'tick', fake.dt)
  local live = #timers
  for _, count in ipairs(liveCounters) do live = live + (count() or 0) end
  return live
end

function fake._finish()
  local ok, snapshot = pcall(function() return fake.snapshot and fake.snapshot() or {} end)
  fake.record('fake.end', ok and snapshot or {error = tostring(snapshot)})
  runAll(finishHandlers, 'finish')
end

-- The command line ---------------------------------------------------------------

-- The argument after the first `flag`, or nil.
function fake.arg(flag)
  for i = 1, #fake.args - 1 do
    if fake.args[i] == flag then return fake.args[i + 1] end
  end
  return nil
end

-- The game's os.time stays the real Unix time: the launcher's files carry
-- real times (launch marker, alive file). Game time is fake.time.
