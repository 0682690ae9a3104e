// OutlineView: drawing of the two-tone outline.
#include "editor/outlineview.h"

#include "toolkit/cdrawcontext.h"

using namespace VSTGUI;

namespace {
constexpr CColor kLightGrey = {220, 220, 220, 255};
}

OutlineView::OutlineView(const CRect &size) : CView(size) {}

OutlineView::~OutlineView() = default;

void OutlineView::draw(CDrawContext *context)
{
    context->setFrameColor(kLightGrey);
    // Each lineTo starts where the previous stroke ended, so a single moveTo is enough and the
    // order of the calls matters. The colour changes at the bottom left corner, halfway round,
    // which splits light from black.
    context->moveTo(CPoint(size.right, size.top));
    context->lineTo(CPoint(size.right, size.bottom));
    context->lineTo(CPoint(size.left, size.bottom));
    context->setFrameColor(kBlackCColor);
    context->lineTo(CPoint(size.left, size.top));
    context->lineTo(CPoint(size.right, size.top));
    CView::draw(context);
}
