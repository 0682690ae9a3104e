-- Session script of the Ardour check's second Ardour: reopens a snapshot of the session the first
-- one saved (<folder>/session), reads the plug-in's drive and voicing back and renders the master bus once
-- more into <folder>/renders/restored.wav. Arguments: the work folder and the snapshot's name.
-- Prints "restored drive <value> voicing <value>" and "render restored <file>".

local session = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_session.lua")
local say, fail = session.say, session.fail

local work = arg and arg[1]
local snapshot = arg and arg[2]
if not work or not snapshot then fail ("usage: ardour7-lua ardour_reopen.lua <work-folder> <snapshot>") end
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

say ("render", "restored", session.render (s, work, "restored", rate))
-- As in the first script: the session's objects go before the session.
proc, track = nil, nil
collectgarbage ()
close_session ()
