/*
 * Routes the linker-wrapped open and lstat through the one live OpenHook: a matching open first
 * runs that hook's act, and a matching lstat is counted. Each new hook takes over the file-wide
 * pointer, and a destroyed hook clears it only if it is still current. The acting flag keeps opens
 * made inside the act from running the act again.
 */
#include "tests/server/open_hook.h"

#include <cstdarg>
#include <fcntl.h>

#include <sys/stat.h>

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_lstat(const char* path, struct stat* st);

namespace {
OpenHook* current = nullptr;
} // namespace

OpenHook::OpenHook(std::function<bool(const std::string&)> match,
                   std::function<void(const std::string&)> act)
    : match_(std::move(match)), act_(std::move(act)) {
    current = this;
}

OpenHook::~OpenHook() {
    if (current == this) current = nullptr;
}

void OpenHook::Before(const char* path) {
    OpenHook* hook = current;
    // The act's own opens go straight through.
    if (!hook || hook->acting_ || !path || !hook->match_(path)) return;
    hook->acting_ = true;
    hook->act_(path);
    hook->acting_ = false;
    ++hook->acted_;
}

void OpenHook::Look(const char* path) {
    OpenHook* hook = current;
    if (hook && !hook->acting_ && path && hook->match_(path)) ++hook->looked_;
}

extern "C" int __wrap_lstat(const char* path, struct stat* st) {
    OpenHook::Look(path);
    return __real_lstat(path, st);
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // A mode argument is passed only with O_CREAT or O_TMPFILE, so only then is it read; otherwise
    // 0 goes through.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    OpenHook::Before(path);
    return __real_open(path, flags, mode);
}
