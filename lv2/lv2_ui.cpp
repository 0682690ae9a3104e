// The LV2 plug-in's UI: the editor window inside the host's, talking to the DSP over its ports.
// Threads: [ui] throughout (the host's UI thread), but lv2ui_descriptor: [any].
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <new>

#include "core/editor_effect.h"
#include "core/parameters.h"
#include "core/tube_model.h"
#include "editor/app_editor.h"
#include "lv2/lv2_ports.h"
#include "toolkit/cframe.h"
#include "toolkit/platform/x11/x11_cairo_window.h"

namespace {

using namespace lv2port;

float clampTo(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The effect as the editor sees it, kept from the ports: the host's port events bring the
// control values and the levels, the editor's changes go out through the write function, its
// gestures through the touch feature when the host offers it. Values are read as the DSP reads
// them and shown with the parameter model's own texts.
class port_link : public editor_effect {
public:
    port_link(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch *touch)
        : write(write), controller(controller), touch(touch)
    {
        // Until the host says otherwise, every control stands at its described default.
        for (uint32_t p = 0; p < kNumControlInputs; ++p)
            ports[p] =
                normalizedToReal(lv2PortParameter(p), defaultNormalized(lv2PortParameter(p)));
    }

    void attach(app_editor *e) { editor = e; }
    // The host has cleaned the UI up: nothing more goes to its write function or touch feature.
    void detach()
    {
        write = nullptr;
        touch = nullptr;
    }

    // [ui] A port's value from the host.
    void portEvent(uint32_t port, float value)
    {
        if (port == kInputLevelPort || port == kOutputLevelPort) {
            levels[port - kInputLevelPort] = value;
            return;
        }
        if (port >= kNumControlInputs || value != value)
            return;
        ports[port] = value;
        if (editor)
            editor->setParameter(lv2PortParameter(port), getParameter(lv2PortParameter(port)));
    }

    float getParameter(int32_t index) override
    {
        if (index == kClipIndicator)
            return clip ? 1.f : 0.f;
        const int32_t port = portOf(index);
        return port < 0 ? 0.f : realToNormalized(index, realOf(index, ports[port]));
    }

    void setParameterAutomated(int32_t index, float value) override
    {
        if (index == kClipIndicator) {
            clip = false; // any write clears the indicator
            if (editor)
                editor->setParameter(index, getParameter(index));
            return;
        }
        const int32_t port = portOf(index);
        if (port < 0)
            return;
        // The port value that the VST 2 effect would hold after this normalized value.
        const float real = normalizedToReal(index, value);
        writePort(index, port,
                  parameterDescriptor(index).kind == param_kind::gain_db
                      ? real
                      : (switchValue(real) != 0 ? 1.f : 0.f));
    }

    // The text is read by the model's text input for typed values (readTypedText) from the
    // port's value, and the real value it gives is written: the same reading, clamping and
    // rounding as a VST 2 host's text entry.
    bool setParameterFromText(int32_t index, const char *text) override
    {
        const int32_t port = portOf(index);
        if (!text || port < 0)
            return false;
        const text_value typed = readTypedText(index, text, realOf(index, ports[port]));
        if (!typed.accepted)
            return false;
        writePort(index, port, typed.real);
        return true;
    }

    bool beginEdit(int32_t index) override { return grab(index, true); }
    bool endEdit(int32_t index) override { return grab(index, false); }

    void getParameterDisplay(int32_t index, char *text) override
    {
        const int32_t port = portOf(index);
        const float real = index == kClipIndicator ? (clip ? 1.f : 0.f)
                           : port >= 0             ? realOf(index, ports[port])
                                                   : 0.f;
        displayText(index, real, text);
    }

    // The DSP's level outputs hold the highest peak of the last 60 ms, the meters' period.
    void readPeaks(double &inPeak, double &outPeak) override
    {
        inPeak = levels[0];
        outPeak = levels[1];
    }

    void setClipIndicator(bool on) override { clip = on; }

    float parameterDefault(int32_t index) override { return defaultNormalized(index); }
    bool readTypedNumber(int32_t index, const char *text, float &out) override
    {
        return readTypedValue(index, text, out);
    }

private:
    static int32_t portOf(int32_t index) { return lv2ParameterPort(index); }

    // The real value the DSP takes from a port value: gains clamped to their range, a toggle
    // on above 0, any other switch at its nearer position.
    static float realOf(int32_t index, float port)
    {
        const param_descriptor &d = parameterDescriptor(index);
        if (d.kind == param_kind::gain_db)
            return clampTo(port, realLowerBound(index), realUpperBound(index));
        return static_cast<float>(switchPositionFor(d, port));
    }

    // The port takes a value: written to the host, shown by the editor.
    void writePort(int32_t index, int32_t port, float value)
    {
        ports[port] = value;
        if (!write)
            return;
        // The host may clean the UI up from inside its write function: the UI object stays
        // until the host's call into the UI that led here returns (lv2_ui::calls).
        write(controller, static_cast<uint32_t>(port), sizeof(float), 0, &ports[port]);
        if (editor)
            editor->setParameter(index, getParameter(index));
    }

    bool grab(int32_t index, bool grabbed)
    {
        const int32_t port = portOf(index);
        if (!touch || port < 0)
            return false;
        touch->touch(touch->handle, static_cast<uint32_t>(port), grabbed);
        return true;
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch *touch;
    app_editor *editor = nullptr;
    float ports[kNumControlInputs];
    float levels[2] = {0, 0};
    bool clip = false;
};

struct lv2_ui {
    lv2_ui(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch *touch)
        : link(write, controller, touch), editor(&link)
    {
        link.attach(&editor);
    }
    port_link link;
    app_editor editor;
    // The host's ui:resize and the URIDs of the scale option (0 without the map feature).
    const LV2UI_Resize *resize = nullptr;
    LV2_URID scaleKey = 0;
    LV2_URID floatType = 0;
    // The host's calls into the UI under way (idle and port events, which may reach the host's
    // write function and touch feature, from which the host may call cleanup).
    int calls = 0;
    bool cleanedUp = false; // cleanup came during a call: freed when the outermost one returns
};

// [ui] Runs one host call into the UI, then frees the UI if the host cleaned it up meanwhile.
template <typename F> void hostCall(lv2_ui *ui, F call)
{
    ++ui->calls;
    call();
    if (--ui->calls == 0 && ui->cleanedUp)
        delete ui;
}

const void *feature(const LV2_Feature *const *features, const char *uri)
{
    for (const LV2_Feature *const *f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// [ui] The host's ui:scaleFactor among options (a float), to the editor; true when found.
bool takeScale(lv2_ui *ui, const LV2_Options_Option *options)
{
    bool found = false;
    for (const LV2_Options_Option *o = options; o && o->key; ++o)
        if (ui->scaleKey && o->key == ui->scaleKey && o->type == ui->floatType &&
            o->size == sizeof(float) && o->value) {
            float scale;
            std::memcpy(&scale, o->value, sizeof scale);
            if (scale > 0 && std::isfinite(scale)) {
                ui->editor.setHostScale(scale);
                found = true;
            }
        }
    return found;
}

// [ui] The editor's window, made inside the host's parent window at the host's scale
// (ui:scaleFactor in the options feature; the system's without it); null without a parent.
LV2UI_Handle instantiate(const LV2UI_Descriptor *, const char *, const char *,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget *widget, const LV2_Feature *const *features)
{
    void *parent = const_cast<void *>(feature(features, LV2_UI__parent));
    if (!parent || !write)
        return nullptr;
    const auto *touch = static_cast<const LV2UI_Touch *>(feature(features, LV2_UI__touch));
    const auto *resize = static_cast<const LV2UI_Resize *>(feature(features, LV2_UI__resize));
    lv2_ui *ui = new (std::nothrow) lv2_ui(write, controller, touch);
    if (!ui)
        return nullptr;
    if (const auto *map = static_cast<const LV2_URID_Map *>(feature(features, LV2_URID__map))) {
        ui->scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
        ui->floatType = map->map(map->handle, LV2_ATOM__Float);
    }
    takeScale(ui, static_cast<const LV2_Options_Option *>(feature(features, LV2_OPTIONS__options)));
    ui->resize = resize;
    if (!ui->editor.open(parent)) {
        delete ui;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(
        VSTGUI::x11::windowId(ui->editor.getFrame()->getPlatformWindow()));
    if (resize)
        resize->ui_resize(resize->handle, ui->editor.getPixelWidth(), ui->editor.getPixelHeight());
    // A later scale (the options interface) resizes the open window and tells the host.
    ui->editor.setSizeListener([ui](int32_t width, int32_t height) {
        if (ui->resize && !ui->cleanedUp)
            ui->resize->ui_resize(ui->resize->handle, width, height);
    });
    return ui;
}

// [ui] Closes the window and frees the UI; from inside the host's write function or touch
// feature (a host that removes the plug-in when a control changes), the window goes at once,
// nothing more reaches the host, and the rest is freed when the UI's call that wrote returns.
void cleanup(LV2UI_Handle handle)
{
    lv2_ui *ui = static_cast<lv2_ui *>(handle);
    if (ui->cleanedUp)
        return;
    ui->editor.close();
    ui->link.detach();
    if (ui->calls > 0)
        ui->cleanedUp = true;
    else
        delete ui;
}

// [ui] A control or level port changed (float protocol only).
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void *buffer)
{
    if (format != 0 || size != sizeof(float) || !buffer)
        return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    lv2_ui *ui = static_cast<lv2_ui *>(handle);
    if (ui->cleanedUp)
        return;
    hostCall(ui, [&] { ui->link.portEvent(port, value); });
}

// [ui] Called by the host regularly: the window's events, drawing, meters and lamp, and the
// drag a press began (followed one step per call; it never holds the host's thread).
int idle(LV2UI_Handle handle)
{
    lv2_ui *ui = static_cast<lv2_ui *>(handle);
    if (ui->cleanedUp)
        return 1;
    hostCall(ui, [&] { ui->editor.idle(); });
    return 0;
}

const LV2UI_Idle_Interface kIdle = {idle};

// [ui] The options interface: the host reads the scale, or sets a new one (the window follows
// and asks the host for its new size through ui:resize).
uint32_t getOptions(LV2_Handle handle, LV2_Options_Option *options)
{
    lv2_ui *ui = static_cast<lv2_ui *>(handle);
    static thread_local float scale = 1.f;
    uint32_t status = LV2_OPTIONS_SUCCESS;
    for (LV2_Options_Option *o = options; o && o->key; ++o) {
        if (ui->scaleKey && o->key == ui->scaleKey) {
            scale = static_cast<float>(ui->editor.getScale());
            o->type = ui->floatType;
            o->size = sizeof(float);
            o->value = &scale;
        } else {
            status |= LV2_OPTIONS_ERR_BAD_KEY;
        }
    }
    return status;
}

uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option *options)
{
    lv2_ui *ui = static_cast<lv2_ui *>(handle);
    if (ui->cleanedUp)
        return LV2_OPTIONS_ERR_UNKNOWN;
    bool found = false;
    hostCall(ui, [&] { found = takeScale(ui, options); });
    return found ? LV2_OPTIONS_SUCCESS : LV2_OPTIONS_ERR_BAD_KEY;
}

const LV2_Options_Interface kOptions = {getOptions, setOptions};

// [ui] The idle interface and the options interface.
const void *extensionData(const char *uri)
{
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &kIdle;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &kOptions;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

// [any] The host enumerates the bundle's UIs: one, for both plug-ins.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
