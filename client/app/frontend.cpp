/*
 * Starts the kit with a static task handler that finds the single FrontEnd through gFrontEnd, and
 * handles the task window's events. On creation it starts the tick timer that drives the
 * scheduler, builds and centres the main window, and connects. On destruction it stops the timers
 * and deletes the whole application. Windows register their codes here: each code is kept in the
 * local table and forwarded once to the application under this object's own pointer. Server values
 * therefore come back through Update, which handles link state, status flags and connection before
 * passing each event on. Get and Set answer a few codes locally and forward the rest.
 */
#include "client/app/frontend.h"

#include "client/app/baseclientapp.h"
#include "client/app/dialogopener.h"
#include "client/app/mainwindowlink.h"
#include "client/resources.h"
#include "client/windows/qorstatusfield.h"
#include "comm/discovery/serverlist.h"
#include "comm/request/transact.h"
#include "foundation/configmgr.h"
#include "foundation/dispatch.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/utils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace {

// Set by the constructor and cleared on E_DESTROY or in the destructor; while it is null, the kit
// callback drops every event.
FrontEnd* gFrontEnd = nullptr;

const int kMenuBarId = res::MenuBar;
const char kTitle[] = "Pelorin PLUS";

// Codes the users dialogue publishes to the FrontEnd itself; they are never
// asked of the server.
bool StaysLocal(int code) { return code == 10004 || code == 10020 || code == 10024; }

struct NamedColor {
    const char* name;
    COLOR value;
};
// ParseColor compares these names case-insensitively, and only after the numeric form has failed.
const NamedColor kColorNames[] = {
    {"Red", COLOR_RED},       {"Green", COLOR_GREEN},   {"Blue", COLOR_BLUE},
    {"Cyan", COLOR_CYAN},     {"Magenta", COLOR_MAGENTA}, {"Yellow", COLOR_YELLOW},
    {"Black", COLOR_BLACK},   {"DarkGray", COLOR_DKGRAY}, {"Gray", COLOR_GRAY},
    {"LightGray", COLOR_LTGRAY}, {"White", COLOR_WHITE},
};

// A decimal number as "%d" would read it (leading blanks, a sign, digits),
// bounded to int; false when there are no digits.
bool ScanInt(const char*& p, long& value) {
    char* end = nullptr;
    // errno is reset so that a stale ERANGE from an earlier call cannot trigger the clamp.
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    // Out-of-range input clamps by sign, so "99999999999" gives INT_MAX; the explicit bounds also
    // catch values a 64-bit long holds without ERANGE.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) v = v < 0 ? INT_MIN : INT_MAX;
    value = v;
    // p moves past the digits only on success, so the caller can test the character that follows.
    p = end;
    return true;
}

} // namespace

FrontEnd* FrontEnd::Instance() { return gFrontEnd; }

COLOR FrontEnd::ParseColor(const char* text) {
    if (!text) return COLOR_RED;
    const char* p = text;
    long r = 0, g = 0, b = 0;
    // Each component keeps only its low 8 bits: "255,128,0" gives 0xFF8000, and 300 becomes 44.
    // Blanks may come before a number but not before a comma, and any text after the third number
    // is ignored.
    if (ScanInt(p, r) && *p++ == ',' && ScanInt(p, g) && *p++ == ',' && ScanInt(p, b))
        return static_cast<COLOR>(((r & 255) << 16) | ((g & 255) << 8) | (b & 255));
    // Text that fails the numeric form, such as "12,x", is then tried as a name; text matching
    // neither form gives red.
    for (const NamedColor& c : kColorNames)
        if (strcmpi(text, c.name) == 0) return c.value;
    return COLOR_RED;
}

FrontEnd::FrontEnd(BaseClientApplication* owner, int argc, char** argv)
    : owner_(owner), argv_(argv), argc_(argc) {
    // xvt_app_create reads config_ when RunApplication starts the kit, so these fields must be set
    // first.
    config_.menu_bar_id = static_cast<short>(kMenuBarId);
    config_.about_box_id = static_cast<short>(res::AboutBox);
    config_.base_name = "pelorn";
    config_.app_name = kTitle;
    config_.task_title = kTitle;
    // Every slot is yellow until LoadColors, called on E_CREATE, overwrites all kColorCount
    // entries.
    for (COLOR& c : colors_) c = COLOR_YELLOW;
    // Registered before the kit starts, because KitTaskHandler reaches this object only through
    // Instance.
    gFrontEnd = this;
    xvt_vobj_set_attr(NULL_WIN, ATTR_BACKEND_OPTION, 0);
}

FrontEnd::~FrontEnd() {
    DeleteMainWindow(mainWindow_);
    mainWindow_ = nullptr;
    // Cleared only if still this object, since E_DESTROY may already have cleared it.
    if (gFrontEnd == this) gFrontEnd = nullptr;
}

int FrontEnd::RunApplication() {
    // Our stand-in for the kit's compiled resource file "pelorn.uid".
    xvt_res_set_table(ClientResources());
    xvt_app_create(argc_, argv_, 0, &FrontEnd::KitTaskHandler, &config_);
    return 0;
}

// The kit takes a plain function, so this static handler forwards to the instance.
long FrontEnd::KitTaskHandler(WINDOW win, EVENT* event) {
    FrontEnd* self = Instance();
    return self ? self->TaskEvent(win, event) : 0;
}

long FrontEnd::TaskEvent(WINDOW win, EVENT* event) {
    if (!event) return 0;
    switch (event->type) {
    case E_CREATE:
        // The task window is stored before OnCreate, which reads its screen size and which Get
        // 7012/7013 and GetOuterRect depend on.
        taskWindow_ = win;
        OnCreate();
        break;
    case E_DESTROY: {
        // Nothing reaches this object or its windows from here on: the task
        // handler forgets it, the timers stop, and the main window's kit
        // windows go while every object behind them still lives.
        gFrontEnd = nullptr;
        if (retryTimer_) xvt_timer_destroy(retryTimer_);
        if (tickTimer_) xvt_timer_destroy(tickTimer_);
        retryTimer_ = tickTimer_ = 0;
        if (mainWindow_) xvt_vobj_destroy(MainWindowKit(mainWindow_));
        // The owner is copied to a local because deleting it deletes this FrontEnd; no member may
        // be touched after that. Shutdown first deletes the controller and the timer manager.
        BaseClientApplication* owner = owner_;
        owner->Shutdown();
        delete owner;   // deletes this object too
        return 0;
    }
    case E_SIZE:
        OnTaskSize();
        break;
    case E_CLOSE:
        // Closing destroys the task window rather than handling the close here.
        xvt_vobj_destroy(taskWindow_);
        break;
    case E_COMMAND:
        DoCommand(win, event->v.cmd.tag);
        break;
    case E_TIMER:
        // The retry timer fires once: it is destroyed on its first event. Both ids are tested for
        // nonzero first, so a cleared timer never matches.
        if (retryTimer_ && event->v.timer.id == retryTimer_) {
            xvt_timer_destroy(retryTimer_);
            retryTimer_ = 0;
            RefreshMenus();
        } else if (tickTimer_ && event->v.timer.id == tickTimer_) {
            // The scheduler runs one pass per tick, and only from this timer.
            if (gProcessManager) gProcessManager->Run();
        }
        break;
    case E_QUIT:
        // A query is always answered by allowing the quit; otherwise the application is destroyed.
        if (event->v.query.query)
            xvt_app_allow_quit();
        else
            xvt_app_destroy();
        break;
    case E_USER:
        // Other code can ask for a menu refresh by posting this user event.
        if (event->v.user.id == kRefreshMenusEvent) RefreshMenus();
        break;
    default:
        break;
    }
    return 0;
}

bool FrontEnd::MainWindowUp() const { return mainWindow_ && MainWindowHasKit(mainWindow_); }

int FrontEnd::OnCreate() {
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    // The tick timer is created first so the scheduler runs from the first second.
    tickTimer_ = xvt_timer_create(task, kTickMs);
    LoadColors();
    xvt_scr_set_busy_cursor();

    WINDOW screen = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW));
    const int start[4] = {0, 0, 500, 500};
    // The start rectangle only creates the window; the real place is computed from the font just
    // below.
    mainWindow_ = NewMainWindow(this, start, screen, kTitle, kMenuBarId);
    WINDOW main = MainWindowKit(mainWindow_);

    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(main, &leading, &ascent, &descent);
    int lineHeight = leading + ascent + descent;
    // The average width of four X's, rounded down by integer division.
    int charWidth = xvt_dwin_get_text_width(main, "XXXX", -1) / 4;

    long screenHeight = xvt_vobj_get_attr(taskWindow_, ATTR_SCREEN_HEIGHT);
    long screenWidth = xvt_vobj_get_attr(taskWindow_, ATTR_SCREEN_WIDTH);
    // 72 characters, and the 5 the status panes took from the bar graphs to
    // hold a whole model name.
    long w = 77L * charWidth, h = 24L * lineHeight;
    // Centring example: on a 1024x768 screen with charWidth 8 and lineHeight 16, w is 616 and h is
    // 384, which gives top 192, left 204, bottom 576 and right 820.
    long top = (screenHeight - h) / 2, left = (screenWidth - w) / 2;
    // The far edges are clamped before the near ones. For h=900 on a 768 screen, top is -66 and
    // becomes 0, while bottom becomes 767.
    long bottom = std::min(top + h, screenHeight - 1);
    long right = std::min(left + w, screenWidth - 1);
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    const int place[4] = {static_cast<int>(top), static_cast<int>(left), static_cast<int>(bottom),
                          static_cast<int>(right)};
    MoveMainWindow(place);
    MainWindowShow(mainWindow_);
    RefreshMenus();

    // These two codes are registered directly with the application, so their events reach Update
    // even with no window watching them.
    owner_->Register(BaseClientApplication::kConnected, this);
    owner_->Register(210, this);

    char network[16] = "";
    int r = Get(7019, network, sizeof network);
    // A case-insensitive "YES" opens server selection; any other answer, or a failed Get, connects
    // through ConnectDialogue.
    if (r == 0 && strcmpi(network, "YES") == 0) {
        DialogOpener::Open(this, res::SelectServer);
    } else {
        Set(BaseClientApplication::kConnectServer, "localhost");
    }
    RefreshMenus();
    return 0;
}

int FrontEnd::LoadColors() {
    ConfigManager* config = owner_ ? owner_->GetConfigManager() : nullptr;
    for (int i = 0; i < kColorCount; ++i) {
        char text[64] = "";
        // Colour settings use codes 300 onward, one per slot; without a config manager every
        // colour falls back to red.
        if (config) config->Get(300 + i, text, sizeof text);
        colors_[i] = ParseColor(text);
    }
    return 0;
}

COLOR FrontEnd::GetColor(int index) {
    if (index < 0 || index >= kColorCount) return COLOR_RED;
    return colors_[index];
}

int FrontEnd::SetBusy(int flag) {
    // Nested calls stack, and extra releases stop at zero instead of going negative.
    if (flag)
        ++busy_;
    else if (--busy_ < 0)
        busy_ = 0;
    return 0;
}

int FrontEnd::Register(int code, UpdateObj* observer) {
    int result = UpdateObj::Register(code, observer);
    // A failed local registration is not forwarded; codes that stay local never reach the
    // application.
    if (result != 0) return result;
    if (StaysLocal(code)) return 0;
    return owner_->Register(code, this);
}

int FrontEnd::Unregister(int code, UpdateObj* observer) {
    int result = UpdateObj::Unregister(code, observer);
    if (result != 0) return result;
    if (StaysLocal(code)) return 0;
    // Other windows may still watch the code through this object.
    if (GetDispatcher() && GetDispatcher()->SubscriberCount(code) > 0) return 0;
    return owner_->Unregister(code, this);
}

int FrontEnd::Get(int code, char* out, size_t size) {
    switch (code) {
    case BaseClientApplication::kModelText:
        // A cached model text answers locally, truncated to size-1 characters; without one, the
        // owner is asked.
        if (modelText_) {
            if (!out || size == 0) return rc::NullArgument;
            std::snprintf(out, size, "%s", modelText_.get());
            return 0;
        }
        return owner_->Get(code, out, size);
    case 107:
        if (!out || size == 0) return rc::NullArgument;
        std::snprintf(out, size, "%d", GetUpsFamily());
        return 0;
    case 7012:
    case 7013: {
        if (!out || size == 0) return rc::NullArgument;
        RCT r;
        xvt_vobj_get_client_rect(taskWindow_, &r);
        // 7012 gives the width and 7013 the height of the task window's client area.
        std::snprintf(out, size, "%d", code == 7012 ? r.right - r.left : r.bottom - r.top);
        return 0;
    }
    default:
        return owner_->Get(code, out, size);
    }
}

int FrontEnd::Set(int code, const char* value) {
    switch (code) {
    case BaseClientApplication::kConnectServer:
        return ConnectDialogue(value);
    case 40006:
        // Only an exact, case-sensitive "TRUE" sets the flag; any other value, including null,
        // clears it. ConnectDialogue reads this flag after AskPassword.
        passwordAccepted_ = value && std::strcmp(value, "TRUE") == 0 ? 1 : 0;
        return 0;
    default:   // 7028 (the password) and everything else
        return owner_->Set(code, value);
    }
}

int FrontEnd::SendGroup(TransactionGroup* group) { return owner_->SendGroup(group); }
int FrontEnd::Transact(TransactionGroup* group) { return owner_->Transact(group); }
std::unique_ptr<ServerList> FrontEnd::GetServerList() { return owner_->GetServerList(); }

int FrontEnd::GetOuterRect(int rect[4]) {
    RCT r;
    xvt_vobj_get_outer_rect(taskWindow_, &r);
    // The order is top, left, bottom, right, the same order MoveMainWindow takes.
    rect[0] = r.top;
    rect[1] = r.left;
    rect[2] = r.bottom;
    rect[3] = r.right;
    return 0;
}

int FrontEnd::MoveMainWindow(const int rect[4]) {
    if (mainWindow_) MainWindowMove(mainWindow_, rect);
    return 0;
}

int FrontEnd::SetMenuItemEnabled(MENU_TAG tag, short enabled) {
    if (!MainWindowUp()) return 0;
    WINDOW main = MainWindowKit(mainWindow_);
    xvt_menu_set_item_enabled(main, tag, enabled ? TRUE : FALSE);
    xvt_menu_update(main);
    return 0;
}

int FrontEnd::SetMenuItemTitle(MENU_TAG tag, const char* title) {
    if (!MainWindowUp()) return 0;
    WINDOW main = MainWindowKit(mainWindow_);
    xvt_menu_set_item_title(main, tag, title);
    xvt_menu_update(main);
    return 0;
}

int FrontEnd::ShowEventLog() {
    // The event log opens only once the connection exists and the connect dialogue has finished.
    if (connected_ && connectDone_) DialogOpener::Open(this, res::EventLog);
    return 0;
}

int FrontEnd::ShowConfigLog(TransactionGroup* pending, XVTDialog* parent) {
    DialogOpener::Args args;
    args.pending = pending;
    args.parent = parent;
    DialogOpener::Open(this, res::ConfigLog, args);
    return 0;
}

void FrontEnd::SetModelText(const char* text) {
    // Setting the same text again changes nothing and skips the refresh. Clearing with null also
    // skips it, so callers refresh the menus themselves.
    if (modelText_ && text && std::strcmp(modelText_.get(), text) == 0) return;
    modelText_.reset();
    if (!text) return;
    size_t n = std::strlen(text);
    modelText_.reset(new char[n + 1]);
    std::memcpy(modelText_.get(), text, n + 1);
    RefreshMenus();
}

int FrontEnd::GetUpsFamily() const {
    const char* model = modelText_.get();
    if (!model || !*model) return 0;
    // For example, "Q..." gives 7015, "5..." gives 7018, and "AR..." gives 7017 because 'R' is
    // later than 'P'.
    if (model[0] == 'Q') return 7015;
    if (model[0] == '0' || model[0] == '5') return 7018;
    if (IsLaterModel()) return 7017;
    return 7016;
}

bool FrontEnd::IsLaterModel() const {
    const char* model = modelText_.get();
    // The second character exists whenever the first is not the end.
    if (!model || !model[0]) return false;
    // The signed char cast makes bytes of 0x80 and above negative, so they never count as later. A
    // one-character model compares its terminator and gives false.
    return static_cast<signed char>(model[1]) > 'P';
}

void FrontEnd::EnableUpsCommands(bool enabled) {
    if (!MainWindowUp()) return;
    static const MENU_TAG kTags[] = {1035, 1045, 1046, 1058, 1059, 1060, 1061, 1063};
    WINDOW main = MainWindowKit(mainWindow_);
    // Unlike SetMenuItemEnabled, this does not redraw the menu; callers follow it with
    // RefreshMenus.
    for (MENU_TAG tag : kTags) xvt_menu_set_item_enabled(main, tag, enabled ? TRUE : FALSE);
}

int FrontEnd::Update(Event* event) {
    if (!event) return 0;
    switch (event->GetCode()) {
    case BaseClientApplication::kLinkState:
        OnLinkState(event);
        return 0;
    case 210:
        OnStatusFlags(event);
        return 0;
    case BaseClientApplication::kConnected:
        OnConnected(event);
        return 0;
    default:
        return UpdateObj::Update(event);
    }
}

void FrontEnd::OnLinkState(Event* event) {
    const char* value = event->GetValue() ? event->GetValue() : "";
    // On 302 the model text is fetched fresh from the owner, not from the cache, and every
    // registered value is requested again before the event goes on.
    if (std::strcmp(value, "302") == 0) {
        EnableUpsCommands(true);
        char model[32] = "";
        int result = owner_->Get(BaseClientApplication::kModelText, model, sizeof model);
        SetModelText(result == 0 ? model : nullptr);
        RequestAllAttributes();
        RefreshMenus();
        UpdateObj::Update(event);
        return;
    }
    // "381" clears the connected flag and "301" disables the UPS commands; every value other than
    // 302 clears the status flags and the model text.
    if (std::strcmp(value, "381") == 0) connected_ = 0;
    if (std::strcmp(value, "301") == 0) EnableUpsCommands(false);
    statusFlags_ = 0;
    SetModelText(nullptr);
    RefreshMenus();
    UpdateObj::Update(event);
}

void FrontEnd::OnStatusFlags(Event* event) {
    int flags = 0;
    // A value that is no decimal number changes nothing.
    if (QorStatusField::ReadFlags(event->GetValue(), &flags) && flags != statusFlags_) {
        statusFlags_ = flags;
        RefreshMenus();
    }
    char sound[16] = "";
    ConfigManager* config = owner_->GetConfigManager();
    if (config) config->Get(52, sound, sizeof sound);
    if (strcmpi(sound, "yes") == 0) xvt_scr_beep();
    UpdateObj::Update(event);
}

void FrontEnd::OnConnected(Event* event) {
    // Subscribers see the connected event before the link state is checked.
    SetModelText(event->GetExtra(BaseClientApplication::kModelText));
    UpdateObj::Update(event);
    char link[16] = "";
    // The link state comes from the owner. A 301 is republished only to subscribers, so
    // OnLinkState does not run for it.
    int result = Get(BaseClientApplication::kLinkState, link, sizeof link);
    if (result == 0 && std::strcmp(link, "302") == 0) {
        RequestAllAttributes();
    } else if (std::strcmp(link, "301") == 0) {
        Event lost(BaseClientApplication::kLinkState, 301);
        UpdateObj::Update(&lost);
    }
    // The flag is set whatever the link state turned out to be.
    connected_ = 1;
    RefreshMenus();
}

int FrontEnd::RequestAllAttributes() {
    Dispatcher* dispatcher = GetDispatcher();
    List* nodes = dispatcher ? dispatcher->GetNodes() : nullptr;
    if (!nodes) return 0;
    TransactionGroup group(txkind::Get);
    for (Node* n = nodes->GetHead(); n; n = n->GetNext()) {
        auto* node = dynamic_cast<EventNode*>(n->GetData());
        // Only codes from 1 to kServerCodeLimit are asked of the server, so local ones such as
        // 7012 are left out.
        if (!node || node->GetCode() <= 0 || node->GetCode() > kServerCodeLimit) continue;
        group.AddItem(new TransactionItem(txkind::Get, node->GetCode(), ""));
    }
    // An empty group is never sent.
    if (group.GetItemList()->Count() == 0) return 0;
    SendGroup(&group);
    // Answered or not, every item goes out: an unanswered one blanks its
    // fields rather than leaving a value from an earlier link.
    for (Node* n = group.GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = dynamic_cast<TransactionItem*>(n->GetData());
        if (!item) continue;
        // An item with no value is published as an empty string.
        Event value(item->GetCode(), item->GetValue() ? item->GetValue() : "");
        UpdateObj::Update(&value);
    }
    return 0;
}
