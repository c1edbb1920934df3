// Headless Chromium for the tests of the animation page (POSIX only): a
// browser driven over its DevTools pipe and a tab of it showing one page.
#pragma once

#include <sys/types.h>

#include <string>

inline constexpr const char* kChromium = "/usr/bin/chromium";

// Headless Chromium with its DevTools pipe: commands go to the browser's
// file descriptor 3, answers and events come from its descriptor 4, each
// message JSON text ended by a NUL.  Its window is 1100 x 700 CSS pixels,
// one screen pixel each, in sRGB.  Ended with everything it started when
// destroyed.
class Browser {
public:
    explicit Browser(const std::string& profileDir);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Sends a command and gives the answer to it; "" when none came in time.
    std::string Call(const std::string& method, const std::string& params, const std::string& session);

private:
    int Send(const std::string& method, const std::string& params, const std::string& session);

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    std::string pending_;
};

// A tab of the browser showing one page.
class Tab {
public:
    explicit Tab(Browser* browser);

    bool Started() const { return !session_.empty(); }

    // Opens the file at `path`.
    bool Open(const std::string& path);

    // The string an expression gives (awaited when it is a promise); "" when
    // it throws or gives nothing in time.  An expression that starts in the
    // blank page the navigation replaces runs again.
    std::string Evaluate(const std::string& expression);

    // The PNG file of what the tab shows.
    std::string Screenshot();

private:
    Browser* browser_;
    std::string session_;
};
