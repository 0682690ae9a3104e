// parmDef_editor: the control factory, the window build from a layout table, the lookups.
#include "editor/parmdef_editor.h"

#include <cstdio>

#include "core/parameter_rows.h"
#include "editor/outlineview.h"
#include "editor/simplelabel.h"
#include "toolkit/cbitmap.h"
#include "toolkit/controls/canimknob.h"
#include "toolkit/controls/cautoanimation.h"
#include "toolkit/controls/ckickbutton.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cparamdisplay.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/controls/cvumeter.h"

using namespace VSTGUI;

namespace {

constexpr int32_t kKickImageHeight = 16;
constexpr int32_t kMeterLeds = 14;
// More than the whole range: the meter shows each value at once and never falls by itself.
constexpr float kMeterDecreaseStep = 1.1f;

// A bitmap that the caller forgets once the view holds it; null for number 0 where a view
// may go without one.
CBitmap *optionalBitmap(int32_t number)
{
    // Number 0 yields null and not a CBitmap, which is why release accepts null; the two are used
    // as a pair around a view's constructor.
    return number != 0 ? new CBitmap(number) : nullptr;
}

// Drops the creator's own reference after the view has been given the bitmap; a null from
// optionalBitmap passes through untouched.
void release(CBitmap *bitmap)
{
    if (bitmap)
        bitmap->forget();
}

} // namespace

parmDef_editor::parmDef_editor(editor_effect *link)
    : viewIds(), viewParams(), views(), viewCount(0), link(link), readoutContexts()
{
}

parmDef_editor::~parmDef_editor() = default;

// The frame must already be deleted by the derived editor when this runs, because the record
// emptied here holds plain pointers to its views.
void parmDef_editor::close()
{
    gui_editor::close();
    // Resetting the count is enough to empty the record: the lookups stop at viewCount, so old
    // pointers are no longer reached, and the next createControls writes from entry 0 again.
    viewCount = 0;
}

void parmDef_editor::sendBeginEdit(int32_t index)
{
    link->beginEdit(index);
}

void parmDef_editor::sendEndEdit(int32_t index)
{
    link->endEdit(index);
}

int32_t parmDef_editor::controlModifierClicked(CDrawContext *, CControl *, int32_t)
{
    return 0;
}

bool parmDef_editor::textEntered(CDrawContext *, CControl *control, const char *text)
{
    const int32_t index = control->getTag();
    if (!sharedParameter(index) || !sharedRow(index).acceptsText)
        return true; // nothing to set: the field just closes
    float value = 0;
    // The text is read before the edit begins, so an unreadable one returns with no edit left open
    // and nothing changed.
    if (!link->readTypedNumber(index, text, value))
        return false;
    // The number as the effect's text input reads it: printed and read back in the same
    // locale, exactly the float read here.
    char number[48];
    // Nine significant digits are enough to identify any float exactly, so the trip through text
    // loses nothing.
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
    beginEdit(index);
    link->setParameterFromText(index, number);
    endEdit(index);
    return true;
}

bool parmDef_editor::tooltipText(CView *view, char *text, size_t room)
{
    // The record is searched by pointer for the parameter of the view's row; -1 stays for a view
    // that is not recorded or whose row is bound to none.
    int32_t index = -1;
    for (int32_t i = 0; i < viewCount; ++i)
        if (views[i] == view)
            index = viewParams[i];
    // A readout's row can carry -1 as its parameter, as those in layoutTable do, so the parameter
    // is taken from the text entry that createStockView set on the display.
    if (index < 0)
        if (const CParamDisplay *readout = dynamic_cast<const CParamDisplay *>(view))
            index = readout->getTextEntry();
    // With a room of 0 there is no place even for the terminating null.
    if (!sharedParameter(index) || room == 0)
        return false;
    const shared_row &d = sharedRow(index);
    // Zeroed so that the buffer is a valid empty string before the effect writes its text.
    char value[64] = {0};
    link->getParameterDisplay(index, value);
    const char *shown = value;
    while (*shown == ' ')
        ++shown;
    // The unit, if the label holds one (a switch's label is blank).
    const char *unit = d.label ? d.label : "";
    while (*unit == ' ')
        ++unit;
    // The separating space is printed only with a unit: "6.0" and "dB" give "6.0 dB", while a
    // blank label ends the text right after the value. Text longer than room is cut and still
    // terminated.
    std::snprintf(text, room, "%s: %s%s%s", d.name, shown, unit[0] ? " " : "", unit);
    return true;
}

// The control's own value is ignored: the text is fetched from the effect at each conversion, so a
// readout shows the right number without having its value set.
void parmDef_editor::readoutText(float, char *text, void *context)
{
    const readout_context *c = static_cast<const readout_context *>(context);
    c->effect->getParameterDisplay(c->param, text);
}

// Builds the view but neither adds nor records it. It must run before createControls raises
// viewCount, because a readout takes its context from the entry about to be filled.
CView *parmDef_editor::createStockView(const parmDef &row)
{
    const CRect rect(row.left, row.top, row.right, row.bottom);
    const CPoint origin(0, 0);
    CControlListener *listener = this;
    switch (row.type) {
    case kTypeView: {
        CView *view = new CView(rect);
        if (row.bitmap != 0) {
            CBitmap *background = new CBitmap(row.bitmap);
            view->setBackground(background);
            background->forget();
        }
        return view;
    }
    case kTypeAutoAnimation: {
        CBitmap *strip = new CBitmap(row.bitmap);
        CView *view = new CAutoAnimation(rect, listener, row.param, strip, origin);
        strip->forget();
        return view;
    }
    case kTypeKickButton: {
        CBitmap *image = new CBitmap(row.bitmap);
        CView *view = new CKickButton(rect, listener, row.param, kKickImageHeight, image, origin);
        image->forget();
        return view;
    }
    case kTypeAnimKnob: {
        CBitmap *strip = new CBitmap(row.bitmap);
        CView *view = new CAnimKnob(rect, listener, row.param, strip, origin);
        strip->forget();
        return view;
    }
    case kTypeOnOff: {
        CBitmap *image = optionalBitmap(row.bitmap);
        CView *view = new COnOffButton(rect, listener, row.param, image, kPreListenerUpdate);
        release(image);
        return view;
    }
    case kTypeReadout:
    case kTypeReadoutNormal: {
        CBitmap *background = optionalBitmap(row.bitmap);
        CParamDisplay *display = new CParamDisplay(rect, background, 0);
        release(background);
        display->setFont(kNormalFontSmall);
        display->setFontColor(kWhiteCColor);
        display->setBackColor(kBlackCColor);
        // The display keeps only a pointer to its context, so the context lives in the editor's
        // array, at the same index as the view's record entry, and not on the stack.
        readout_context &context = readoutContexts[viewCount];
        context = {link, row.extra};
        display->setStringConvert(&parmDef_editor::readoutText, &context);
        // A double click on the box types a value for the parameter it shows.
        if (sharedParameter(row.extra) && sharedRow(row.extra).acceptsText) {
            display->setListener(listener);
            display->setTextEntry(row.extra);
        }
        if (row.type == kTypeReadoutNormal)
            display->setFont(kNormalFont);
        return display;
    }
    case kTypeHorizontalSlider:
    case kTypeVerticalSlider: {
        CBitmap *body = new CBitmap(row.bitmap);
        CBitmap *handle = new CBitmap(row.extra);
        CSlider *slider;
        // The offset is half the height difference: a body 22 pixels high with a handle 16 high
        // places the handle 3 pixels down. The travel is the rectangle's width, 149 for a row from
        // 149 to 298.
        if (row.type == kTypeHorizontalSlider) {
            // The handle is centred across the body; it travels the whole width.
            const CPoint handleOffset(0, (body->getHeight() - handle->getHeight()) / 2);
            slider = new CHorizontalSlider(rect, listener, row.param, handleOffset, rect.width(),
                                           handle, body, origin, kLeft);
        } else {
            const CPoint handleOffset((body->getWidth() - handle->getWidth()) / 2, 0);
            slider = new CVerticalSlider(rect, listener, row.param, handleOffset, rect.height(),
                                         handle, body, origin, kBottom);
        }
        body->forget();
        handle->forget();
        slider->setFreeClick(false);
        return slider;
    }
    case kTypeVuMeter: {
        // The row keeps the lit image in extra and the unlit one in bitmap, while the meter takes
        // the lit one first; swapping them would invert the display.
        CBitmap *lit = new CBitmap(row.extra);
        CBitmap *unlit = new CBitmap(row.bitmap);
        CVuMeter *meter = new CVuMeter(rect, lit, unlit, kMeterLeds, kVertical);
        lit->forget();
        unlit->forget();
        meter->setDecreaseStepValue(kMeterDecreaseStep);
        meter->setValue(1.f); // full until the editor sets it
        return meter;
    }
    case kTypeLabel: {
        SimpleLabel *label = new SimpleLabel(rect, row.label);
        label->setHoriAlign(row.bitmap);
        label->setFont(static_cast<CFont>(row.extra));
        label->setTxtFace(kNormalFace);
        label->setFontColor(kBlackCColor);
        label->setBackColor(kGreyCColor);
        label->setStyle(0);
        return label;
    }
    case kTypeOutline:
        return new OutlineView(rect);
    // Null is no failure yet: createControls then offers the row to the derived editor's
    // createCustomControl.
    default:
        return nullptr;
    }
}

void parmDef_editor::createControls(const parmDef *table, int32_t backgroundBitmap)
{
    CBitmap *background = new CBitmap(backgroundBitmap);
    // The frame takes its size from the background bitmap, so the layout's coordinates are pixels
    // of that image.
    frame = new CFrame(CRect(0, 0, background->getWidth(), background->getHeight()), systemWindow,
                       this, getScale());
    frame->setBackground(background);
    background->forget();

    // Only a null label ends the loop, so a row without text still needs a non-null label, such as
    // the blank one in layoutTable. The capacity check at the end throws once the count reaches
    // kMaxViews, so a table can hold at most 199 views.
    for (const parmDef *row = table; row->label != nullptr; ++row) {
        // The stock factory is asked first, so a derived editor's own kinds need numbers outside
        // parmdef_type, as 100 to 102 are.
        CView *view = createStockView(*row);
        if (!view)
            view =
                createCustomControl(row->type, CRect(row->left, row->top, row->right, row->bottom),
                                    row->param, row->bitmap, row->extra);
        if (!view)
            throw kBuildError;
        frame->addView(view);

        // The three arrays run in parallel: one index describes one view, and the count rises only
        // after all three are written.
        viewIds[viewCount] = row->id;
        viewParams[viewCount] = row->param;
        views[viewCount] = view;
        ++viewCount;

        if (row->param >= 0) {
            // A row may bind a parameter to a plain view, which has no value to set; the cast
            // skips it.
            if (CControl *control = dynamic_cast<CControl *>(view)) {
                control->setValue(link->getParameter(row->param));
                control->setDefaultValue(getParameterDefault(row->param));
                // A gain's control steps by the wheel and the arrows in whole tenths of a dB.
                if (sharedParameter(row->param) &&
                    sharedRow(row->param).kind == param_kind::gain_db) {
                    const shared_row &d = sharedRow(row->param);
                    const double span = d.realMax - d.realMin;
                    // Steps are fractions of the normalized range: over a span of 40 dB, 0.5 dB
                    // becomes 0.0125 and 0.1 dB becomes 0.0025.
                    control->setSteps(static_cast<float>(kStepDb / span),
                                      static_cast<float>(kFineStepDb / span));
                }
            }
        }
        // The check after each entry keeps every write inside the record.
        if (viewCount >= kMaxViews)
            throw kBuildError;
    }
}

// Views sharing kNoViewId cannot be told apart here; searching for it gives the earliest of them.
CView *parmDef_editor::findViewById(uint32_t id) const
{
    for (int32_t i = 0; i < viewCount; ++i)
        if (viewIds[i] == id)
            return views[i];
    return nullptr;
}

// Readouts that keep their parameter in extra are not found by it: in layoutTable, kDrive leads to
// the slider, and the drive readout is reached by its identifier.
CView *parmDef_editor::findViewByParam(int32_t param) const
{
    for (int32_t i = 0; i < viewCount; ++i)
        if (viewParams[i] == param)
            return views[i];
    return nullptr;
}
