-- Session script of the Ardour check's preset and bypass part: a track tone -> OrvelleTube (LV2
-- or VST 3), its factory presets listed, one chosen from Ardour's list and rendered, then the
-- plug-in switched off by Ardour's own bypass and rendered again. Arguments: a work folder (the
-- session goes into <folder>/session, the renders into <folder>/renders), the kind (lv2 or vst3)
-- the label of the preset to choose, and the labels of every preset the plug-in should have.
-- Prints "preset <label>" per preset in Ardour's plug-in list (LV2), "program <label> <uri>" per
-- label the instance knows (VST 3: its program list), "loaded <label>", "values <five values>" as Ardour
-- reads the parameters back, "bypass <on|off>" and "render <name> <file>" per render.

local session = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_session.lua")
local say, fail = session.say, session.fail

local kinds = {
	lv2 = { type = ARDOUR.PluginType.LV2, id = "urn:orvelle:tube" },
	vst3 = { type = ARDOUR.PluginType.VST3, id = "OrvelleTube" },
}
local work = arg and arg[1]
local kind = kinds[arg and arg[2] or ""]
local label = arg and arg[3]
if not work or not kind or not label then fail ("usage: ardour7-lua ardour_presets.lua <work-folder> lv2|vst3 <preset>") end
local rate = 48000

local s = session.create (work, "presets", rate)
local tracks, track, tone = session.toneTrack (s)
local proc = session.insertPlugin (s, track, kind.id, kind.type, "OrvelleTube")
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
	say ("render", name, session.render (s, work, name, rate))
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
