// The layout table and its factory: the window built from layoutTable, the twelve stock kinds,
// the lookups by identifier and by parameter, and the build error of a broken table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/animation_view.h"
#include "editor/cmyonoffbutton.h"
#include "editor/cradiogroup.h"
#include "editor/layouttable.h"
#include "editor/outlineview.h"
#include "editor/simplelabel.h"
#include "resources/bitmap_ids.h"
#include "tests/editor/editor_test_support.h"
#include "toolkit/cframe.h"
#include "toolkit/controls/canimknob.h"
#include "toolkit/controls/ckickbutton.h"
#include "toolkit/controls/cvumeter.h"

using namespace VSTGUI;
using editor_test::effect_with_editor;

namespace {

constexpr int kStripFrames = 32; // the pictures of each valve strip

// The most derived kind of a view that the factories make.
std::string kindOf(CView *view)
{
    // dynamic_cast also succeeds for a base class, so the first match wins and a derived kind must
    // be asked for before the kinds it derives from. A new kind goes above its bases, or it would
    // be reported under the name of one of them.
    if (dynamic_cast<Animation_View *>(view))
        return "Animation_View";
    if (dynamic_cast<CRadioGroup *>(view))
        return "CRadioGroup";
    if (dynamic_cast<CMyOnOffButton *>(view))
        return "CMyOnOffButton";
    if (dynamic_cast<SimpleLabel *>(view))
        return "SimpleLabel";
    if (dynamic_cast<OutlineView *>(view))
        return "OutlineView";
    if (dynamic_cast<CHorizontalSlider *>(view))
        return "CHorizontalSlider";
    if (dynamic_cast<CVerticalSlider *>(view))
        return "CVerticalSlider";
    if (dynamic_cast<CVuMeter *>(view))
        return "CVuMeter";
    if (dynamic_cast<CParamDisplay *>(view))
        return "CParamDisplay";
    if (dynamic_cast<CKickButton *>(view))
        return "CKickButton";
    if (dynamic_cast<CAnimKnob *>(view))
        return "CAnimKnob";
    if (dynamic_cast<CAutoAnimation *>(view))
        return "CAutoAnimation";
    if (dynamic_cast<COnOffButton *>(view))
        return "COnOffButton";
    // A null view fails each cast above and ends here as "none", so a failed lookup can be
    // compared like a kind. A view of a kind not listed comes out as plain "CView".
    return view ? "CView" : "none";
}

int32_t backgroundOf(const CView *view)
{
    // 0 stands for a view without a background, the same value that a table row uses for no
    // bitmap.
    return view->getBackground() ? view->getBackground()->getResourceNumber() : 0;
}

CRect rectOf(const CView *view)
{
    CRect r;
    return view->getViewSize(r);
}

// The row holds edges, not sizes: kOutlineRow with 1, 2, 11, 12 is a square of 10 by 10.
CRect rowRect(const parmDef &row)
{
    return CRect(row.left, row.top, row.right, row.bottom);
}

// The pictures that a row's bitmap stacks from the top: a valve strip's frames, a key's off and
// on images; one picture for the rest.
int framesOf(int32_t type)
{
    // The row's height times this count must give the bitmap's height: a valve strip 200 high
    // needs a picture 6400 high, an on/off key 16 high one of 32.
    switch (type) {
    case kTypeAnimation:
        return kStripFrames;
    case kTypeOnOffButton:
        return 2;
    default:
        return 1;
    }
}

struct layout_build : ::testing::Test {
    effect_with_editor fx;
    // Bound from fx, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    app_editor &editor = fx.editor();
    // The body runs before fx is destroyed, so the editor closes while its effect and host still
    // live. Tests that have closed the editor themselves come here too, so close() is also called
    // on an editor without a frame.
    ~layout_build() override { editor.close(); }

    // The editor's record, entry by entry, must mirror the frame's views.
    void expectRecordMatchesFrame()
    {
        // A fatal assertion leaves only this helper, not the test that called it; the test goes on
        // with its next line.
        ASSERT_NE(editor.getFrame(), nullptr);
        ASSERT_EQ(editor.getFrame()->getNbViews(), editor.getViewCount());
    }
};

// ---- layoutTable ----

TEST_F(layout_build, LayoutTableBuildsThirteenViewsAsTheRowsSay)
{
    // Values that differ from the defaults, so that both can be seen on the controls.
    fx.effect.setParameter(kInputGain, 0.75f);
    fx.effect.setParameter(kDrive, 0.5f);
    fx.effect.setParameter(kOutputAttenuation, 0.25f);
    fx.effect.setParameter(kVoicing, 0.75f); // the model holds voicing C as 0.5
    fx.effect.setParameter(kLeveller, 1.f);
    // The parameters are set before this call, so what is checked below is what the controls hold
    // as soon as the editor opens, with no later parameter change to correct them.
    ASSERT_TRUE(editor.open(nullptr));
    expectRecordMatchesFrame();
    // Fatal, because the loop below asks the frame for this many views; the helper above has tied
    // the frame's count to the record's.
    ASSERT_EQ(editor.getViewCount(), kLayoutRows);
    EXPECT_EQ(rectOf(editor.getFrame()), CRect(0, 0, 490, 450));
    EXPECT_EQ(backgroundOf(editor.getFrame()), kBmpBackground);

    // What each row must build, in drawing order; where is the table's own (rowRect).
    struct row_expect {
        const char *kind;
        int32_t tag; // the row's param; readouts and meters take none (the kit's 0)
        int32_t background;
        bool shown; // hidden views wait out of the window, kHideDistance down
    };
    // The shown column depends on the values set above: with the voicing held as 0.5, strip C
    // stands in its place and strip V waits below. Another voicing would swap the two.
    const row_expect rows[] = {
        {"CVerticalSlider", 0, kBmpInputTrack, true},
        {"CParamDisplay", 0, kBmpInputDisplay, true},
        {"CVuMeter", 0, 0, true},
        {"CRadioGroup", 3, 0, true},
        {"CMyOnOffButton", 4, kBmpLevellingKey, true},
        {"CHorizontalSlider", 1, kBmpDriveTrack, true},
        {"CParamDisplay", 0, kBmpDriveDisplay, true},
        {"Animation_View", -1, kBmpTubeBlue, false}, // V: out of sight
        {"Animation_View", -1, kBmpTubeRed, true},   // C: shown
        {"CVerticalSlider", 2, kBmpOutputTrack, true},
        {"CParamDisplay", 0, kBmpOutputDisplay, true},
        {"CVuMeter", 0, 0, true},
        {"CMyOnOffButton", 5, kBmpClipLamp, false}, // the lamp starts hidden
    };
    // The loop indexes both tables with one counter, so a row added to only one of them must stop
    // the build instead of reading past the end or going unchecked.
    static_assert(sizeof rows / sizeof rows[0] == kLayoutRows,
                  "one expected view for each row of the layout table");
    for (int i = 0; i < kLayoutRows; ++i) {
        // Counted from 1 in the messages: "row 1" is layoutTable[0].
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        CView *view = editor.getFrame()->getView(i);
        EXPECT_EQ(kindOf(view), rows[i].kind);
        // Hiding moves a view straight down and changes neither its size nor its horizontal place,
        // so the expected rectangle is the row's own, shifted.
        CRect where = rowRect(layoutTable[i]);
        if (!rows[i].shown)
            where.offset(0, app_editor::kHideDistance);
        EXPECT_EQ(rectOf(view), where);
        EXPECT_EQ(backgroundOf(view), rows[i].background);
        CControl *control = dynamic_cast<CControl *>(view);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getTag(), rows[i].tag);
        // The expected value is read back from the effect, not taken from the calls above, because
        // the effect may hold another one: voicing was set to 0.75 and reads 0.5. Rows with a
        // negative param are bound to nothing and have no value to compare.
        if (layoutTable[i].param >= 0) {
            EXPECT_EQ(control->getValue(), fx.effect.getParameter(rows[i].tag));
            EXPECT_EQ(control->getDefaultValue(), defaultNormalized(rows[i].tag));
        }
    }
    // The loop compares defaults only with defaultNormalized; this line pins one of them to a
    // number.
    EXPECT_FLOAT_EQ(static_cast<CControl *>(editor.getFrame()->getView(0))->getDefaultValue(),
                    1.f / 3);
}

TEST(LayoutTable, EndsWithTheTerminatorAfterItsRows)
{
    // Only a null label ends a table, so a row without text still needs a non-null one, such as "
    // ". kLayoutRows leaves the terminator out, which makes it the index of that last entry.
    for (int i = 0; i < kLayoutRows; ++i)
        EXPECT_NE(layoutTable[i].label, nullptr) << "row " << i + 1 << " ends the table early";
    EXPECT_EQ(layoutTable[kLayoutRows].label, nullptr);
}

TEST(LayoutTable, EveryRowLiesInsideTheBackgroundAndFitsItsBitmap)
{
    const CBitmap background(kBmpBackground);
    ASSERT_TRUE(background.isLoaded());
    const CRect window(0, 0, background.getWidth(), background.getHeight());
    for (int i = 0; i < kLayoutRows; ++i) {
        const parmDef &row = layoutTable[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        const CRect r = rowRect(row);
        // A rectangle without area could pass the bounds check below, so it is refused first.
        // Being fatal, this ends the whole test and leaves the later rows unchecked.
        ASSERT_FALSE(r.isEmpty());
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= window.right &&
                    r.bottom <= window.bottom)
            << "outside the " << window.width() << " x " << window.height() << " background";
        // A row without a bitmap has no picture to measure; only its place was checked.
        if (row.bitmap == 0)
            continue;
        const CBitmap picture(row.bitmap);
        ASSERT_TRUE(picture.isLoaded()) << "bitmap " << row.bitmap;
        if (row.type == kTypeRadioGroup) {
            // A row of keys, each one picture high, side by side.
            EXPECT_EQ(r.height(), picture.getHeight());
            // A lower bound only, since the keys may stand apart with a gap between them.
            EXPECT_GE(r.width(), 2 * picture.getWidth()) << "room for two keys";
            continue;
        }
        EXPECT_EQ(r.width(), picture.getWidth()) << "bitmap " << row.bitmap;
        // Multiplying instead of dividing the picture catches leftover lines: a two-image key 33
        // high would pass as 16 after integer division, but 2 * 16 is not 33.
        EXPECT_EQ(r.height() * framesOf(row.type), picture.getHeight()) << "bitmap " << row.bitmap;
        // For sliders, extra is the number of the handle's bitmap.
        if (row.type == kTypeVerticalSlider || row.type == kTypeHorizontalSlider) {
            // The handle runs inside the body, as wide as it across the travel.
            const CBitmap handle(row.extra);
            ASSERT_TRUE(handle.isLoaded()) << "handle " << row.extra;
            if (row.type == kTypeVerticalSlider) {
                EXPECT_EQ(handle.getWidth(), r.width());
                // Strictly shorter, since a handle as long as the body would leave no travel.
                EXPECT_LT(handle.getHeight(), r.height());
            } else {
                EXPECT_EQ(handle.getHeight(), r.height());
                EXPECT_LT(handle.getWidth(), r.width());
            }
        }
        // A meter's bitmap is the unlit picture and extra the lit one; both must cover the same
        // area.
        if (row.type == kTypeVuMeter) {
            const CBitmap lit(row.extra);
            EXPECT_EQ(lit.getWidth(), picture.getWidth());
            EXPECT_EQ(lit.getHeight(), picture.getHeight());
        }
    }
}

TEST(LayoutTable, NoTwoRowsOverlapButTheValveStripsWhichShareOnePlace)
{
    int strips = 0;
    for (int i = 0; i < kLayoutRows; ++i) {
        strips += layoutTable[i].type == kTypeAnimation;
        // Starting at i + 1 takes each pair once and never sets a row against itself: 78 pairs for
        // thirteen rows.
        for (int j = i + 1; j < kLayoutRows; ++j) {
            SCOPED_TRACE(testing::Message() << "rows " << i + 1 << " and " << j + 1);
            const CRect a = rowRect(layoutTable[i]), b = rowRect(layoutTable[j]);
            // The strips may share a place because the one that does not belong to the current
            // voicing is moved down out of the window.
            if (layoutTable[i].type == kTypeAnimation && layoutTable[j].type == kTypeAnimation)
                EXPECT_EQ(a, b) << "the strip of each voicing in the same place";
            else
                EXPECT_FALSE(a.rectOverlap(b));
        }
    }
    EXPECT_EQ(strips, 2) << "one valve strip for each voicing";
}

TEST_F(layout_build, StockControlsOfTheTableHaveTheirSettings)
{
    ASSERT_TRUE(editor.open(nullptr));
    CFrame *frame = editor.getFrame();

    // The numbers in this test are indexes into layoutTable, counted from 0, and so are the
    // traces. A row inserted into the table shifts them, and these lists must follow.
    for (int row : {0, 5, 9}) {
        SCOPED_TRACE(row);
        CSlider *slider = dynamic_cast<CSlider *>(frame->getView(row));
        ASSERT_NE(slider, nullptr);
        EXPECT_FALSE(slider->getFreeClick());
        EXPECT_EQ(slider->getHandle()->getResourceNumber(), layoutTable[row].extra);
    }
    // The style is a set of flags, so each check masks one bit and lets others be set.
    EXPECT_TRUE(static_cast<CSlider *>(frame->getView(0))->getStyle() & kBottom);
    EXPECT_TRUE(static_cast<CSlider *>(frame->getView(5))->getStyle() & kLeft);

    for (int row : {2, 11}) {
        CVuMeter *meter = static_cast<CVuMeter *>(frame->getView(row));
        EXPECT_EQ(meter->getNbLed(), 14);
        // The f matters: 1.1f and the double 1.1 are different numbers, and the comparison is
        // exact.
        EXPECT_EQ(meter->getDecreaseStepValue(), 1.1f);
        EXPECT_EQ(meter->getValue(), 1.f); // full until the first meter update
    }
    for (int row : {1, 6, 10}) {
        CParamDisplay *readout = static_cast<CParamDisplay *>(frame->getView(row));
        EXPECT_EQ(readout->getFont(), kNormalFontSmall);
        EXPECT_EQ(readout->getFontColor(), kWhiteCColor);
        EXPECT_EQ(readout->getBackColor(), kBlackCColor);
    }
    CRadioGroup *voicing = static_cast<CRadioGroup *>(frame->getView(3));
    EXPECT_EQ(voicing->getItemCount(), 2);
    // The keys are 46 wide with a gap of 30 between them, so together they span 122, from 184 to
    // 306.
    EXPECT_EQ(voicing->getItemRect(0), CRect(184, 303, 230, 324));
    EXPECT_EQ(voicing->getItemRect(1), CRect(260, 303, 306, 324));
    for (int item = 0; item < 2; ++item) {
        // Sideways a key only has to stay within the row, but it must fill the row's height
        // exactly.
        const CRect key = voicing->getItemRect(item);
        EXPECT_TRUE(key.left >= layoutTable[3].left && key.right <= layoutTable[3].right &&
                    key.top == layoutTable[3].top && key.bottom == layoutTable[3].bottom)
            << "key " << item << " inside its group's row";
    }
    for (int row : {7, 8})
        EXPECT_EQ(static_cast<Animation_View *>(frame->getView(row))->getFrameCount(),
                  kStripFrames);
}

TEST_F(layout_build, ReadoutShowsTheEffectsTextWhateverItsOwnValue)
{
    // The input gain is left at its default, which is the "0.0" among the cases below.
    fx.effect.setParameter(kDrive, 0.5f);
    fx.effect.setParameter(kOutputAttenuation, 0.f);
    ASSERT_TRUE(editor.open(nullptr));
    struct readout_case {
        uint32_t id;
        const char *text;
    };
    const readout_case cases[] = {
        {kIdInputReadout, "0.0"}, {kIdDriveReadout, "6.0"}, {kIdOutputReadout, "-12.0"}};
    for (const readout_case &c : cases) {
        CParamDisplay *readout = static_cast<CParamDisplay *>(editor.findViewById(c.id));
        EXPECT_EQ(readout->getValue(), 0.f); // readouts are bound to no parameter
        // Declared before the context, which keeps a reference to it, and made anew for each
        // readout so that no line of the one before can match.
        std::vector<std::string> log;
        editor_test::logging_context context(log);
        readout->draw(&context);
        // The start of the line that logging_context writes for a text; face, alignment and colour
        // follow and are left open. The closing quote makes the text match whole: "6.0" does not
        // accept "6.05".
        const std::string drawn = "text '" + std::string(c.text) + "' size 11";
        bool found = false;
        // A draw may log fills or bitmaps as well, so the text is looked for among all the lines.
        for (const std::string &line : log)
            found = found || line.compare(0, drawn.size(), drawn) == 0;
        EXPECT_TRUE(found) << c.text;
    }
}

TEST_F(layout_build, LookupsByIdentifierAndByParameter)
{
    ASSERT_TRUE(editor.open(nullptr));
    CFrame *frame = editor.getFrame();
    struct id_case {
        uint32_t id;
        int row; // -1: none
    };
    const id_case ids[] = {
        {kNoViewId, 0},    // four spaces: the first of several, the input slider
        {0x696E676Eu, 1},  // "ingn" as a four-character code
        {0x6E676E69u, -1}, // the same bytes read in memory order
        {kIdInputMeter, 2}, {kIdVoicing, 3},      {kIdLeveller, 4},       {kIdDriveReadout, 6},
        {kIdStripV, 7},     {kIdStripC, 8},       {kIdOutputReadout, 10}, {kIdOutputMeter, 11},
        {kIdClipLamp, 12},  {viewId("none"), -1},
    };
    for (const id_case &c : ids) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // Compares pointers, so the lookup must return the very view that the frame holds at that
        // row. Being hidden makes no difference: the clip lamp, which starts out of sight, is
        // found too.
        EXPECT_EQ(editor.findViewById(c.id), c.row < 0 ? nullptr : frame->getView(c.row));
    }
    struct param_case {
        int32_t param;
        int row;
    };
    // -1 is looked up like any other number and gives the first row bound to no parameter, the
    // input readout. It does not mean "no view"; 6 and -2, which no row has, give null.
    const param_case params[] = {{0, 0},  {1, 5},  {2, 9},  {3, 3},  {4, 4},
                                 {5, 12}, {-1, 1}, {6, -1}, {-2, -1}};
    for (const param_case &c : params) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(editor.findViewByParam(c.param), c.row < 0 ? nullptr : frame->getView(c.row));
    }
}

// ---- Tables of its own ----

std::vector<parmDef> rowsOf(int count, const parmDef &row)
{
    // The result has count + 1 entries. Without the terminator pushed below, createControls would
    // read past the end of the vector.
    std::vector<parmDef> rows(size_t(count), row);
    rows.push_back(parmDef{0, 0, 0, 0, 0, kNoViewId, -1, 0, 0, nullptr});
    return rows;
}

// Needs neither a bitmap nor a parameter, so it can be repeated freely, and its label is not null,
// so it does not end the table.
const parmDef kOutlineRow = {1, 2, 11, 12, kTypeOutline, kNoViewId, -1, 0, 0, " "};

// Runs createControls; the int it throws, or -1 when it throws nothing.
int buildError(app_editor &editor, const parmDef *rows)
{
    try {
        editor.createControls(rows, kBmpBackground);
    } catch (int error) {
        return error;
    }
    // Not 0, because 0 is the build error that the tests expect.
    return -1;
}

TEST_F(layout_build, RecordHoldsAtMost199Rows)
{
    const std::vector<parmDef> fits = rowsOf(199, kOutlineRow);
    EXPECT_EQ(buildError(editor, fits.data()), -1);
    EXPECT_EQ(editor.getViewCount(), 199);
    expectRecordMatchesFrame();
    // Empties the record and drops the frame, so the second table is counted from 0.
    editor.close();
    EXPECT_EQ(editor.getViewCount(), 0);
    EXPECT_EQ(editor.getFrame(), nullptr);

    // One row more than fits.
    const std::vector<parmDef> full = rowsOf(200, kOutlineRow);
    EXPECT_EQ(buildError(editor, full.data()), 0);
    EXPECT_EQ(editor.getViewCount(), 200); // raised after the 200th view was added
    expectRecordMatchesFrame();
}

TEST_F(layout_build, RowWithoutAViewRaisesTheBuildError)
{
    const parmDef broken[] = {
        {0, 0, 10, 10, 99, kNoViewId, -1, 0, 0, " "},             // a kind nobody makes
        {0, 0, 10, 10, kTypeAnimation, kNoViewId, -1, 0, 0, " "}, // a strip without a bitmap
    };
    for (const parmDef &row : broken) {
        SCOPED_TRACE(row.type);
        // The broken row stands between two good ones, so a count of 1 shows both that the view
        // before it is kept and that the row after it is not built.
        const parmDef table[] = {
            kOutlineRow, row, kOutlineRow, {0, 0, 0, 0, 0, kNoViewId, -1, 0, 0, nullptr}};
        EXPECT_EQ(buildError(editor, table), 0);
        EXPECT_EQ(editor.getViewCount(), 1); // the view before the broken row stays
        expectRecordMatchesFrame();
        // Closes the half-built window, so the next table starts with an empty record and its
        // count is 1 again.
        editor.close();
    }
}

TEST_F(layout_build, TerminatorFirstGivesABareFrame)
{
    // Kind, place and identifier would all make a view; the null label alone must end the table
    // here.
    const parmDef empty[] = {{5, 5, 50, 50, kTypeView, viewId("late"), -1, 0, 0, nullptr}};
    EXPECT_EQ(buildError(editor, empty), -1);
    EXPECT_EQ(editor.getViewCount(), 0);
    expectRecordMatchesFrame();
    // The same size as with the full table, so the frame does not take it from the rows.
    EXPECT_EQ(rectOf(editor.getFrame()), CRect(0, 0, 490, 450));
    EXPECT_EQ(backgroundOf(editor.getFrame()), kBmpBackground);
}

TEST_F(layout_build, FactoryMakesEveryStockKind)
{
    // Differs from the leveller's default of 0, so the checks at the end can tell a control's
    // value from its default.
    fx.effect.setParameter(kLeveller, 1.f);
    const char label[] = "Label";
    // The two columns before the label change meaning with the kind. Readouts take in the second
    // the parameter whose text they show, while their param stays -1; sliders take the handle
    // there and meters the lit picture. For a label they are the alignment and the font.
    const parmDef table[] = {
        {0, 0, 10, 10, kTypeView, viewId("view"), -1, 0, 0, label},
        {0, 0, 50, 15, kTypeView, viewId("vbmp"), -1, kBmpInputDisplay, 0, label},
        {0, 0, 160, 200, kTypeAutoAnimation, viewId("auto"), -1, kBmpTubeBlue, 0, label},
        {0, 0, 46, 16, kTypeKickButton, viewId("kick"), kLeveller, kBmpLevellingKey, 0, label},
        {0, 0, 160, 200, kTypeAnimKnob, viewId("knob"), -1, kBmpTubeRed, 0, label},
        {0, 0, 46, 21, kTypeOnOff, viewId("onof"), kLeveller, kBmpLevellingKey, 0, label},
        {0, 0, 50, 15, kTypeReadout, viewId("rd12"), -1, kBmpInputDisplay, kDrive, label},
        {0, 0, 50, 15, kTypeReadoutNormal, viewId("rd13"), -1, 0, kDrive, label},
        {0, 0, 149, 22, kTypeHorizontalSlider, viewId("hsld"), kDrive, kBmpDriveTrack,
         kBmpDriveHandle, label},
        {0, 0, 27, 168, kTypeVerticalSlider, viewId("vsld"), kInputGain, kBmpInputTrack,
         kBmpInputHandle, label},
        {0, 0, 22, 174, kTypeVuMeter, viewId("vume"), -1, kBmpInputMeterUnlit, kBmpInputMeterLit,
         label},
        {0, 0, 80, 16, kTypeLabel, viewId("labl"), -1, kRightText, kNormalFontSmall, label},
        {0, 0, 30, 30, kTypeOutline, viewId("outl"), -1, 0, 0, label},
        {0, 0, 0, 0, 0, kNoViewId, -1, 0, 0, nullptr},
    };
    ASSERT_EQ(buildError(editor, table), -1);
    struct kind_case {
        uint32_t id;
        const char *kind;
        int32_t background;
    };
    // The meter reports no background although its row names a bitmap, and so does the label,
    // whose bitmap column holds an alignment.
    const kind_case kinds[] = {
        {viewId("view"), "CView", 0},
        {viewId("vbmp"), "CView", kBmpInputDisplay},
        {viewId("auto"), "CAutoAnimation", kBmpTubeBlue},
        {viewId("kick"), "CKickButton", kBmpLevellingKey},
        {viewId("knob"), "CAnimKnob", kBmpTubeRed},
        {viewId("onof"), "COnOffButton", kBmpLevellingKey},
        {viewId("rd12"), "CParamDisplay", kBmpInputDisplay},
        {viewId("rd13"), "CParamDisplay", 0},
        {viewId("hsld"), "CHorizontalSlider", kBmpDriveTrack},
        {viewId("vsld"), "CVerticalSlider", kBmpInputTrack},
        {viewId("vume"), "CVuMeter", 0},
        {viewId("labl"), "SimpleLabel", 0},
        {viewId("outl"), "OutlineView", 0},
    };
    for (const kind_case &c : kinds) {
        SCOPED_TRACE(c.kind);
        CView *view = editor.findViewById(c.id);
        EXPECT_EQ(kindOf(view), c.kind);
        // A missing view has already failed as "none" above; the guard keeps backgroundOf from
        // following a null pointer, so the remaining kinds are still checked.
        if (view) {
            EXPECT_EQ(backgroundOf(view), c.background);
        }
    }
    // Bound controls take the effect's value and the default; the rest keep their own.
    EXPECT_EQ(static_cast<CControl *>(editor.findViewById(viewId("onof")))->getValue(), 1.f);
    EXPECT_EQ(static_cast<CControl *>(editor.findViewById(viewId("kick")))->getDefaultValue(), 0.f);
    // This kind of readout takes the normal font, while those of the layout table have the small
    // one.
    EXPECT_EQ(static_cast<CParamDisplay *>(editor.findViewById(viewId("rd13")))->getFont(),
              kNormalFont);

    SimpleLabel *text = static_cast<SimpleLabel *>(editor.findViewById(viewId("labl")));
    // STREQ compares the characters; EQ would compare the two pointers.
    EXPECT_STREQ(text->getText(), "Label");
    EXPECT_EQ(text->getHoriAlign(), kRightText);
    EXPECT_EQ(text->getFont(), kNormalFontSmall);
    EXPECT_EQ(text->getTxtFace(), kNormalFace);
    EXPECT_EQ(text->getFontColor(), kBlackCColor);
    EXPECT_EQ(text->getBackColor(), kGreyCColor);
    EXPECT_EQ(text->getStyle(), 0);
}

} // namespace
