// cmd_info: "tubehost info": the plug-in's identity, flags and counts.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "host/commands.h"
#include "host/host_plugin.h"

namespace {

// Loads the plug-in and prints what its AEffect record and its identity calls report, without
// configuring it or playing audio. Flags and category arrive as numbers and are turned into words
// through the two tables here, with a fallback for values the tables do not hold.
struct flag_name {
    VstInt32 bit;
    const char *name;
};

constexpr flag_name kFlags[] = {
    {effFlagsHasEditor, "has-editor"},
    {effFlagsHasClip, "has-clip"},
    {effFlagsHasVu, "has-vu"},
    {effFlagsCanMono, "can-mono"},
    {effFlagsCanReplacing, "can-replacing"},
    {effFlagsProgramChunks, "program-chunks"},
    {effFlagsIsSynth, "is-synth"},
    {effFlagsNoSoundInStop, "no-sound-in-stop"},
    {effFlagsExtIsAsync, "ext-is-async"},
    {effFlagsExtHasBuffer, "ext-has-buffer"},
    {effFlagsCanDoubleReplacing, "can-double-replacing"},
};

// Indexed by the category number, so the order matters; runInfo prints "other" for anything
// outside 0 to 11.
constexpr const char *kCategories[] = {
    "unknown", "effect",      "synth",       "analysis", "mastering", "spacializer",
    "room-fx", "surround-fx", "restoration", "offline",  "shell",     "generator",
};

// Named flags come first, in table order, then set bits the table lacks: 0x91 gives "has-editor
// can-replacing bit-7". The second loop ends at bit 30, as 1 << 31 does not fit a signed int; bit
// 31 shows only in the hexadecimal value.
std::string flagNames(VstInt32 flags)
{
    std::string s;
    VstInt32 known = 0;
    for (const flag_name &f : kFlags) {
        known |= f.bit;
        if (flags & f.bit)
            s += std::string(s.empty() ? "" : " ") + f.name;
    }
    for (int bit = 0; bit < 31; ++bit)
        if ((flags & ~known) & (1 << bit))
            s += std::string(s.empty() ? "" : " ") + "bit-" + std::to_string(bit);
    return s.empty() ? "none" : s;
}

} // namespace

int runInfo(const command_line &cl)
{
    host_plugin plugin(pluginPath(cl));
    AEffect &e = plugin.record();
    const VstIntPtr category = plugin.category();
    // Both ends are checked before indexing, since the number comes from the plug-in and may be
    // negative.
    const char *categoryName =
        category >= 0 && category < static_cast<VstIntPtr>(sizeof kCategories / sizeof *kCategories)
            ? kCategories[category]
            : "other";
    std::printf("plug-in:        %s\n", plugin.path().c_str());
    std::printf("magic:          %s\n", host_plugin::fourCC(e.magic).c_str());
    std::printf("unique id:      %s (%" PRId32 ")\n", host_plugin::fourCC(e.uniqueID).c_str(),
                e.uniqueID);
    std::printf("vendor:         %s\n", plugin.vendor().c_str());
    std::printf("vendor version: %" PRIdPTR "\n", plugin.vendorVersion());
    std::printf("VST version:    %" PRIdPTR "\n", plugin.vstVersion());
    std::printf("category:       %s (%" PRIdPTR ")\n", categoryName, category);
    std::printf("flags:          %s (0x%" PRIx32 ")\n", flagNames(e.flags).c_str(),
                static_cast<uint32_t>(e.flags));
    std::printf("inputs:         %" PRId32 "\n", e.numInputs);
    std::printf("outputs:        %" PRId32 "\n", e.numOutputs);
    std::printf("programs:       %" PRId32 "\n", e.numPrograms);
    std::printf("parameters:     %" PRId32 "\n", e.numParams);
    std::printf("initial delay:  %" PRId32 " frames\n", e.initialDelay);
    return 0;
}
