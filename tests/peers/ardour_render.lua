-- Ardour session script of the Ardour check: a track tone -> OrvelleTube, rendered as the kind's
-- renders say. Arguments: a work folder (the session goes into <folder>/session, the renders into
-- <folder>/renders) and the plug-in's kind, vst2, lv2 or vst3.
-- Prints "listed <name> type <type> creator <maker>" for the plug-in list entry, "label <index>
-- <name>" per parameter, "set drive <value> voicing <value>" as read back, and "render <name>
-- <file>" per finished render.

local session = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_session.lua")
local say, fail = session.say, session.fail

-- What differs between the kinds: how the plug-in is found and made, the values written to drive
-- (parameter or port 1) and voicing (3), and the renders in turn ("bypassed" renders with the
-- plug-in deactivated: what it receives).
local kinds = {
	-- Normalized values: drive 12 dB is 1, voicing C any value of 0.5 and above. The defaults
	-- first, so the plug-in's filter starts from rest as in a fresh insert.
	vst2 = {
		type = ARDOUR.PluginType.LXVST, type_name = "LXVST", id = "OrvelleTube",
		matches = function (pi) return pi.name == "OrvelleTube" end,
		drive = 1.0, voicing = 1.0,
		renders = { "default", "driven", "bypassed" },
	},
	-- Real units on the control ports: drive 9 dB, voicing 1 (C). What the plug-in receives
	-- first, then the plug-in from rest, to compare sample for sample.
	lv2 = {
		type = ARDOUR.PluginType.LV2, type_name = "LV2", id = "urn:orvelle:tube",
		matches = function (pi) return pi.unique_id == "urn:orvelle:tube" end,
		drive = 9.0, voicing = 1.0,
		renders = { "dry", "driven" },
	},
	-- Real units, as Ardour shows a VST 3 plug-in's plain ranges: drive 9 dB, voicing 1 (C). What
	-- the plug-in receives, then the defaults from rest, then drive and voicing in a second
	-- instance after the first (inactive until then, so from rest again), whose setting a
	-- snapshot saved at once keeps.
	vst3 = {
		type = ARDOUR.PluginType.VST3, type_name = "VST3", id = "OrvelleTube",
		matches = function (pi) return pi.type == ARDOUR.PluginType.VST3 and pi.name == "OrvelleTube" end,
		drive = 9.0, voicing = 1.0,
		renders = { "dry", "default", "driven" },
		fresh = true,
	},
}

local work = arg and arg[1]
local kind = kinds[arg and arg[2] or ""]
if not work or not kind then fail ("usage: ardour7-lua ardour_render.lua <work-folder> vst2|lv2|vst3") end
local rate = 48000
local seconds = 1

local s = session.create (work, "peer", rate)

local found = false
for pi in ARDOUR.LuaAPI.list_plugins ():iter () do
	if kind.matches (pi) then
		found = true
		say ("listed", pi.name, "type", pi.type == kind.type and kind.type_name or tostring (pi.type),
		     "creator", pi.creator)
	end
end
if not found then fail (kind.id .. " is not in the plug-in list") end

local tracks, track, tone = session.toneTrack (s)
local proc = session.insertPlugin (s, track, kind.id, kind.type, "OrvelleTube")

-- The second instance, for a render from rest after the first: inactive until that render.
-- (Ardour 7.3 corrupts its heap now and then when a script removes a plug-in and adds another.)
local second = nil
if kind.fresh then
	second = ARDOUR.LuaAPI.new_plugin (s, kind.id, kind.type, "")
	if second:isnil () then fail ("cannot instantiate " .. kind.id .. " twice") end
	if track:add_processor_by_index (second, 2, nil, false) ~= 0 then fail ("cannot insert the second OrvelleTube") end
	second:deactivate ()
end

local chain = {}
local i = 0
while true do
	local p = track:nth_plugin (i)
	if p:isnil () then break end
	chain[#chain + 1] = p:display_name ()
	i = i + 1
end
say ("chain", table.concat (chain, " -> "))

local plug = proc:to_insert ():plugin (0)
for j = 0, plug:parameter_count () - 1 do
	say ("label", j, plug:parameter_label (j))
end

-- One render of the master bus into <work>/renders/<name>.wav.
local function render (name)
	say ("render", name, session.render (s, work, name, rate * seconds))
end

-- Each render with the plug-in as its name says: at rest, driven, or out of the chain.
for _, name in ipairs (kind.renders) do
	if name == "bypassed" or name == "dry" then
		proc:deactivate ()
		say ("active", proc:active () and "yes" or "no")
	else
		proc:activate ()
	end
	if name == "driven" and second then
		-- The second instance in the first one's place, so that this render also starts from rest.
		proc:deactivate ()
		proc = second
		proc:activate ()
	end
	if name == "driven" then
		ARDOUR.LuaAPI.set_processor_param (proc, 1, kind.drive)
		ARDOUR.LuaAPI.set_processor_param (proc, 3, kind.voicing)
		say ("set", "drive", (ARDOUR.LuaAPI.get_processor_param (proc, 1, true)),
		     "voicing", (ARDOUR.LuaAPI.get_processor_param (proc, 3, true)))
		if kind.fresh then
			-- A snapshot saved at once, before the plug-in's next block, as Ardour saves when
			-- asked: the plug-in's state must already hold the change.
			s:save_state ("at-set", false, false, false, false, false)
		end
	end
	render (name)
end

s:save_state ("", false, false, false, false, false)
-- The session's objects go before the session: left to the Lua state's last collection, they
-- would be destroyed after it.
plug, proc, second, tone, track, tracks = nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
