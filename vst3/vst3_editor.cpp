// The VST 3 plug-in's editor and its IPlugView: the window inside the host's, its idle on the
// host's run loop (Linux) or a window timer (Windows), and the edits handed to the host.
#include "vst3/vst3_editor.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "core/parameters.h"
#include "core/plugin_info.h"
#include "toolkit/cframe.h"
#include "vst3/vst3_plugin.h"

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/platform/win32/win32_gdi_window.h"
#endif

namespace vst3_tube {

namespace {

// The editor's idle period: its meters run at 60 ms, its drawing a little faster.
constexpr uint32_t kIdlePeriodMs = 20;

#if defined(_WIN32)
const char *const kPlatform = V3_VIEW_PLATFORM_TYPE_HWND;

// [ui] The window timer of an open editor: its id is the editor.
void CALLBACK windowTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    reinterpret_cast<vst3_editor *>(id)->idle();
}
#else
const char *const kPlatform = V3_VIEW_PLATFORM_TYPE_X11;
#endif

bool supported(const char *type)
{
    return type && std::strcmp(type, kPlatform) == 0;
}

} // namespace

// The ITimerHandler the run loop calls: an object with a reference count of its own, so that a
// run loop that keeps a reference to its handler keeps only this alive, never the view. The
// view that made it cuts the link to the editor when it goes.
class view_timer {
public:
    explicit view_timer(vst3_editor &editor) : target(&editor) {}
    view_timer(const view_timer &) = delete;
    view_timer &operator=(const view_timer &) = delete;

    void *handler() { return &slot; }

    // [any]
    v3_result query(const v3_tuid iid, void **obj)
    {
        if (!obj)
            return V3_INVALID_ARG;
        if (!sameId(iid, v3_funknown_iid) && !sameId(iid, v3_timer_handler_iid)) {
            *obj = nullptr;
            return V3_NO_INTERFACE;
        }
        *obj = &slot;
        ref();
        return V3_OK;
    }
    uint32_t ref() { return references.fetch_add(1, std::memory_order_relaxed) + 1; } // [any]
    // [any] The last reference deletes the handler.
    uint32_t unref()
    {
        const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    // [ui] The run loop's call: the editor's idle, while the view lives.
    void fire()
    {
        if (target)
            target->idle();
    }
    // [ui] The view goes: later calls do nothing.
    void cut() { target = nullptr; }

    void setTable(const void *table) { slot.functions = table; }

private:
    ~view_timer() = default;

    interface_slot<view_timer> slot{nullptr, this};
    std::atomic<uint32_t> references{1};
    vst3_editor *target;
};

// The host's view of the editor: an IPlugView. It holds a reference to the plug-in, so the
// editor it shows lives as long as it does, one to the host's frame while it has one, and one to
// its timer handler; its last release closes the window and unregisters the timer, whatever the
// run loop still holds.
class plug_view {
public:
    // [ui]
    plug_view(vst3_editor &editor, view_timer *timer) : editor(editor), timerHandler(timer)
    {
        editor.owner().ref();
    }
    // [ui] The window goes with the view, if the host did not remove it first.
    ~plug_view()
    {
        editor.close();
        editor.viewGone();
        timerHandler->cut();
        timerHandler->unref();
        if (frame)
            v3_cpp_obj_unref(frame);
        editor.owner().unref();
    }
    plug_view(const plug_view &) = delete;
    plug_view &operator=(const plug_view &) = delete;

    v3_plugin_view **host() { return reinterpret_cast<v3_plugin_view **>(&viewSlot); }
    void *timer() { return timerHandler->handler(); }

    // [any]
    v3_result query(const v3_tuid iid, void **obj)
    {
        if (!obj)
            return V3_INVALID_ARG;
        if (sameId(iid, v3_timer_handler_iid))
            return timerHandler->query(iid, obj);
        if (sameId(iid, v3_plugin_view_content_scale_iid)) {
            *obj = &scaleSlot;
            ref();
            return V3_OK;
        }
        if (!sameId(iid, v3_funknown_iid) && !sameId(iid, v3_plugin_view_iid)) {
            *obj = nullptr;
            return V3_NO_INTERFACE;
        }
        *obj = &viewSlot;
        ref();
        return V3_OK;
    }
    uint32_t ref() { return references.fetch_add(1, std::memory_order_relaxed) + 1; } // [any]
    // [any] The last reference deletes the view.
    uint32_t unref()
    {
        const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    // [ui] The window goes into the host's; the timer starts.
    v3_result attached(void *parent, const char *type)
    {
        if (!parent || !supported(type) || open)
            return V3_FALSE;
        v3_run_loop **loop = nullptr;
#if !defined(_WIN32)
        // The run loop comes with the frame (or the host's context): without one there is no
        // idle, and no window.
        if (frame)
            v3_cpp_obj_query_interface(frame, v3_run_loop_iid, &loop);
        if (!loop && editor.owner().hostContext())
            v3_cpp_obj_query_interface(editor.owner().hostContext(), v3_run_loop_iid, &loop);
        if (!loop)
            return V3_FALSE;
#endif
        open = editor.open(parent, loop, timer());
        if (loop)
            v3_cpp_obj_unref(loop); // the editor holds its own reference while open
        return open ? V3_OK : V3_FALSE;
    }

    // [ui] The timer stops and the window goes, also in the middle of a gesture.
    v3_result removed()
    {
        editor.close();
        open = false;
        return V3_OK;
    }

    // [ui] The size in pixels at the editor's scale (980 x 900 at a content scale of 2).
    v3_result size(v3_view_rect *rect)
    {
        if (!rect)
            return V3_INVALID_ARG;
        rect->left = rect->top = 0;
        rect->right = editor.pixelWidth();
        rect->bottom = editor.pixelHeight();
        return V3_OK;
    }

    // [ui] IPlugViewContentScaleSupport: the host's scale. An open window takes it at once and
    // asks the host's frame for its new size (resize_view); a closed one opens at it.
    v3_result setContentScale(float factor)
    {
        if (!(factor > 0) || !std::isfinite(factor))
            return V3_INVALID_ARG;
        editor.setScale(factor);
        return V3_OK;
    }

    // [ui] The editor's window changed its size in pixels while attached: the host's frame
    // is asked to follow.
    void resizeToEditor()
    {
        if (!frame || !open)
            return;
        v3_view_rect rect{};
        size(&rect);
        v3_cpp_obj(frame)->resize_view(frame, host(), &rect);
    }

    // [ui] The host's frame, through which the run loop is found when the view is attached;
    // held until another one replaces it or the view goes.
    v3_result setFrame(v3_plugin_frame **hostFrame)
    {
        if (hostFrame)
            v3_cpp_obj_ref(hostFrame);
        if (frame)
            v3_cpp_obj_unref(frame);
        frame = hostFrame;
        return V3_OK;
    }

    vst3_editor &editor;

private:
    interface_slot<plug_view> viewSlot{nullptr, this};
    interface_slot<plug_view> scaleSlot{nullptr, this}; // IPlugViewContentScaleSupport
    std::atomic<uint32_t> references{1};
    view_timer *const timerHandler;
    v3_plugin_frame **frame = nullptr;
    bool open = false;

public:
    // [ui] The table, set by the functions below.
    void setTable(const void *viewTable, const void *scaleTable)
    {
        viewSlot.functions = viewTable;
        scaleSlot.functions = scaleTable;
    }
};

namespace {

plug_view *viewOf(void *self)
{
    return ownerOf<plug_view>(self);
}

// ---- FUnknown [any] ----

v3_result V3_API viewQuery(void *s, const v3_tuid iid, void **obj)
{
    return viewOf(s)->query(iid, obj);
}

uint32_t V3_API viewRef(void *s)
{
    return viewOf(s)->ref();
}

uint32_t V3_API viewUnref(void *s)
{
    return viewOf(s)->unref();
}

// ---- IPlugView [ui] ----

v3_result V3_API platformSupported(void *, const char *type)
{
    return supported(type) ? V3_OK : V3_FALSE;
}

v3_result V3_API viewAttached(void *s, void *parent, const char *type)
{
    return viewOf(s)->attached(parent, type);
}

v3_result V3_API viewRemoved(void *s)
{
    return viewOf(s)->removed();
}

v3_result V3_API viewWheel(void *, float)
{
    return V3_FALSE;
}

v3_result V3_API viewKeyDown(void *s, int16_t character, int16_t virtualKey, int16_t modifiers)
{
    return viewOf(s)->editor.keyDown(character, virtualKey, modifiers) ? V3_TRUE : V3_FALSE;
}

// A key's release: nothing the editor does.
v3_result V3_API viewKeyUp(void *, int16_t, int16_t, int16_t)
{
    return V3_FALSE;
}

v3_result V3_API viewSize(void *s, v3_view_rect *rect)
{
    return viewOf(s)->size(rect);
}

// The host's size for the window: the editor keeps its own (its size at its scale), which it
// reports through get_size and resize_view.
v3_result V3_API viewOnSize(void *, v3_view_rect *rect)
{
    return rect ? V3_OK : V3_INVALID_ARG;
}

v3_result V3_API viewFocus(void *, v3_bool)
{
    return V3_OK;
}

v3_result V3_API viewSetFrame(void *s, v3_plugin_frame **frame)
{
    return viewOf(s)->setFrame(frame);
}

v3_result V3_API viewCanResize(void *)
{
    return V3_FALSE;
}

v3_result V3_API viewConstrain(void *s, v3_view_rect *rect)
{
    return viewOf(s)->size(rect);
}

// ---- IPlugViewContentScaleSupport [ui] ----

v3_result V3_API setContentScaleFactor(void *s, float factor)
{
    return viewOf(s)->setContentScale(factor);
}

const v3_plugin_view_content_scale_cpp kContentScale = {
    {viewQuery, viewRef, viewUnref},
    {setContentScaleFactor},
};

const v3_plugin_view_cpp kView = {
    {viewQuery, viewRef, viewUnref},
    {platformSupported, viewAttached, viewRemoved, viewWheel, viewKeyDown, viewKeyUp, viewSize,
     viewOnSize, viewFocus, viewSetFrame, viewCanResize, viewConstrain},
};

// ---- ITimerHandler ----

view_timer *timerOf(void *self)
{
    return ownerOf<view_timer>(self);
}

v3_result V3_API timerQuery(void *s, const v3_tuid iid, void **obj) // [any]
{
    return timerOf(s)->query(iid, obj);
}

uint32_t V3_API timerRef(void *s) // [any]
{
    return timerOf(s)->ref();
}

uint32_t V3_API timerUnref(void *s) // [any]
{
    return timerOf(s)->unref();
}

void V3_API onTimer(void *s) // [ui]
{
    timerOf(s)->fire();
}

const v3_timer_handler_cpp kTimer = {
    {timerQuery, timerRef, timerUnref},
    {onTimer},
};

} // namespace

bool vst3_editor::keyDown(int16_t character, int16_t virtualKey, int16_t modifiers)
{
    // The interface's VirtualKeyCodes and KeyModifier bits (those the editor takes).
    enum : int16_t {
        kBack = 1,
        kReturn = 4,
        kEscape = 6,
        kLeft = 11,
        kUp = 12,
        kRight = 13,
        kDown = 14,
        kEnter = 19,
        kDelete = 22,
    };
    enum : int16_t { kShiftKey = 1, kAlternateKey = 2, kCommandKey = 4, kControlKey = 8 };
    VSTGUI::CFrame *frame = editor.getFrame();
    if (!frame)
        return false;
    VSTGUI::CKeyCode code;
    switch (virtualKey) {
    case kBack:
        code.virt = VSTGUI::kKeyBackspace;
        break;
    case kReturn:
    case kEnter:
        code.virt = VSTGUI::kKeyReturn;
        break;
    case kEscape:
        code.virt = VSTGUI::kKeyEscape;
        break;
    case kLeft:
        code.virt = VSTGUI::kKeyLeft;
        break;
    case kUp:
        code.virt = VSTGUI::kKeyUp;
        break;
    case kRight:
        code.virt = VSTGUI::kKeyRight;
        break;
    case kDown:
        code.virt = VSTGUI::kKeyDown;
        break;
    case kDelete:
        code.virt = VSTGUI::kKeyDelete;
        break;
    default:
        if (virtualKey != 0 || character < 0x20 || character >= 0x7f)
            return false;
        code.character = character;
        break;
    }
    if (modifiers & kShiftKey)
        code.modifiers |= VSTGUI::kShift;
    if (modifiers & (kControlKey | kCommandKey))
        code.modifiers |= VSTGUI::kControl;
    if (modifiers & kAlternateKey)
        code.modifiers |= VSTGUI::kAlt;
    // The host may remove the view from the edit the key leads to.
    frame->remember();
    const bool used = frame->onKeyDown(code);
    frame->forget();
    return used;
}

vst3_editor::vst3_editor(plugin &owner) : effectOwner(owner), editor(this)
{
    // A size the editor changes itself while attached (the host's new content scale, or on
    // Windows the system's scale on another monitor) goes to the host's frame.
    editor.setSizeListener([this](int32_t, int32_t) {
        if (view)
            view->resizeToEditor();
    });
}

void vst3_editor::setScale(double scale)
{
    editor.setHostScale(scale);
}

int32_t vst3_editor::pixelWidth()
{
    return editor.getPixelWidth();
}

int32_t vst3_editor::pixelHeight()
{
    return editor.getPixelHeight();
}

vst3_editor::~vst3_editor()
{
    close();
}

void *vst3_editor::createView(const char *name)
{
    if (view || !name || std::strcmp(name, "editor") != 0)
        return nullptr;
    view_timer *timer = nullptr;
    try {
        timer = new view_timer(*this);
        view = new plug_view(*this, timer);
    } catch (...) {
        if (timer)
            timer->unref();
        return nullptr;
    }
    timer->setTable(&kTimer);
    view->setTable(&kView, &kContentScale);
    return view->host();
}

bool vst3_editor::open(void *parent, v3_run_loop **loop, void *timer)
{
    if (editor.isOpened() || !editor.open(parent))
        return false;
#if defined(_WIN32)
    (void)loop;
    (void)timer;
    timerWindow = VSTGUI::win32::windowHandle(editor.getFrame()->getPlatformWindow());
    if (!timerWindow || !SetTimer(static_cast<HWND>(timerWindow), reinterpret_cast<UINT_PTR>(this),
                                  kIdlePeriodMs, windowTimer)) {
        timerWindow = nullptr;
        editor.close();
        return false;
    }
#else
    auto *handler = static_cast<v3_timer_handler **>(timer);
    if (v3_cpp_obj(loop)->register_timer(loop, handler, kIdlePeriodMs) != V3_OK) {
        editor.close();
        return false;
    }
    v3_cpp_obj_ref(loop);
    runLoop = loop;
    timerHandler = timer;
#endif
    return true;
}

void vst3_editor::close()
{
#if defined(_WIN32)
    if (timerWindow)
        KillTimer(static_cast<HWND>(timerWindow), reinterpret_cast<UINT_PTR>(this));
    timerWindow = nullptr;
#else
    if (runLoop) {
        v3_cpp_obj(runLoop)->unregister_timer(runLoop,
                                              static_cast<v3_timer_handler **>(timerHandler));
        v3_cpp_obj_unref(runLoop);
    }
    runLoop = nullptr;
    timerHandler = nullptr;
#endif
    if (editor.isOpened())
        editor.close();
}

void vst3_editor::idle()
{
    if (editor.isOpened())
        editor.idle();
}

// ---- editor_effect ----

float vst3_editor::getParameter(int32_t index)
{
    return effectOwner.effect().normalized(index);
}

void vst3_editor::setParameterAutomated(int32_t index, float value)
{
    effectOwner.effect().setNormalized(index, value); // the views follow through the model's hook
    if (v3_component_handler **h = effectOwner.handler(); h && validParameter(index))
        v3_cpp_obj(h)->perform_edit(h, static_cast<v3_param_id>(index),
                                    effectOwner.effect().normalized(index));
}

bool vst3_editor::beginEdit(int32_t index)
{
    if (v3_component_handler **h = effectOwner.handler(); h && validParameter(index))
        return v3_cpp_obj(h)->begin_edit(h, static_cast<v3_param_id>(index)) == V3_OK;
    return false;
}

bool vst3_editor::endEdit(int32_t index)
{
    if (v3_component_handler **h = effectOwner.handler(); h && validParameter(index))
        return v3_cpp_obj(h)->end_edit(h, static_cast<v3_param_id>(index)) == V3_OK;
    return false;
}

void vst3_editor::getParameterDisplay(int32_t index, char *text)
{
    effectOwner.effect().display(index, text);
}

bool vst3_editor::setParameterFromText(int32_t index, const char *text)
{
    if (!text || !effectOwner.effect().setFromText(index, text))
        return false;
    if (v3_component_handler **h = effectOwner.handler(); h && validParameter(index))
        v3_cpp_obj(h)->perform_edit(h, static_cast<v3_param_id>(index),
                                    effectOwner.effect().normalized(index));
    return true;
}

void vst3_editor::readPeaks(double &inPeak, double &outPeak)
{
    effectOwner.effect().readPeaks(inPeak, outPeak);
}

float vst3_editor::parameterDefault(int32_t index)
{
    return defaultNormalized(index);
}

bool vst3_editor::readTypedNumber(int32_t index, const char *text, float &out)
{
    return readTypedValue(index, text, out);
}

void vst3_editor::setClipIndicator(bool on)
{
    effectOwner.effect().setClipIndicator(on);
}

} // namespace vst3_tube
