// What tests of the Motif kit under a window manager share: the X window of
// a kit window's shell, and waiting for what the screen shows.
#pragma once

#include "kit/kitcore.h"
#include "kit/kitdriver.h"
#include "kit/motif/mbackend.h"

#include <functional>

namespace xtest {

// The X window of a kit window's shell; 0 while it has none on the screen.
inline Window ShellOf(WINDOW w) {
    kitcore::Win* win = kitcore::Get(w);
    auto* p = win ? static_cast<kitmotif::Peer*>(win->peer) : nullptr;
    return p && p->shell && XtIsRealized(p->shell) ? XtWindow(p->shell) : 0;
}

// Lets the application run until the condition holds or about 5 s passed.
inline bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 100 && !condition(); ++i)
        kitdrv::Advance(50);
    return condition();
}

} // namespace xtest
