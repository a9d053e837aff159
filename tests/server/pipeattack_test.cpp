// Local users against pelorin-server's pipes, as a second local user would
// try them: the server, honest clients and an attacker each under a uid of
// their own (the test runs as root and drops to them), the pipe directory
// shared and sticky. After each attack an honest client, the real client
// link's rendezvous, attaches within 2 s and gets only its own answer and
// the true alerts.
#include "comm/transport/fifoacl.h"
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifonames.h"
#include "foundation/errlogger.h"
#include "server/pipeserver.h"
#include "tests/server/hostile_peer.h"
#include "tests/server/pipe_users.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using namespace hostile;
using namespace pipeusers;
using fifonames::TextOf;

// The request every honest client makes, and what its answer holds.
constexpr const char* kRequest = "026|1|vantix|0|6|0|0|207~|";
constexpr const char* kAnswerHolds = "207~";

std::vector<std::string> TextsIn(const char* buffer, int length) {
    std::vector<std::string> texts;
    int at = 0;
    while (at < length) {
        std::string text = TextOf(buffer + at, length - at);
        texts.push_back(text);
        at += static_cast<int>(text.size()) + 1;
    }
    return texts;
}

// A text as one line: its newlines (event lines end with one) as blanks.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// An honest client: the client link's rendezvous, then what the test asks.
// Its own error log is "client.<pid>.err" in the working directory.
//   start          attach; "attached <ms>" or "failed <result>"
//   ask            one request; "reply <text>" for each text read, "asked"
//   alerts <n>     "alert <text>" for each of n alerts (15 s at most), "alerts-done"
//   junk <n>       n texts that are no request into its own request pipe, "junked <sent>"
int HonestClient(Lines& lines) {
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, ("client." + std::to_string(getpid()) + ".err").c_str());
    if (lines.Read(30000) != "start") return 1;
    long long start = NowMs();
    FifoClientChannels ch;
    int result = FifoClientAttach(&ch);
    if (result == 0)
        result = FifoClientConnect(&ch, [&] {
            lines.Send("attached " + std::to_string(NowMs() - start));
            return 0;
        });
    if (result != 0) {
        lines.Send("failed " + std::to_string(result));
        return 2;
    }
    char buffer[8192];
    for (std::string command; !(command = lines.Read(60000)).empty();) {
        if (command == "ask") {
            int length = sizeof buffer;
            if (ch.data->Write(kRequest) == 0 && ch.data->Read(buffer, &length, 9000) == 0)
                for (const std::string& text : TextsIn(buffer, length))
                    lines.Send("reply " + OneLine(text));
            lines.Send("asked");
        } else if (command == "reattach") {
            // The same process attaches again: its new pipes take the
            // names of its old ones.
            long long again = NowMs();
            int r = FifoClientAttach(&ch);
            if (r == 0) r = FifoClientConnect(&ch);
            lines.Send(r == 0 ? "attached " + std::to_string(NowMs() - again)
                              : "failed " + std::to_string(r));
        } else if (command.rfind("junk ", 0) == 0) {
            long wanted = std::atol(command.c_str() + 5), sent = 0;
            long long end = NowMs() + 10000;
            while (sent < wanted && NowMs() < end) {
                if (ch.data->GetWriteFifo()->TryWrite("junk") == 0) {
                    ++sent;
                } else {
                    struct pollfd p {
                        ch.data->GetWriteFifo()->GetFd(), POLLOUT, 0
                    };
                    ::poll(&p, 1, 10);
                }
            }
            lines.Send("junked " + std::to_string(sent));
        } else if (command.rfind("alerts ", 0) == 0) {
            int wanted = std::atoi(command.c_str() + 7), got = 0;
            std::string pending;
            long long end = NowMs() + 15000;
            while (got < wanted && NowMs() < end) {
                int length = sizeof buffer;
                if (ch.alert->Read(buffer, &length, 500) != 0) continue;
                pending.append(buffer, static_cast<size_t>(length));
                for (size_t nul; (nul = pending.find('\0')) != std::string::npos; ++got) {
                    lines.Send("alert " + OneLine(pending.substr(0, nul)));
                    pending.erase(0, nul + 1);
                }
            }
            lines.Send("alerts-done");
        }
    }
    return 0;
}

// Raw pipe work of the attacker.
int OpenPipe(const std::string& path, int flags) { return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC); }

bool WriteText(int fd, const std::string& text) {
    return fd >= 0 && ::write(fd, text.c_str(), text.size() + 1) == static_cast<ssize_t>(text.size() + 1);
}

// A text read from the pipe within timeoutMs; "" when none.
std::string ReadText(int fd, int timeoutMs) {
    struct pollfd p {
        fd, POLLIN, 0
    };
    char buffer[256];
    if (::poll(&p, 1, timeoutMs) <= 0) return "";
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    return n > 0 ? TextOf(buffer, static_cast<int>(n)) : "";
}

// The attacker's fake client: pipes it makes for anyone to use (mode 0666,
// as clients of old made them), and the shared pipes it opened.
struct FakeClient {
    std::string dataPath, alertPath;
    int data = -1, alert = -1, request = -1, answer = -1;

    FakeClient(const std::string& tmp, long pid)
        : dataPath(tmp + "/d_client." + std::to_string(pid)), alertPath(tmp + "/a_client." + std::to_string(pid)) {
        for (auto* p : {&dataPath, &alertPath}) {
            ::mkfifo(p->c_str(), 0600);
            ::chmod(p->c_str(), 0666);
        }
        data = OpenPipe(dataPath, O_RDWR);
        alert = OpenPipe(alertPath, O_RDWR);
    }
    bool Announce(const std::string& tmp) {
        int d = OpenPipe(tmp + "/pub_dlisten", O_WRONLY), a = OpenPipe(tmp + "/pub_alisten", O_WRONLY);
        bool ok = WriteText(d, dataPath) && WriteText(a, alertPath);
        ::close(d);
        ::close(a);
        return ok;
    }
    // Once greeted: opens "d_fifo" and "a_fifo" as they stand, and answers.
    bool Answer(const std::string& tmp) {
        for (int fd : {request, answer})
            if (fd >= 0) ::close(fd);
        request = OpenPipe(tmp + "/d_fifo", O_WRONLY);
        answer = OpenPipe(tmp + "/a_fifo", O_WRONLY);
        return WriteText(request, "CLIENT_CONNECTED") && WriteText(answer, "CLIENT_CONNECTED");
    }
};

class PipeAttackTest : public ::testing::Test {
protected:
    void SetUp() override {
        bool ci = getenv("CI") && std::string(getenv("CI")) == "true";
        bool known = UserOf("pelorn", &serverUser_) && UserOf("nobody", &honestUser_);
        if (geteuid() != 0 || !known) {
            if (ci) FAIL() << "needs root and the users pelorn and nobody";
            GTEST_SKIP() << "needs root and the users pelorn and nobody";
        }
        // The working directory holds the rendezvous locks and every end's
        // log; the pipe directory is shared and sticky.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
        ASSERT_EQ(::chmod(dir.TmpPath().c_str(), 01777), 0);
        ServerStart start;
        start.uid = serverUser_.uid;
        start.gid = serverUser_.gid;
        server_ = std::make_unique<ServerChild>(dir, serverArgs_, 0, 0, start);
        ASSERT_TRUE(server_->Ready()) << server_->FirstLine() << "\n" << server_->Log();
    }

    std::string Tmp() const { return dir.TmpPath(); }
    std::unique_ptr<UserChild> Attacker(const std::function<int(Lines&)>& body) {
        return std::make_unique<UserChild>(dir.Path(), attackerUser_, body);
    }
    std::unique_ptr<UserChild> Honest() { return std::make_unique<UserChild>(dir.Path(), honestUser_, HonestClient); }
    std::string ClientLog(const UserChild& c) const { return dir.Read("client." + std::to_string(c.Pid()) + ".err"); }

    // Starts the honest client: its attach time in ms, or -1 (failed).
    long Attach(UserChild& honest) {
        long long start = NowMs();
        honest.Talk().Send("start");
        std::string line = honest.Talk().Read(20000);
        std::printf("[ figures  ] honest pipe client: %s (%lld ms with its start)\n", line.c_str(),
                    NowMs() - start);
        if (line.rfind("attached ", 0) != 0) return -1;
        return std::atol(line.c_str() + 9);
    }
    // Fresh honest clients attach one after another, each getting its own
    // answer: how many failed to attach; the slowest attach's ms to *slowest.
    int AttachSeveral(int times, long* slowest) {
        int failed = 0;
        for (int i = 0; i < times; ++i) {
            auto honest = Honest();
            long ms = Attach(*honest);
            if (ms < 0) {
                ++failed;
                continue;
            }
            *slowest = std::max(*slowest, ms);
            ExpectOwnAnswer(*honest);
        }
        return failed;
    }
    // Its request gets its one answer.
    void ExpectOwnAnswer(UserChild& honest) {
        honest.Talk().Send("ask");
        std::vector<std::string> replies;
        for (std::string line; (line = honest.Talk().Read(12000)) != "asked" && !line.empty();)
            replies.push_back(line);
        ASSERT_EQ(replies.size(), 1u) << server_->Log();
        EXPECT_NE(replies[0].find(kAnswerHolds), std::string::npos) << replies[0];
    }
    // The alerts it got for true events, one alert each, made by the
    // server command given; each alert holds its event's text.
    std::vector<std::string> TrueAlerts(UserChild& honest, const std::vector<std::string>& events,
                                        const std::string& command = "event ") {
        for (const std::string& e : events)
            EXPECT_EQ(server_->Command(command + e), "ok") << e;
        honest.Talk().Send("alerts " + std::to_string(events.size()));
        std::vector<std::string> alerts;
        for (std::string line; (line = honest.Talk().Read(20000)) != "alerts-done" && !line.empty();)
            alerts.push_back(line);
        return alerts;
    }
    // Attaches within 2 s, gets its own answer and exactly the true alert.
    void ExpectHonestServed(UserChild& honest, const std::string& event = "true event") {
        long ms = Attach(honest);
        ASSERT_GE(ms, 0) << server_->Log() << ClientLog(honest);
        EXPECT_LT(ms, 2000);
        ExpectOwnAnswer(honest);
        std::vector<std::string> alerts = TrueAlerts(honest, {event});
        ASSERT_EQ(alerts.size(), 1u) << server_->Log() << ::testing::PrintToString(alerts);
        EXPECT_NE(alerts[0].find(event), std::string::npos) << alerts[0];
    }

    TempProductDir dir;
    std::vector<std::string> serverArgs_{"--pipes"};
    User serverUser_, honestUser_, attackerUser_{4242, 4242};
    std::unique_ptr<ServerChild> server_;
};

// Pipes planted under the victim's next pipe names are refused by the
// victim with the way out; the next honest client's pipes cannot be opened
// by the attacker while it attaches, and it sees no forged alert.
TEST_F(PipeAttackTest, PlantedClientPipesAreRefusedAndAnHonestClientsPipesAreClosedToOthers) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        long victim = std::atol(lines.Read(20000).c_str());
        FakeClient planted(tmp, victim);
        lines.Send("planted");
        long next = std::atol(lines.Read(20000).c_str());
        std::string data = tmp + "/d_client." + std::to_string(next), alert = tmp + "/a_client." + std::to_string(next);
        int opened = 0, denied = 0;
        while (lines.Read(2).empty()) {
            // A forged alert for whoever took the planted pipes.
            WriteText(planted.alert, "021|1|vantix|0|0|0|0|210~Low Battery|");
            for (const std::string& path : {data, alert})
                for (int flags : {O_WRONLY, O_RDONLY, O_RDWR}) {
                    int fd = OpenPipe(path, flags);
                    if (fd >= 0) {
                        ++opened;
                        WriteText(fd, "021|1|vantix|0|0|0|0|210~Low Battery|");
                        ::close(fd);
                    } else if (errno == EACCES) {
                        ++denied;
                    }
                }
        }
        lines.Send("opened " + std::to_string(opened) + " denied " + std::to_string(denied));
        return 0;
    });
    auto victim = Honest();
    attacker->Talk().Send(std::to_string(victim->Pid()));
    ASSERT_EQ(attacker->Talk().Read(5000), "planted");
    EXPECT_EQ(Attach(*victim), -1);
    std::string log = ClientLog(*victim);
    EXPECT_NE(log.find("is taken by a file that is not this client's pipe"), std::string::npos) << log;
    EXPECT_NE(log.find("Others share the pipe directory " + Tmp() + "; set TMPDIR to a directory of your own"),
              std::string::npos)
        << log;

    auto honest = Honest();
    attacker->Talk().Send(std::to_string(honest->Pid()));
    ExpectHonestServed(*honest);
    attacker->Talk().Send("stop");
    std::string tried = attacker->Talk().Read(5000);
    EXPECT_EQ(tried.rfind("opened 0 denied ", 0), 0u) << tried;
    EXPECT_GT(std::atoi(tried.c_str() + 16), 0) << "the attacker never saw the honest client's pipes";
}

// The pipe directory on a file system that keeps no ACLs (ramfs, mounted
// here in a mount namespace of the test's own): a client cannot let the
// server's user alone into its pipes, so it refuses the directory and says
// so. Where no mount namespace can be made here, there is nothing to try.
class NoAclDirectoryTest : public PipeAttackTest {
protected:
    void SetUp() override {
        mounted_ = geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("ramfs", dir.TmpPath().c_str(), "ramfs", 0, nullptr) == 0;
        if (!mounted_) GTEST_SKIP() << "no mount namespace here";
        PipeAttackTest::SetUp();
    }
    void TearDown() override {
        server_.reset();
        if (mounted_) ::umount2(dir.TmpPath().c_str(), MNT_DETACH);
    }
    bool mounted_ = false;
};

TEST_F(NoAclDirectoryTest, AClientRefusesASharedDirectoryThatCannotKeepItsPipesToItAndTheServer) {
    auto honest = Honest();
    EXPECT_EQ(Attach(*honest), -1);
    std::string log = ClientLog(*honest);
    EXPECT_NE(log.find("The pipe directory " + Tmp() +
                       " cannot keep this client's pipes to it and the server's user"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("set TMPDIR to a directory of your own and run the server as yourself or root"),
        std::string::npos)
        << log;
    EXPECT_EQ(server_->LogLines("attached"), 0) << server_->Log();
}

// A fake client announcing pid 1 with pipes it holds, again and again,
// never answering its greeting: its handshake runs out and holds up nobody.
TEST_F(PipeAttackTest, AFakeClientThatNeverAnswersHoldsUpNoHonestClient) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        FakeClient hog(tmp, 1);
        bool told = false;
        while (lines.Read(100).empty() && lines.Fd() >= 0) {
            hog.Announce(tmp);
            if (!told && ReadText(hog.data, 0) == "SERVER_CONNECTED") {
                lines.Send("greeted");
                told = true;
            }
        }
        return 0;
    });
    ASSERT_EQ(attacker->Talk().Read(10000), "greeted") << server_->Log();
    auto honest = Honest();
    ExpectHonestServed(*honest);
}

// One user's fake clients, each attached in turn, fill no more than that
// user's share of the slots.
TEST_F(PipeAttackTest, OneUsersFakeClientsTakeOnlyThatUsersShareOfTheSlots) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        std::vector<std::unique_ptr<FakeClient>> fakes;
        int attached = 0, refused = 0;
        // Until two in a row are not greeted (each is greeted after the
        // client's pause, or never).
        for (long pid = 900001; pid < 900001 + 16 && refused < 2; ++pid) {
            fakes.push_back(std::make_unique<FakeClient>(tmp, pid));
            FakeClient& f = *fakes.back();
            if (f.Announce(tmp) && ReadText(f.data, 1500) == "SERVER_CONNECTED" && f.Answer(tmp))
                ++attached;
            else
                ++refused;
        }
        lines.Send("greeted " + std::to_string(attached));
        lines.Read(60000);
        return 0;
    });
    std::string done = attacker->Talk().Read(30000);
    ASSERT_EQ(done.rfind("greeted ", 0), 0u) << done;
    // Its clients beyond its share are refused (one still handshaking when
    // the next comes is refused as well).
    EXPECT_LE(std::atoi(done.c_str() + 8), static_cast<int>(PipeServer::kMaxPerUser))
        << server_->Log();
    EXPECT_GE(std::atoi(done.c_str() + 8), 1) << server_->Log();
    EXPECT_GE(server_->LogLines("that user holds 4 pipe clients already") +
                  server_->LogLines("announced already"),
              1)
        << server_->Log();
    auto honest = Honest();
    ExpectHonestServed(*honest);
}

// Reading the shared pipes (to take the next client's greeting answer and
// requests) is closed to other users.
TEST_F(PipeAttackTest, NobodyButTheServerReadsItsPipes) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        int opened = 0;
        long stolen = 0;
        std::vector<int> held;
        while (lines.Read(5).empty()) {
            for (const char* name : {"d_fifo", "a_fifo", "pub_dlisten", "pub_alisten"})
                for (int flags : {O_RDONLY, O_RDWR}) {
                    int fd = OpenPipe(tmp + "/" + name, flags);
                    if (fd >= 0) {
                        ++opened;
                        held.push_back(fd);
                    }
                }
            char buffer[4096];
            for (int fd : held) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) stolen += n;
            }
        }
        lines.Send("opened " + std::to_string(opened) + " stole " + std::to_string(stolen));
        return 0;
    });
    auto honest = Honest();
    ExpectHonestServed(*honest);
    attacker->Talk().Send("stop");
    EXPECT_EQ(attacker->Talk().Read(5000), "opened 0 stole 0");
}

// Another user tries all along to open the pipes named "d_fifo" and
// "a_fifo" (a client's request pipe and alert answer pipe once it is
// greeted), to write into them a byte without a NUL, Sets with the
// client's first request ids and a flood of 64 KiB: none opens, before,
// during or after the honest client's rendezvous, and the client is served
// its own answers and true alerts.
TEST_F(PipeAttackTest, NobodyElseOpensAClientsRequestPipeBeforeDuringOrAfterItsGreeting) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        long opened = 0, denied = 0;
        std::vector<std::string> forged;
        for (int id = 0; id < 4; ++id)
            forged.push_back("042|1|vantix|" + std::to_string(id) + "|0|0|0|210~Low Battery|");
        std::string flood(64 * 1024, 'x');
        while (lines.Read(2).empty()) {
            for (const char* name : {"d_fifo", "a_fifo"}) {
                int fd = OpenPipe(tmp + "/" + name, O_WRONLY);
                if (fd < 0) {
                    if (errno == EACCES) ++denied;
                    continue;
                }
                ++opened;
                (void)!::write(fd, "x", 1);
                for (const std::string& f : forged) WriteText(fd, f);
                (void)!::write(fd, flood.data(), flood.size());
                ::close(fd);
            }
        }
        lines.Send("opened " + std::to_string(opened) + " denied " + std::to_string(denied));
        return 0;
    });
    usleep(100000);
    auto honest = Honest();
    ExpectHonestServed(*honest, "while attacked");
    auto second = Honest();
    ExpectHonestServed(*second, "second while attacked");
    ExpectOwnAnswer(*honest);
    attacker->Talk().Send("stop");
    std::string tried = attacker->Talk().Read(5000);
    EXPECT_EQ(tried.rfind("opened 0 denied ", 0), 0u) << tried;
    EXPECT_GT(std::atol(tried.c_str() + 16), 0) << tried;
    EXPECT_EQ(server_->LogLines(" dropped: "), 0) << server_->Log();
    EXPECT_EQ(server_->LogLines("stray"), 0) << server_->Log();
}

// Another user attaches and leaves as fast as it can, from four processes
// at once: two with the client link's rendezvous, two with fresh pipes each
// time that answer at once when greeted. Every honest attach is answered,
// in its turn, and one user's attach and leave lines are logged at a
// bounded rate. PELORIN_CHURN_TRIES sets the number of honest tries (the
// figure is printed).
TEST_F(PipeAttackTest, AnotherUsersAttachAndLeaveChurnLosesNoHonestAnnouncement) {
    int tries = getenv("PELORIN_CHURN_TRIES") ? std::atoi(getenv("PELORIN_CHURN_TRIES")) : 4;
    std::string tmp = Tmp();
    std::vector<std::unique_ptr<UserChild>> churners;
    for (long worker = 0; worker < 4; ++worker)
        churners.push_back(Attacker([tmp, worker](Lines& lines) {
            ErrorLogger quiet;
            quiet.Set(ErrorLogger::kLogFile, "/dev/null");
            long sessions = 0;
            for (long pid = 800000 + worker * 10000; lines.Read(1).empty() && lines.Fd() >= 0; ++pid) {
                if (worker < 2) {
                    FifoClientChannels ch;
                    if (FifoClientAttach(&ch) == 0 && FifoClientConnect(&ch) == 0) ++sessions;
                    continue;
                }
                FakeClient f(tmp, pid);
                if (f.Announce(tmp) && ReadText(f.data, 1500) == "SERVER_CONNECTED" && f.Answer(tmp))
                    ++sessions;
                for (const std::string& p : {f.dataPath, f.alertPath}) ::unlink(p.c_str());
                for (int fd : {f.data, f.alert, f.request, f.answer})
                    if (fd >= 0) ::close(fd);
            }
            lines.Send("sessions " + std::to_string(sessions));
            return 0;
        }));
    usleep(300000);
    long long start = NowMs();
    int failed = 0;
    for (int i = 0; i < tries; ++i) {
        auto honest = Honest();
        if (Attach(*honest) < 0) {
            ++failed;
            continue;
        }
        ExpectOwnAnswer(*honest);
    }
    long sessions = 0;
    for (auto& c : churners) {
        c->Talk().Send("stop");
        std::string line = c->Talk().Read(5000);
        sessions += std::atol(line.c_str() + 9);
    }
    double seconds = static_cast<double>(NowMs() - start) / 1000.0;
    std::printf("[ figures  ] churn of %ld attacker sessions in %.1f s: %d of %d honest attaches "
                "failed\n",
                sessions, seconds, failed, tries);
    EXPECT_EQ(failed, 0) << server_->Log();
    EXPECT_GT(sessions, 0);
    EXPECT_LE(server_->LogLines("attached; its pipes belong to uid 4242"), 1) << server_->Log();
    EXPECT_LE(server_->LogLines("(uid 4242)"), 1) << server_->Log();
}

// Writes each path into its listen pipe ("d_client" paths into the data
// one, the rest into the alert one), as an attacker does.
void AnnounceAll(const std::string& tmp, const std::vector<std::string>& paths) {
    int d = OpenPipe(tmp + "/pub_dlisten", O_WRONLY), a = OpenPipe(tmp + "/pub_alisten", O_WRONLY);
    for (const std::string& path : paths)
        WriteText(path.find("/d_client.") != std::string::npos ? d : a, path);
    for (int fd : {d, a})
        if (fd >= 0) ::close(fd);
}

// Users who each keep announcing four pipes of their own, every 1 ms, hold
// no place another user's client needs: pipes that no process reads are
// never announced, and what processes of theirs hold open fills at most
// the places of the users who can hold every client slot, which leaves
// room.
struct FillCase {
    const char* name;
    bool held;  // a process of theirs reads the pipes
    bool whole; // the alert paths too
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class FillPlacesTest : public PipeAttackTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillPlacesTest, FourUsersAnnouncingTheirOwnPipesKeepNoOneOut) {
    const FillCase& c = GetParam();
    std::string tmp = Tmp();
    const uid_t users = PipeServer::kMaxClients / PipeServer::kMaxPerUser;
    std::vector<std::unique_ptr<UserChild>> fillers;
    for (uid_t uid = 4251; uid < 4251 + users; ++uid)
        fillers.push_back(std::make_unique<UserChild>(dir.Path(), User{uid, uid}, [tmp, uid, c](Lines& lines) {
            std::vector<std::string> paths;
            for (long n = 0; n < static_cast<long>(PipeServer::kMaxPerUser); ++n) {
                std::string number = std::to_string(700000 + uid * 10 + n);
                for (const char* name : {"/d_client.", "/a_client."}) {
                    std::string path = tmp + name + number;
                    // Open to anyone, the server's user too, as clients of
                    // old made them.
                    if (::mkfifo(path.c_str(), 0600) != 0 || ::chmod(path.c_str(), 0666) != 0) return 3;
                    if (c.held && OpenPipe(path, O_RDWR) < 0) return 4;
                    if (c.whole || name[1] == 'd') paths.push_back(path);
                }
            }
            lines.Send("announcing");
            for (long writes = 0;; ++writes) {
                AnnounceAll(tmp, paths);
                usleep(1000);
            }
        }));
    for (auto& f : fillers)
        ASSERT_EQ(f->Talk().Read(5000), "announcing");
    usleep(300000);
    long slowest = 0;
    int failed = AttachSeveral(3, &slowest);
    std::printf("[ figures  ] %u users announcing %s: %d of 3 honest attaches failed, slowest %ld ms\n",
                users, c.name, failed, slowest);
    EXPECT_EQ(failed, 0) << server_->Log();
    // Reader-less pipes delay nobody; live ones are greeted and never
    // answer, and their users wait for that before their next.
    if (!c.held) {
        EXPECT_LT(slowest, 2000);
    }
    EXPECT_EQ(server_->LogLines("announcement places are taken"), 0) << server_->Log();
}

const FillCase kFills[] = {
    {"the data paths of pipes no process reads", false, false},
    {"both paths of pipes no process reads", false, true},
    {"both paths of pipes a process of theirs reads", true, true},
};

INSTANTIATE_TEST_SUITE_P(Fills, FillPlacesTest, ::testing::ValuesIn(kFills),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Pipes a user's clients left behind (no process reads them; their numbers
// name live processes, so nothing sweeps them away), announced by another
// user every 1 ms, cost that user none of its announcements.
TEST_F(PipeAttackTest, AnotherUserAnnouncingAUsersLeftoversLocksThatUserOutOfNothing) {
    std::string tmp = Tmp();
    std::vector<std::string> paths;
    for (pid_t pid : {pid_t(1), getpid(), getppid(), server_->Pid()}) {
        for (const char* name : {"/d_client.", "/a_client."}) {
            std::string path = tmp + name + std::to_string(pid);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            ASSERT_EQ(::chown(path.c_str(), honestUser_.uid, honestUser_.gid), 0);
            // As its client left it: the server's user let in.
            int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(GrantPipeUser(fd, serverUser_.uid), 0);
            ::close(fd);
            paths.push_back(path);
        }
    }
    auto attacker = Attacker([tmp, paths](Lines& lines) {
        lines.Send("announcing");
        for (;;) {
            AnnounceAll(tmp, paths);
            usleep(1000);
        }
        return 0;
    });
    ASSERT_EQ(attacker->Talk().Read(5000), "announcing");
    usleep(300000);
    for (int i = 0; i < 3; ++i) {
        auto honest = Honest();
        long ms = Attach(*honest);
        ASSERT_GE(ms, 0) << server_->Log() << ClientLog(*honest);
        EXPECT_LT(ms, 2000);
        ExpectOwnAnswer(*honest);
    }
    EXPECT_EQ(server_->LogLines("announced already"), 0) << server_->Log();
    EXPECT_EQ(server_->LogLines("no process reads it"), 1) << server_->Log();
}

// Another user copies every client pipe path it finds into the listen pipes,
// every 1 ms, while one client process attaches again and again, 900 ms
// apart, under the same pipe names: each attach is served, and its first
// request answered.
TEST_F(PipeAttackTest, CopiesOfEveryAnnouncementCostAClientAttachingAgainNoSession) {
    std::string tmp = Tmp();
    auto copier = Attacker([tmp](Lines& lines) {
        lines.Send("copying");
        for (;;) {
            std::vector<std::string> paths;
            if (DIR* d = ::opendir(tmp.c_str())) {
                while (struct dirent* e = ::readdir(d))
                    if (std::strncmp(e->d_name, "d_client.", 9) == 0 ||
                        std::strncmp(e->d_name, "a_client.", 9) == 0)
                        paths.push_back(tmp + "/" + e->d_name);
                ::closedir(d);
            }
            AnnounceAll(tmp, paths);
            usleep(1000);
        }
        return 0;
    });
    ASSERT_EQ(copier->Talk().Read(5000), "copying");
    auto honest = Honest();
    ASSERT_GE(Attach(*honest), 0) << server_->Log() << ClientLog(*honest);
    ExpectOwnAnswer(*honest);
    const int kAgain = 10;
    int failed = 0;
    for (int i = 0; i < kAgain; ++i) {
        usleep(900000);
        honest->Talk().Send("reattach");
        std::string line = honest->Talk().Read(20000);
        if (line.rfind("attached ", 0) != 0) {
            ++failed;
            continue;
        }
        ExpectOwnAnswer(*honest);
    }
    std::printf("[ figures  ] %d of %d attaches again failed under copies of every announcement\n",
                failed, kAgain);
    EXPECT_EQ(failed, 0) << server_->Log() << ClientLog(*honest);
    EXPECT_EQ(server_->LogLines("Unable to verify"), 0) << server_->Log();
}

// A stream of NULs written into both listen pipes as fast as they take it is
// junk like any other: the listen pipes rest after it, it is logged once,
// and an honest client attaches. The server's time it costs is shown.
TEST_F(PipeAttackTest, AStreamOfNulsIsJunkLikeAnyOther) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        int fds[] = {OpenPipe(tmp + "/pub_dlisten", O_WRONLY), OpenPipe(tmp + "/pub_alisten", O_WRONLY)};
        const std::string nuls(4096, '\0');
        lines.Send("writing");
        for (;;) {
            struct pollfd p[2] = {{fds[0], POLLOUT, 0}, {fds[1], POLLOUT, 0}};
            ::poll(p, 2, 10);
            for (int fd : fds)
                (void)!::write(fd, nuls.data(), nuls.size());
        }
        return 0;
    });
    ASSERT_EQ(attacker->Talk().Read(5000), "writing");
    auto cpu = [this] {
        std::ifstream in("/proc/" + std::to_string(server_->Pid()) + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && in >> field; ++i)
            if (i >= 14) ticks += std::atol(field.c_str());
        return ticks;
    };
    long before = cpu();
    long long start = NowMs();
    auto honest = Honest();
    ASSERT_GE(Attach(*honest), 0) << server_->Log() << ClientLog(*honest);
    ExpectOwnAnswer(*honest);
    usleep(1000000);
    double share = 100.0 * static_cast<double>(cpu() - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
                   (static_cast<double>(NowMs() - start) / 1000.0);
    std::printf("[ figures  ] NULs as fast as they go: the server took %.0f %% of a core\n", share);
    EXPECT_EQ(server_->LogLines("refused client pipe paths"), 1) << server_->Log();
}

// Another user writes bytes without a NUL into both listen pipes, as often
// as every 1 ms or as seldom as every 5 s: one byte, the start of a client
// pipe path, and now and then a text longer than the server keeps. Each
// honest announcement written after them is still found: every attach
// succeeds, and the junk leaves a bounded trace in the log.
class StrayBytesTest : public PipeAttackTest, public ::testing::WithParamInterface<int> {};

TEST_P(StrayBytesTest, AnHonestAnnouncementIsFoundAfterAnotherUsersStrayBytesInTheListenPipes) {
    const int every = GetParam();
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp, every](Lines& lines) {
        int data = OpenPipe(tmp + "/pub_dlisten", O_WRONLY), alert = OpenPipe(tmp + "/pub_alisten", O_WRONLY);
        if (data < 0 || alert < 0) return 3;
        const std::string longJunk(PipeServer::kReadSize + 1000, 'y');
        long writes = 0;
        bool told = false;
        do {
            for (int fd : {data, alert}) {
                std::string junk = "x";
                if (writes % 3 == 1) junk = tmp + (fd == data ? "/d_client.7" : "/a_client.7");
                if (writes % 100 == 2) junk = longJunk;
                if (::write(fd, junk.data(), junk.size()) > 0) ++writes;
            }
            if (!told) lines.Send("writing");
            told = true;
        } while (lines.Read(every).empty() && lines.Fd() >= 0);
        lines.Send("wrote " + std::to_string(writes));
        return 0;
    });
    ASSERT_EQ(attacker->Talk().Read(5000), "writing");
    // Six attaches take longer than 5 s: the seldom writer's second burst
    // meets one of them too.
    long slowest = 0;
    int failed = AttachSeveral(6, &slowest);
    attacker->Talk().Send("stop");
    std::string wrote = attacker->Talk().Read(5000);
    std::printf("[ figures  ] stray bytes every %d ms (%s): %d of 6 honest attaches failed, slowest "
                "%ld ms\n",
                every, wrote.c_str(), failed, slowest);
    EXPECT_EQ(failed, 0) << server_->Log();
    EXPECT_EQ(wrote.rfind("wrote ", 0), 0u) << wrote;
    EXPECT_LE(server_->LogLines("refused client pipe paths"), 1) << server_->Log();
    EXPECT_LT(server_->Log().size(), 4096u) << server_->Log().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Every, StrayBytesTest, ::testing::Values(1, 100, 5000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

// Files planted where the server once made its next request pipe, and
// beside its pipes, block no handshake.
TEST_F(PipeAttackTest, FilesPlantedInThePipeDirectoryBlockNoHandshake) {
    std::string tmp = Tmp();
    auto attacker = Attacker([tmp](Lines& lines) {
        bool ok = true;
        for (const char* name : {"d_fifo.next", "a_fifo.next", "d_fifo.0", "a_fifo.1"}) {
            int fd = ::open((tmp + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ok = ok && fd >= 0;
            ::close(fd);
        }
        lines.Send(ok ? "planted" : "not planted");
        lines.Read(60000);
        return 0;
    });
    ASSERT_EQ(attacker->Talk().Read(5000), "planted");
    auto first = Honest();
    ExpectHonestServed(*first, "first");
    auto second = Honest();
    ExpectHonestServed(*second, "second");
}

// The server with its TCP front end too, where a network namespace of its
// own can be made here (as root: the namespace runner maps one uid only).
// Without one the pipes are tried alone.
class PipeFloodTest : public PipeAttackTest {
protected:
    void SetUp() override {
        tcp_ =
            geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up") == 0;
        if (tcp_)
            serverArgs_.push_back("--tcp");
        else
            std::printf(
                "[ note     ] no network namespace here: the flood meets the pipes alone\n");
        PipeAttackTest::SetUp();
    }
    bool tcp_ = false;
};

// Texts flooding the listen pipe (short ones as fast as they go, and long
// ones that keep it full) cost the server little, leave a bounded trace in
// its log, and hold up neither an honest pipe client nor TCP.
TEST_F(PipeFloodTest, AFloodOfAnnouncementsIsLoggedOnceAndHoldsUpNoHonestClient) {
    std::unique_ptr<RawClient> tcp;
    if (tcp_) {
        tcp = std::make_unique<RawClient>("127.0.0.1", kDataPort);
        ASSERT_EQ(HonestLogin(*tcp, HashOf(kPassword, kSalt)), Verdict::Granted);
    }
    std::string tmp = Tmp();
    auto flood = [tmp](const std::string& junk) {
        return [tmp, junk](Lines& lines) {
            int fd = OpenPipe(tmp + "/pub_dlisten", O_WRONLY);
            long sent = 0;
            long long end = NowMs() + 4000;
            while (NowMs() < end) {
                if (WriteText(fd, junk)) {
                    ++sent;
                } else {
                    struct pollfd p {
                        fd, POLLOUT, 0
                    };
                    ::poll(&p, 1, 10);
                }
            }
            lines.Send("sent " + std::to_string(sent));
            lines.Read(60000);
            return 0;
        };
    };
    auto attacker = Attacker(flood("x"));
    auto filler = Attacker(flood(std::string(4000, 'x')));
    auto cpu = [&] {
        std::ifstream in("/proc/" + std::to_string(server_->Pid()) + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && in >> field; ++i)
            if (i == 14 || i == 15) ticks += std::atol(field.c_str());
        return ticks;
    };
    long before = cpu();
    usleep(500000); // the flood is under way
    long long slowest = 0;
    for (int i = 0; tcp && i < 10; ++i) {
        long long start = NowMs();
        EXPECT_NE(GetLinkState(*tcp).find("207~"), std::string::npos);
        slowest = std::max(slowest, NowMs() - start);
    }
    if (tcp)
        std::printf("[ figures  ] TCP request under the flood: slowest of 10 answered in %lld ms\n",
                    slowest);
    auto honest = Honest();
    ExpectHonestServed(*honest);
    std::string sent = attacker->Talk().Read(10000), filled = filler->Talk().Read(10000);
    double seconds = static_cast<double>(cpu() - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("[ figures  ] flood of 4 s (%s short and %s long texts): server CPU %.2f s\n",
                sent.c_str() + 5, filled.c_str() + 5, seconds);
    EXPECT_GT(std::atol(sent.c_str() + 5), 10000) << sent;
    EXPECT_EQ(server_->LogLines("refused client pipe paths"), 1);
    EXPECT_LT(server_->Log().size(), 4096u);
}

// A pipe client flooding its own request pipe with texts that are no
// request: the pipe server's line for them is written at most once for its
// user, the flood is served a few texts a turn, and TCP and another pipe
// client are answered meanwhile (the TCP reply times are printed).
TEST_F(PipeFloodTest, AClientsOwnFloodOfJunkIsLoggedOnceAndHoldsUpNoOtherClient) {
    std::unique_ptr<RawClient> tcp;
    if (tcp_) {
        tcp = std::make_unique<RawClient>("127.0.0.1", kDataPort);
        ASSERT_EQ(HonestLogin(*tcp, HashOf(kPassword, kSalt)), Verdict::Granted);
    }
    auto flooder = Honest();
    ASSERT_GE(Attach(*flooder), 0) << server_->Log();
    auto other = std::make_unique<UserChild>(dir.Path(), attackerUser_, HonestClient);
    ASSERT_GE(Attach(*other), 0) << server_->Log();
    flooder->Talk().Send("junk 300000");
    usleep(300000);
    long long slowest = 0, total = 0;
    for (int i = 0; tcp && i < 10; ++i) {
        long long start = NowMs();
        EXPECT_NE(GetLinkState(*tcp).find("207~"), std::string::npos);
        slowest = std::max(slowest, NowMs() - start);
        total += NowMs() - start;
    }
    if (tcp)
        std::printf("[ figures  ] TCP requests under a pipe client's junk flood: mean %lld ms, "
                    "slowest %lld ms\n",
                    total / 10, slowest);
    ExpectOwnAnswer(*other);
    std::string junked = flooder->Talk().Read(20000);
    std::printf("[ figures  ] pipe client's flood: %s\n", junked.c_str());
    EXPECT_GT(std::atol(junked.c_str() + 7), 1000) << junked;
    // The pipe server's own line and the codec's line for them are each
    // rated per user: the flood leaves a few lines, not one per junk text.
    EXPECT_LE(server_->LogLines("a request not answered"), 1) << server_->Log().substr(0, 2000);
    EXPECT_LE(server_->LogLines("not decoded"), 1) << server_->Log().substr(0, 2000);
    EXPECT_LT(server_->Log().size(), 4096u) << server_->Log().substr(0, 2000);
}

// A burst of alerts larger than a pipe holds, to a client that reads them
// only afterwards, reaches it whole.
TEST_F(PipeAttackTest, ABurstOfAlertsReachesAPipeClientWhole) {
    auto honest = Honest();
    long ms = Attach(*honest);
    ASSERT_GE(ms, 0) << server_->Log();
    std::vector<std::string> events;
    for (int i = 0; i < 400; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "burst %03d ", i);
        events.push_back(head + std::string(290, 'e'));
    }
    long long start = NowMs();
    // Each an alert of the last events' text, as an event's alert is.
    std::vector<std::string> alerts = TrueAlerts(*honest, events, "alert 5007 ");
    std::printf("[ figures  ] 400 alerts of about 330 bytes sent and read in %lld ms\n", NowMs() - start);
    ASSERT_EQ(alerts.size(), events.size()) << server_->Log();
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_NE(alerts[i].find(events[i]), std::string::npos) << i;
    EXPECT_EQ(server_->LogLines(" dropped: "), 0) << server_->Log();
    ExpectOwnAnswer(*honest);
}

} // namespace
