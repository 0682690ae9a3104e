-- Session script of the Ardour key check: a session on the running JACK server with one stereo
-- track holding OrvelleTube, as the LV2 plug-in or the VST 3 one. Arguments: the work folder (the
-- session goes into <folder>/session) and the kind, lv2 or vst3. Prints "ids <route>
-- <processor>", the numbers Ardour's window list names the plug-in's window by, or
-- "error <what>".
AudioEngine:set_backend ("JACK", "", "")
local s = create_session (arg[1] .. "/session", "keys", 48000)
if not s then print ("error no session") os.exit (1) end
local tracks = s:new_audio_track (2, 2, nil, 1, "tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local kind = arg[2] == "vst3" and { ARDOUR.PluginType.VST3, "OrvelleTube" }
	or { ARDOUR.PluginType.LV2, "urn:orvelle:tube" }
local proc = ARDOUR.LuaAPI.new_plugin (s, kind[2], kind[1], "")
if proc:isnil () then print ("error no plug-in " .. kind[2]) os.exit (1) end
if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then print ("error cannot insert the plug-in") os.exit (1) end
print ("ids " .. track:to_stateful ():id ():to_s () .. " " .. proc:to_stateful ():id ():to_s ())
s:save_state ("", false, false, false, false, false)
close_session ()
