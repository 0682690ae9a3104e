// CControl and CControlListener: a view with a value between 0 and 1, bound to a tag.
#pragma once

#include <cstdint>

#include "toolkit/cdrawcontext.h"
#include "toolkit/cview.h"

namespace VSTGUI {

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    // [ui] The user changed the control's value.
    virtual void valueChanged(CDrawContext *context, CControl *control) = 0;
    // [ui] A click with a modifier; non-zero when the listener took it.
    virtual int32_t controlModifierClicked(CDrawContext *, CControl *, int32_t) { return 0; }
    // [ui] The user typed a text for the control's tag and confirmed it (a text field, see
    // CParamDisplay::setTextEntry); the listener reads it as the parameter's text input. True
    // when it took the text (the field closes); false when it could not read it: the field
    // stays open with its text selected and marked as refused.
    virtual bool textEntered(CDrawContext *, CControl *, const char *) { return true; }
};

class CControl : public CView {
public:
    CControl(const CRect &size, CControlListener *listener = nullptr, int32_t tag = 0,
             CBitmap *background = nullptr);

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void bounceValue(); // keeps the value within min and max
    virtual void setTag(int32_t val) { tag = val; }
    int32_t getTag() const { return tag; }
    CControlListener *getListener() const { return listener; }
    void setListener(CControlListener *l) { listener = l; }

    // [ui] Tell the host that the parameter of this control's tag is being edited. The value
    // at the begin is the one the host holds: the edit reports only values other than it.
    virtual void beginEdit();
    virtual void endEdit();
    // [ui] Keeps painting and the host's idle going while a control holds the mouse; paced.
    virtual void doIdleStuff();
    // [ui] Whether the frame was closed (the host closed the editor during a mouse loop): the
    // loop then ends at once and tells nobody anything more.
    bool isFrameClosed() const;
    // [ui] One step of the drag a press began (see runDrag): reads the mouse, follows it, and
    // answers false once the drag is over (its end already told to the listener and the host).
    virtual bool dragStep(CDrawContext *context);

    // Steps of the wheel and the arrow keys, in the value's units: one notch or key press moves
    // the value by `coarse`, with Shift held by `fine`. A control without steps (0, the
    // default) takes neither.
    void setSteps(float coarse, float fine)
    {
        coarseStep = coarse;
        fineStep = fine;
    }
    bool takesSteps() const { return coarseStep > 0.f; }
    // [ui] Within an edit begun with beginEdit (the frame frames a run of wheel notches or key
    // presses as one edit): moves the value by `count` steps (negative: down), fine ones with
    // Shift among the modifiers, and reports it as a drag's values are reported.
    void stepValue(CDrawContext *context, int32_t count, int32_t modifiers);

    // Dirty while the value differs from the value last drawn, or when marked.
    void setDirty(bool val = true) override;
    bool isDirty() const override;
    bool isTypeOf(const char *type) const override;

    // Modifier bits of a mouse-button state.
    static constexpr int32_t kModifiers = kShift | kControl | kAlt | kApple;

protected:
    // [ui] Goes on with the drag that this control's press began, by dragStep. In the mouse loop
    // (the frame's editor holds the thread, VST 2) it steps, then gives doIdleStuff its turn
    // (or the other way round), until a step ends the drag or the frame is closed. When the
    // frame follows drags across its idle calls (CFrame::followsDragsByIdle) the frame takes
    // the drag over, one step per idle, and this returns at once.
    enum class drag_order { stepFirst, idleFirst };
    void runDrag(CDrawContext *context, drag_order order);
    // [ui] Whether a press goes on to the control: its mouse is enabled, the left button is down
    // (buttons -1 are read first) and no listener took a modified click.
    bool acceptsPress(CDrawContext *context, int32_t &buttons);
    // [ui] Reports the value to the listener as one edit: beginEdit, then finishEdit.
    void reportEdit(CDrawContext *context);
    // [ui] Ends an edit begun with beginEdit (at the press): valueChanged, endEdit.
    void finishEdit(CDrawContext *context);
    // [ui] Within an edit begun with beginEdit (a drag's mouse loop): reports the value to the
    // listener only when it differs from the value reported last in this edit (or, before the
    // first, from the value at its begin). The listener's effect may hand back another value
    // than the one sent (a round trip through decibels ends a bit off): that is no change of
    // the user's, and a held control must not send it again on every pass of its loop.
    void reportDraggedValue(CDrawContext *context);

    CControlListener *listener;
    int32_t tag;
    float value = 0.f;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float vmin = 0.f;
    float vmax = 1.f;
    float reportedValue = 0.f; // the value this edit reported last, or held at its begin
    float coarseStep = 0.f;
    float fineStep = 0.f;
};

} // namespace VSTGUI
