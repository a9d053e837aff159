#include "tools/install/srvsh/srvsh.h"

#include "foundation/cdefine.h"
#include "foundation/replacefile.h"
#include "tools/install/srvsh/shellword.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kLanguageFile = "language.txt";
const char* const kDefaultConfigDir = "/etc/httpd/conf";
const char* const kDefaultProductDir = "/usr/lib/pelorin";
const char* const kConfigName = "/httpd.conf";
const char* const kScriptName = "/srvshutscript";
const char* const kClearProgram = "/usr/bin/clear";
constexpr mode_t kScriptMode = 0544;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// One line with its newline (if it has one), any length; false at the end of
// the file when nothing was read.
bool ReadLine(FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = getc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

// An answer typed at a prompt, without its newline; false at the end of
// input.
bool ReadAnswer(std::string& answer) {
    if (!ReadLine(stdin, answer)) return false;
    if (answer.back() == '\n') answer.pop_back();
    return true;
}

void Write(const std::string& text) {
    fwrite(text.data(), 1, text.size(), stdout);
}

// A path with a NUL in it names nothing the system can find.
bool Exists(const std::string& path) {
    return path.find('\0') == std::string::npos && access(path.c_str(), F_OK) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// Shows the screen and reads answers until one names something that passes
// the check; "[Message4]" with the rejected path after each that does not.
// False when the screen cannot be shown or input ends.
template <class Check>
bool AskForPath(const char* screen, const char* fallback, const char* suffix, Check check,
                std::string& path) {
    for (;;) {
        if (DisplayText(screen) != 0) return false;
        fflush(stdout);
        std::string answer;
        if (!ReadAnswer(answer)) return false;
        path = (answer.empty() ? std::string(fallback) : answer) + suffix;
        if (check(path)) return true;
        DisplayText("[Message4]", path.c_str());
    }
}

} // namespace

int DisplayText(const char* tag, const char* extra) {
    if (!tag) return 1;
    FilePtr file(fopen(kLanguageFile, "r"));
    if (!file) {
        printf("Program Terminated.  Couldn't file language.txt in the current directory.\n");
        printf("   Please download and re-install the product.\n");
        return 1;
    }
    std::string line;
    bool found = false;
    while (!found && ReadLine(file.get(), line)) {
        if (line.back() == '\n') line.pop_back();
        found = line == tag;
    }
    if (!found) return 1;
    while (ReadLine(file.get(), line) && line[0] != '[' && line[0] != '*')
        Write(line);
    if (extra) printf("\n%s\n\n", extra);
    return 0;
}

void ClearScreen() {
    // What is already on the screen must come out before the clear does.
    fflush(stdout);
    char* argv[] = {const_cast<char*>("clear"), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, kClearProgram, nullptr, nullptr, argv, environ) != 0) return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int Print_Screen1() {
    ClearScreen();
    if (DisplayText("[Screen1]") != 0) return 1;
    fflush(stdout);
    int c;
    while ((c = getchar()) != EOF) {
        c = tolower(c);
        if (c == 'x') {
            DisplayText("[Message1]");
            return 1;
        }
        if (c == 'c') return 0;
    }
    return 1;
}

int Print_Screen2() {
    ClearScreen();
    getchar(); // the rest of the first screen's answer line
    std::string configPath;
    if (!AskForPath("[Screen2]", kDefaultConfigDir, kConfigName, Exists, configPath)) return 1;
    std::string productDir;
    if (!AskForPath("[Screen3]", kDefaultProductDir, "", IsDirectory, productDir)) return 1;
    std::string scriptPath = productDir + kScriptName;
    int result = Script_Gen(configPath, scriptPath);
    if (result == 0 && DisplayText("[Message5]", scriptPath.c_str()) != 0) result = 1;
    return result;
}

int Print_Screen3() {
    return DisplayText("[Screen4]") == 0 ? 0 : 1;
}

int Script_Gen(const std::string& configPath, const std::string& scriptPath) {
    ClearScreen();
    // Run as root, often in a directory others may write: the script is made
    // afresh and renamed into place, so nothing planted at its name is
    // written through or kept. A failed write leaves no script at all.
    if (ReplaceFileWith(scriptPath, StopScriptText(configPath), kScriptMode) != rc::Ok) {
        DisplayText("[Message2]", scriptPath.c_str());
        return 1;
    }
    return 0;
}

std::string StopScriptText(const std::string& configPath) {
    const std::string conf = ShellWord(configPath);
    const std::string inner = BackquotedShellWord(configPath);
    std::string s;
    s += "#!/bin/sh\n";
    s += "grep \"^ErrorLog /\" " + conf + " | cut -b 10- > errorlog\n";
    s += "if [ `cat errorlog |wc -l` = 0 ]; then\n";
    s += "grep \"^ErrorLog\" " + conf + " | cut -b 10- > runtime.run\n";
    s += "echo `grep \"^ServerRoot\" " + inner + " | cut -b 11-`/`cat runtime.run` > errorlog\n";
    s += "fi\n";
    s += "date >> `cat errorlog`\n";
    s += "echo Apache Web Server Automated Shutdown Starting: >> `cat errorlog`\n";
    s += "grep \"^PidFile /\" " + conf + " | cut -b 8- > killfile\n";
    s += "if [ `cat killfile |wc -l` = 0 ]; then\n";
    s += "grep \"^PidFile\" " + conf + " | cut -b 9- > runtime.run\n";
    s += "echo `grep \"^ServerRoot\" " + inner + " | cut -b 11-`/`cat runtime.run` > killfile\n";
    s += "fi\n";
    s += "cat `cat killfile` > pid\n";
    s += "kill -TERM `cat pid`\n";
    s += "rm -f runtime.run\n";
    s += "rm -f killfile\n";
    s += "sleep 10\n";
    s += "ps aux > runtime.run\n";
    s += "K=`grep -c httpd runtime.run`\n";
    s += "if [ $K = \"0\" ]; then\n";
    s += "\techo Apache Web Server Automated Shutdown Successful. >> `cat errorlog`\n";
    s += "else\n";
    s += "\techo Apache Web Server Automated ShutdownFAILED!!! >>`cat errorlog`\n";
    s += "fi\n";
    s += "rm -f pid\n";
    s += "rm -f errorlog\n";
    s += "rm -f runtime.run\n";
    return s;
}
