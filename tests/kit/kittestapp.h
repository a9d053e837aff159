// Helpers for tests of the kit: an application whose body runs as the first
// step of the top-level loop, and handlers that record what they hear.
#pragma once

#include "client/resources.h"
#include "kit/kit.h"
#include "kit/kitdriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kittest {

// What one window heard.
struct Recorder {
    std::vector<EVENT> events;
    RCT clientAtCreate{0, 0, 0, 0};
    std::function<void(WINDOW, EVENT*)> hook;

    int Count(EVENT_TYPE t) const {
        int n = 0;
        for (auto& e : events)
            n += e.type == t;
        return n;
    }
    int Controls(int id) const {
        int n = 0;
        for (auto& e : events)
            n += e.type == E_CONTROL && e.v.ctl.id == id;
        return n;
    }
    std::vector<EVENT> Of(EVENT_TYPE t) const {
        std::vector<EVENT> out;
        for (auto& e : events)
            if (e.type == t)
                out.push_back(e);
        return out;
    }
};

inline long RecordingHandler(WINDOW w, EVENT* ev) {
    auto* r = static_cast<Recorder*>(xvt_vobj_get_data(w));
    if (!r)
        return 0;
    r->events.push_back(*ev);
    if (ev->type == E_CREATE)
        xvt_vobj_get_client_rect(w, &r->clientAtCreate);
    if (r->hook)
        r->hook(w, ev);
    return 0;
}

// The task window's recorder (its handler has no app data to find it by).
inline Recorder& TaskRecorder() {
    static Recorder r;
    return r;
}

inline long TaskHandler(WINDOW w, EVENT* ev) {
    Recorder& r = TaskRecorder();
    r.events.push_back(*ev);
    if (r.hook)
        r.hook(w, ev);
    return 0;
}

inline XVT_CONFIG* Config() {
    static XVT_CONFIG cfg{1031, 17, "pelorn", "Pelorin PLUS", "Pelorin PLUS"};
    return &cfg;
}

inline char** Argv() {
    static char arg0[] = "kittest";
    static char* argv[] = {arg0, nullptr};
    return argv;
}

inline WINDOW TaskWin();

// Runs body inside an application and ends it right after, before windows
// whose recorders lived in body could hear anything more.
inline void RunApp(std::function<void()> body) {
    kitdrv::Reset();
    TaskRecorder() = Recorder{};
    xvt_res_set_table(ClientResources());
    kitdrv::AddStep([body] {
        body();
        xvt_vobj_destroy(TaskWin());
    });
    xvt_app_create(1, Argv(), 0, TaskHandler, Config());
}

inline WINDOW ScreenWin() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW)); }
inline WINDOW TaskWin() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

inline RCT Rect(short top, short left, short bottom, short right) {
    RCT r;
    xvt_rect_set(&r, top, left, bottom, right);
    return r;
}

inline WINDOW NewDoc(Recorder& rec, RCT r = Rect(100, 100, 300, 400), int menu = 0,
                     long flags = WSF_SIZE | WSF_CLOSE) {
    return xvt_win_create(W_DOC, &r, "Doc", menu, ScreenWin(), flags, 0, RecordingHandler, &rec);
}

// Runs dialog resId modally; script acts on it while it is open.
inline WINDOW RunDialog(int resId, Recorder& rec, std::function<void(WINDOW)> script) {
    kitdrv::OnDialog(resId, std::move(script));
    return xvt_dlg_create_res(W_MODAL, resId, 0, RecordingHandler, &rec);
}

} // namespace kittest
