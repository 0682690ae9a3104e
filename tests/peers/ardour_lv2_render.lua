-- Ardour session script for the Ardour LV2 check: a track tone -> OrvelleTube (LV2) rendered twice.
-- Arguments: a work folder (the session goes into <folder>/session, the renders into <folder>/renders).
-- Prints "listed ..." for the plug-in list entry, "label <index> <name>" per parameter and
-- "render <name> <file>" per finished render: "dry" with the plug-in deactivated (what it receives),
-- then "driven" with it active at drive 9 dB, voicing C.

local function say (...)
	local t = {}
	for _, v in ipairs ({...}) do t[#t + 1] = tostring (v) end
	io.stdout:write (table.concat (t, " "), "\n")
	io.stdout:flush ()
end

local function fail (msg)
	say ("error", msg)
	os.exit (1)
end

local work = arg and arg[1]
if not work then fail ("usage: ardour7-lua ardour_lv2_render.lua <work-folder>") end
local uri = "urn:orvelle:tube"
local preset = "091d16f6-2d63-4a3e-b34a-ef51941ab0b5"
local rate = 48000
local seconds = 1

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (work .. "/session", "peer", rate)
if not s then fail ("cannot create a session") end

for pi in ARDOUR.LuaAPI.list_plugins ():iter () do
	if pi.unique_id == uri then
		say ("listed", pi.name, "type", pi.type == ARDOUR.PluginType.LV2 and "LV2" or tostring (pi.type),
		     "creator", pi.creator)
	end
end

local tracks = s:new_audio_track (2, 2, nil, 1, "tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if tracks:size () ~= 1 then fail ("cannot add a track") end
local track = tracks:front ()

local tone = ARDOUR.LuaAPI.new_luaproc (s, "Peer Check Tone")
if tone:isnil () then fail ("cannot load the test-tone script") end
if track:add_processor_by_index (tone, 0, nil, true) ~= 0 then fail ("cannot insert the test tone") end

local proc = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
if proc:isnil () then fail ("cannot instantiate " .. uri) end
if track:add_processor_by_index (proc, 1, nil, true) ~= 0 then fail ("cannot insert OrvelleTube") end

local plug = proc:to_insert ():plugin (0)
for j = 0, plug:parameter_count () - 1 do
	say ("label", j, plug:parameter_label (j))
end

local function render (name)
	local e = s:simple_export ()
	if not e:set_preset (preset) then fail ("the float WAV export preset is not installed") end
	e:set_folder (work .. "/renders")
	e:set_name (name)
	e:set_range (0, rate * seconds)
	if not e:check_outputs () then fail ("the master bus has no outputs to export") end
	if not e:run_export () then fail ("render " .. name .. " failed") end
	say ("render", name, work .. "/renders/" .. name .. ".wav")
	-- The exporter goes now, while nothing exports: Ardour 7.3 corrupts its heap now and then
	-- when the Lua state collects a script's exporter at a later, arbitrary moment.
	e = nil
	collectgarbage ()
end

-- What the plug-in receives: the tone with the plug-in out of the chain.
proc:deactivate ()
render ("dry")

-- Control inputs in port order: input_gain, drive, output, voicing, levelling; real units.
proc:activate ()
ARDOUR.LuaAPI.set_processor_param (proc, 1, 9.0)
ARDOUR.LuaAPI.set_processor_param (proc, 3, 1.0)
say ("set", "drive", (ARDOUR.LuaAPI.get_processor_param (proc, 1, true)),
     "voicing", (ARDOUR.LuaAPI.get_processor_param (proc, 3, true)))
render ("driven")

s:save_state ("", false, false, false, false, false)
-- The session's objects go before the session: left to the Lua state's last collection, they
-- would be destroyed after it.
plug, proc, tone, track, tracks = nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
