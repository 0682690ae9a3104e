-- Test-tone source for the Ardour check: a sine on the left, a sine over a DC offset on the right.
ardour {
	["type"]    = "dsp",
	name        = "Peer Check Tone",
	category    = "Utility",
	license     = "MIT",
	author      = "Orvelle",
	description = [[Replaces its input, while the transport rolls, by a fixed stereo test signal: left 1 kHz at 0.125, right 0.25 DC plus 500 Hz at 0.125]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000

function dsp_init (sample_rate)
	rate = sample_rate
end

-- The signal follows the transport position, so every render of the same range gets the same
-- samples; while the transport stands still the output is silent.
-- [audio]
function dsp_run (ins, outs, n_samples)
	local left = outs[1]:array ()
	local right = outs[2]:array ()
	if not Session:transport_rolling () then
		for s = 1, n_samples do
			left[s] = 0
			right[s] = 0
		end
		return
	end
	local pos = Session:transport_sample ()
	for s = 1, n_samples do
		local t = (pos + s - 1) / rate
		left[s] = 0.125 * math.sin (2 * math.pi * 1000 * t)
		right[s] = 0.25 + 0.125 * math.sin (2 * math.pi * 500 * t)
	end
end
