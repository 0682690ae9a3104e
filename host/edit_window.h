// edit_window: the host's top-level X11 window that a plug-in's editor opens inside.
#pragma once

#include <memory>
#include <string>

// A fixed-size top-level window on the default display. The plug-in makes its own child
// window inside it; this class handles only the events of the top-level window itself.
class edit_window {
public:
    // [ui] Opens the display and creates the (still unmapped) window. Throws host_error when
    // there is no display to open.
    edit_window(int width, int height, const std::string &title);
    // [ui] Destroys the window and closes the display.
    ~edit_window();
    edit_window(const edit_window &) = delete;
    edit_window &operator=(const edit_window &) = delete;

    // The window's id as a plug-in's effEditOpen takes it.
    void *parentHandle() const;

    // [ui] Maps the window and waits (up to a few seconds) until the server shows it.
    void show();
    // [ui] Handles pending events of the window without blocking; false once the user
    // asked to close it (the window manager's close button) or it is gone.
    bool processEvents();
    // [ui] Saves the window's pixels, its children's included, as a PNG file: written to a
    // temporary name beside the file and renamed, so the file is complete or absent. Throws
    // host_error when the pixels cannot be read or the file cannot be written.
    void saveScreenshot(const std::string &path);

private:
    struct state;
    std::unique_ptr<state> x;
};
