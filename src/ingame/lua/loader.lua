-- Loads the Varnix pause menu while the Varnix.drive launcher runs. Written by the launcher; safe to delete.
if rawget(_G, 'VRNX_MENU') then return end
local function readJson(path)
  local ok, v = pcall(function()
    local text = readFile(path)
    if type(text) ~= 'string' or text == '' then return nil end
    return jsonDecode(text)
  end)
  if ok and type(v) == 'table' then return v end
  return nil
end
local now = os.time()
local marker = readJson('/mods/varnix/vrnx_launch.json')
if not marker or type(marker.t) ~= 'number' or math.abs(now - marker.t) > 90 then return end
local alive = readJson('/mods/varnix/vrnx_alive.json')
if not alive or type(alive.t) ~= 'number' or math.abs(now - alive.t) > 15 then return end
local okRead, code = pcall(readFile, '/mods/varnix/vrnx_menu.lua')
if not okRead or type(code) ~= 'string' or code == '' then return end
local fn, err = load(code, 'Varnix menu')
if fn then
  local ok, e = pcall(fn)
  if not ok then err = e end
end
if err then pcall(log, 'E', 'Varnix', 'menu: ' .. tostring(err)) end
