-- Session script of the Ardour check's preset and bypass part: a track tone -> OrvelleTube (LV2
-- or VST 3), its factory presets listed, one chosen from Ardour's list and rendered, then the
-- plug-in switched off by Ardour's own bypass and rendered again. Arguments: a work folder (the
-- session goes into <folder>/session, the renders into <folder>/renders), the kind (lv2 or vst3)
-- the label of the preset to choose, and the labels of every preset the plug-in should have.
-- Prints "preset <label>" per preset in Ardour's plug-in list (LV2), "program <label> <uri>" per
-- label the instance knows (VST 3: its program list), "loaded <label>", "values <five values>" as Ardour
-- reads the parameters back, "bypass <on|off>" and "render <name> <file>" per render.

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

local kinds = {
	lv2 = { type = ARDOUR.PluginType.LV2, id = "urn:orvelle:tube" },
	vst3 = { type = ARDOUR.PluginType.VST3, id = "OrvelleTube" },
}
local work = arg and arg[1]
local kind = kinds[arg and arg[2] or ""]
local label = arg and arg[3]
if not work or not kind or not label then fail ("usage: ardour7-lua ardour_presets.lua <work-folder> lv2|vst3 <preset>") end
local exportPreset = "091d16f6-2d63-4a3e-b34a-ef51941ab0b5"
local rate = 48000

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (work .. "/session", "presets", rate)
if not s then fail ("cannot create a session") end
local tracks = s:new_audio_track (2, 2, nil, 1, "tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if tracks:size () ~= 1 then fail ("cannot add a track") end
local track = tracks:front ()
local tone = ARDOUR.LuaAPI.new_luaproc (s, "Peer Check Tone")
if tone:isnil () then fail ("cannot load the test-tone script") end
if track:add_processor_by_index (tone, 0, nil, true) ~= 0 then fail ("cannot insert the test tone") end
local proc = ARDOUR.LuaAPI.new_plugin (s, kind.id, kind.type, "")
if proc:isnil () then fail ("cannot instantiate " .. kind.id) end
if track:add_processor_by_index (proc, 1, nil, true) ~= 0 then fail ("cannot insert OrvelleTube") end
local insert = proc:to_insert ()
local plug = insert:plugin (0)

-- The list is kept until the preset is loaded: the records it holds go with it.
local chosen = nil
local listed = plug:get_info ():get_presets (false)
for p in listed:iter () do
	say ("preset", p.label)
	if p.label == label then chosen = p end
end

local function render (name)
	local e = s:simple_export ()
	if not e:set_preset (exportPreset) then fail ("the float WAV export preset is not installed") end
	e:set_folder (work .. "/renders")
	e:set_name (name)
	e:set_range (0, rate)
	if not e:check_outputs () then fail ("the master bus has no outputs to export") end
	if not e:run_export () then fail ("render " .. name .. " failed") end
	say ("render", name, work .. "/renders/" .. name .. ".wav")
	e = nil
	collectgarbage ()
end

-- What the plug-in receives, with the plug-in out of the chain.
proc:deactivate ()
render ("dry")
proc:activate ()

-- The preset as Ardour's preset menu chooses it.
-- Ardour's plug-in list holds no VST 3 factory programs: the instance lists them (from its
-- program list) in its preset menu, under their labels. (The records it hands a script are its
-- own; Ardour 7.3 corrupts its heap now and then when a script has held many: the list is read
-- once everything else is done.)
if kind.type == ARDOUR.PluginType.VST3 then chosen = plug:preset_by_label (label) end
if not chosen then fail ("no preset " .. label) end
if not plug:load_preset (chosen) then fail ("cannot load " .. label) end
say ("loaded", plug:last_preset ().label)
-- A moment of the engine, so that a VST 3 processor has taken the choice in a block.
ARDOUR.LuaAPI.usleep (200000)
local values = {}
for i = 0, 4 do values[#values + 1] = string.format ("%.4g", ARDOUR.LuaAPI.get_processor_param (proc, i, true)) end
say ("values", table.concat (values, " "))
s:save_state ("at-preset", false, false, false, false, false)
render ("preset")

-- Ardour's own bypass of the plug-in, which it hands to the plug-in's bypass where it has one.
insert:enable (false)
say ("bypass", insert:enabled () and "off" or "on")
render ("bypassed")

s:save_state ("", false, false, false, false, false)
if kind.type == ARDOUR.PluginType.VST3 then
	for k = 4, #arg do
		local r = plug:preset_by_label (arg[k])
		if r then say ("program", r.label, r.uri) end
	end
end
plug, insert, proc, tone, track, tracks = nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
