-- Session script of the Ardour check's second Ardour: reopens a snapshot of the session the first
-- one saved (<folder>/session), reads the plug-in's drive and voicing back and renders the master bus once
-- more into <folder>/renders/restored.wav. Arguments: the work folder and the snapshot's name.
-- Prints "restored drive <value> voicing <value>" and "render restored <file>".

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
local snapshot = arg and arg[2]
if not work or not snapshot then fail ("usage: ardour7-lua ardour_reopen.lua <work-folder> <snapshot>") end
local preset = "091d16f6-2d63-4a3e-b34a-ef51941ab0b5"
local rate = 48000

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = load_session (work .. "/session", snapshot)
if not s then fail ("cannot open the saved session") end

local track = s:route_by_name ("tone")
if track:isnil () then fail ("the saved session has no track tone") end
-- The last plug-in of the chain: the one whose setting was saved.
local proc = nil
local i = 1
while not track:nth_plugin (i):isnil () do
	proc = track:nth_plugin (i)
	i = i + 1
end
if not proc then fail ("the saved session lost OrvelleTube") end
say ("restored", "drive", (ARDOUR.LuaAPI.get_processor_param (proc, 1, true)),
     "voicing", (ARDOUR.LuaAPI.get_processor_param (proc, 3, true)))

local e = s:simple_export ()
if not e:set_preset (preset) then fail ("the float WAV export preset is not installed") end
e:set_folder (work .. "/renders")
e:set_name ("restored")
e:set_range (0, rate)
if not e:check_outputs () then fail ("the master bus has no outputs to export") end
if not e:run_export () then fail ("render restored failed") end
say ("render", "restored", work .. "/renders/restored.wav")
-- As in the first script: the exporter and the session's objects go before the session.
e = nil
collectgarbage ()
proc, track = nil, nil
collectgarbage ()
close_session ()
