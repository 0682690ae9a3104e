// CFrame: the view list, dirty redrawing through the back buffer, hit testing and the window.
#include "toolkit/cframe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/cbitmap.h"
#include "toolkit/ccontrol.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/gui_editor.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

CFrame::CFrame(const CRect &rect, void *parent, gui_editor *ed, double atScale)
    : CView(rect), editor(ed), systemWindow(parent), scale(boundScale(atScale))
{
    frame = this;
    if (systemWindow)
        window = platform::createWindow(this, systemWindow, getPixelWidth(), getPixelHeight());
    invalidRect(getDrawArea());
}

double CFrame::boundScale(double s)
{
    // Not a number, or out of range: the nearest scale there is.
    if (!(s >= kMinScale))
        return kMinScale;
    return s > kMaxScale ? kMaxScale : s;
}

int32_t CFrame::scaledLength(int32_t units, double s)
{
    // Whole pixels only: a last pixel that the frame's units cover half would stay undrawn.
    return static_cast<int32_t>(std::floor(units * s + 1e-6));
}

void CFrame::systemScaleChanged(double systemScale)
{
    if (editor && !closed)
        editor->systemScaleChanged(systemScale);
}

CPoint CFrame::unitsAt(int32_t x, int32_t y) const
{
    if (scale == 1.0)
        return CPoint(x, y);
    return CPoint(static_cast<int32_t>(std::floor(x / scale)),
                  static_cast<int32_t>(std::floor(y / scale)));
}

CRect CFrame::pixelsCovering(const CRect &r) const
{
    if (scale == 1.0)
        return r;
    return CRect(static_cast<int32_t>(std::floor(r.left * scale)),
                 static_cast<int32_t>(std::floor(r.top * scale)),
                 static_cast<int32_t>(std::ceil(r.right * scale)),
                 static_cast<int32_t>(std::ceil(r.bottom * scale)));
}

void CFrame::setScale(double wanted)
{
    const double s = boundScale(wanted);
    pendingScale = 0;
    if (closed)
        return;
    // A press being handled (a control's mouse loop) draws into the back buffer it was given:
    // the change waits for the first idle after it.
    if (mouseDepth > 0) {
        pendingScale = s;
        return;
    }
    if (s == scale)
        return;
    scale = s;
    // The back buffer is made anew at the new resolution, and everything drawn into it.
    delete context;
    context = nullptr;
    if (window)
        platform::resizeWindow(window, getPixelWidth(), getPixelHeight());
    setDirty(true);
}

CFrame::~CFrame()
{
    // The extra references go before removeAll drops the list's own, and the host is not told that
    // a run of steps ended.
    endDrag();
    endSteps(false);
    // Going away: the focused view is let go without being told (it would hold the frame).
    if (CView *view = focusView) {
        focusView = nullptr;
        view->forget();
    }
    touch(nullptr);
    removeAll(true);
    if (window)
        platform::destroyWindow(window);
    window = nullptr;
    delete context;
}

void CFrame::close()
{
    if (closed)
        return;
    // Set before anything else, so that a second close from a callback returns at once and running
    // loops see the end.
    closed = true;
    editor = nullptr;
    endDrag();
    // The edit of a run of steps is ended by the editor's close (the edit a control left open).
    endSteps(false);
    setFocusView(nullptr);
    touch(nullptr);
    if (window) {
        // The member is cleared first, so code called back while the window is destroyed finds no
        // window.
        platform::window *w = window;
        window = nullptr;
        platform::destroyWindow(w);
    }
    // This may delete the frame, so no member may be touched after it.
    forget();
}

bool CFrame::addView(CView *view)
{
    if (!view)
        return false;
    views.push_back(view);
    view->setFrame(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView *view, bool withForget)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return false;
    views.erase(it);
    // The view's place is marked while it still belongs to the frame, so the area it leaves is
    // repainted. With withForget false the list's reference passes to the caller.
    CRect r;
    invalidRect(view->getViewSize(r));
    view->setFrame(nullptr);
    if (withForget)
        view->forget();
    return true;
}

void CFrame::removeAll(bool withForget)
{
    // The list is emptied before any view is released, so a view that reaches back to the frame
    // meanwhile finds no half-removed entries.
    std::vector<CView *> old;
    old.swap(views);
    for (CView *view : old) {
        view->setFrame(nullptr);
        if (withForget)
            view->forget();
    }
    invalidRect(getDrawArea());
}

CView *CFrame::getView(int32_t index) const
{
    return index >= 0 && index < getNbViews() ? views[size_t(index)] : nullptr;
}

void CFrame::setDirty(bool val)
{
    dirty = val;
    if (!val)
        return;
    for (CView *view : views)
        view->setDirty(true);
    invalidRect(getDrawArea());
}

void CFrame::invalidRect(const CRect &rect)
{
    // Only the part inside the frame is kept: in a frame 400 wide, a region from 390 to 450 is
    // stored as 390 to 400, and one wholly outside is dropped.
    CRect r = rect;
    r.bound(getDrawArea());
    if (r.isEmpty())
        return;
    invalidRects.push_back(r);
    if (window)
        platform::invalidateRect(window, r);
}

bool CFrame::hasDirty() const
{
    if (!invalidRects.empty())
        return true;
    for (const CView *view : views)
        if (view->isDirty())
            return true;
    return false;
}

void CFrame::idle()
{
    if (closed)
        return;
    // Handling events may close the frame (a control's loop hands the host its idle time):
    // it stays until this call is done.
    remember();
    if (pendingScale > 0 && mouseDepth == 0)
        setScale(pendingScale);
    if (window) {
        platform::processEvents(window);
        stepDrag();
        checkSteps();
        checkTooltip();
        if (window)
            platform::paintNow(window);
    } else {
        stepDrag();
        checkSteps();
        checkTooltip();
        if (!closed && hasDirty())
            drawDirty(createDrawContext());
    }
    forget();
}

bool CFrame::followsDragsByIdle() const
{
    return editor && editor->followsDragsByIdle();
}

void CFrame::beginDrag(CControl *control)
{
    if (closed || !control || dragging)
        return;
    control->remember();
    dragging = control;
}

void CFrame::stepDrag()
{
    CControl *control = dragging;
    if (!control || closed)
        return;
    ++mouseDepth; // a press read meanwhile is dropped, as during a mouse loop
    const bool goesOn = control->dragStep(createDrawContext());
    --mouseDepth;
    // If the step closed the frame, endDrag has already run and dragging is null; the comparison
    // prevents a second release.
    if (!goesOn && dragging == control)
        endDrag();
}

void CFrame::endDrag()
{
    CControl *control = dragging;
    dragging = nullptr;
    if (control)
        control->forget();
}

void CFrame::draw(CDrawContext *ctx)
{
    if (!ctx)
        return;
    if (pBackground)
        pBackground->draw(ctx, getDrawArea(), CPoint(0, 0));
    for (CView *view : views) {
        view->draw(ctx);
        view->setDirty(false);
    }
    drawnRects.assign(1, getDrawArea());
    invalidRects.clear();
    dirty = false;
}

bool CFrame::drawDirty(CDrawContext *ctx)
{
    if (!ctx || !hasDirty())
        return false;
    const CRect area = getDrawArea();
    const size_t n = views.size();
    std::vector<CRect> damaged = invalidRects;
    std::vector<char> redraw(n, 0);
    std::vector<CRect> place(n);
    for (size_t i = 0; i < n; ++i) {
        views[i]->getViewSize(place[i]);
        place[i].bound(area);
        if (views[i]->isDirty()) {
            redraw[i] = 1;
            if (!place[i].isEmpty())
                damaged.push_back(place[i]);
        }
    }
    // A view that overlaps a damaged region is drawn again, and its place is damaged in turn,
    // so that stacked views keep their order.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < n; ++i) {
            if (redraw[i] || place[i].isEmpty())
                continue;
            for (const CRect &d : damaged) {
                if (place[i].rectOverlap(d)) {
                    redraw[i] = 1;
                    damaged.push_back(place[i]);
                    grew = true;
                    break;
                }
            }
        }
    }
    if (pBackground)
        for (const CRect &d : damaged)
            pBackground->draw(ctx, d, CPoint(d.left, d.top));
    for (size_t i = 0; i < n; ++i)
        if (redraw[i]) {
            views[i]->draw(ctx);
            // Drawn: clean, also for a view whose draw leaves its state alone (the radio
            // group), which would otherwise be drawn again at every idle.
            views[i]->setDirty(false);
        }
    // What the window has to show anew: the damaged regions, each once.
    drawnRects.clear();
    for (const CRect &d : damaged) {
        bool covered = false;
        for (const CRect &kept : drawnRects)
            covered = covered || (kept.left <= d.left && kept.top <= d.top &&
                                  kept.right >= d.right && kept.bottom >= d.bottom);
        if (!covered && !d.isEmpty())
            drawnRects.push_back(d);
    }
    invalidRects.clear();
    dirty = false;
    return true;
}

void CFrame::mouse(CDrawContext *ctx, CPoint &where, int32_t buttons)
{
    // A press while another is being handled (events read inside a control's mouse loop).
    if (mouseDepth > 0 || dragging || closed)
        return;
    // The frame, its views and its context outlive a close during the control's loop.
    remember();
    hideTooltip();
    tooltipDone = true; // no tooltip until the pointer moves again
    endSteps();
    if (buttons != -1 && (buttons & kLButton)) {
        const uint32_t now = platform::tickCount();
        const bool near = std::abs(where.h - lastPressAt.h) <= kDoubleClickSlop &&
                          std::abs(where.v - lastPressAt.v) <= kDoubleClickSlop;
        if (pressedBefore && near && now - lastPressTicks < kDoubleClickMs) {
            buttons |= kDoubleClick;
            pressedBefore = false; // a third press begins the next pair
        } else {
            pressedBefore = true;
            lastPressTicks = now;
            lastPressAt = where;
        }
    }
    CRect area;
    if (focusView && !focusView->getMouseableArea(area).pointInsideInclusive(where))
        setFocusView(nullptr); // a press elsewhere: the focused view loses the keys
    for (auto it = views.rbegin(); it != views.rend() && !closed; ++it) {
        CView *view = *it;
        if (view->getMouseEnabled() && view->getMouseableArea(area).pointInsideInclusive(where)) {
            CControl *control = dynamic_cast<CControl *>(view);
            if (control && control->takesSteps())
                touch(control);
            ++mouseDepth;
            view->mouse(ctx, where, buttons);
            --mouseDepth;
            break;
        }
    }
    forget();
}

// Unlike a press, which stops at the topmost enabled view, this looks through views that take no
// steps, so a control beneath one can still be stepped.
CControl *CFrame::stepControlAt(const CPoint &where) const
{
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CRect area;
        if (!(*it)->getMouseEnabled() || !(*it)->getMouseableArea(area).pointInsideInclusive(where))
            continue;
        CControl *control = dynamic_cast<CControl *>(*it);
        if (control && control->takesSteps())
            return control;
    }
    return nullptr;
}

bool CFrame::onWheel(const CPoint &where, int32_t notches, int32_t modifiers)
{
    if (mouseDepth > 0 || dragging || closed || notches == 0)
        return false;
    CControl *control = stepControlAt(where);
    if (!control) {
        endSteps();
        return false;
    }
    hideTooltip();
    tooltipDone = true;
    step(control, notches, modifiers, true);
    return true;
}

bool CFrame::onKeyDown(const CKeyCode &key)
{
    if (mouseDepth > 0 || dragging || closed)
        return false;
    if (focusView) {
        // The view may close itself, and the host the editor, from the key.
        CView *view = focusView;
        remember();
        view->remember();
        const bool used = view->onKeyDown(createDrawContext(), key);
        view->forget();
        forget();
        // The focused view's answer is final: even a key it did not use goes no further, so arrows
        // do not step a control meanwhile.
        return used;
    }
    int32_t count = 0;
    switch (key.virt) {
    case kKeyUp:
    case kKeyRight:
        count = 1;
        break;
    case kKeyDown:
    case kKeyLeft:
        count = -1;
        break;
    default:
        return false;
    }
    CControl *control = window ? stepControlAt(platform::mousePosition(window)) : nullptr;
    // A removed view has its frame set to null but stays alive through the held reference, so the
    // getFrame test keeps the arrows off it.
    if (!control && lastTouched && lastTouched->getFrame() == this && lastTouched->takesSteps())
        control = lastTouched;
    if (!control)
        return false;
    step(control, count, key.modifiers, false);
    return true;
}

void CFrame::step(CControl *control, int32_t count, int32_t modifiers, bool byWheel)
{
    remember();
    // Another step on the same control joins the open edit; a different control first ends the old
    // run and begins its own.
    if (stepping != control) {
        endSteps();
        control->remember();
        stepping = control;
        control->beginEdit();
    }
    // Follows the latest step, so an arrow key after wheel notches lets the run outlast the
    // pointer leaving.
    steppingByWheel = byWheel;
    lastStepTicks = platform::tickCount();
    touch(control);
    // Beginning or ending an edit calls the host, which may have closed the frame.
    if (!closed)
        control->stepValue(createDrawContext(), count, modifiers);
    forget();
}

void CFrame::endSteps(bool told)
{
    CControl *control = stepping;
    // Cleared before endEdit, so a close from within that call finds no run and does not release
    // the control twice.
    stepping = nullptr;
    if (!control)
        return;
    if (told)
        control->endEdit();
    control->forget();
}

void CFrame::checkSteps()
{
    if (!stepping || closed)
        return;
    bool over = platform::tickCount() - lastStepTicks >= kStepPauseMs;
    // Key runs skip this test, since the arrows may be stepping the last touched control with the
    // pointer elsewhere.
    if (!over && steppingByWheel && window) {
        CRect area;
        over =
            !stepping->getMouseableArea(area).pointInsideInclusive(platform::mousePosition(window));
    }
    if (over)
        endSteps();
}

void CFrame::touch(CControl *control)
{
    if (control == lastTouched)
        return;
    // The new control is held before the old one is let go; null only releases.
    if (control)
        control->remember();
    if (lastTouched)
        lastTouched->forget();
    lastTouched = control;
}

void CFrame::setFocusView(CView *view)
{
    if (view == focusView)
        return;
    CView *old = focusView;
    focusView = view;
    if (view)
        view->remember();
    // The window has the keyboard only while a view takes the keys.
    if (view && window)
        platform::takeKeyboardFocus(window);
    if (old) {
        old->looseFocus(createDrawContext());
        old->forget();
    }
    if (!focusView && window)
        platform::releaseKeyboardFocus(window);
}

bool CFrame::takesKey(const CKeyCode &key) const
{
    if (mouseDepth > 0 || dragging || closed)
        return false;
    if (focusView)
        return true;
    if (key.virt != kKeyUp && key.virt != kKeyDown && key.virt != kKeyLeft && key.virt != kKeyRight)
        return false;
    const CControl *control = window ? stepControlAt(platform::mousePosition(window)) : nullptr;
    return control || (lastTouched && lastTouched->getFrame() == this && lastTouched->takesSteps());
}

namespace {

// A small box with one line of text: the tooltip.
class tooltip_view : public CView {
public:
    tooltip_view(const CRect &rect, const char *text) : CView(rect), text(text)
    {
        setMouseEnabled(false);
    }
    void draw(CDrawContext *context) override
    {
        context->setFillColor(CColor{255, 255, 225, 255});
        context->fillRect(size);
        context->setFrameColor(kBlackCColor);
        context->moveTo(CPoint(size.left, size.top));
        context->lineTo(CPoint(size.right - 1, size.top));
        context->lineTo(CPoint(size.right - 1, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.top));
        context->setFont(kNormalFontSmall);
        context->setFontColor(kBlackCColor);
        context->drawString(text.c_str(), size, false, kCenterText);
        setDirty(false);
    }
    bool isTypeOf(const char *type) const override
    {
        return (type && std::strcmp(type, "tooltip") == 0) || CView::isTypeOf(type);
    }

private:
    std::string text;
};

} // namespace

void CFrame::onMouseMoved(const CPoint &where)
{
    if (pointerInside && where.h == restingAt.h && where.v == restingAt.v)
        return;
    pointerInside = true;
    restingAt = where;
    restingSince = platform::tickCount();
    tooltipDone = false;
    hideTooltip();
}

void CFrame::onMouseExited()
{
    pointerInside = false;
    hideTooltip();
}

void CFrame::hideTooltip()
{
    CView *shown = tooltip;
    tooltip = nullptr;
    if (shown)
        removeView(shown, true);
}

void CFrame::checkTooltip()
{
    // While a tooltip shows, the frame looks where the pointer is (a backend may not report its
    // leaving): gone elsewhere, the tooltip goes.
    if (tooltip && window) {
        const CPoint now = platform::mousePosition(window);
        if (now.h != restingAt.h || now.v != restingAt.v) {
            onMouseMoved(now);
            if (!getDrawArea().pointInside(now))
                onMouseExited();
        }
    }
    if (!pointerInside || tooltipDone || tooltip || closed || !editor || mouseDepth > 0 ||
        dragging || focusView)
        return;
    if (platform::tickCount() - restingSince < kTooltipDelayMs)
        return;
    tooltipDone = true;
    CView *over = nullptr;
    for (auto it = views.rbegin(); it != views.rend() && !over; ++it) {
        CRect area;
        if ((*it)->getMouseEnabled() && (*it)->getViewSize(area).pointInside(restingAt))
            over = *it;
    }
    char text[128] = {0};
    if (!over || !editor->tooltipText(over, text, sizeof text) || !text[0])
        return;
    // Below and right of the pointer, inside the window.
    const int32_t width = static_cast<int32_t>(std::strlen(text)) * 6 + 10, height = 16;
    CRect box(restingAt.h + 12, restingAt.v + 18, restingAt.h + 12 + width,
              restingAt.v + 18 + height);
    const CRect area = getDrawArea();
    if (box.right > area.right)
        box.offset(area.right - box.right, 0);
    if (box.bottom > area.bottom)
        box.offset(0, restingAt.v - 4 - box.bottom);
    if (box.left < 0)
        box.offset(-box.left, 0);
    if (box.top < 0)
        box.offset(0, -box.top);
    tooltip = new tooltip_view(box, text);
    addView(tooltip);
}

CDrawContext *CFrame::createDrawContext()
{
    if (!context)
        context = platform::createOffscreenContext(this, size.width(), size.height(), scale);
    return context;
}

} // namespace VSTGUI
