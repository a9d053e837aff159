// Doubles for tests of the windows layer: a main-window owner and a root
// window that answer scripted values and a colour table of their own, and
// helpers to read what the headless kit recorded.
#pragma once

#include "client/windows/mainwindowowner.h"
#include "client/windows/qorwindow.h"
#include "foundation/cdefine.h"
#include "foundation/dispatch.h"
#include "foundation/event.h"
#include "kit/kitheadless.h"
#include "tests/kit/kittestapp.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace wintest {

// Colour i of the test table: easy to tell apart in the drawing record.
inline COLOR Color(int i) { return static_cast<COLOR>(0x101000 + i); }

// What the server would answer: a value per code, or a failure.
struct Values {
    std::map<int, std::string> text;
    std::map<int, int> fail;
    std::vector<int> asked;

    int Get(int code, char* out, size_t size) {
        asked.push_back(code);
        if (out && size)
            out[0] = '\0';
        auto f = fail.find(code);
        if (f != fail.end())
            return f->second;
        auto it = text.find(code);
        if (it == text.end())
            return rc::DeviceBusy;
        if (out && size) {
            std::strncpy(out, it->second.c_str(), size - 1);
            out[size - 1] = '\0';
        }
        return rc::Ok;
    }
};

class TestOwner : public MainWindowOwner {
public:
    Values values;
    int busy = 0;
    int busyCalls = 0;
    int eventLogs = 0;
    std::vector<int> commands;
    std::vector<int> registered;

    COLOR GetColor(int index) override { return Color(index); }
    int SetBusy(int flag) override {
        ++busyCalls;
        busy += flag ? 1 : -1;
        return rc::Ok;
    }
    int ShowEventLog() override { return ++eventLogs, rc::Ok; }
    long DoCommand(WINDOW, MENU_TAG tag) override {
        commands.push_back(tag);
        return 0;
    }
    int Register(int code, UpdateObj* observer) override {
        registered.push_back(code);
        return UpdateObj::Register(code, observer);
    }
    int Get(int code, char* out, size_t size) override { return values.Get(code, out, size); }
    int Subscribers(int code) const {
        return GetDispatcher() ? GetDispatcher()->SubscriberCount(code) : 0;
    }
    void Publish(int code, const char* value) {
        Event e(code, value);
        Update(&e);
    }
};

// A top-level window at the root of a tree of status windows.
class HostWindow : public QorWindow {
public:
    Values values;
    explicit HostWindow(QorRect r = QorRect{100, 100, 400, 600})
        : QorWindow(nullptr, r, NULL_WIN, W_DOC, "Host", 0, 0, 0) {
        tools_.back_color = Color(qorcolor::Window);
        tools_.fore_color = Color(qorcolor::Label);
    }
    COLOR GetColor(int index) override { return Color(index); }
    int Get(int code, char* out, size_t size) override { return values.Get(code, out, size); }
    int Subscribers(int code) const {
        return GetDispatcher() ? GetDispatcher()->SubscriberCount(code) : 0;
    }
    WINDOW Open() {
        parentWin_ = kittest::ScreenWin();
        return Create();
    }
    void Publish(int code, const char* value) {
        Event e(code, value);
        Update(&e);
    }
    void Publish(Event& e) { Update(&e); }
};

// The texts drawn in a window since the record was last cleared.
inline std::vector<kithl::DrawOp> Ops(WINDOW w, kithl::DrawOp::Kind kind) {
    std::vector<kithl::DrawOp> out;
    for (auto& op : kithl::Drawing())
        if (op.win == w && op.kind == kind)
            out.push_back(op);
    return out;
}

inline std::vector<std::string> Texts(WINDOW w) {
    std::vector<std::string> out;
    for (auto& op : Ops(w, kithl::DrawOp::Text))
        out.push_back(op.text);
    return out;
}

} // namespace wintest
