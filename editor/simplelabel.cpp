// SimpleLabel: the label's text and its drawing.
#include "editor/simplelabel.h"

#include <cstring>

using namespace VSTGUI;

SimpleLabel::SimpleLabel(const CRect &size, const char *text) : CParamDisplay(size, nullptr, 0)
{
    // The parameter hides the member of the same name, hence this->. The buffer is emptied first
    // because setText leaves it untouched when given null.
    this->text[0] = 0;
    setText(text);
}

SimpleLabel::~SimpleLabel() = default;

void SimpleLabel::setText(const char *newText)
{
    if (newText) {
        // A longer text is cut at 127 characters.
        size_t n = 0;
        // One place stays free for the terminator: a text of 200 characters stops at n = 127, and
        // text[127] takes the zero.
        while (n < kTextRoom - 1 && newText[n])
            ++n;
        std::memcpy(text, newText, n);
        text[n] = 0;
    }
    setDirty(true);
}

void SimpleLabel::draw(CDrawContext *context)
{
    context->setFont(fontId, 0, txtFace);
    context->setFontColor(fontColor);
    context->drawString(text, size, false, horiAlign);
    setDirty(false);
}
