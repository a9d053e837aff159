#include "comm/link/turnoffscript.h"

#include "foundation/cdefine.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/keytable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kScriptMode = 0555;
constexpr const char* kDefaultProductDir = "/usr/lib/pelorin";
// Longer than any line of the settings file, so a value is never cut.
constexpr size_t kSettingRoom = 1024;

std::string ReadSetting(int code) {
    if (gConfigManager) {
        char value[kSettingRoom] = "";
        gConfigManager->Get(code, value, sizeof value);
        return value;
    }
    const KeyTableRow* row = FindKeyRowByCode(code);
    return row && row->defaultValue ? row->defaultValue : "";
}

// Logs "<prefix><what><suffix>" with the system's error text when asked.
void Log(const char* format, const std::string& what, int withErrno) {
    std::string text(format);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, what);
    LogErrorText(text.c_str(), __FILE__, __LINE__, withErrno);
}

// Logs with errno as the failing call left it, then removes the temporary.
void FailWithTemp(const char* format, const std::string& path, const std::string& temp, int fd) {
    int saved = errno;
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    errno = saved;
    Log(format, path, 1);
}

const char* const kOpenFailed = "**NOTE** ERROR OPENING %s. UPS WILL NOT TURN OFF!";
const char* const kWriteFailed = "**NOTE** ERROR WRITING %s. UPS WILL NOT TURN OFF!";

} // namespace

bool IsSafeScriptValue(const char* text) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  strchr("/._+,:@-", c) != nullptr;
        if (!ok) return false;
    }
    return true;
}

std::string ScriptWord(const char* text) {
    if (IsSafeScriptValue(text)) return text;
    std::string word = "'";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'') word += "'\\''";
        else word += *p;
    }
    word += "'";
    return word;
}

TurnOffScriptSettings ReadTurnOffScriptSettings() {
    TurnOffScriptSettings s;
    s.file = ReadSetting(turnoffcode::CutPowerFile);
    s.directory = ReadSetting(turnoffcode::CutPowerPath);
    s.portName = ReadSetting(turnoffcode::PortName);
    s.cableType = ReadSetting(turnoffcode::CableType);
    if (s.directory == "0") {
        const char* pelorn = getenv("PELORN");
        s.directory = pelorn && *pelorn ? pelorn : kDefaultProductDir;
    }
    return s;
}

std::string TurnOffScriptText(const TurnOffScriptSettings& s, const char* command) {
    std::string text = "#!/bin/sh\n";
    text += s.directory + "/cutpower " + s.portName + " " + s.cableType + " " + ScriptWord(command);
    text.push_back('\0');
    return text;
}

int WriteTurnOffScriptFile(const TurnOffScriptSettings& s, const char* command) {
    // Every value becomes a word of a command line run as root: a setting
    // the shell could read as more than one plain word is refused. The
    // command holds the UPS's own command bytes, whatever they are: it is
    // quoted instead, and only an empty one (nothing to send) is refused.
    const struct {
        const char* name;
        const char* value;
    } values[] = {{"CutPowerPath", s.directory.c_str()},
                  {"PortName", s.portName.c_str()},
                  {"CableType", s.cableType.c_str()}};
    for (const auto& v : values) {
        if (!IsSafeScriptValue(v.value)) {
            Log("**NOTE** UNSAFE %s FOR THE TURN-OFF SCRIPT. UPS WILL NOT TURN OFF!", v.name, 0);
            return rc::InvalidValue;
        }
    }
    if (!command || !*command) {
        Log("**NOTE** UNSAFE %s FOR THE TURN-OFF SCRIPT. UPS WILL NOT TURN OFF!", "command", 0);
        return rc::InvalidValue;
    }

    // The temporary sits beside the script so the rename stays on one file
    // system and replaces the old script in one step.
    std::string temp = s.file + ".XXXXXX";
    int fd = -1;
    if (s.file.empty())
        errno = ENOENT;
    else
        fd = mkstemp(&temp[0]);
    if (fd < 0) {
        Log(kOpenFailed, s.file, 1);
        return rc::OpenFailed;
    }
    if (fchmod(fd, kScriptMode) != 0) {
        FailWithTemp(kOpenFailed, s.file, temp, fd);
        return rc::OpenFailed;
    }

    const std::string text = TurnOffScriptText(s, command);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            FailWithTemp(kWriteFailed, s.file, temp, fd);
            return rc::WriteFailed;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) {
        FailWithTemp(kWriteFailed, s.file, temp, fd);
        return rc::WriteFailed;
    }
    int closed = close(fd);
    if (closed != 0) {
        FailWithTemp(kWriteFailed, s.file, temp, -1);
        return rc::WriteFailed;
    }
    if (rename(temp.c_str(), s.file.c_str()) != 0) {
        FailWithTemp(kWriteFailed, s.file, temp, -1);
        return rc::WriteFailed;
    }
    return rc::Ok;
}
