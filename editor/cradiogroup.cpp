// CRadioGroup: item layout, selection from the value, drawing and the click with its wait.
#include "editor/cradiogroup.h"

#include <cstddef>

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

using namespace VSTGUI;

CRadioGroup::CRadioGroup(const CRect &size, CControlListener *listener, int32_t tag,
                         int32_t itemCount, int32_t horizontalStep, int32_t verticalStep)
    : CControl(size, listener, tag, nullptr), offImages(nullptr), onImages(nullptr),
      layoutRect(size), itemCapacity(itemCount > 0 ? itemCount : 0), horizontalStep(horizontalStep),
      verticalStep(verticalStep)
{
    offImages = new CBitmap *[itemCapacity]();
    onImages = new CBitmap *[itemCapacity]();
}

CRadioGroup::~CRadioGroup()
{
    for (int32_t i = 0; i < itemCapacity; ++i) {
        if (offImages[i])
            offImages[i]->forget();
        if (onImages[i])
            onImages[i]->forget();
    }
    delete[] offImages;
    delete[] onImages;
}

void CRadioGroup::addItem(CBitmap *offImage, CBitmap *onImage)
{
    if (itemsAdded >= itemCapacity)
        return;
    offImages[itemsAdded] = offImage;
    onImages[itemsAdded] = onImage;
    ++itemsAdded;
}

CRect CRadioGroup::getItemRect(int32_t index) const
{
    const int32_t left = layoutRect.left + index * horizontalStep;
    const int32_t top = layoutRect.top + index * verticalStep;
    const CBitmap *off = offImages[index];
    return CRect(left, top, left + (off ? off->getWidth() : 0), top + (off ? off->getHeight() : 0));
}

int32_t CRadioGroup::indexFromValue() const
{
    const int32_t n = itemCapacity;
    if (n <= 2) {
        // Two keys split the range in halves; 1.0 itself lights the last one.
        const int32_t index = static_cast<int32_t>(value * static_cast<float>(n));
        return index > n - 1 ? n - 1 : index;
    }
    // Item k lights from k / (n - 1) up to just below (k + 1) / (n - 1).
    return static_cast<int32_t>(value * static_cast<float>(n - 1));
}

void CRadioGroup::draw(CDrawContext *context)
{
    selectedIndex = indexFromValue();
    for (int32_t i = 0; i < itemCapacity; ++i) {
        CBitmap *image = i == selectedIndex ? onImages[i] : offImages[i];
        if (image)
            image->draw(context, getItemRect(i), CPoint(0, 0));
    }
}

void CRadioGroup::mouse(CDrawContext *context, CPoint &where, int32_t)
{
    // Any press counts; the buttons are not looked at.
    int32_t item = -1;
    for (int32_t i = 0; i < itemCapacity; ++i) {
        if (getItemRect(i).pointInsideInclusive(where)) {
            item = i;
            break;
        }
    }
    if (item < 0)
        return;
    if (item != selectedIndex) {
        selectedIndex = item;
        setValue(static_cast<float>(item) / static_cast<float>(itemCapacity - 1));
        reportEdit(context);
        draw(context); // the new key lights while the button is still down
    }
    // The press lasts, painting, until every button and modifier is released.
    runDrag(context, drag_order::idleFirst);
}

bool CRadioGroup::dragStep(CDrawContext *context)
{
    return context->getMouseButtons() != 0;
}
