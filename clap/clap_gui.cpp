// The CLAP plug-in's editor: the window inside the host's, its idle, and the editor's changes
// handed to the host as events.
#include "clap/clap_gui.h"

#include <clap/ext/params.h>

#include <cmath>
#include <cstring>

#include "clap/clap_plugin.h"
#include "core/parameters.h"
#include "core/plugin_info.h"
#include "core/tube_model.h"
#include "toolkit/cframe.h"

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/platform/win32/win32_gdi_window.h"
#endif

namespace clap_tube {

namespace {

// Enough here because each atomic is a word of its own flags, and none of them is used to publish
// other data.
constexpr std::memory_order relaxed = std::memory_order_relaxed;

// The editor's idle period: its meters run at 60 ms, its drawing a little faster.
constexpr uint32_t kIdlePeriodMs = 20;

#if defined(_WIN32)
// The one window system of this build; the support query, create() and setParent() all answer by
// it.
const char *const kApi = CLAP_WINDOW_API_WIN32;

// [ui] The window timer of an open editor: its id is the editor.
void CALLBACK windowTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // setParent() passes the editor's address as the timer id, so the callback finds its editor
    // without a table.
    reinterpret_cast<clap_editor *>(id)->idle();
}
#else
const char *const kApi = CLAP_WINDOW_API_X11;
#endif

// The test shared by the support query and create(), so the two can't disagree. A null name, a
// floating window or another window system is refused; names are compared by content, as the host
// has its own copy of the string.
bool embeddedApi(const char *api, bool floating)
{
    return api && !floating && std::strcmp(api, kApi) == 0;
}

// ---- The gui extension's functions [ui] ----

bool CLAP_ABI guiApiSupported(const clap_plugin_t *, const char *api, bool floating)
{
    return embeddedApi(api, floating);
}

bool CLAP_ABI guiPreferredApi(const clap_plugin_t *, const char **api, bool *floating)
{
    if (!api || !floating)
        return false;
    *api = kApi;
    *floating = false;
    return true;
}

// Opens nothing yet: the window comes with guiSetParent.
bool CLAP_ABI guiCreate(const clap_plugin_t *plugin, const char *api, bool floating)
{
    return editorOf(plugin).create(api, floating);
}

void CLAP_ABI guiDestroy(const clap_plugin_t *plugin)
{
    editorOf(plugin).destroy();
}

// The host's scale: both window APIs the editor embeds in (X11, Win32) size it in pixels.
bool CLAP_ABI guiSetScale(const clap_plugin_t *plugin, double scale)
{
    return editorOf(plugin).setScale(scale);
}

// The size in pixels at the editor's scale (980 x 900 at 2).
bool CLAP_ABI guiSize(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height)
{
    if (!width || !height)
        return false;
    editorOf(plugin).pixelSize(*width, *height);
    return true;
}

bool CLAP_ABI guiCanResize(const clap_plugin_t *)
{
    return false;
}

bool CLAP_ABI guiResizeHints(const clap_plugin_t *, clap_gui_resize_hints_t *)
{
    return false;
}

// Any size asked for comes back as the one size.
bool CLAP_ABI guiAdjustSize(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height)
{
    return guiSize(plugin, width, height);
}

bool CLAP_ABI guiSetSize(const clap_plugin_t *plugin, uint32_t width, uint32_t height)
{
    uint32_t w = 0, h = 0;
    editorOf(plugin).pixelSize(w, h);
    return width == w && height == h;
}

bool CLAP_ABI guiSetParent(const clap_plugin_t *plugin, const clap_window_t *window)
{
    return editorOf(plugin).setParent(window);
}

// Embedded only: no window of its own to keep above another.
bool CLAP_ABI guiSetTransient(const clap_plugin_t *, const clap_window_t *)
{
    return false;
}

// An embedded window has no title bar, so the host's title is ignored.
void CLAP_ABI guiSuggestTitle(const clap_plugin_t *, const char *) {}

// The child window is shown with its parent.
bool CLAP_ABI guiShow(const clap_plugin_t *)
{
    return true;
}

// Nothing is hidden here: the host hides its own window around the editor, which stays open with
// its timer running.
bool CLAP_ABI guiHide(const clap_plugin_t *)
{
    return true;
}

// [ui] The host's timer.
void CLAP_ABI timerFired(const clap_plugin_t *plugin, clap_id)
{
    editorOf(plugin).idle();
}

} // namespace

// CLAP calls these by position, so the order must be that of clap_plugin_gui_t.
const clap_plugin_gui_t clap_editor::kGui = {
    guiApiSupported, guiPreferredApi, guiCreate,       guiDestroy,    guiSetScale,
    guiSize,         guiCanResize,    guiResizeHints,  guiAdjustSize, guiSetSize,
    guiSetParent,    guiSetTransient, guiSuggestTitle, guiShow,       guiHide,
};

const clap_plugin_timer_support_t clap_editor::kTimer = {timerFired};

clap_editor::clap_editor(tube_model &model, const clap_host_t *host)
    : model(model), host(host), editor(this)
{
    // A size the editor changes itself while open (Windows: the system's scale followed on
    // another monitor, or the host's new scale) is asked of the host.
    editor.setSizeListener([this](int32_t width, int32_t height) {
        if (!editor.isOpened() || !this->host->get_extension)
            return;
        const auto *gui = static_cast<const clap_host_gui_t *>(
            this->host->get_extension(this->host, CLAP_EXT_GUI));
        if (gui && gui->request_resize)
            gui->request_resize(this->host, static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height));
    });
}

bool clap_editor::setScale(double scale)
{
    // Not a number, or not above 0: refused, the scale stays.
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    editor.setHostScale(scale);
    return true;
}

void clap_editor::pixelSize(uint32_t &width, uint32_t &height)
{
    width = static_cast<uint32_t>(editor.getPixelWidth());
    height = static_cast<uint32_t>(editor.getPixelHeight());
}

clap_editor::~clap_editor()
{
    // Covers a host that drops the plug-in without destroying the gui: the timer and window must
    // not outlive this object.
    destroy();
}

// ---- To the host ----

void clap_editor::request(std::atomic<uint32_t> &mask, int32_t index)
{
    // Checked before the shift, since 1u << index is undefined for a negative index or one of 32
    // and more.
    if (!validParameter(index))
        return;
    // Index 3 sets bit 8. The bit goes in before the host is asked, so a flush that follows at
    // once finds it. Without the params extension it waits for the next sendChanges().
    mask.fetch_or(1u << index, relaxed);
    const auto *params =
        host->get_extension
            ? static_cast<const clap_host_params_t *>(host->get_extension(host, CLAP_EXT_PARAMS))
            : nullptr;
    if (params && params->request_flush)
        params->request_flush(host);
}

void clap_editor::sendPending(const clap_output_events_t *out)
{
    const uint32_t begin = begun.exchange(0, relaxed);
    const uint32_t values = changed.exchange(0, relaxed);
    const uint32_t end = ended.exchange(0, relaxed);
    if (!out || !out->try_push)
        return;
    auto gesture = [out](uint16_t type, int32_t index) {
        clap_event_param_gesture_t e{};
        e.header.size = sizeof e;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = type;
        e.param_id = static_cast<clap_id>(index);
        out->try_push(out, &e.header);
    };
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (begin & (1u << i))
            gesture(CLAP_EVENT_PARAM_GESTURE_BEGIN, i);
        if (values & (1u << i)) {
            clap_event_param_value_t e{};
            e.header.size = sizeof e;
            e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            e.header.type = CLAP_EVENT_PARAM_VALUE;
            e.param_id = static_cast<clap_id>(i);
            e.note_id = -1;
            e.port_index = e.channel = e.key = -1;
            e.value = model.real(i);
            out->try_push(out, &e.header);
        }
        if (end & (1u << i))
            gesture(CLAP_EVENT_PARAM_GESTURE_END, i);
    }
}

// ---- editor_effect ----

float clap_editor::getParameter(int32_t index)
{
    return model.normalized(index);
}

// The model is written before the bit is set, because sendChanges() takes the value from the model
// and not from this call.
void clap_editor::setParameterAutomated(int32_t index, float value)
{
    model.setNormalized(index, value); // the views follow through the model's hook
    request(changed, index);
}

// Marks the start of a drag; the host learns of it at the next sendChanges(). An index that is no
// parameter is dropped in request().
bool clap_editor::beginEdit(int32_t index)
{
    request(begun, index);
    return true;
}

bool clap_editor::endEdit(int32_t index)
{
    request(ended, index);
    return true;
}

void clap_editor::getParameterDisplay(int32_t index, char *text)
{
    model.display(index, text);
}

bool clap_editor::setParameterFromText(int32_t index, const char *text)
{
    // The model's text input, then the value it left goes to the host as the editor's change.
    if (!text || !model.setFromText(index, text))
        return false;
    // Sets the changed bit alone; gesture marks come from beginEdit() and endEdit().
    request(changed, index);
    return true;
}

void clap_editor::readPeaks(double &inPeak, double &outPeak)
{
    model.readPeaks(inPeak, outPeak);
}

float clap_editor::parameterDefault(int32_t index)
{
    return defaultNormalized(index);
}

bool clap_editor::readTypedNumber(int32_t index, const char *text, float &out)
{
    return readTypedValue(index, text, out);
}

void clap_editor::setClipIndicator(bool on)
{
    model.setClipIndicator(on);
}

// ---- The window ----

bool clap_editor::create(const char *api, bool floating)
{
    // A second create is refused until destroy() has run.
    if (created || !embeddedApi(api, floating))
        return false;
#if !defined(_WIN32)
    // The editor is idled by the host's timer: without one there is no window.
    hostTimer = host->get_extension ? static_cast<const clap_host_timer_support_t *>(
                                          host->get_extension(host, CLAP_EXT_TIMER_SUPPORT))
                                    : nullptr;
    // Both functions are required here, so setParent() and destroy() can call them without testing
    // again.
    if (!hostTimer || !hostTimer->register_timer || !hostTimer->unregister_timer)
        return false;
#endif
    // Set last, so a failed create leaves the editor as it was and the host may try again.
    created = true;
    return true;
}

// Opens the editor in the host's window and starts its idle timer; both succeed or neither stays.
// Refused before create(), while already open, or for another window system. After a failure
// created is still true, so the host may call again.
bool clap_editor::setParent(const clap_window_t *window)
{
    if (!created || !window || editor.isOpened() || !window->api ||
        std::strcmp(window->api, kApi) != 0)
        return false;
#if defined(_WIN32)
    if (!window->win32 || !editor.open(window->win32))
        return false;
    timerWindow = VSTGUI::win32::windowHandle(editor.getFrame()->getPlatformWindow());
    // The timer belongs to the editor's own window, which must therefore be open first. When it
    // can't be set, timerWindow goes back to null so destroy() has no timer to kill.
    if (!timerWindow || !SetTimer(static_cast<HWND>(timerWindow), reinterpret_cast<UINT_PTR>(this),
                                  kIdlePeriodMs, windowTimer)) {
        timerWindow = nullptr;
        editor.close();
        return false;
    }
#else
    // An X11 window is a number, and 0 is none; open() takes it in the shape of a pointer.
    if (!window->x11 || !editor.open(reinterpret_cast<void *>(window->x11)))
        return false;
    if (!hostTimer->register_timer(host, kIdlePeriodMs, &timerId)) {
        // Reset in case the host wrote an id although it failed; destroy() would otherwise
        // unregister it.
        timerId = CLAP_INVALID_ID;
        editor.close();
        return false;
    }
#endif
    return true;
}

// Reached from the window's timer or the host's. A tick with no open editor does nothing.
void clap_editor::idle()
{
    if (editor.isOpened())
        editor.idle();
}

// Undoes create() and setParent() from any stage, and does nothing more when repeated, as each
// handle is cleared once used. The timer stops before the window closes, so it is ended while its
// window still exists.
void clap_editor::destroy()
{
#if defined(_WIN32)
    if (timerWindow)
        KillTimer(static_cast<HWND>(timerWindow), reinterpret_cast<UINT_PTR>(this));
    timerWindow = nullptr;
#else
    if (timerId != CLAP_INVALID_ID && hostTimer)
        hostTimer->unregister_timer(host, timerId);
    timerId = CLAP_INVALID_ID;
#endif
    if (editor.isOpened())
        editor.close();
    // From here create() may be called again.
    created = false;
}

} // namespace clap_tube
