// The task-window controller: it starts the kit, handles the task window's
// events, owns the main window, keeps the colour table, the UPS model text,
// the status flags and the connection flags, drives the scheduler from a
// one-second kit timer, and decides the menus. Windows and dialogs register
// the codes they show with it; it registers itself with the application
// for them and passes every value on to its own subscribers.
#pragma once

#include "client/windows/mainwindowowner.h"
#include "kit/kit.h"

#include <memory>
#include <string>

class BaseClientApplication;
class BridgeWindow;
class ServerList;
class TransactionGroup;
class XVTDialog;

class FrontEnd : public MainWindowOwner {
public:
    enum : int {
        kColorCount = 15,
        kTickMs = 1000,
        kMenuRetryMs = 500,
        kRefreshMenusEvent = 1000,
        kServerCodeLimit = 6999,
    };

    FrontEnd(BaseClientApplication* owner, int argc, char** argv);
    // Deletes the main window and the model text.
    ~FrontEnd() override;

    int Update(Event* event) override;
    int Register(int code, UpdateObj* observer) override;
    int Unregister(int code, UpdateObj* observer) override;
    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;

    virtual int OnCreate();
    // Starts the kit; its event loop runs inside.
    virtual int RunApplication();
    virtual int LoadColors();
    int SetBusy(int flag) override;
    virtual WINDOW GetTaskWindow() const { return taskWindow_; }
    virtual int Spare() { return 0; }
    virtual int OnTaskSize() { return 0; }
    virtual int SendGroup(TransactionGroup* group);
    virtual int Transact(TransactionGroup* group);
    virtual long TaskEvent(WINDOW win, EVENT* event);
    long DoCommand(WINDOW win, MENU_TAG tag) override;
    virtual int RequestAllAttributes();
    virtual int MoveMainWindow(const int rect[4]);
    virtual int GetOuterRect(int rect[4]);
    virtual int SetMenuItemEnabled(MENU_TAG tag, short enabled);
    virtual int SetMenuItemTitle(MENU_TAG tag, const char* title);
    int ShowEventLog() override;
    virtual int ShowConfigLog(TransactionGroup* pending, XVTDialog* parent);
    COLOR GetColor(int index) override;
    virtual std::unique_ptr<ServerList> GetServerList();

    int RefreshMenus();
    int CheckDipSwitches();
    int AskPassword();
    void SetModelText(const char* text);
    int GetStatusBits() const { return statusFlags_; }
    int GetUpsFamily() const;
    bool IsLaterModel() const;

    BridgeWindow* GetMainWindow() const { return mainWindow_; }
    const char* GetModelText() const { return modelText_.get(); }
    int GetBusyCount() const { return busy_; }
    long GetRetryTimer() const { return retryTimer_; }
    bool IsConnected() const { return connected_ != 0; }
    bool IsConnectDone() const { return connectDone_ != 0; }

    // The one instance, for the kit's task-window callback; null once the
    // task window is gone.
    static FrontEnd* Instance();
    // Converts a colour setting: three numbers or a colour name; Red when
    // neither.
    static COLOR ParseColor(const char* text);

private:
    static long KitTaskHandler(WINDOW win, EVENT* event);
    int ConnectDialogue(const char* entry);
    int ConnectLocal(const char* server);
    // Tells the user when result says the server did not answer; result.
    int NoteUnanswered(int result);
    // Tells the user why a remote connect failed: a refused password, a
    // server asking to wait after wrong ones, or a server that could not be
    // reached or did not answer. True when a password may be asked again.
    bool NoteRemoteFailure(int result);
    void OnLinkState(Event* event);
    void OnStatusFlags(Event* event);
    void OnConnected(Event* event);
    void EnableUpsCommands(bool enabled);
    int Bypass(int flags);
    int Help();
    bool MainWindowUp() const;

    long retryTimer_ = 0;
    long tickTimer_ = 0;
    WINDOW taskWindow_ = NULL_WIN;
    BaseClientApplication* owner_;
    XVT_CONFIG config_;
    char** argv_;
    int argc_;
    BridgeWindow* mainWindow_ = nullptr;
    std::unique_ptr<char[]> modelText_;
    short connectDone_ = 0;
    short connected_ = 0;
    short passwordAccepted_ = 0;
    int statusFlags_ = 0;
    int busy_ = 0;
    COLOR colors_[kColorCount];
};
