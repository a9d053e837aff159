#include "client/app/helplauncher.h"

#include "foundation/cdefine.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/token.h"
#include "foundation/utils.h"
#include "kit/kit.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kWebBrowser = 405;

// The browser must not inherit the client's sockets, pipes and X
// connection: every descriptor above the standard three closes on exec.
void CloseOnExecAll() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end || fd <= 2 || fd == own || fd > INT_MAX) continue;
        int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
}

} // namespace

std::string HelpLauncher::PagePath(const char* productDirectory) {
    std::string joined;
    TokenString pieces(productDirectory ? productDirectory : "", "/");
    while (char* piece = pieces.NextToken()) {
        joined += "/";
        joined += piece;
    }
    return joined + "/help/intro.htm";
}

int HelpLauncher::Run() {
    char browser[256] = "";
    if (gConfigManager) {
        // An edited "pelorin.ini" is read again.
        gConfigManager->ReleaseCache();
        gConfigManager->Get(kWebBrowser, browser, sizeof browser);
    }
    if (!browser[0]) {
        xvt_dm_post_note("%s%s", "Error retrieving web browser path ", "from pelorin.ini file.");
        return rc::FileMissing;
    }
    if (strcmpi(browser, "not installed") == 0) {
        xvt_dm_post_note("Pelorin Help is not installed");
        return rc::UnknownItem;
    }
    struct stat info;
    if (stat(browser, &info) != 0) {
        xvt_dm_post_note("Unable to find web browser %s.", browser);
        return rc::OpenFailed;
    }
    if (!(info.st_mode & S_IXUSR) || !S_ISREG(info.st_mode)) {
        xvt_dm_post_note("Cannot run web browser %s.", browser);
        return rc::WrongSocketKind;
    }
    // The program run is the file just checked: a name without a slash would
    // otherwise be looked up in PATH and could be another one.
    char absolute[PATH_MAX];
    if (!realpath(browser, absolute)) {
        xvt_dm_post_note("Unable to find web browser %s.", browser);
        return rc::OpenFailed;
    }
    std::string page = PagePath(getPelornDirectory());
    CloseOnExecAll();
    if (System(RunAsCaller, absolute, page.c_str(), static_cast<const char*>(nullptr)) < 0) {
        LogErrorText("Unable to start the web browser", __FILE__, __LINE__, 1);
        return rc::ReadFailed;
    }
    return 0;
}
