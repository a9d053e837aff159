// The turn-off script written by a device when the UPS is told to turn off:
// exact bytes and mode, the signalling type that asks for it, refused values
// and failures, with a real configuration and error log.
#include "comm/link/turnoffscript.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "tests/comm/device_fakes.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Exists(const std::string& path) {
    // True for any kind of entry stat can see, directories included.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Lists a directory's names without "." and "..". A directory that cannot be opened gives an empty
// set.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Defaults for the ini file. Tests change single fields.
struct Settings {
    std::string signalling = "smart";
    std::string port = "/dev/ttyS1";
    std::string cable = "Normal";
    std::string path = "0";
    std::string file; // empty: "<product dir>/cut/cutpower.cmd"
};

class TurnOffTest : public ProductDirTest {
protected:
    void SetUp() override {
        // Creates the cut directory that the default script path lies in; tests that point
        // CutPowerFile elsewhere make their own target.
        mkdir(dir.File("cut").c_str(), 0755);
        script = dir.File("cut/cutpower.cmd");
    }
    // Rewrites the ini file with [ Ups ] and [ Shutdown ] sections and rebuilds the configuration
    // manager, logger and device, dropping the old logger before the new manager. The peer is
    // shared across calls, so peer->sent gathers everything sent in a test, and a final empty
    // check covers every iteration.
    void Configure(const Settings& s) {
        std::string ini = "[ Ups ]\n SignallingType = " + s.signalling + "\n PortName = " + s.port +
                          "\n CableType = " + s.cable + "\n[ Shutdown ]\n CutPowerFile = " +
                          (s.file.empty() ? script : s.file) + "\n CutPowerPath = " + s.path + "\n";
        dir.Write("pelorin.ini", ini);
        logger.reset();
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
        logger = std::make_unique<ErrorLogger>();
        device = std::make_unique<TestDevice>(nullptr, peer);
    }
    void TearDown() override {
        device.reset();
        logger.reset();
        config.reset();
    }
    std::string Log() const { return dir.Read("pelorin.err"); }
    // The script is a shebang line, then one line with directory/cutpower, port, cable and
    // command, no trailing newline and one NUL byte. For instance "/srv/p" and "UUS" give
    // "#!/bin/sh\n/srv/p/cutpower /dev/ttyS1 Normal UUS\0".
    std::string Expected(const std::string& directory, const std::string& command) const {
        std::string text = "#!/bin/sh\n" + directory + "/cutpower /dev/ttyS1 Normal " + command;
        text.push_back('\0');
        return text;
    }

    std::string script;
    std::shared_ptr<PeerScript> peer = std::make_shared<PeerScript>();
    std::unique_ptr<IniConfigManager> config;
    std::unique_ptr<ErrorLogger> logger;
    std::unique_ptr<TestDevice> device;
};

TEST_F(TurnOffTest, SmartSignallingWritesTheScriptAndSendsNothing) {
    Configure(Settings());
    // Each code rewrites the same script with its own command and mode 0555.
    for (int code : {403, 404, 407}) {
        SCOPED_TRACE(code);
        std::string command = code == 404 ? "UUS" : code == 403 ? "KK" : "@000";
        EXPECT_EQ(device->Set(code, command.c_str()), 0);
        EXPECT_EQ(ReadWholeFile(script), Expected(dir.Path(), command));
        struct stat st;
        ASSERT_EQ(stat(script.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0555u);
    }
    EXPECT_TRUE(peer->sent.empty());
    // Only the script is left in the directory, so no stray temporary file is kept beside it.
    EXPECT_EQ(Entries(dir.File("cut")), std::set<std::string>({"cutpower.cmd"})) << "no temporary left behind";
}

TEST_F(TurnOffTest, OtherSignallingWritesNothingAndSendsNothing) {
    // "smarter" only begins with "smart", and it counts as another type: Set still answers 0 but
    // writes no script and sends nothing.
    for (const char* type : {"Simple", "Dumb", "smarter"}) {
        SCOPED_TRACE(type);
        Settings s;
        s.signalling = type;
        Configure(s);
        EXPECT_EQ(device->Set(404, "UUS"), 0);
        EXPECT_FALSE(Exists(script));
        EXPECT_TRUE(peer->sent.empty());
    }
}

TEST_F(TurnOffTest, OtherCodesGoToThePeer) {
    Configure(Settings());
    peer->replies = {"OK"};
    // Code 405 is not a turn-off code, so it goes to the peer as "S 405 1" and gets the scripted
    // "OK".
    EXPECT_EQ(device->Set(405, "1"), 0);
    EXPECT_EQ(peer->sent, std::vector<std::string>({"S 405 1"}));
    EXPECT_FALSE(Exists(script));
}

TEST_F(TurnOffTest, AnExistingScriptIsReplacedWhole) {
    Configure(Settings());
    // A longer, read-only file in place must leave no tail of x's and no second entry.
    dir.Write("cut/cutpower.cmd", std::string(500, 'x'));
    chmod(script.c_str(), 0555);
    EXPECT_EQ(device->Set(404, "UUS"), 0);
    EXPECT_EQ(ReadWholeFile(script), Expected(dir.Path(), "UUS"));
    EXPECT_EQ(Entries(dir.File("cut")).size(), 1u);
}

// CutPowerPath "0" takes the directory from PELORN, and uses /usr/lib/pelorin when PELORN is unset
// or empty. Any other path is used as given, whatever PELORN holds.
TEST_F(TurnOffTest, CutPowerPathZeroNamesTheProductDirectory) {
    struct Case {
        const char* path;
        const char* pelorn; // null: unset
        std::string directory;
    };
    const Case cases[] = {
        {"/opt/ups/bin", "/x", "/opt/ups/bin"},
        {"0", nullptr, "/usr/lib/pelorin"},
        {"0", "", "/usr/lib/pelorin"},
        {"0", "/srv/pelorin", "/srv/pelorin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + (c.pelorn ? c.pelorn : "(unset)"));
        Settings s;
        s.path = c.path;
        Configure(s);
        // The value is put back after each case so later cases and tests see the environment as
        // before.
        std::string saved = getenv("PELORN");
        if (c.pelorn)
            setenv("PELORN", c.pelorn, 1);
        else
            unsetenv("PELORN");
        int result = device->Set(404, "UUS");
        setenv("PELORN", saved.c_str(), 1);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ReadWholeFile(script), Expected(c.directory, "UUS"));
    }
}

// Each unsafe port, cable or path, and an empty command, gives InvalidValue, no script, nothing
// sent and a log line naming the setting.
TEST_F(TurnOffTest, UnsafeValuesAreRefusedAndLogged) {
    struct Case {
        Settings settings;
        const char* command;
        const char* named;
    };
    // Captureless lambdas convert to the function pointer taken here, so each case is the defaults
    // with one field changed.
    auto with = [](void (*change)(Settings&)) {
        Settings s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {with([](Settings& s) { s.port = "/dev/ttyS0;reboot"; }), "UUS", "PortName"},
        {with([](Settings& s) { s.port = "$(id)"; }), "UUS", "PortName"},
        {with([](Settings& s) { s.cable = "Normal x"; }), "UUS", "CableType"},
        {with([](Settings& s) { s.cable = "a|b"; }), "UUS", "CableType"},
        {with([](Settings& s) { s.path = "/opt/my dir"; }), "UUS", "CutPowerPath"},
        {with([](Settings& s) { s.path = "/opt/`id`"; }), "UUS", "CutPowerPath"},
        {Settings(), "", "command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named + std::string(" ") + c.command);
        // The log is emptied and the script removed first, so each case's checks see only its own
        // effects.
        dir.Write("pelorin.err", "");
        unlink(script.c_str());
        Configure(c.settings);
        EXPECT_EQ(device->Set(404, c.command), rc::InvalidValue);
        EXPECT_FALSE(Exists(script));
        EXPECT_TRUE(Contains(Log(), std::string("UNSAFE ") + c.named + " FOR THE TURN-OFF SCRIPT"));
        EXPECT_TRUE(peer->sent.empty());
    }
}

TEST_F(TurnOffTest, SafeCharactersAreThoseOfAPlainShellWord) {
    // Letters, digits and / . _ + , : @ - pass. Empty and null, whitespace, shell metacharacters
    // and a byte above 127 are refused.
    EXPECT_TRUE(IsSafeScriptValue("/dev/ttyS0"));
    EXPECT_TRUE(IsSafeScriptValue("AZaz09/._+,:@-"));
    for (const char* bad : {"", "a b", "a\tb", "a\nb", "$x", "~", "*", "?", "[a]", "a=b", "a\\b", "a#b", "a&b", "a>b",
                            "a<b", "(a)", "{a}", "!a", "%a", "\xb0"})
        EXPECT_FALSE(IsSafeScriptValue(bad)) << bad;
    EXPECT_FALSE(IsSafeScriptValue(nullptr));
}

// A missing parent directory makes Set return OpenFailed and log the system's error text, and
// nothing goes to the peer.
TEST_F(TurnOffTest, AFileThatCannotBeMadeFailsTheRequest) {
    Settings s;
    s.file = dir.File("missing/cutpower.cmd");
    Configure(s);
    EXPECT_EQ(device->Set(404, "UUS"), rc::OpenFailed);
    EXPECT_TRUE(Contains(Log(), "**NOTE** ERROR OPENING " + s.file + ". UPS WILL NOT TURN OFF! No such file or directory"));
    EXPECT_TRUE(peer->sent.empty());
}

TEST_F(TurnOffTest, AFailedRenameFailsTheRequestAndLeavesNoTemporary) {
    Settings s;
    s.file = dir.File("cut/taken");
    // A directory at the target path makes the final step fail: Set returns WriteFailed, and only
    // "taken" remains, so the temporary is removed.
    mkdir(s.file.c_str(), 0755); // a directory sits where the script goes
    Configure(s);
    EXPECT_EQ(device->Set(404, "UUS"), rc::WriteFailed);
    EXPECT_TRUE(Contains(Log(), "**NOTE** ERROR WRITING " + s.file + ". UPS WILL NOT TURN OFF!"));
    EXPECT_EQ(Entries(dir.File("cut")), std::set<std::string>({"taken"}));
}

// With the logger gone, Set still returns the same failure codes.
TEST_F(TurnOffTest, WithoutALoggerFailuresStillReachTheCaller) {
    Settings s;
    s.file = dir.File("missing/cutpower.cmd");
    Configure(s);
    logger.reset();
    EXPECT_EQ(device->Set(404, "UUS"), rc::OpenFailed);
    EXPECT_EQ(device->Set(404, ""), rc::InvalidValue);
}

// The UPS's own command bytes, whatever they are, reach cutpower exactly as
// one argument when /bin/sh runs the script.
TEST_F(TurnOffTest, CommandBytesAreQuotedAndReachCutpowerExactly) {
    mkdir(dir.File("bin").c_str(), 0755);
    const std::string args = dir.File("args");
    dir.Write("bin/cutpower", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + args + "'\n");
    chmod(dir.File("bin/cutpower").c_str(), 0755);
    Settings s;
    s.path = dir.File("bin");
    Configure(s);
    const std::string pwned = dir.File("pwned");
    // The cases include backquotes, semicolons, both quote kinds, a space, a command substitution
    // that would create pwned, a newline, control bytes, a backslash and a glob.
    const std::string cases[] = {
        "UUS", "KK", "@000", "K`id`", "K;K", "K\"", "K'", "''", "a b", "$(touch " + pwned + ")", "K\n;K", "\x1a\x01",
        "\\", "*", "@12 34",
    };
    for (const std::string& command : cases) {
        SCOPED_TRACE(command);
        unlink(args.c_str());
        ASSERT_EQ(device->Set(404, command.c_str()), 0);
        EXPECT_EQ(system(("/bin/sh " + script).c_str()), 0);
        std::string got = ReadWholeFile(args);
        EXPECT_EQ(got, std::string("/dev/ttyS1") + '\0' + "Normal" + '\0' + command + '\0');
        EXPECT_FALSE(Exists(pwned));
    }
    // A safe word stays bare. Any other value is put in single quotes with each ' written as '\''
    // so that "K'" becomes 'K' then \' then '', giving 'K'\'''.
    EXPECT_EQ(ScriptWord("UUS"), "UUS");
    EXPECT_EQ(ScriptWord("K'"), "'K'\\'''");
    EXPECT_TRUE(peer->sent.empty());
}

} // namespace
