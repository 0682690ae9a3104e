// host_plugin: one loaded VST 2 plug-in instance, opened and driven as a DAW drives it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "vst2/aeffect.h"
#include "vst2/host/plugin_file.h"

// Told of every call that a plug-in makes to its host, on the thread that makes it (the editor's
// thread for automation and edits), so an implementation must be thread-safe.
class host_listener {
public:
    virtual ~host_listener() = default;
    // [any] The opcode and arguments as the plug-in passed them.
    virtual void pluginCalled(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) = 0;
};

class host_plugin {
public:
    // [ui] Loads the file, calls its entry function with our callback, checks the record and
    // sends effOpen. Throws host_error when any step fails.
    explicit host_plugin(const std::string &path);
    // [ui] Suspends if needed and sends effClose, which ends the plug-in's object.
    ~host_plugin();
    host_plugin(const host_plugin &) = delete;
    host_plugin &operator=(const host_plugin &) = delete;

    // The folders where the plug-in is looked for when no path is given, in order: the running
    // executable's, its prefix's lib/vst, ~/.vst, /usr/local/lib/vst, /usr/lib/vst.
    static std::vector<std::string> searchFolders();
    // The plug-in file in the first of those folders that holds one; throws host_error naming
    // the folders when none does.
    static std::string defaultPath();
    // A four-character code as text, "?" for characters that do not print.
    static std::string fourCC(VstInt32 code);

    const std::string &path() const { return filePath; }
    // [ui] Set before the editor opens or processing starts, cleared after both end; the
    // listener must outlive its use.
    void setListener(host_listener *l) { listener.store(l); }
    AEffect &record() { return *effect; }

    // [ui] Configuration, in a DAW's order: rate and block size, then start with the channel
    // count (effMainsChanged 1, then the speaker arrangement), then process, then stop.
    void setSampleRate(double rate);
    void setBlockSize(int frames);
    void start(int channels);
    void stop();

    // [audio] One block of at most the block size; the plug-in replaces the outputs. Two
    // inputs and two outputs are given; a plug-in with more pins gets silence on its other
    // inputs and scratch memory for its other outputs (prepared by start).
    void process(float **inputs, float **outputs, int frames);

    // [ui] The output's delay in frames as the plug-in reports it (initialDelay), 0 when it
    // reports a negative one.
    int initialDelay() const { return effect->initialDelay > 0 ? effect->initialDelay : 0; }
    int numInputs() const { return effect->numInputs; }
    int numOutputs() const { return effect->numOutputs; }

    // [any] Parameters, through the record's functions and the dispatcher.
    int numParams() const { return effect->numParams; }
    std::string parameterName(int index);
    std::string parameterLabel(int index);
    std::string parameterDisplay(int index);
    float getParameter(int index);
    void setParameter(int index, float value);
    bool canBeAutomated(int index);
    // effString2Parameter: false when the plug-in takes no text for the parameter.
    bool setParameterText(int index, const std::string &text);

    // [ui] Programs.
    int numPrograms() const { return effect->numPrograms; }
    int currentProgram();
    void setProgram(int index);
    std::string programName(int index);

    // [ui] Identity.
    std::string vendor();
    VstIntPtr vendorVersion();
    VstIntPtr vstVersion();
    VstIntPtr category();

private:
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0.f);
    std::string text(VstInt32 opcode, VstInt32 index, VstIntPtr value = 0);
    // [any] The host callback that every plug-in created here receives.
    static VstIntPtr VSTCALLBACK hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void *ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);

    std::string filePath;
    plugin_file file;
    AEffect *effect = nullptr;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int channels = 2; // pins below this count are connected
    bool running = false;
    // Pins past the first two: their buffers and the pointer arrays handed to the plug-in.
    std::vector<std::vector<float>> sparePins;
    std::vector<float *> inPins, outPins;
    std::atomic<host_listener *> listener{nullptr};
};
