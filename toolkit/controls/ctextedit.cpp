// CTextEdit: the text field's keys, its drawing and its end.
#include "toolkit/controls/ctextedit.h"

#include <cstring>

#include "toolkit/cframe.h"

namespace VSTGUI {

CTextEdit::CTextEdit(const CRect &rect, CControlListener *l, int32_t t, const char *initial)
    : CControl(rect, l, t, nullptr), text(initial ? initial : "")
{
    if (text.size() > kMaxLength)
        text.resize(kMaxLength);
}

void CTextEdit::draw(CDrawContext *context)
{
    // A refused text shows selected on red, in a red frame.
    const CColor mark = refused ? kRedCColor : fontColor;
    context->setFillColor(selected && !text.empty() ? mark : backColor);
    context->fillRect(size);
    context->setFrameColor(mark);
    context->moveTo(CPoint(size.left, size.top));
    context->lineTo(CPoint(size.right - 1, size.top));
    context->lineTo(CPoint(size.right - 1, size.bottom - 1));
    context->lineTo(CPoint(size.left, size.bottom - 1));
    context->lineTo(CPoint(size.left, size.top));
    if (refused) {
        context->moveTo(CPoint(size.left + 1, size.top + 1));
        context->lineTo(CPoint(size.right - 2, size.top + 1));
        context->lineTo(CPoint(size.right - 2, size.bottom - 2));
        context->lineTo(CPoint(size.left + 1, size.bottom - 2));
        context->lineTo(CPoint(size.left + 1, size.top + 1));
    }
    // Selected text shows inverted, as a selection does; the caret follows the text.
    CRect inside = size;
    inside.left += 3;
    inside.right -= 3;
    context->setFont(fontId);
    context->setFontColor(selected && !text.empty() ? backColor : fontColor);
    context->drawString(text.c_str(), inside, false, kLeftText);
    if (!selected) {
        const int32_t caret =
            inside.left + static_cast<int32_t>(text.size()) * (size.height() > 14 ? 6 : 5) + 1;
        const int32_t x = caret < inside.right ? caret : inside.right;
        context->moveTo(CPoint(x, size.top + 2));
        context->lineTo(CPoint(x, size.bottom - 3));
    }
    setDirty(false);
}

bool CTextEdit::onKeyDown(CDrawContext *context, const CKeyCode &key)
{
    if (finished)
        return true;
    if (refused) {
        refused = false; // the user goes on: the mark goes
        setDirty(true);
    }
    switch (key.virt) {
    case kKeyReturn:
        finish(context, true);
        return true;
    case kKeyEscape:
        finish(context, false);
        return true;
    case kKeyBackspace:
    case kKeyDelete:
        if (selected)
            text.clear();
        else if (!text.empty())
            text.pop_back();
        selected = false;
        setDirty(true);
        return true;
    case kKeyNone:
        if (key.character >= 0x20 && key.character < 0x7f) {
            if (selected)
                text.clear();
            selected = false;
            if (text.size() < kMaxLength)
                text.push_back(static_cast<char>(key.character));
            setDirty(true);
        }
        return true;
    default:
        // The arrows and the other keys stay with the field while it is open.
        return true;
    }
}

void CTextEdit::looseFocus(CDrawContext *context)
{
    finish(context, false);
}

void CTextEdit::finish(CDrawContext *context, bool entered)
{
    if (finished)
        return;
    finished = true;
    CFrame *f = frame;
    // The listener may close the editor (a host that does so from the automation call): this
    // field and its frame stay until this call is done.
    remember();
    if (f)
        f->remember();
    if (entered && listener && !listener->textEntered(context, this, text.c_str()) &&
        !(f && f->isClosed()) && frame == f) {
        // Refused: nothing was applied; the field stays open, its text selected and marked.
        finished = false;
        refused = true;
        selected = true;
        setDirty(true);
        if (f)
            f->forget();
        forget();
        return;
    }
    if (f) {
        if (f->getFocusView() == this)
            f->setFocusView(nullptr);
        f->removeView(this, true);
        f->forget();
    }
    forget();
}

bool CTextEdit::isTypeOf(const char *type) const
{
    return (type && std::strcmp(type, "CTextEdit") == 0) || CControl::isTypeOf(type);
}

} // namespace VSTGUI
