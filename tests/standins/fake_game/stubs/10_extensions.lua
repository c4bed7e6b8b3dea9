-- The game's extension manager and job system.
--
-- extensions.load(name, ...) makes a module known by its global table of the
-- same name (the stubs define core_* modules as globals); extensions.hook
-- calls a function of every loaded module. onUpdate is hooked every tick.
-- core_jobsystem runs jobs as coroutines on the virtual clock.

local loaded = {}     -- name -> module table
local loadOrder = {}  -- names in load order

extensions = {}

local function loadOne(name)
  if type(name) ~= 'string' then return end
  fake.record('extensions.load', name)
  local m = rawget(_G, name)
  if type(m) ~= 'table' then
    fake.record('extensions.missing', name)
    return
  end
  if not loaded[name] then
    loaded[name] = m
    loadOrder[#loadOrder + 1] = name
    if type(m.onExtensionLoaded) == 'function' then
      local ok, err = pcall(m.onExtensionLoaded)
      if not ok then fake.error('extension ' .. name, err) end
    end
  end
end

function extensions.load(...)
  for _, name in ipairs({...}) do
    if type(name) == 'table' then
      for _, n in ipairs(name) do loadOne(n) end
    else
      loadOne(name)
    end
  end
end

function extensions.unload(name)
  fake.record('extensions.unload', name)
  loaded[name] = nil
  for i, n in ipairs(loadOrder) do
    if n == name then table.remove(loadOrder, i); break end
  end
end

function extensions.isExtensionLoaded(name) return loaded[name] ~= nil end

-- Registers a module under a name (as a global too) and loads it: for stubs
-- and tests that bring their own extension.
function fake.registerExtension(name, m)
  rawset(_G, name, m)
  loadOne(name)
end

function extensions.hook(name, ...)
  if name ~= 'onUpdate' then fake.record('extensions.hook', name, ...) end
  local names = {}
  for i, n in ipairs(loadOrder) do names[i] = n end
  for _, n in ipairs(names) do
    local m = loaded[n]
    if m and type(m[name]) == 'function' then
      local ok, err = pcall(m[name], ...)
      if not ok then fake.error('hook ' .. n .. '.' .. name, err) end
    end
  end
end

-- Jobs ------------------------------------------------------------------------

local jobs = {}
local jobCount = 0

core_jobsystem = {}

-- create(fn, period, ...): fn(job, ...) runs as a coroutine, resumed at most
-- once per `period` game seconds; job.sleep(s) and job.yield() give way.
function core_jobsystem.create(fn, period, ...)
  jobCount = jobCount + 1
  local job = {id = jobCount, periodTicks = 0, wake = fake.tick + 1, last = -1}
  if type(period) == 'number' and period > 0 then job.periodTicks = fake.ticksFor(period) end
  function job.sleep(s)
    job.wake = fake.tick + fake.ticksFor(s)
    coroutine.yield()
  end
  function job.yield()
    job.wake = fake.tick + 1
    coroutine.yield()
  end
  local args, n = {...}, select('#', ...)
  job.co = coroutine.create(function() return fn(job, unpack(args, 1, n)) end)
  jobs[#jobs + 1] = job
  fake.record('core_jobsystem.create', job.id, period)
  return job
end

function core_jobsystem.wrap(fn, period)
  return function(...) return core_jobsystem.create(fn, period, ...) end
end

function fake.liveJobs() return #jobs end

fake.addLiveCounter(function() return #jobs end)

fake.onTick(function(dt)
  extensions.hook('onUpdate', dt, dt, dt)
  local current = {}
  for i, j in ipairs(jobs) do current[i] = j end
  for _, job in ipairs(current) do
    if coroutine.status(job.co) ~= 'dead' and fake.tick >= job.wake
        and (job.last < 0 or fake.tick - job.last >= job.periodTicks) then
      job.last = fake.tick
      local ok, err = coroutine.resume(job.co)
      if not ok then fake.error('job ' .. job.id, debug.traceback(job.co, tostring(err))) end
    end
  end
  local alive = {}
  for _, job in ipairs(jobs) do
    if coroutine.status(job.co) ~= 'dead' then alive[#alive + 1] = job
    else fake.record('core_jobsystem.done', job.id) end
  end
  jobs = alive
end)
