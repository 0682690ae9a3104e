// host_plugin: loading, the host callback, and the calls a DAW makes into a plug-in.
#include "host/host_plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "host/host_error.h"

namespace {

constexpr VstIntPtr kHostVstVersion = 2400;
// Room for the strings exchanged in both directions, the terminating zero included.
constexpr size_t kTextRoom = 256; // far more than any plug-in should write

// The instance whose entry function is running: its record is not known yet.
host_plugin *instanceBeingCreated = nullptr;

} // namespace

host_plugin::host_plugin(const std::string &path) : filePath(path)
{
    if (!file.load(path))
        throw host_error(file.error());
    // The entry function may call the host before it has returned a record, so hostCallback needs
    // another way to find this instance. The pointer is a plain global: constructions must not
    // overlap on different threads.
    instanceBeingCreated = this;
    AEffect *e = file.entry()(hostCallback);
    instanceBeingCreated = nullptr;
    if (!e)
        throw host_error(path + ": the plug-in's entry function returned no effect");
    // The magic is checked before any function pointer in the record is used.
    if (e->magic != kEffectMagic)
        throw host_error(path + ": the entry function returned a record with magic " +
                         fourCC(e->magic) + " instead of VstP; not a VST 2 effect");
    // From here on hostCallback finds the instance through the record. This has to come before
    // effOpen, during which the plug-in may already ask for the rate or block size.
    e->user = this;
    effect = e;
    dispatch(effOpen);
}

host_plugin::~host_plugin()
{
    if (!effect)
        return;
    // Processing is switched off before the effect is closed. The file member is destroyed only
    // after this body, so the plug-in's code is still there to handle effClose.
    stop();
    dispatch(effClose);
}

std::string host_plugin::fourCC(VstInt32 v)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xff);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

std::vector<std::string> host_plugin::searchFolders()
{
    // Next to tubehost: a build, or a folder holding both. Its prefix's VST folder: the Debian
    // package (/usr/bin and /usr/lib/vst) and install.sh --system (/usr/local). The user's
    // ~/.vst: install.sh for one user (tubehost in ~/.local/bin). Then the system's folders.
    std::vector<std::string> folders;
    // Keeps the first occurrence, and with it the search order. A tubehost in /usr/local/bin, for
    // example, yields /usr/local/lib/vst/ twice.
    const auto add = [&](const std::string &folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    const std::string bin = plugin_file::executableDir();
    add(bin);
    // The search starts before the trailing slash. For "/usr/local/bin/" (15 characters) it starts
    // at index 13 and finds the slash at 10, which leaves "/usr/local/" as the prefix.
    const size_t parent = bin.find_last_of('/', bin.size() >= 2 ? bin.size() - 2 : 0);
    if (parent != std::string::npos)
        add(bin.substr(0, parent + 1) + "lib/vst/");
    // A relative or empty HOME is passed over; the test for '/' also guarantees that strlen(home)
    // - 1 is a valid index.
    if (const char *home = std::getenv("HOME"))
        if (*home == '/')
            add(std::string(home) + (home[std::strlen(home) - 1] == '/' ? "" : "/") + ".vst/");
    add("/usr/local/lib/vst/");
    add("/usr/lib/vst/");
    return folders;
}

std::string host_plugin::defaultPath()
{
    const std::string file = plugin_file::moduleFileName(TUBE_PLUGIN_NAME);
    const std::vector<std::string> folders = searchFolders();
    // Only existence is tested, so a file that is present but can't be loaded still ends the
    // search, and the error then comes from loading it.
    for (const std::string &folder : folders)
        if (access((folder + file).c_str(), F_OK) == 0)
            return folder + file;
    std::string looked;
    // Joins the folders as "a, b and c".
    for (size_t i = 0; i < folders.size(); ++i)
        looked += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
    throw host_error("no " + file + " found; tubehost looked in " + looked +
                     "; name the plug-in file as the last argument (tubehost info "
                     "/path/to/" +
                     file + ")");
}

VstIntPtr VSTCALLBACK host_plugin::hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void *, float opt)
{
    // The record's user field is null until the constructor fills it in, and the record itself may
    // be null during the entry function; both cases fall back to the instance being created.
    host_plugin *self =
        effect && effect->user ? static_cast<host_plugin *>(effect->user) : instanceBeingCreated;
    // Answered before the instance is looked at, so it works without one, and the listener is not
    // told of it.
    if (opcode == audioMasterVersion)
        return kHostVstVersion;
    return self ? self->answer(opcode, index, value, opt) : 0;
}

VstIntPtr host_plugin::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt)
{
    // Loaded once, so the null test and the call see the same pointer even if setListener runs in
    // between.
    if (host_listener *l = listener.load())
        l->pluginCalled(opcode, index, value, opt);
    switch (opcode) {
    case audioMasterPinConnected: // 0 means connected; value says input (0) or output (1)
        // After start(1), pin 0 answers 0 and pin 1 answers 1, for inputs and outputs alike.
        return index >= 0 && index < channels ? 0 : 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetBlockSize:
        return blockSize;
    default:
        return 0;
    }
}

VstIntPtr host_plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string host_plugin::text(VstInt32 opcode, VstInt32 index, VstIntPtr value)
{
    // A plug-in that writes nothing yields an empty string because the buffer is zeroed, and the
    // forced last zero ends text that fills the buffer.
    char buf[kTextRoom];
    std::memset(buf, 0, sizeof buf);
    dispatch(opcode, index, value, buf);
    buf[kTextRoom - 1] = 0;
    return buf;
}

void host_plugin::setSampleRate(double rate)
{
    // Stored before the dispatch, so a plug-in that asks for the rate from inside the call gets
    // the new one. setBlockSize keeps the same order.
    sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void host_plugin::setBlockSize(int frames)
{
    blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void host_plugin::start(int channelCount)
{
    channels = channelCount;
    // At least two of each, because process() writes slots 0 and 1 whatever the plug-in's count.
    const int ins = std::max(2, effect->numInputs), outs = std::max(2, effect->numOutputs);
    // Input buffers come first, then outputs. With 4 inputs and 2 outputs there are six: input
    // pins 2 and 3 use buffers 2 and 3, and output pin o would use 4 + o. Their length is the
    // current block size, so setBlockSize must come before start.
    sparePins.assign(static_cast<size_t>(ins + outs), std::vector<float>(blockSize, 0.f));
    inPins.assign(static_cast<size_t>(ins), nullptr);
    outPins.assign(static_cast<size_t>(outs), nullptr);
    for (int i = 2; i < ins; ++i)
        inPins[i] = sparePins[i].data();
    for (int o = 2; o < outs; ++o)
        outPins[o] = sparePins[ins + o].data();
    dispatch(effMainsChanged, 0, 1);
    running = true;
    VstSpeakerArrangement in, out;
    std::memset(&in, 0, sizeof in);
    in.type = channelCount == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    in.numChannels = channelCount;
    out = in;
    // The input arrangement travels as an integer in value and the output one in ptr. Both live on
    // this stack frame and are valid only during the call.
    dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
}

void host_plugin::stop()
{
    // Makes stop() harmless when repeated or called without start(), as the destructor may do.
    if (running)
        dispatch(effMainsChanged, 0, 0);
    running = false;
}

void host_plugin::process(float **inputs, float **outputs, int frames)
{
    // With no pins past the second, the caller's arrays go straight through, and the prepared pin
    // arrays stay unused.
    if (effect->numInputs <= 2 && effect->numOutputs <= 2) {
        effect->processReplacing(effect, inputs, outputs, frames);
        return;
    }
    // Slots 0 and 1 are refreshed for each block, since the caller may pass other buffers; the
    // remaining slots keep what start() put there.
    inPins[0] = inputs[0];
    inPins[1] = inputs[1];
    outPins[0] = outputs[0];
    outPins[1] = outputs[1];
    effect->processReplacing(effect, inPins.data(), outPins.data(), frames);
}

std::string host_plugin::parameterName(int index)
{
    return text(effGetParamName, index);
}
std::string host_plugin::parameterLabel(int index)
{
    return text(effGetParamLabel, index);
}
std::string host_plugin::parameterDisplay(int index)
{
    return text(effGetParamDisplay, index);
}
float host_plugin::getParameter(int index)
{
    return effect->getParameter(effect, index);
}

void host_plugin::setParameter(int index, float value)
{
    effect->setParameter(effect, index, value);
}

bool host_plugin::canBeAutomated(int index)
{
    return dispatch(effCanBeAutomated, index) != 0;
}

bool host_plugin::setParameterText(int index, const std::string &value)
{
    char buf[kTextRoom];
    std::memset(buf, 0, sizeof buf);
    // Copies at most 255 characters; the zeroed buffer supplies the terminator for longer text.
    std::strncpy(buf, value.c_str(), sizeof buf - 1);
    return dispatch(effString2Parameter, index, 0, buf) != 0;
}

int host_plugin::currentProgram()
{
    return static_cast<int>(dispatch(effGetProgram));
}
void host_plugin::setProgram(int index)
{
    dispatch(effSetProgram, 0, index);
}

std::string host_plugin::programName(int index)
{
    return text(effGetProgramNameIndexed, index, -1);
}

std::string host_plugin::vendor()
{
    return text(effGetVendorString, 0);
}
VstIntPtr host_plugin::vendorVersion()
{
    return dispatch(effGetVendorVersion);
}
VstIntPtr host_plugin::vstVersion()
{
    return dispatch(effGetVstVersion);
}
VstIntPtr host_plugin::category()
{
    return dispatch(effGetPlugCategory);
}
