-- The game's virtual file system: "/" is the user folder, with the game
-- folder underneath for reading (a file of the user folder wins).
-- readFile/writeFile, jsonReadFile/jsonWriteFile, jsonEncode/jsonDecode, FS.

local function clean(path)
  path = string.gsub(tostring(path or ''), '\\', '/')
  if string.sub(path, 1, 1) ~= '/' then path = '/' .. path end
  -- Nothing outside the two folders is reachable, as in the game.
  for part in string.gmatch(path, '[^/]+') do
    if part == '..' then return nil end
  end
  return path
end

-- The real path to read a virtual path from, or nil.
function fake.readPath(path)
  path = clean(path)
  if not path then return nil end
  for _, root in ipairs({fake.userFolder, fake.gameFolder}) do
    if root ~= '' and fake.pathKind(root .. path) then return root .. path end
  end
  return nil
end

-- The real path to write a virtual path to (always in the user folder), or nil.
function fake.writePath(path)
  path = clean(path)
  if not path or fake.userFolder == '' then return nil end
  return fake.userFolder .. path
end

local function parentOf(p) return string.match(p, '^(.*)/[^/]*$') end

function readFile(path)
  local real = fake.readPath(path)
  if not real or fake.pathKind(real) ~= 'file' then return nil end
  local f = io.open(real, 'rb')
  if not f then return nil end
  local data = f:read('*a')
  f:close()
  return data
end

function writeFile(path, data)
  fake.record('writeFile', path, data)
  local real = fake.writePath(path)
  if not real then return false end
  fake.makeDirs(parentOf(real))
  local f = io.open(real, 'wb')
  if not f then return false end
  f:write(tostring(data or ''))
  f:close()
  return true
end

jsonEncode = fake.jsonEncode
jsonDecode = fake.jsonDecode

function jsonReadFile(path)
  return fake.jsonDecode(readFile(path))
end

function jsonWriteFile(path, data, pretty)
  return writeFile(path, fake.jsonEncode(data))
end

FS = {}

function FS:fileExists(path)
  local real = fake.readPath(path)
  return real ~= nil and fake.pathKind(real) == 'file'
end

function FS:directoryExists(path)
  local real = fake.readPath(path)
  return real ~= nil and fake.pathKind(real) == 'dir'
end

function FS:directoryCreate(path)
  local real = fake.writePath(path)
  return real ~= nil and fake.makeDirs(real)
end

function FS:removeFile(path)
  fake.record('FS.removeFile', path)
  local real = fake.writePath(path)
  if not real then return -1 end
  return fake.removeFile(real) and 0 or -1
end

function FS:renameFile(from, to)
  fake.record('FS.renameFile', from, to)
  local a, b = fake.writePath(from), fake.writePath(to)
  if not a or not b then return -1 end
  local ok = os.rename(a, b)
  return ok and 0 or -1
end

function FS:getUserPath() return fake.userFolder .. '/' end

-- findFiles(dir, pattern, depth): virtual paths of files below dir whose name
-- matches the glob pattern ("*" and "?"); depth -1 means unlimited.
function FS:findFiles(dir, pattern, depth)
  local base = clean(dir)
  if not base then return {} end
  base = string.gsub(base, '/+$', '')
  local lp = '^' .. string.gsub(string.gsub(tostring(pattern or '*'), '[%^%$%(%)%%%.%[%]%+%-]', '%%%0'), '[%*%?]',
    {['*'] = '.*', ['?'] = '.'}) .. '$'
  local found, seen, walked = {}, {}, {}
  local function walk(vpath, left)
    if walked[vpath] then return end
    walked[vpath] = true
    for _, root in ipairs({fake.userFolder, fake.gameFolder}) do
      if root ~= '' then
        for _, name in ipairs(fake.listDir(root .. vpath) or {}) do
          local v = vpath .. '/' .. name
          local kind = fake.pathKind(root .. v)
          if kind == 'file' and string.find(name, lp) and not seen[v] then
            seen[v] = true
            found[#found + 1] = v
          elseif kind == 'dir' and left ~= 0 then
            walk(v, left - 1)
          end
        end
      end
    end
  end
  walk(base, tonumber(depth) or -1)
  table.sort(found)
  return found
end
