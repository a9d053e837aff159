// srvsh run as a real program: its screens from "language.txt", its answers
// from a scripted standard input, and the stop script it writes, which is
// also run by /bin/sh against stand-in commands.
#include "tests/install/run_program.h"
#include "tests/support/product_dir.h"
#include "tools/install/srvsh/srvsh.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

const std::string kProgram = SRVSH_PROGRAM;
const std::string kNowhere = "/nonexistent-srvsh-test";

const std::string kLongLine = std::string(199, 'w') + "[not a tag, the same line]";

// Every section the program shows, and a few lines that must not be shown.
const std::string kLanguage = "Texts of the web-server stop script\n"
                              "[Screen1] is not a tag line\n"
                              "[Screen1]\n"
                              "Screen one: C goes on, X stops.\n"
                              "\n"
                              "[Message1]\n"
                              "Stopped at your request.\n"
                              "*\n"
                              "not part of any section\n"
                              "[Screen2]\n"
                              "Directory of httpd.conf:\n"
                              "[Message4]\n"
                              "Not found:\n"
                              "[Screen3]\n"
                              "Product directory:\n"
                              "[Message5]\n"
                              "Stop script written:\n"
                              "[Message2]\n"
                              "Cannot write:\n"
                              "[Message3]\n"
                              "Cannot set the mode.\n"
                              "[Screen4]\n"
                              "All done.\n" +
                              kLongLine + "\n" +
                              "*end\n"
                              "trailer\n";

const std::string kScreen1 = "Screen one: C goes on, X stops.\n\n";
const std::string kScreen2 = "Directory of httpd.conf:\n";
const std::string kScreen3 = "Product directory:\n";
const std::string kScreen4 = "All done.\n" + kLongLine + "\n";

std::string WithExtra(const std::string& section, const std::string& extra) {
    return section + "\n" + extra + "\n\n";
}
std::string Message4(const std::string& path) {
    return WithExtra("Not found:\n", path);
}
std::string Message5(const std::string& path) {
    return WithExtra("Stop script written:\n", path);
}

// The stop script as it must be written, given how it names the
// configuration file outside backquotes and inside them.
std::string ExpectedScript(const std::string& conf, const std::string& inner) {
    std::string s = "#!/bin/sh\n"
                    "grep \"^ErrorLog /\" @ | cut -b 10- > errorlog\n"
                    "if [ `cat errorlog |wc -l` = 0 ]; then\n"
                    "grep \"^ErrorLog\" @ | cut -b 10- > runtime.run\n"
                    "echo `grep \"^ServerRoot\" % | cut -b 11-`/`cat runtime.run` > errorlog\n"
                    "fi\n"
                    "date >> `cat errorlog`\n"
                    "echo Apache Web Server Automated Shutdown Starting: >> `cat errorlog`\n"
                    "grep \"^PidFile /\" @ | cut -b 8- > killfile\n"
                    "if [ `cat killfile |wc -l` = 0 ]; then\n"
                    "grep \"^PidFile\" @ | cut -b 9- > runtime.run\n"
                    "echo `grep \"^ServerRoot\" % | cut -b 11-`/`cat runtime.run` > killfile\n"
                    "fi\n"
                    "cat `cat killfile` > pid\n"
                    "kill -TERM `cat pid`\n"
                    "rm -f runtime.run\n"
                    "rm -f killfile\n"
                    "sleep 10\n"
                    "ps aux > runtime.run\n"
                    "K=`grep -c httpd runtime.run`\n"
                    "if [ $K = \"0\" ]; then\n"
                    "\techo Apache Web Server Automated Shutdown Successful. >> `cat errorlog`\n"
                    "else\n"
                    "\techo Apache Web Server Automated ShutdownFAILED!!! >>`cat errorlog`\n"
                    "fi\n"
                    "rm -f pid\n"
                    "rm -f errorlog\n"
                    "rm -f runtime.run\n";
    std::string out;
    for (char c : s) {
        if (c == '@')
            out += conf;
        else if (c == '%')
            out += inner;
        else
            out += c;
    }
    return out;
}
// For a path that needs no quoting: both as typed.
std::string ExpectedScript(const std::string& conf) {
    return ExpectedScript(conf, conf);
}

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.insert(n);
        }
        closedir(d);
    }
    return names;
}

std::vector<std::string>* gFound = nullptr;
int CollectInjected(const char* path, const struct stat*, int, struct FTW* ftw) {
    if (std::string(path + ftw->base).rfind("INJ", 0) == 0) gFound->push_back(path);
    return 0;
}
// Files whose name begins with "INJ" anywhere below dir: what an injected
// command would have made.
std::vector<std::string> InjectedFiles(const std::string& dir) {
    std::vector<std::string> found;
    gFound = &found;
    nftw(dir.c_str(), CollectInjected, 16, FTW_PHYS);
    gFound = nullptr;
    return found;
}

class SrvshTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = dir.Path() + "/work";
        io = dir.Path() + "/io";
        conf = dir.Path() + "/conf";
        prod = dir.Path() + "/prod";
        for (const std::string& d : {work, io, conf, prod})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        WriteFileText(work + "/language.txt", kLanguage);
        WriteFileText(conf + "/httpd.conf", "ServerRoot /srv\n");
    }

    ProgramRun Run(const std::string& input, const std::string& term = "dumb",
                   const std::function<int()>& setup = nullptr) {
        return RunProgram({kProgram}, work, io, input, {"TERM=" + term, "PATH=/usr/bin:/bin"},
                          setup);
    }

    std::string Script() const { return prod + "/srvshutscript"; }

    TempProductDir dir;
    std::string work, io, conf, prod;
};

TEST_F(SrvshTest, WholeDialogueWritesTheScriptByteForByte) {
    // Blanks and other keys are ignored on the first screen and "C" counts as
    // "c"; a wrong directory is named and asked for again.
    std::string input = "  zC\n" + kNowhere + "\n" + conf + "\n" + kNowhere + "\n" + prod + "\n";
    ProgramRun run = Run(input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kScreen1 + kScreen2 + Message4(kNowhere + "/httpd.conf") + kScreen2 +
                           kScreen3 + Message4(kNowhere) + kScreen3 + Message5(Script()) +
                           kScreen4);
    EXPECT_EQ(ReadFileText(Script()), ExpectedScript(conf + "/httpd.conf"));
    EXPECT_EQ(FileMode(Script()), 0544);
    EXPECT_EQ(run.err, "");
}

TEST_F(SrvshTest, EmptyAnswersStandForTheDefaultDirectories) {
    struct stat st;
    if (stat("/etc/httpd/conf/httpd.conf", &st) == 0 || stat("/usr/lib/pelorin", &st) == 0)
        GTEST_SKIP() << "the default directories exist on this machine";
    ProgramRun run = Run("c\n\n" + conf + "\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kScreen1 + kScreen2 + Message4("/etc/httpd/conf/httpd.conf") + kScreen2 +
                           kScreen3 + Message4("/usr/lib/pelorin") + kScreen3);
}

TEST_F(SrvshTest, ClearsTheScreenThreeTimesWithoutAShell) {
    // What /usr/bin/clear writes for this terminal, as the program must show it.
    std::string io2 = dir.Path() + "/io2";
    ASSERT_EQ(mkdir(io2.c_str(), 0755), 0);
    ProgramRun clear = RunProgram({"/usr/bin/clear"}, work, io2, "", {"TERM=xterm"});
    ASSERT_EQ(clear.status, 0) << clear.err;
    ASSERT_FALSE(clear.out.empty());
    // Nothing on PATH: "clear" looked up by a shell would not be found.
    ProgramRun run = RunProgram({kProgram}, work, io, "c\n" + conf + "\n" + prod + "\n",
                                {"TERM=xterm", "PATH=/nonexistent"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, clear.out + kScreen1 + clear.out + kScreen2 + kScreen3 + clear.out +
                           Message5(Script()) + kScreen4);
}

TEST_F(SrvshTest, XStopsOnTheFirstScreen) {
    for (const char* input : {"x\n", "zX"}) {
        ProgramRun run = Run(input);
        EXPECT_EQ(run.status, 1) << input;
        EXPECT_EQ(run.out, kScreen1 + "Stopped at your request.\n") << input;
        EXPECT_FALSE(PathExists(Script())) << input;
    }
}

TEST_F(SrvshTest, EndOfInputAtEveryPromptEndsWithStatusOne) {
    struct Case {
        const char* where;
        std::string input;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"first screen", "", kScreen1},
        {"first screen after other keys", "ab\n", kScreen1},
        {"after the key, no line end", "c", kScreen1 + kScreen2},
        {"configuration directory", "c\n", kScreen1 + kScreen2},
        {"configuration directory again", "c\n" + kNowhere + "\n",
         kScreen1 + kScreen2 + Message4(kNowhere + "/httpd.conf") + kScreen2},
        {"product directory", "c\n" + conf + "\n", kScreen1 + kScreen2 + kScreen3},
        {"product directory again", "c\n" + conf + "\n" + kNowhere + "\n",
         kScreen1 + kScreen2 + kScreen3 + Message4(kNowhere) + kScreen3},
    };
    for (const Case& c : cases) {
        ProgramRun run = Run(c.input);
        EXPECT_EQ(run.status, 1) << c.where;
        EXPECT_EQ(run.out, c.output) << c.where;
        EXPECT_FALSE(PathExists(Script())) << c.where;
    }
}

TEST_F(SrvshTest, ALastAnswerWithoutLineEndStillCounts) {
    ProgramRun run = Run("c\n" + conf + "\n" + prod);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileText(Script()), ExpectedScript(conf + "/httpd.conf"));
}

TEST_F(SrvshTest, AMissingSectionEndsWithStatusOne) {
    struct Case {
        const char* tag;
        bool scriptWritten;
    };
    const std::vector<Case> cases = {
        {"[Screen1]", false}, {"[Screen2]", false}, {"[Screen3]", false},
        {"[Message5]", true}, {"[Screen4]", true},
    };
    for (const Case& c : cases) {
        std::string text = kLanguage;
        std::string tagLine = std::string(c.tag) + "\n";
        size_t at = text.find("\n" + tagLine);
        ASSERT_NE(at, std::string::npos) << c.tag;
        text.replace(at + 1, tagLine.size(), "[Renamed]\n");
        WriteFileText(work + "/language.txt", text);
        unlink(Script().c_str());
        ProgramRun run = Run("c\n" + conf + "\n" + prod + "\n");
        EXPECT_EQ(run.status, 1) << c.tag;
        EXPECT_EQ(PathExists(Script()), c.scriptWritten) << c.tag;
    }
}

TEST_F(SrvshTest, WithoutTheTextsTheProgramSaysSoAndEnds) {
    unlink((work + "/language.txt").c_str());
    ProgramRun run = Run("c\n" + conf + "\n" + prod + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Program Terminated.  Couldn't file language.txt in the current directory.\n"
                       "   Please download and re-install the product.\n");
}

TEST_F(SrvshTest, ASectionMayRunToTheEndOfTheFile) {
    // Screen1 is looked up first; make it the last section of the file.
    std::string text = kLanguage;
    text.replace(text.find("\n[Screen1]\n") + 1, 10, "[Other]\n");
    WriteFileText(work + "/language.txt", text + "[Screen1]\nlast line without end");
    ProgramRun run = Run("x");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "last line without endStopped at your request.\n");
}

TEST_F(SrvshTest, GarbageTextsAndAnswersEndTheDialogue) {
    // NULs, control bytes and bytes above 127 in the texts and the answers.
    std::string garbage;
    unsigned seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 16);
    }
    WriteFileText(work + "/language.txt", garbage + "\n[Screen1]\n" + garbage +
                                              "\n[Screen2]\n\x01\n[Message4]\n" + garbage);
    std::string nul = "c\n" + conf + std::string(1, '\0') + "x\n";
    ProgramRun run = Run(nul + garbage);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(PathExists(Script()));
    // The answer with a NUL names no file; it is shown up to the NUL.
    EXPECT_NE(run.out.find("\x01\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n" + conf + "\n\n"), std::string::npos);
}

TEST_F(SrvshTest, AnUnwritableScriptGivesMessage2) {
    // A directory where the script should go cannot be opened for writing,
    // not even by root.
    ASSERT_EQ(mkdir(Script().c_str(), 0755), 0);
    ProgramRun run = Run("c\n" + conf + "\n" + prod + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kScreen1 + kScreen2 + kScreen3 + WithExtra("Cannot write:\n", Script()));
}

TEST_F(SrvshTest, AFailedWriteLeavesNoScriptBehind) {
    // No file may grow: every write of the script fails, even for root.
    auto noRoom = [] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {0, 0};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 1;
    };
    ProgramRun run = Run("c\n" + conf + "\n" + prod + "\n", "dumb", noRoom);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kScreen1 + kScreen2 + kScreen3 + WithExtra("Cannot write:\n", Script()));
    EXPECT_FALSE(PathExists(Script()));
}

// Run as root with a product directory that others may write: what another
// user planted at the script's name is replaced. A link does not lead the
// script over a file of root's, and a file of theirs does not stay theirs to
// add commands to.
TEST_F(SrvshTest, AScriptNamePlantedByAnotherUserIsReplacedNotFollowed) {
    if (!RootWithAnotherUser()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(prod.c_str(), 0777), 0);
    const std::string rootFile = dir.Path() + "/rootprog";
    struct Case {
        const char* what;
        std::string plant;
    } cases[] = {
        {"a link to a file of root's", "ln -s ../rootprog srvshutscript"},
        {"a plain file of their own",
         "echo '#!/bin/sh' > srvshutscript && chmod 666 srvshutscript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileText(rootFile, "#!/bin/sh\necho root's own\n");
        ASSERT_EQ(chmod(rootFile.c_str(), 0700), 0);
        unlink(Script().c_str());
        ASSERT_EQ(RunAsNobody(prod, io, c.plant), 0);

        ProgramRun run = Run("c\n" + conf + "\n" + prod + "\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFileText(rootFile), "#!/bin/sh\necho root's own\n");
        EXPECT_EQ(OwnerAndMode(rootFile), std::make_pair(0L, 0700));
        EXPECT_EQ(KindAt(Script()), 'f');
        EXPECT_EQ(OwnerAndMode(Script()), std::make_pair(0L, 0544));
        EXPECT_NE(RunAsNobody(prod, io, "echo 'touch INJ' >> srvshutscript"), 0);
        EXPECT_EQ(ReadFileText(Script()), ExpectedScript(conf + "/httpd.conf"));
    }
}

TEST_F(SrvshTest, OnlyTheLineEndIsTakenFromAnAnswer) {
    // Blanks and a carriage return belong to the path.
    std::string odd = dir.Path() + "/conf \r";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    WriteFileText(odd + "/httpd.conf", "");
    ProgramRun run = Run("c\n" + conf + " \n" + odd + "\n" + prod + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kScreen1 + kScreen2 + Message4(conf + " /httpd.conf") + kScreen2 + kScreen3 +
                           Message5(Script()) + kScreen4);
    EXPECT_EQ(ReadFileText(Script()), ExpectedScript("'" + odd + "/httpd.conf'"));
}

TEST_F(SrvshTest, ALongPathIsTakenWhole) {
    // Deeper than the 1023 bytes a fixed line buffer would hold.
    std::string deep = dir.Path();
    while (deep.size() < 1500) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    WriteFileText(deep + "/httpd.conf", "");
    ProgramRun run = Run("c\n" + deep + "\n" + prod + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileText(Script()), ExpectedScript(deep + "/httpd.conf"));
}

TEST_F(SrvshTest, APathBrokenByItsNewlineIsTwoAnswers) {
    // A path with a newline cannot be typed: the line ends there.
    std::string name = dir.Path() + "/a\nb";
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    WriteFileText(name + "/httpd.conf", "");
    ProgramRun run = Run("c\n" + name + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kScreen1 + kScreen2 + Message4(dir.Path() + "/a/httpd.conf") + kScreen2 +
                           Message4("b/httpd.conf") + kScreen2);
    EXPECT_FALSE(PathExists(Script()));
}

// The written script run by a shell against an Apache configuration whose
// log and pid file are relative to ServerRoot (so every line that names the
// configuration runs), with stand-ins for sleep, ps and date and logging
// wrappers around grep and rm.
class StopScriptRunTest : public SrvshTest {
protected:
    void SetUp() override {
        SrvshTest::SetUp();
        bin = dir.Path() + "/bin";
        root = dir.Path() + "/root";
        for (const std::string& d : {bin, root, root + "/logs", root + "/run"})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        std::string grep = PathExists("/usr/bin/grep") ? "/usr/bin/grep" : "/bin/grep";
        std::string rm = PathExists("/usr/bin/rm") ? "/usr/bin/rm" : "/bin/rm";
        auto wrapper = [&](const std::string& name, const std::string& real) {
            Tool(name, "for a in \"$@\"; do printf '<%s>' \"$a\"; done >> " + dir.Path() + "/" +
                           name + ".log\necho >> " + dir.Path() + "/" + name + ".log\nexec " +
                           real + " \"$@\"\n");
        };
        wrapper("grep", grep);
        wrapper("rm", rm);
        Tool("sleep", "echo \"$*\" >> " + dir.Path() + "/sleep.log\n");
        Tool("ps", "echo 'USER PID COMMAND'\necho 'root 1 init'\n");
        Tool("date", "echo DATE\n");
    }

    void TearDown() override { StopHttpd(); }

    void StopHttpd() {
        if (httpd > 0) {
            kill(httpd, SIGKILL);
            waitpid(httpd, nullptr, 0);
        }
        httpd = 0;
    }

    void Tool(const std::string& name, const std::string& body) {
        std::string path = bin + "/" + name;
        WriteFileText(path, "#!/bin/sh\n" + body);
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    // A configuration with a stand-in server process to stop.
    void WriteConfiguration(const std::string& confDir) {
        WriteFileText(confDir + "/httpd.conf",
                      "ServerRoot " + root + "\nErrorLog logs/error_log\nPidFile run/httpd.pid\n");
        StopHttpd();
        httpd = fork();
        ASSERT_GE(httpd, 0);
        if (httpd == 0) {
            // Dies with the test and holds none of its output, so a failed
            // check never leaves it behind keeping the test runner waiting.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                dup2(null, fd);
            for (;;)
                pause();
        }
        WriteFileText(root + "/run/httpd.pid", std::to_string(httpd) + "\n");
    }

    // Runs the script from the working directory with the given shell and
    // checks everything it did: the configuration read through exactly the
    // path given, the server stopped, the log written, the scratch files
    // gone, nothing else made or removed.
    void RunAndCheck(const std::string& shell, const std::string& configArg) {
        SCOPED_TRACE(shell);
        std::set<std::string> before = Entries(work);
        ProgramRun run = RunProgram({shell, Script()}, work, io, "",
                                    {"PATH=" + bin + ":/usr/bin:/bin", "HOME=/INJhome"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::string grepLog = "<^ErrorLog /><" + configArg + ">\n<^ErrorLog><" + configArg +
                              ">\n<^ServerRoot><" + configArg + ">\n<^PidFile /><" + configArg +
                              ">\n<^PidFile><" + configArg + ">\n<^ServerRoot><" + configArg +
                              ">\n<-c><httpd><runtime.run>\n";
        EXPECT_EQ(ReadFileText(dir.Path() + "/grep.log"), grepLog);
        EXPECT_EQ(
            ReadFileText(dir.Path() + "/rm.log"),
            "<-f><runtime.run>\n<-f><killfile>\n<-f><pid>\n<-f><errorlog>\n<-f><runtime.run>\n");
        EXPECT_EQ(ReadFileText(dir.Path() + "/sleep.log"), "10\n");
        EXPECT_EQ(ReadFileText(root + "/logs/error_log"),
                  "DATE\nApache Web Server Automated Shutdown Starting:\n"
                  "Apache Web Server Automated Shutdown Successful.\n");
        EXPECT_EQ(Entries(work), before);
        EXPECT_EQ(InjectedFiles(dir.Path()), std::vector<std::string>());
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 500 && ended == 0; ++i) {
            ended = waitpid(httpd, &status, WNOHANG);
            if (ended == 0) usleep(10000);
        }
        ASSERT_EQ(ended, httpd) << "the server was not stopped";
        httpd = 0;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        for (const char* log : {"/grep.log", "/rm.log", "/sleep.log"})
            unlink((dir.Path() + log).c_str());
        unlink((root + "/logs/error_log").c_str());
    }

    std::vector<std::string> Shells() const {
        std::vector<std::string> shells = {"/bin/sh"};
        if (PathExists("/bin/bash")) shells.push_back("/bin/bash");
        return shells;
    }

    std::string bin, root;
    pid_t httpd = 0;
};

TEST_F(StopScriptRunTest, AnOrdinaryPathStopsTheServer) {
    WriteConfiguration(conf);
    ProgramRun run = Run("c\n" + conf + "\n" + prod + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(ReadFileText(Script()), ExpectedScript(conf + "/httpd.conf"));
    RunAndCheck("/bin/sh", conf + "/httpd.conf");
}

TEST_F(StopScriptRunTest, PathsSpecialToTheShellAreTakenLiterally) {
    struct Case {
        const char* label;
        std::string name;    // the directory's name
        bool relative;       // typed relative to the working directory
        std::string written; // the configuration outside backquotes; empty: not checked
        std::string inner;   // and inside them
    };
    const std::string base = dir.Path();
    const std::vector<Case> cases = {
        {"blanks, quotes, $, backquotes",
         "web conf 'q' \"dq\" $HOME ${HOME} `touch INJ1` $(touch INJ2) ; touch INJ3 |", false, "",
         ""},
        {"a lone backquote", "a`b", false, "'" + base + "/a`b/httpd.conf'",
         "'" + base + "/a\\`b/httpd.conf'"},
        {"backslashes before specials", "x\\`y\\$z\\\\ \\'", false, "", ""},
        {"a leading dash", "-conf", true, "./-conf/httpd.conf", "./-conf/httpd.conf"},
        {"quotes", "it's'", false, "'" + base + "/it'\\''s'\\''/httpd.conf'",
         "'" + base + "/it'\\\\''s'\\\\''/httpd.conf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string confDir = (c.relative ? work : base) + "/" + c.name;
        ASSERT_EQ(mkdir(confDir.c_str(), 0755), 0);
        std::string typed = c.relative ? c.name : confDir;
        std::string configArg =
            c.relative ? "./" + c.name + "/httpd.conf" : confDir + "/httpd.conf";
        for (const std::string& shell : Shells()) {
            WriteConfiguration(confDir);
            unlink(Script().c_str());
            ProgramRun run = Run("c\n" + typed + "\n" + prod + "\n");
            ASSERT_EQ(run.status, 0) << run.err;
            if (!c.written.empty()) {
                EXPECT_EQ(ReadFileText(Script()), ExpectedScript(c.written, c.inner));
            }
            RunAndCheck(shell, configArg);
        }
    }
}

TEST_F(StopScriptRunTest, APathWithANewlineIsTakenLiterally) {
    // Not typed at the prompt (the line ends there), but the writer keeps it.
    setenv("TERM", "dumb", 1);
    std::string confDir = dir.Path() + "/two\nlines `touch INJ4`";
    ASSERT_EQ(mkdir(confDir.c_str(), 0755), 0);
    for (const std::string& shell : Shells()) {
        WriteConfiguration(confDir);
        // Mode 0544: only root could write over the last one.
        unlink(Script().c_str());
        ASSERT_EQ(Script_Gen(confDir + "/httpd.conf", Script()), 0);
        EXPECT_EQ(FileMode(Script()), 0544);
        RunAndCheck(shell, confDir + "/httpd.conf");
    }
}

} // namespace
