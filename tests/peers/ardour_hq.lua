-- Session script of the Ardour check's HQ part: a track tone -> OrvelleTube HQ (LV2 or VST 3) at
-- its default factor; the factor set to 2x with Ardour's parameter call while the engine runs,
-- then a factory preset chosen, and a render. Arguments: a work folder (session
-- in <folder>/session, renders in <folder>/renders) and the kind (lv2 or vst3).
-- Prints "latency <when> <plug-in's> <track's>" as Ardour reports them, "render <name>" per
-- render, "loaded <label>" and "done" once every call returned (a hang never gets there).

local session = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_session.lua")
local say, fail = session.say, session.fail

-- The factor's parameter (VST 3: the seventh; LV2: the control port "oversampling", Ardour's
-- sixth control) takes the position as Ardour shows it: 0 is 2x.
local kinds = {
	lv2 = { type = ARDOUR.PluginType.LV2, id = "urn:orvelle:tube-hq", factor = 5 },
	vst3 = { type = ARDOUR.PluginType.VST3, id = "OrvelleTube HQ", factor = 6 },
}
local work = arg and arg[1]
local kind = kinds[arg and arg[2] or ""]
if not work or not kind then fail ("usage: ardour7-lua ardour_hq.lua <work-folder> lv2|vst3") end
local rate = 48000

local s = session.create (work, "hq", rate)
local tracks, track, tone = session.toneTrack (s)
local proc = session.insertPlugin (s, track, kind.id, kind.type, "OrvelleTube HQ")
local insert = proc:to_insert ()
local plug = insert:plugin (0)
say ("name", plug:name ())

local function latency (when)
	say ("latency", when, insert:signal_latency (), track:signal_latency ())
end
-- A quarter second: the tone's step on the right comes out where the delay says.
local function render (name)
	session.render (s, work, name, rate / 4)
	say ("render", name)
end

-- (The render comes last: Ardour 7.3 corrupts its heap now and then when a script goes on
-- calling it after an export, with Debian's plug-ins too.)
ARDOUR.LuaAPI.usleep (100000)
latency ("default")
-- The engine runs meanwhile: a VST 3 processor takes the change in its next block.
ARDOUR.LuaAPI.set_processor_param (proc, kind.factor, 0)
ARDOUR.LuaAPI.usleep (200000)
latency ("set")
local chosen = kind.type == ARDOUR.PluginType.VST3 and plug:preset_by_label ("Drum Crunch") or nil
if kind.type == ARDOUR.PluginType.LV2 then
	for p in plug:get_info ():get_presets (false):iter () do
		if p.label == "Drum Crunch" then chosen = p end
	end
end
if not chosen or not plug:load_preset (chosen) then fail ("cannot load Drum Crunch") end
say ("loaded", plug:last_preset ().label)
say ("done")
-- Ardour 7.3 takes a VST 3 plug-in's new delay for the track once it processes again.
render ("factor")
latency ("rendered")
plug, insert, proc, tone, track, tracks = nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
