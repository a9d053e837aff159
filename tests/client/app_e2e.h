// What the end-to-end tests of the real application ask of it on the Motif
// backend: its windows, whether it is connected, the texts its main window
// shows, and real time passing until something holds.
#pragma once

#include "client/app/frontend.h"
#include "client/app/mainwindowlink.h"
#include "kit/kitdriver.h"

#include <functional>
#include <string>

namespace appe2e {

inline FrontEnd* Fe() { return FrontEnd::Instance(); }
inline WINDOW Main() { return Fe() ? MainWindowKit(Fe()->GetMainWindow()) : NULL_WIN; }
inline WINDOW Ctl(WINDOW dlg, int id) { return xvt_win_get_ctl(dlg, id); }

inline bool Connected() {
    return Fe() && Fe()->IsConnected() && Fe()->GetModelText() && *Fe()->GetModelText();
}

// Lets the client run (real time) until the condition holds or ms passed.
inline bool WaitFor(const std::function<bool()>& condition, long ms) {
    for (long waited = 0; waited < ms; waited += 100) {
        if (condition()) return true;
        kitdrv::Advance(100);
    }
    return condition();
}

inline void CollectTexts(WINDOW win, std::string& all) {
    for (const std::string& t : kitdrv::ShownTexts(win)) all += t + "\n";
    for (WINDOW child : kitdrv::Children(win)) CollectTexts(child, all);
}

// Every text the main window and its panes show, a line each.
inline std::string Shown() {
    std::string all;
    CollectTexts(Main(), all);
    return all;
}

} // namespace appe2e
