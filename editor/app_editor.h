// app_editor: the plug-in's editor window: controls, meters, clip lamp and valve picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/parameter_rows.h"
#include "editor/parmdef_editor.h"

namespace VSTGUI {
class CControl;
}

class app_editor : public parmDef_editor {
public:
    static constexpr int32_t kWidth = kSharedEditorWidth;
    static constexpr int32_t kHeight = kSharedEditorHeight;

    // Where the editor takes its millisecond ticks from (the system's counter by default).
    using tick_source = std::function<uint32_t()>;
    // Where the editor takes the peak levels since the last read-out from (the effect's).
    using peak_source = std::function<void(double &inPeak, double &outPeak)>;

    // [ui] An editor of the effect reached through `link` (the VST 2 effect, the CLAP and VST 3
    // instance's link to its model, an LV2 UI's ports); closed, with nothing held. The format's
    // binding holds it.
    explicit app_editor(editor_effect *link);
    ~app_editor() override;

    // [ui] Builds the window into the host's parent window; false, with nothing left behind,
    // when the layout does not build.
    bool open(void *ptr) override;
    // [ui] Deletes the window and every view.
    void close() override;
    // [ui] Redraws, applies changes handed over from other threads, runs lamp and meters.
    void idle() override;
    // [ui] Always linear knobs, whatever the host asks for.
    bool setKnobMode(int32_t mode) override;
    // [any] The effect reports a parameter change: the views follow at once on the editor's
    // thread, at the next idle from any other.
    void setParameter(int32_t index, float value) override;

    // [ui] Types 100, 101 and 102 of the layout; null for any other.
    VSTGUI::CView *createCustomControl(int32_t type, const VSTGUI::CRect &rect, int32_t param,
                                       int32_t bitmap, int32_t extra) override;
    // [any] The parameter model's default.
    float getParameterDefault(int32_t param) override;
    // [ui] A control moved by the user: an automated change of its tag's parameter.
    void valueChanged(VSTGUI::CDrawContext *context, VSTGUI::CControl *control) override;

    // [ui] Hidden views are moved 10000 pixels down, out of the window, and back.
    void showView(uint32_t id);
    void hideView(uint32_t id);
    bool isViewShown(uint32_t id) const;
    // [ui] Shows the valve strip of the current voicing and hides the other.
    void updateAnimations();

    // [any] Whether the window is open.
    bool isOpened() const { return opened.load(std::memory_order_relaxed); }
    // [ui] The held meter levels.
    double getInputHold() const { return inHold; }
    double getOutputHold() const { return outHold; }

    // [ui] Replace the tick counter or the peak read-out (tests); an empty one restores the
    // default.
    void setTickSource(tick_source source);
    void setPeakSource(peak_source source);

    static constexpr uint32_t kMeterIntervalMs = 60;
    static constexpr uint32_t kClipHoldMs = 2000;
    static constexpr double kHoldFall = 0.9;
    static constexpr double kClipLevel = 0.9;
    static constexpr double kMeterSpanDb = 30.0;
    static constexpr int32_t kHideDistance = 10000;

    // [any] The meter value of a held level: 0 dB gives 1, -30 dB and below 0; no upper limit.
    static float meterValue(double level);

private:
    // [ui] What setParameter does to the views.
    void applyParameter(int32_t index, float value);
    // [ui] Applies the changes that other threads left for the editor's thread.
    void applyHandedOver();
    // [ui] Moves a view down (distance > 0) or back up, rectangle and mouse area together.
    void moveView(uint32_t id, int32_t distance);
    // [ui] Both strips to the frame of the normalized drive value.
    void setStripFrames(float drive);
    uint32_t now() const;

    editor_effect *appEffect;
    std::atomic<bool> opened{false};
    uint32_t lastMeterTime = 0;
    uint32_t clipTime = 0;
    VSTGUI::CControl *inMeter = nullptr;
    VSTGUI::CControl *outMeter = nullptr;
    double inHold = 0;
    double outHold = 0;

    tick_source tickSource;
    peak_source peakSource;

    // The thread the window lives on: the one that opened it.
    std::atomic<std::thread::id> uiThread;
    // Changes that came from another thread, one slot per parameter with a view (the shared
    // rows; the HQ variant's factor has none): the latest value and a flag that it waits to be
    // applied.
    std::atomic<float> handedValue[kSharedParams];
    std::atomic<bool> handedPending[kSharedParams];
};
