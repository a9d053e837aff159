// The FrontEnd's connect dialogue: to a remote server with the password
// request and its retries, or to the local server, falling back to it when
// the network cannot be used.
#include "client/app/frontend.h"

#include "client/app/baseclientapp.h"
#include "client/app/dialogopener.h"
#include "client/resources.h"
#include "comm/link/clientcontroller.h"
#include "foundation/errlogger.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <string>

namespace {

// A server-list entry is two mark characters, the host name, a blank and
// more text; a shorter entry names no host.
std::string HostOfEntry(const char* entry) {
    std::string text = entry ? entry : "";
    if (text.size() <= 2) return std::string();
    text.erase(0, 2);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::string();
    size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

int FrontEnd::AskPassword() {
    DialogOpener::Open(this, res::GetPassword);
    return 0;
}

// A link whose first exchange went unanswered is no wrong password: the
// user hears that the server did not answer.
int FrontEnd::NoteUnanswered(int result) {
    if (result == rc::NothingReceived) xvt_dm_post_note("The server did not answer.");
    return result;
}

bool FrontEnd::NoteRemoteFailure(int result) {
    if (result == rc::DigestMismatch) {
        xvt_dm_post_note("You entered an invalid password. Please try again.");
        return true;
    }
    if (result == rc::LoginDeferred) {
        char text[16] = "";
        owner_->Get(ClientCommController::kLoginWait, text, sizeof text);
        long seconds = std::strtol(text, nullptr, 10);
        if (seconds > 0)
            xvt_dm_post_note("Too many wrong passwords were tried. The server takes no password from this "
                             "computer for %ld %s: please wait, then try again.",
                             seconds, seconds == 1 ? "second" : "seconds");
        else
            xvt_dm_post_note("Too many wrong passwords were tried. The server takes no password from this "
                             "computer for a while: please wait, then try again.");
        return true;
    }
    // Refused connections, time-outs and closed or garbled answers: the
    // password was never judged.
    xvt_dm_post_note("The server did not answer.");
    return false;
}

int FrontEnd::ConnectLocal(const char* server) {
    connectDone_ = 1;
    return NoteUnanswered(owner_->Set(BaseClientApplication::kConnectServer, server));
}

int FrontEnd::ConnectDialogue(const char* entry) {
    char network[16] = "";
    int r = Get(7019, network, sizeof network);
    if (r == 0 && strcmpi(network, "YES") == 0) {
        std::string host = HostOfEntry(entry);
        owner_->Set(7037, host.c_str());
        passwordAccepted_ = 0;
        AskPassword();
        if (!passwordAccepted_) return 0;
        connectDone_ = 0;
        int c = owner_->Set(BaseClientApplication::kConnectServer, host.c_str());
        while (passwordAccepted_ && !connectDone_) {
            if (c == 0) {
                connectDone_ = 1;
                break;
            }
            if (!NoteRemoteFailure(c)) break;
            AskPassword();
            // A cancelled request ends the retries: nothing is tried with the
            // password of the attempt that just failed.
            if (!passwordAccepted_) break;
            c = owner_->Set(BaseClientApplication::kConnectServer, host.c_str());
        }
        RefreshMenus();
        return c;
    }
    if (r == 0) {
        ConnectLocal("");
        return 0;
    }
    if (r == rc::NoNetwork) {
        char host[80] = "";
        GetShortHostName(host, sizeof host);
        ConnectLocal(host[0] ? host : "localhost");
        return r;
    }
    if (r == rc::NetworkDown)
        xvt_dm_post_error("The Network Is Currently Down. Accessing Local Server For Now.");
    else if (r == rc::NetworkLoginNeeded)
        xvt_dm_post_error("You Must Log Into The Network To Access Pelorin Plus Servers. Accessing Local Server For Now.");
    else
        xvt_dm_post_error("Unknown Network Error [%d] Occurred. Accessing Local Server For Now.", r);
    xvt_scr_set_busy_cursor();
    ConnectLocal("");
    return r;
}
