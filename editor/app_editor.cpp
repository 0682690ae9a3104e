// app_editor: opening and closing the window, idle metering and clip lamp, parameter follow-up.
#include "editor/app_editor.h"

#include <cmath>

#include "editor/animation_view.h"
#include "editor/cmyonoffbutton.h"
#include "editor/cradiogroup.h"
#include "editor/layouttable.h"
#include "editor/thread_check.h"
#include "resources/bitmap_ids.h"
#include "toolkit/cbitmap.h"
#include "toolkit/platform/platform.h"

using namespace VSTGUI;

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

// The voicing keys: tag 3, two items 76 pixels apart on one row.
constexpr int32_t kVoicingTag = kVoicing;
constexpr int32_t kVoicingItems = 2;
constexpr int32_t kVoicingStepH = 76;
constexpr int32_t kVoicingStepV = 0;

// The readout view that shows a gain: the layout row of that kind naming the parameter.
uint32_t readoutOf(int32_t index)
{
    for (const parmDef *row = layoutTable; row->label; ++row)
        if (row->type == kTypeReadout && row->extra == index)
            return row->id;
    return kNoViewId;
}

} // namespace

app_editor::app_editor(editor_effect *link) : parmDef_editor(link), appEffect(link)
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
    rect.right = kWidth;
    uiThread.store(std::this_thread::get_id(), relaxed);
    for (int i = 0; i < kSharedParams; ++i) {
        handedValue[i].store(0.f, relaxed);
        handedPending[i].store(false, relaxed);
    }
}

app_editor::~app_editor()
{
    if (frame)
        close();
}

void app_editor::setTickSource(tick_source source)
{
    tickSource = std::move(source);
}

void app_editor::setPeakSource(peak_source source)
{
    peakSource = std::move(source);
}

uint32_t app_editor::now() const
{
    return tickSource ? tickSource() : platform::tickCount();
}

float app_editor::meterValue(double level)
{
    if (level == 0)
        return 0.f;
    const float value = static_cast<float>(1.0 + 20.0 * std::log10(level) / kMeterSpanDb);
    return value < 0.f ? 0.f : value;
}

bool app_editor::open(void *ptr)
{
    // A host that opens again without closing: the old window goes first.
    if (frame || isOpened())
        close();

    uiThread.store(std::this_thread::get_id(), relaxed);
    // What other threads left for a window now gone is stale: the views read the effect anew.
    for (int i = 0; i < kSharedParams; ++i)
        handedPending[i].store(false, relaxed);

    gui_editor::open(ptr);
    try {
        createControls(layoutTable, kBmpBackground);
    } catch (...) {
        // The build error (an int) or a failed allocation: nothing may reach the host, and
        // nothing of the half-built window stays.
        close();
        return false;
    }
    // A parent that is not a window (the host's mistake) gives no window: that is a failure.
    // Without a parent at all the frame draws off screen only, as tests and tools use it.
    if (ptr && !(frame && frame->isOpen())) {
        close();
        return false;
    }

    inMeter = dynamic_cast<CControl *>(findViewById(kIdInputMeter));
    outMeter = dynamic_cast<CControl *>(findViewById(kIdOutputMeter));
    inHold = 0;
    outHold = 0;
    setStripFrames(appEffect->getParameter(kDrive));
    opened.store(true, relaxed);
    updateAnimations();
    hideView(kIdClipLamp);
    return true;
}

void app_editor::close()
{
    opened.store(false, relaxed);
    closeFrame();
    inMeter = nullptr;
    outMeter = nullptr;
    parmDef_editor::close();
}

void app_editor::idle()
{
    applyHandedOver();
    if (!idleFrame())
        return;

    const uint32_t t = now();
    // Tick counts wrap at 2^32: only differences are compared, in unsigned 32-bit arithmetic.
    if (isViewShown(kIdClipLamp) && static_cast<uint32_t>(t - clipTime) > kClipHoldMs &&
        isOpened()) {
        appEffect->setClipIndicator(false);
        hideView(kIdClipLamp);
        frame->setDirty(true);
    }

    if (static_cast<uint32_t>(t - lastMeterTime) <= kMeterIntervalMs)
        return;
    if (!inMeter || !outMeter)
        return;

    double inPeak = 0, outPeak = 0;
    if (peakSource)
        peakSource(inPeak, outPeak);
    else
        appEffect->readPeaks(inPeak, outPeak);

    // A held level falls by 0.9 per update unless a higher peak takes over.
    inHold = std::fmax(inPeak, inHold * kHoldFall);
    inMeter->setValue(meterValue(inHold));
    outHold = std::fmax(outPeak, outHold * kHoldFall);
    outMeter->setValue(meterValue(outHold));

    if (outHold >= kClipLevel && isOpened()) {
        appEffect->setClipIndicator(true);
        showView(kIdClipLamp);
        clipTime = t;
    }
    lastMeterTime = t;
}

bool app_editor::setKnobMode(int32_t)
{
    return parmDef_editor::setKnobMode(kLinearMode);
}

void app_editor::setParameter(int32_t index, float value)
{
    if (!isOpened())
        return;
    if (std::this_thread::get_id() == uiThread.load(relaxed)) {
        // What another thread left for this parameter is older than this change.
        if (sharedParameter(index))
            handedPending[index].store(false, relaxed);
        applyParameter(index, value);
        return;
    }
    // Another thread (the host's audio or automation thread) must not touch views while the
    // window may be drawing: leave the value for the next idle. The release store of the flag
    // makes the value written before it visible to the idle that takes the flag.
    if (!sharedParameter(index))
        return;
    handedValue[index].store(value, relaxed);
    handedPending[index].store(true, std::memory_order_release);
}

void app_editor::applyHandedOver()
{
    for (int i = 0; i < kSharedParams; ++i)
        if (handedPending[i].exchange(false, std::memory_order_acquire))
            applyParameter(i, handedValue[i].load(relaxed));
}

void app_editor::applyParameter(int32_t index, float value)
{
    if (!isOpened())
        return;
    // Views are touched here: only the window's own thread may come this far.
    thread_check::expectThread(uiThread.load(relaxed), "app_editor::applyParameter");
    // The control shows the value as the parameter model holds it (voicing C reads 0.5).
    if (CControl *control = dynamic_cast<CControl *>(findViewByParam(index)))
        control->setValue(appEffect->getParameter(index));
    if (!sharedParameter(index))
        return;

    const shared_row &d = sharedRow(index);
    if (d.kind == param_kind::gain_db) {
        if (CControl *readout = dynamic_cast<CControl *>(findViewById(readoutOf(index)))) {
            readout->setValue(appEffect->getParameter(index));
            readout->setDirty(true); // draws the effect's new text
        }
    }
    if (index == kDrive)
        setStripFrames(value);
    if (index == kVoicing)
        updateAnimations();
    if (d.kind == param_kind::indicator) {
        // Any write of the indicator puts the lamp out at once.
        hideView(kIdClipLamp);
        frame->setDirty(true);
    }
}

void app_editor::setStripFrames(float drive)
{
    // The host may hand any float (infinite, NaN, 1e30): only a value from 0 to 1 reaches the
    // conversion to a frame number, which is undefined for anything past an int's range.
    if (!(drive >= 0.f))
        drive = 0.f;
    else if (drive > 1.f)
        drive = 1.f;
    for (uint32_t id : {kIdStripV, kIdStripC})
        if (Animation_View *strip = dynamic_cast<Animation_View *>(findViewById(id)))
            strip->setFrame(
                static_cast<int32_t>(static_cast<float>(strip->getFrameCount()) * drive));
}

void app_editor::valueChanged(CDrawContext *, CControl *control)
{
    appEffect->setParameterAutomated(control->getTag(), control->getValue());
}

CView *app_editor::createCustomControl(int32_t type, const CRect &rect, int32_t param,
                                       int32_t bitmap, int32_t)
{
    switch (type) {
    case kTypeAnimation: {
        if (bitmap == 0)
            return nullptr;
        CBitmap *strip = new CBitmap(bitmap);
        CView *view = new Animation_View(rect, this, param, strip, CPoint(0, 0));
        strip->forget();
        return view;
    }
    case kTypeRadioGroup: {
        // The tag is the voicing's whatever the row says; the group keeps the four images.
        CRadioGroup *group =
            new CRadioGroup(rect, this, kVoicingTag, kVoicingItems, kVoicingStepH, kVoicingStepV);
        for (int32_t item = 0; item < kVoicingItems; ++item)
            group->addItem(new CBitmap(bitmap + 2 * item), new CBitmap(bitmap + 2 * item + 1));
        return group;
    }
    case kTypeOnOffButton: {
        CBitmap *image = bitmap != 0 ? new CBitmap(bitmap) : nullptr;
        CView *view = new CMyOnOffButton(rect, this, param, image);
        if (image)
            image->forget();
        return view;
    }
    default:
        return nullptr;
    }
}

float app_editor::getParameterDefault(int32_t param)
{
    return appEffect->parameterDefault(param);
}

void app_editor::moveView(uint32_t id, int32_t distance)
{
    CView *view = findViewById(id);
    if (!view)
        return;
    CRect size, area;
    view->getViewSize(size);
    view->getMouseableArea(area);
    // Down only from inside the window, back up only from below it.
    const bool moves = distance > 0 ? size.top < kHideDistance : size.top > kHideDistance;
    if (!moves)
        return;
    size.offset(0, distance);
    area.offset(0, distance);
    view->setViewSize(size);
    view->setMouseableArea(area);
}

void app_editor::hideView(uint32_t id)
{
    moveView(id, kHideDistance);
}

void app_editor::showView(uint32_t id)
{
    moveView(id, -kHideDistance);
}

bool app_editor::isViewShown(uint32_t id) const
{
    const CView *view = findViewById(id);
    if (!view)
        return false;
    CRect size;
    view->getViewSize(size);
    return size.top < kHideDistance;
}

void app_editor::updateAnimations()
{
    if (!isOpened())
        return;
    if (appEffect->getParameter(kVoicing) == 0.f) {
        hideView(kIdStripC);
        showView(kIdStripV);
    } else {
        hideView(kIdStripV);
        showView(kIdStripC);
    }
    frame->setDirty(true);
}
