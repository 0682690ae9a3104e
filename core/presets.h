// The factory presets: one table of settings for real uses, read by every format that offers a
// host's preset menu (LV2 preset resources, the VST 3 program list, CLAP's preset discovery).
// The VST 2 program bank is separate and keeps its ten default programs.
//
// Each row was set by ear and by measurement on a drum, bass, vocal and mixed signal peaking at
// -6 dBFS: the output attenuation brings the level back near the input's (within a few dB of
// its RMS) and no row reaches the engine's output clip on such material (peaks stay at -3.5
// dBFS or below).
// Threads: [any] throughout: constant data.
#pragma once

#include <cstdint>

#include "core/parameter_table.h"

struct factory_preset {
    const char *name;   // the name hosts list
    const char *symbol; // a stable identifier: lower case, digits and '_' (LV2 and CLAP keys)
    const char *use;    // what it is for, one line
    float inputGainDb;
    float driveDb;
    float outputDb;
    int32_t voicing;  // 0: V, 1: C
    int32_t leveller; // 0: Off, 1: On
};

// 0 dB of input gain as the input's normalized default gives it (18 * float(1/3) - 6 is
// 1.79e-7 dB): every value of the table survives a host's normalized form of it unchanged.
constexpr float kUnityInputDb = 1.78813934e-07f;

constexpr factory_preset kFactoryPresets[] = {
    {"Gentle Bus Warmer", "gentle_bus_warmer",
     "a mix or group bus: a touch of warmth, level and dynamics kept", kUnityInputDb, 3.f, -1.5f, 0,
     0},
    {"Bus Glue", "bus_glue", "a mix bus: denser, rounder peaks, a little more level", kUnityInputDb,
     6.f, -4.5f, 0, 0},
    {"Drum Crunch", "drum_crunch", "a drum bus or room mics: grit on the hits, peaks softened", 3.f,
     8.f, -6.f, 0, 0},
    {"Drum Smash", "drum_smash", "parallel drums: heavily squashed, dense and loud", 5.5f, 10.f,
     -12.f, 1, 0},
    {"Bass Grit", "bass_grit", "DI bass: upper harmonics that cut through a mix", 2.f, 8.f, -5.f, 0,
     0},
    {"Bass Growl", "bass_growl", "synth or DI bass: an asymmetric, snarling edge", 3.f, 6.f, -10.f,
     1, 0},
    {"Vocal Presence", "vocal_presence", "lead vocals: a little forward and thicker, still clean",
     kUnityInputDb, 4.f, -1.5f, 0, 0},
    {"Vocal Leveller", "vocal_leveller", "vocals or speech: even colour from quiet to loud phrases",
     2.f, 5.f, -1.5f, 0, 1},
    {"Keys Warmth", "keys_warmth", "electric piano, organ, pads: even warmth at every level",
     kUnityInputDb, 6.f, -1.5f, 0, 1},
    {"Hard Fuzz", "hard_fuzz", "guitar, synth or a special effect: saturated to the hilt", 9.f,
     12.f, -10.f, 1, 1},
};

constexpr int32_t kNumFactoryPresets =
    static_cast<int32_t>(sizeof kFactoryPresets / sizeof kFactoryPresets[0]);

// The row of a preset; nullptr for a number outside the table.
constexpr const factory_preset *factoryPreset(int32_t number)
{
    return number >= 0 && number < kNumFactoryPresets ? &kFactoryPresets[number] : nullptr;
}

// A preset's real value of a parameter (dB, or the switch's position); 0 for the indicator.
constexpr float presetValue(const factory_preset &p, int32_t index)
{
    return index == kInputGain           ? p.inputGainDb
           : index == kDrive             ? p.driveDb
           : index == kOutputAttenuation ? p.outputDb
           : index == kVoicing           ? static_cast<float>(p.voicing)
           : index == kLeveller          ? static_cast<float>(p.leveller)
                                         : 0.f;
}
