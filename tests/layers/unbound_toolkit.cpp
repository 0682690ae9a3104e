// A program of the toolkit with a drawing backend but no window backend: its link must fail on
// the window functions of the platform contract, which only a window backend defines.
#include "toolkit/cframe.h"

int main()
{
    VSTGUI::CFrame *frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 10, 10), nullptr, nullptr);
    frame->close();
    return 0;
}
