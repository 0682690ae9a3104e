-- What the Ardour check's session scripts share, loaded by each from its own folder:
--   local session = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_session.lua")
-- say and fail (the lines the check reads), a session on Ardour's dummy engine, the track
-- "tone" with the check's test tone and a plug-in after it, and a render of the master bus
-- with the check's float WAV export preset.
local M = {}

-- One line on standard output, the values separated by spaces, written at once.
function M.say (...)
	local t = {}
	for _, v in ipairs ({...}) do t[#t + 1] = tostring (v) end
	io.stdout:write (table.concat (t, " "), "\n")
	io.stdout:flush ()
end

-- "error <msg>", and the script ends with status 1.
function M.fail (msg)
	M.say ("error", msg)
	os.exit (1)
end

-- The float WAV export preset the check installs (ardour_float_wav.preset).
M.exportPreset = "091d16f6-2d63-4a3e-b34a-ef51941ab0b5"

-- A new session <folder>/session named name, at rate, on Ardour's dummy engine.
function M.create (work, name, rate)
	AudioEngine:set_backend ("None (Dummy)", "", "")
	local s = create_session (work .. "/session", name, rate)
	if not s then M.fail ("cannot create a session") end
	return s
end

-- The stereo track "tone" with the test tone first in its chain: tracks, track, tone.
function M.toneTrack (s)
	local tracks = s:new_audio_track (2, 2, nil, 1, "tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then M.fail ("cannot add a track") end
	local track = tracks:front ()
	local tone = ARDOUR.LuaAPI.new_luaproc (s, "Peer Check Tone")
	if tone:isnil () then M.fail ("cannot load the test-tone script") end
	if track:add_processor_by_index (tone, 0, nil, true) ~= 0 then M.fail ("cannot insert the test tone") end
	return tracks, track, tone
end

-- The plug-in id of the given type made and inserted after the tone, active; name is what a
-- failure calls it.
function M.insertPlugin (s, track, id, type, name)
	local proc = ARDOUR.LuaAPI.new_plugin (s, id, type, "")
	if proc:isnil () then M.fail ("cannot instantiate " .. id) end
	if track:add_processor_by_index (proc, 1, nil, true) ~= 0 then M.fail ("cannot insert " .. name) end
	return proc
end

-- The master bus from 0 for frames samples into <folder>/renders/<name>.wav; that file.
function M.render (s, work, name, frames)
	local e = s:simple_export ()
	if not e:set_preset (M.exportPreset) then M.fail ("the float WAV export preset is not installed") end
	e:set_folder (work .. "/renders")
	e:set_name (name)
	e:set_range (0, frames)
	if not e:check_outputs () then M.fail ("the master bus has no outputs to export") end
	if not e:run_export () then M.fail ("render " .. name .. " failed") end
	-- The exporter goes now, while nothing exports: Ardour 7.3 corrupts its heap now and then
	-- when the Lua state collects a script's exporter at a later, arbitrary moment.
	e = nil
	collectgarbage ()
	return work .. "/renders/" .. name .. ".wav"
end

return M
