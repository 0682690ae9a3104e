// The CLAP plug-in's editor: app_editor (on the neutral gui_editor) beside the instance's model,
// embedded in the host's window (X11 on Linux, Win32 on Windows) at the size of the identity
// header times the host's scale (set_scale; the system's without one), idled by the host's timer on
// Linux and by a window timer on Windows. The editor's changes and gestures reach the host as
// output events at the next block or flush.
#pragma once

#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <atomic>
#include <cstdint>

#include "core/editor_effect.h"
#include "editor/app_editor.h"

class tube_model;

namespace clap_tube {

class clap_editor : public editor_effect {
public:
    // [ui] Closed, with no window; the model must outlive it.
    clap_editor(tube_model &model, const clap_host_t *host);
    ~clap_editor() override;
    clap_editor(const clap_editor &) = delete;
    clap_editor &operator=(const clap_editor &) = delete;

    // [any] The model reports a change: the views follow (at the next idle from another
    // thread).
    void parameterChanged(int32_t index, float value) { editor.setParameter(index, value); }

    // [audio], or [ui] while not processing: the editor's changes and gestures since the last
    // call, as gesture and value events in the host's list. Nearly every call finds nothing:
    // three plain loads then, no call and no read-modify-write. A bit set after the loads is
    // sent by the next call.
    void sendChanges(const clap_output_events_t *out)
    {
        if ((begun.load(std::memory_order_relaxed) | changed.load(std::memory_order_relaxed) |
             ended.load(std::memory_order_relaxed)) != 0)
            sendPending(out);
    }

    // The gui and timer-support extensions; their functions find the editor through the
    // instance (clap_plugin.cpp).
    static const clap_plugin_gui_t kGui;
    static const clap_plugin_timer_support_t kTimer;

    // ---- editor_effect ----
    float getParameter(int32_t index) override;                                 // [ui]
    void setParameterAutomated(int32_t index, float value) override;            // [ui]
    bool beginEdit(int32_t index) override;                                     // [ui]
    bool endEdit(int32_t index) override;                                       // [ui]
    void getParameterDisplay(int32_t index, char *text) override;               // [ui]
    bool setParameterFromText(int32_t index, const char *text) override;        // [ui]
    float parameterDefault(int32_t index) override;                             // [any]
    bool readTypedNumber(int32_t index, const char *text, float &out) override; // [ui]
    void readPeaks(double &inPeak, double &outPeak) override;                   // [ui]
    void setClipIndicator(bool on) override;                                    // [ui]

    // ---- The gui extension's operations [ui] ----
    bool create(const char *api, bool floating);
    void destroy();
    bool setParent(const clap_window_t *window);
    void idle();
    // set_scale: the host's scale (1 to 4; one above is drawn at 4, one below at 1), which the
    // window takes at once when open; false for a scale that is not a positive number.
    bool setScale(double scale);
    // get_size: the window's pixels at the scale.
    void pixelSize(uint32_t &width, uint32_t &height);

private:
    // Requests to the host, bit i for parameter i, taken whole by sendChanges.
    void request(std::atomic<uint32_t> &mask, int32_t index);
    // [audio], or [ui] while not processing: sendChanges once a request is pending.
    void sendPending(const clap_output_events_t *out);

    tube_model &model;
    const clap_host_t *const host;
    app_editor editor;
    bool created = false;
    // Linux: the host's timer; Windows: whether the window timer runs.
    const clap_host_timer_support_t *hostTimer = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    void *timerWindow = nullptr;
    std::atomic<uint32_t> begun{0};
    std::atomic<uint32_t> changed{0};
    std::atomic<uint32_t> ended{0};
};

} // namespace clap_tube
