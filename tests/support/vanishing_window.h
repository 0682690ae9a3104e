// Test support on X11: the host's window going away under a plug-in's editor, each way it can
// go, every case in a process of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/x11_desktop.h" // last: Xlib's macros

namespace test_support {

// Who takes the host's window away.
enum class vanish {
    hostDestroysIt,          // the host, with XSync
    anotherClientDestroysIt, // another program, on a connection of its own
    itsConnectionCloses,     // the host's connection that made it closes
};

// The host's window for one way of going: made on the host's connection, or on a connection of
// its own when that connection is the one to close; taken away once by takeAway(), its own
// connection (if still open) closed with the object. No window (xid 0) without a server.
class vanishing_window {
public:
    vanishing_window(vanish how, unsigned width, unsigned height)
        : how(how), host(hostDisplay()),
          owner(how == vanish::itsConnectionCloses ? XOpenDisplay(nullptr) : host)
    {
        if (owner)
            xid = topWindow(owner, 0, 0, width, height);
    }
    ~vanishing_window()
    {
        if (owner && owner != host)
            XCloseDisplay(owner);
    }
    vanishing_window(const vanishing_window &) = delete;
    vanishing_window &operator=(const vanishing_window &) = delete;

    // [ui] Takes the window away the way given, the first time only.
    void takeAway()
    {
        if (gone || !xid)
            return;
        gone = true;
        switch (how) {
        case vanish::hostDestroysIt:
            XDestroyWindow(host, xid);
            XSync(host, False);
            break;
        case vanish::anotherClientDestroysIt:
            if (Display *other = XOpenDisplay(nullptr)) {
                XDestroyWindow(other, xid);
                XSync(other, False);
                XCloseDisplay(other);
            }
            break;
        case vanish::itsConnectionCloses:
            XCloseDisplay(owner);
            owner = nullptr;
            break;
        }
    }

    Window xid = 0;

private:
    const vanish how;
    Display *const host;
    Display *owner;
    bool gone = false;
};

// Runs every way the host's window goes under the editor, each in a process of its own: an X
// error that reaches Xlib's default handler ends the process (status 1, "X Error of failed
// request" on stderr) as it would end a host. duringDrag runs a drag on the editor during which
// the window goes the way given; beforeIdle (named beforeIdleName) destroys the window and idles
// the editor before closing it. Each says what went wrong, or nothing; every case must exit 0.
inline void expectEveryVanishingEndsOnlyTheEditor(std::string (*duringDrag)(vanish),
                                                  std::string (*beforeIdle)(),
                                                  const char *beforeIdleName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        std::function<std::string()> run;
    } cases[] = {
        {"the host destroys its window during a drag",
         [&] { return duringDrag(vanish::hostDestroysIt); }},
        {"another client destroys the host's window during a drag",
         [&] { return duringDrag(vanish::anotherClientDestroysIt); }},
        {"the connection that made the host's window closes during a drag",
         [&] { return duringDrag(vanish::itsConnectionCloses); }},
        {beforeIdleName, beforeIdle},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                const std::string complaint = c.run();
                std::fputs(complaint.c_str(), stderr);
                std::fflush(stderr);
                _exit(complaint.empty() ? 0 : 2);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace test_support
