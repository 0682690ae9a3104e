// parmDef_editor: an editor base that builds its window from a layout table and finds views.
#pragma once

#include <cstdint>

#include "core/editor_effect.h"
#include "editor/parmdef.h"
#include "toolkit/ccontrol.h"
#include "toolkit/gui_editor.h"

class parmDef_editor : public gui_editor, public VSTGUI::CControlListener {
public:
    static constexpr int32_t kMaxViews = 200;
    // What createControls throws for a broken table: a row that yields no view, or a full record.
    static constexpr int kBuildError = 0;

    // [ui] An editor of the effect `link`, which the format's binding holds; the record starts
    // empty.
    explicit parmDef_editor(editor_effect *link);
    ~parmDef_editor() override;

    // [ui] Forgets the parent window and empties the record; the frame is the derived
    // editor's to delete, before this runs.
    void close() override;

    // [ui] Makes the frame on the background bitmap and one view per row, in row order, until
    // the row whose label is null. Throws kBuildError (an int) for a broken table; the views
    // added so far stay in the frame.
    virtual void createControls(const parmDef *table, int32_t backgroundBitmap);
    // [ui] The view for a kind that the factory does not make, or null.
    virtual VSTGUI::CView *createCustomControl(int32_t type, const VSTGUI::CRect &rect,
                                               int32_t param, int32_t bitmap, int32_t extra) = 0;
    // [any] A parameter's default normalized value.
    virtual float getParameterDefault(int32_t param) = 0;

    // [ui] A modified click is left to the control.
    int32_t controlModifierClicked(VSTGUI::CDrawContext *context, VSTGUI::CControl *control,
                                   int32_t buttons) override;
    // [ui] A value typed into a readout's text field: read as the model reads it (a
    // decimal comma, the unit; no trailing junk), then one edit of the readout's parameter, set
    // through the effect's text input (editor_effect::setParameterFromText), which clamps and
    // rounds it. False, with nothing applied, for a text it cannot read.
    bool textEntered(VSTGUI::CDrawContext *context, VSTGUI::CControl *control,
                     const char *text) override;

    // [ui] A control's tooltip: its parameter's name and its value with the unit, as the host
    // shows them ("Drive gain: 6.0 dB"); a readout's is its parameter's. False for a view bound
    // to no parameter.
    bool tooltipText(VSTGUI::CView *view, char *text, size_t room) override;

    // Wheel and arrow-key steps of a gain's control, in dB: plain and with Shift.
    static constexpr double kStepDb = 0.5;
    static constexpr double kFineStepDb = 0.1;

    // [ui] The view of the first recorded entry with this identifier, or null.
    VSTGUI::CView *findViewById(uint32_t id) const;
    // [ui] The view of the first recorded entry bound to this parameter (-1: to none), or null.
    VSTGUI::CView *findViewByParam(int32_t param) const;
    int32_t getViewCount() const { return viewCount; } // [ui]

protected:
    // [ui] The begin and end of the user's edit go to the effect through the link.
    void sendBeginEdit(int32_t index) override;
    void sendEndEdit(int32_t index) override;
    // [ui] The factory's part: a view for the kinds of parmdef_type, null for any other.
    VSTGUI::CView *createStockView(const parmDef &row);

    uint32_t viewIds[kMaxViews];
    int32_t viewParams[kMaxViews];
    VSTGUI::CView *views[kMaxViews];
    int32_t viewCount;

private:
    // What a readout's conversion routine needs: whose text, for which parameter.
    struct readout_context {
        editor_effect *effect;
        int32_t param;
    };
    // [ui] A readout's text: the effect's display text for the context's parameter.
    static void readoutText(float value, char *text, void *context);

    editor_effect *link;
    // One context per record entry, so each lives as long as the editor (and its readout).
    readout_context readoutContexts[kMaxViews];
};
