// Linked into the pipe tests only, through the linker's --wrap of open: a
// test acts just before the server opens a path, as another process may
// between the server's look at a name (or its making of one) and its open.
// Through the --wrap of lstat it counts the server's looks at names too.
#pragma once

#include <functional>
#include <string>

// While it lives, each open whose path the match accepts first runs the
// act; the acts are counted. Opens made by the act go straight through.
class OpenHook {
public:
    OpenHook(std::function<bool(const std::string&)> match,
             std::function<void(const std::string&)> act);
    ~OpenHook();
    OpenHook(const OpenHook&) = delete;
    OpenHook& operator=(const OpenHook&) = delete;
    int Acted() const { return acted_; }
    // How often the server looked at a path the match accepts (lstat).
    int Looked() const { return looked_; }

    // Called by the wrapped open.
    static void Before(const char* path);
    // Called by the wrapped lstat.
    static void Look(const char* path);

private:
    std::function<bool(const std::string&)> match_;
    std::function<void(const std::string&)> act_;
    int acted_ = 0;
    int looked_ = 0;
    bool acting_ = false;
};
