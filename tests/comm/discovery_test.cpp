// Server discovery: answers parsed into entries, the events they raise,
// ageing on the fake clock, and whole cycles over real UDP inside the test's
// own network namespace.
#include "comm/discovery/binderyloop.h"
#include "comm/discovery/unixbinderyentry.h"
#include "comm/discovery/unixclientbindery.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Counts decimal digits, with 0 counted as one digit.
int Digits(size_t n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// A GCIP message: the body (from its first "|") with its length prefix.
std::string Gcip(const std::string& body) {
    // The prefix counts itself: a 95-byte body gives 97, padded to three digits as 098 for 98
    // bytes; a 998-byte body gives 1001, whose fourth digit pushes it to 1002.
    size_t total = body.size() + Digits(body.size());
    int d = Digits(body.size());
    if (Digits(total) > d) {
        ++total;
        ++d;
    }
    // Prefixes shorter than three digits are zero-padded, and the padding is counted in the total.
    if (d < 3) total += 3 - d;
    char prefix[16];
    snprintf(prefix, sizeof prefix, d < 3 ? "%03zu" : "%zu", total);
    return prefix + body;
}

using Attrs = std::vector<std::pair<int, std::string>>;

// A discovery answer: first item (2011 unless told) with the host as value.
std::string Answer(const std::string& host, const Attrs& attrs, int code = 2011) {
    std::string item = std::to_string(code);
    // Attributes go between the first item's code and its "~host" value, each as a tab, its code,
    // '~' and its value.
    for (const auto& a : attrs) item += "\t" + std::to_string(a.first) + "~" + a.second;
    return Gcip("|1|vantix|9|5|0|0|" + item + "~" + host + "|");
}

// Keeps each event's code and value, a null value as an empty string.
class EventRecorder : public UpdateObj {
public:
    int Update(Event* e) override {
        events.emplace_back(e->GetCode(), e->GetValue() ? e->GetValue() : "");
        return 0;
    }
    std::vector<std::pair<int, std::string>> events;
};

// Each test writes its settings file in the product directory, and bindery and loop are built on
// first use, so a test can change settings before the bindery reads them.
class DiscoveryTest : public ProductDirTest {
protected:
    void SetUp() override {
        WriteSettings("Network", "Yes");
        gProcessManager = &pm_;
        // DiscoveryRetryLimit is global; 3 is where a starting program has it, and Start leaves it
        // at 0.
        DiscoveryRetryLimit = 3;
    }
    void TearDown() override {
        // The bindery goes before the config manager, and the global process manager is cleared so
        // the next test sets its own.
        bindery_.reset();
        config_.reset();
        gProcessManager = nullptr;
    }
    void WriteSettings(const std::string& attached, const std::string& useTcp) {
        // The old config manager is dropped before its file is rewritten, and a new one loads the
        // new values, which CheckNetwork then reads.
        config_.reset();
        dir.Write("pelorin.ini", "[Network]\nSimNetworkAttached=" + attached + "\nUseTCP=" + useTcp + "\n");
        config_ = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
    }
    UnixClientBindery& Bindery() {
        if (!bindery_) {
            bindery_ = std::make_unique<UnixClientBindery>();
            // The recorder hears 7025 when an entry is added, 7027 when its text changes and 7026
            // when it is aged out.
            for (int code : {7025, 7026, 7027}) bindery_->Register(code, &recorder);
        }
        return *bindery_;
    }
    UnixClientBinderyLoop& Loop() {
        // The loop works on this bindery's entry list; tests that need no socket only Merge and
        // Age through it.
        if (!loop_) loop_ = std::make_unique<UnixClientBinderyLoop>(&Bindery());
        return *loop_;
    }
    bool HasCodec() { return Bindery().GetProtocol() != nullptr; }
    int EntryCount() { return Bindery().GetEntryList()->Count(); }
    UnixBinderyEntry* FirstEntry() { return dynamic_cast<UnixBinderyEntry*>(Bindery().GetEntryList()->First()); }

    // The port the bindery's socket is bound to.
    int ClientPort() {
        struct sockaddr_in a = {};
        socklen_t n = sizeof a;
        // Gives -1 when the socket's name can't be read.
        if (getsockname(Bindery().GetSocket()->GetFd(), reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
        return ntohs(a.sin_port);
    }
    // Sends a datagram to the bindery's socket from the given local address.
    void SendToClient(const std::string& data, const char* from = "127.0.0.1") {
        // The sender binds the given address with port 0, so the bindery sees the answer come from
        // that address; every 127.0.0.x address is loopback on Linux.
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        // A failing ASSERT here returns from this helper only, not from the test.
        ASSERT_GE(fd, 0);
        struct sockaddr_in local = {};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        struct sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(ClientPort()));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        EXPECT_EQ(sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(data.size()));
        close(fd);
    }

    EventRecorder recorder;

private:
    ProcessManager pm_{ProcessManager::OnePass};
    std::unique_ptr<IniConfigManager> config_;
    std::unique_ptr<UnixClientBindery> bindery_;
    std::unique_ptr<UnixClientBinderyLoop> loop_;
};

// Status flags -------------------------------------------------------------

TEST_F(DiscoveryTest, StatusTextTakesTheFirstMatchingRowAndMarksTroubleOnly) {
    // Rows are checked one flags value at a time; when several bits are set the first matching row
    // wins, as 0x8|0x400 reading Calibrating Run Time rather than Shutting Down shows. Trouble
    // marks "! ", unknown status "? ", and 16385 reads On Battery though 16384 alone is not
    // trouble.
    struct {
        int flags;
        const char* text;
        const char* mark;
    } rows[] = {
        {0, "On Line", "  "},
        {0x80 | 0x1, "Alarm Test In Progress", "  "},
        {0x20, "Self Test In Progress", "  "},
        {0x8 | 0x400, "Calibrating Run Time", "  "},
        {0x400, "Shutting Down", "! "},
        {0x200 | 0x1, "Abnormal Condition Detected", "! "},
        {3, "Low Battery", "! "},
        {2, "Has a Bad Battery", "! "},
        {1, "On Battery", "! "},
        {16385, "On Battery", "! "},
        {0x100, "Overloaded", "! "},
        {0x4, "Liftara Activated", "! "},
        {0x800, "On Bypass", "! "},
        {0x1000, "On Bypass", "! "},
        {0x2000 | 0x10, "On Bypass", "! "},
        {0x10, "Needs a New Battery", "! "},
        {16384, "Simulating Power Failure", "  "},
        {0x8000, "Status Unknown", "? "},
        {0x40, "Status Unknown", "? "},
    };
    for (const auto& r : rows) {
        std::string text, mark = "  ";
        EXPECT_EQ(Loop().StatusText(r.flags, &text, &mark), 0);
        EXPECT_EQ(text, r.text) << r.flags;
        EXPECT_EQ(mark, r.mark) << r.flags;
    }
}

// Entries, merging and ageing ---------------------------------------------

TEST_F(DiscoveryTest, ANewHostIsAddedWith7025AndAChangedTextRenamesItWith7027) {
    ScopedFakeClock fake;
    // The first answer adds alpha with 7025; the same text ten seconds later only moves its stamp;
    // a changed text renames the entry, takes the new salt and raises 7027 with the new name.
    EXPECT_EQ(Loop().Merge(new UnixBinderyEntry("  alpha (M On Line)", "alpha", "ab")), 0);
    ASSERT_EQ(EntryCount(), 1);
    fake.clock.Advance(10);
    EXPECT_EQ(Loop().Merge(new UnixBinderyEntry("  alpha (M On Line)", "alpha", "ab")), 0);
    EXPECT_EQ(FirstEntry()->GetTimeStamp(), fake.clock.Now()) << "the same answer only touches the entry";
    EXPECT_EQ(Loop().Merge(new UnixBinderyEntry("! alpha (M On Battery)", "alpha", "cd")), 0);
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_STREQ(FirstEntry()->GetName(), "! alpha (M On Battery)");
    EXPECT_STREQ(FirstEntry()->GetSalt(), "cd");
    using E = std::pair<int, std::string>;
    EXPECT_EQ(recorder.events, (std::vector<E>{{7025, "  alpha (M On Line)"}, {7027, "! alpha (M On Battery)"}}));
}

TEST_F(DiscoveryTest, AnswersForAKnownHostFromAnotherAddressAreIgnored) {
    auto* first = new UnixBinderyEntry("  alpha (M On Line)", "alpha", "ab");
    first->SetSource("127.0.0.1");
    Loop().Merge(first);
    auto* impostor = new UnixBinderyEntry("  alpha (M Other)", "alpha", "zz");
    impostor->SetSource("127.0.0.9");
    EXPECT_EQ(Loop().Merge(impostor), 0);
    EXPECT_STREQ(FirstEntry()->GetName(), "  alpha (M On Line)");
    EXPECT_STREQ(FirstEntry()->GetSalt(), "ab");
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(DiscoveryTest, MergeWithoutEntryOrNameMakesNothing) {
    // A null entry gives rc::NotBinderyAnswer, an entry without a name returns 0 but adds nothing,
    // and a loop without a bindery refuses any entry.
    EXPECT_EQ(Loop().Merge(nullptr), rc::NotBinderyAnswer);
    EXPECT_EQ(Loop().Merge(new UnixBinderyEntry(nullptr, "alpha", nullptr)), 0);
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_TRUE(recorder.events.empty());
    UnixClientBinderyLoop orphan(nullptr);
    EXPECT_EQ(orphan.Merge(new UnixBinderyEntry("x", "x", nullptr)), rc::NotBinderyAnswer);
}

TEST_F(DiscoveryTest, AnEntryIsAgedOutWith7026OnlyMoreThan30SecondsAfterItsLastAnswer) {
    ScopedFakeClock fake;
    // old is stamped at 0 and young at 20; at 30 old is exactly 30 s old and stays, at 31 it goes
    // with 7026 carrying its display name, and at 61 young, then 41 s old, goes too.
    Loop().Merge(new UnixBinderyEntry("  old (M On Line)", "old", ""));
    fake.clock.Advance(20);
    Loop().Merge(new UnixBinderyEntry("  young (M On Line)", "young", ""));
    fake.clock.Advance(10);
    Loop().Age();
    EXPECT_EQ(EntryCount(), 2) << "exactly 30 seconds is not too old";
    fake.clock.Advance(1);
    Loop().Age();
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_STREQ(FirstEntry()->GetAddressText(), "young");
    EXPECT_EQ(recorder.events.back(), std::make_pair(7026, std::string("  old (M On Line)")));
    fake.clock.Advance(30);
    Loop().Age();
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_EQ(recorder.events.back().first, 7026);
}

TEST_F(DiscoveryTest, TouchKeepsTheStampWhenTheClockAnswersNothing) {
    // A clock reading of 0 is taken as no time, so Touch keeps the stamp of 500.
    ScopedFakeClock fake(500);
    UnixBinderyEntry e("n", "h", nullptr);
    EXPECT_EQ(e.GetTimeStamp(), 500);
    fake.clock.Set(0);
    e.Touch();
    EXPECT_EQ(e.GetTimeStamp(), 500);
}

TEST_F(DiscoveryTest, TheSaltIsFoundByTheExactHostText) {
    // The lookup matches the host text exactly, case included; a null host gives rc::NullArgument.
    Loop().Merge(new UnixBinderyEntry("  Alpha (M On Line)", "Alpha", "$1$abc$"));
    std::string salt;
    EXPECT_EQ(Bindery().FindSalt("Alpha", &salt), 0);
    EXPECT_EQ(salt, "$1$abc$");
    EXPECT_EQ(Bindery().FindSalt("alpha", &salt), rc::NotFound);
    EXPECT_EQ(Bindery().FindSalt(nullptr, &salt), rc::NullArgument);
}

TEST_F(DiscoveryTest, TheServerListIsASnapshotThatOutlivesTheEntries) {
    // With no entries there is no list at all.
    EXPECT_EQ(Bindery().GetServerList(), nullptr);
    ScopedFakeClock fake;
    Loop().Merge(new UnixBinderyEntry("  alpha (M On Line)", "alpha", "ab"));
    // The list holds copies, so ageing the entry out 31 s later leaves the copy's name, address
    // and salt intact.
    std::unique_ptr<ServerList> list = Bindery().GetServerList();
    ASSERT_NE(list, nullptr);
    fake.clock.Advance(31);
    Loop().Age();
    EXPECT_EQ(EntryCount(), 0);
    ASSERT_EQ(list->Count(), 1);
    auto* copy = dynamic_cast<UnixBinderyEntry*>(list->First());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "  alpha (M On Line)");
    EXPECT_STREQ(copy->GetAddressText(), "alpha");
    EXPECT_STREQ(copy->GetSalt(), "ab");
}

// Network check and start -------------------------------------------------

TEST_F(DiscoveryTest, TheNetworkCheckFollowsBothSettingsInAnyCase) {
    // Any case of NONETWORK for attachment or of NO for UseTCP means no network; "nope" is not
    // "no" and passes.
    struct {
        const char* attached;
        const char* useTcp;
        int result;
    } cases[] = {
        {"Network", "Yes", 0},       {"NONETWORK", "Yes", rc::NoNetwork}, {"nonetwork", "Yes", rc::NoNetwork},
        {"Network", "NO", rc::NoNetwork}, {"Network", "no", rc::NoNetwork}, {"Network", "nope", 0},
    };
    for (const auto& c : cases) {
        WriteSettings(c.attached, c.useTcp);
        EXPECT_EQ(Bindery().CheckNetwork(), c.result) << c.attached << " " << c.useTcp;
    }
    // Disabling the bindery makes the check fail even with good settings.
    Bindery().SetDisabled(1);
    WriteSettings("Network", "Yes");
    EXPECT_EQ(Bindery().CheckNetwork(), rc::NoNetwork);
}

TEST_F(DiscoveryTest, WithoutNetworkStartAnswers84AndSendsNothing) {
    // The test listens on the bindery port itself to see whether anything goes out; with no
    // network Start returns rc::NoNetwork, builds no socket, task or list, and the listener times
    // out empty.
    UdpSocket server(NetAddr(), SocketBindAny, SocketBinderyPort);
    ASSERT_EQ(server.Open(), 0);
    ASSERT_EQ(server.Bind(), 0);
    for (const char* useTcp : {"NO", "No"}) {
        WriteSettings("Network", useTcp);
        EXPECT_EQ(Bindery().Start(), rc::NoNetwork);
    }
    WriteSettings("NONETWORK", "Yes");
    EXPECT_EQ(Bindery().Start(), rc::NoNetwork);
    EXPECT_EQ(Bindery().GetSocket(), nullptr);
    EXPECT_EQ(Bindery().GetTask(), nullptr);
    EXPECT_EQ(Bindery().GetServerList(), nullptr);
    char buffer[256];
    int length = sizeof buffer;
    EXPECT_EQ(server.RecvFrom(nullptr, nullptr, buffer, &length, 300), rc::Timeout);
}

TEST_F(DiscoveryTest, StartRunsTheFirstCycleAtOnceAndSchedulesOneEvery5Seconds) {
    UdpSocket server(NetAddr(), SocketBindAny, SocketBinderyPort);
    ASSERT_EQ(server.Open(), 0);
    ASSERT_EQ(server.Bind(), 0);
    ScopedFakeClock fake;
    // Start runs the first cycle before returning: with no answers it waits four times 200 ms,
    // then leaves the task to run every 5 seconds and sets DiscoveryRetryLimit to 0.
    ASSERT_EQ(Bindery().Start(), 0);
    ASSERT_NE(Bindery().GetTask(), nullptr);
    Threadable* task = Bindery().GetTask()->GetTask();
    EXPECT_STREQ(task->GetName(), "Client Bindery");
    EXPECT_EQ(task->GetInterval(), 5);
    EXPECT_EQ(task->GetWakeTime(), fake.clock.Now() + 5);
    EXPECT_EQ(fake.clock.NowMs() % 1000, 800) << "four silent 200 ms waits in the first cycle";
    EXPECT_EQ(DiscoveryRetryLimit, 0);

    char buffer[300];
    int length = sizeof buffer;
    ASSERT_EQ(server.RecvFrom(nullptr, nullptr, buffer, &length, 0), 0);
    // The query read back from the listening socket is 256 bytes; with the codec its header
    // follows the three-digit length prefix and it asks with item 2010 and an empty value.
    EXPECT_EQ(length, 256) << "the query goes out padded to 256 bytes";
    if (HasCodec()) {
        EXPECT_EQ(std::string(buffer).find("|1|vantix|9|"), 3u) << buffer;
        EXPECT_NE(std::string(buffer).find("|2010~|"), std::string::npos) << buffer;
    }

    // A later cycle ends at its first silent wait.
    long long before = fake.clock.NowMs();
    // With the retry limit at 0, a later cycle stops at its first silent 200 ms wait.
    task->Run();
    EXPECT_EQ(fake.clock.NowMs() - before, 200);
    EXPECT_EQ(Bindery().Start(), 0) << "a second start does nothing";
}

TEST_F(DiscoveryTest, AFailedBroadcastSwitchesDiscoveryOffForGoodWhileEntriesStillAge) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    Loop().Merge(new UnixBinderyEntry("  alpha (M On Line)", "alpha", ""));
    WriteSettings("NONETWORK", "Yes"); // the broadcast now fails with 84
    fake.clock.Advance(31);
    // With the new settings this cycle's broadcast fails, which disables the bindery; the cycle
    // still ages out the entry left 31 s before, and good settings afterwards don't bring
    // discovery back.
    Bindery().GetTask()->GetTask()->Run();
    EXPECT_EQ(Bindery().IsDisabled(), 1);
    EXPECT_EQ(EntryCount(), 0);
    WriteSettings("Network", "Yes");
    EXPECT_EQ(Bindery().CheckNetwork(), rc::NoNetwork);
}

// Answers over UDP (need the GCIP codec) -----------------------------------

class AnswerTest : public DiscoveryTest {
protected:
    void SetUp() override {
        DiscoveryTest::SetUp();
        if (!HasCodec()) GTEST_SKIP() << "no GCIP codec in the library";
    }
    // Parses one answer text as if it came from 127.0.0.1.
    int Parse(const std::string& text) { return Loop().ParseReply(text.c_str(), "127.0.0.1"); }
};

TEST_F(AnswerTest, DisplayTextsFollowLinkStateStatusAndModel) {
    // The display reads mark, host, then model and status in parentheses; 301 in 207 replaces
    // model and status with the no-UPS text and marks trouble, a missing 78 reads Unknown UPS
    // Model, a missing or non-numeric 210 reads Status Unknown, an empty host reads Unknown Host,
    // and a non-numeric 207 is not taken as 301.
    struct {
        std::string answer;
        std::string display;
    } cases[] = {
        {Answer("alpha", {{78, "Smart 1400"}, {207, "302"}, {210, "0"}, {40005, "ab"}}), "  alpha (Smart 1400 On Line)"},
        {Answer("alpha", {{78, "Smart 1400"}, {207, "301"}, {210, "1"}}), "! alpha (No UPS Found - Check Cable)"},
        {Answer("alpha", {{78, "M"}, {207, "302"}, {210, "3"}}), "! alpha (M Low Battery)"},
        {Answer("alpha", {{78, "M"}, {210, "16385"}}), "! alpha (M On Battery)"},
        {Answer("alpha", {{78, "M"}, {210, "16384"}}), "  alpha (M Simulating Power Failure)"},
        {Answer("alpha", {{78, "M"}, {210, "0"}}), "  alpha (M On Line)"}, // no 207 counts as 302
        {Answer("alpha", {}), "  alpha (Unknown UPS Model Status Unknown)"},
        {Answer("", {{210, "0"}}), "  Unknown Host (Unknown UPS Model On Line)"},
        {Answer("alpha", {{210, "x1"}, {207, "30a"}}), "  alpha (Unknown UPS Model Status Unknown)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        recorder.events.clear();
        // Clearing the entries makes each case a new host, so each raises exactly one 7025.
        Bindery().GetEntryList()->ClearAndDelete();
        EXPECT_EQ(Parse(c.answer), 0);
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0], std::make_pair(7025, c.display));
    }
}

TEST_F(AnswerTest, AnswersThatAreNotDiscoveryAnswersOrDoNotFitAreLeftOut) {
    // Text that isn't GCIP fails with rc::ReadFailed; the rest parse with 0 but make no entry: a
    // first item other than 2011, a 64-character host, a 129-character salt, and salts with the
    // two prefixes shown.
    EXPECT_EQ(Parse("garbage"), rc::ReadFailed);
    EXPECT_EQ(Parse(Answer("alpha", {{210, "0"}}, 2010)), 0) << "first item other than 2011";
    EXPECT_EQ(Parse(Answer(std::string(64, 'h'), {{210, "0"}})), 0);
    EXPECT_EQ(Parse(Answer("alpha", {{40005, std::string(129, 's')}})), 0);
    EXPECT_EQ(Parse(Answer("alpha", {{40005, "$6$rounds=900000000$salt$"}})), 0);
    EXPECT_EQ(Parse(Answer("alpha", {{40005, "$7$CU..../....salt"}})), 0);
    EXPECT_EQ(EntryCount(), 0);

    // A 63-character host with a 128-character salt is still taken, so these are the widths that
    // fit.
    EXPECT_EQ(Parse(Answer(std::string(63, 'h'), {{40005, std::string(128, 's')}})), 0);
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_EQ(std::string(FirstEntry()->GetSalt()), std::string(128, 's'));
}

TEST_F(AnswerTest, TwoAnswersFromOneHostInOneCycleTouchThenRenameWith7027) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    // Both answers wait on the socket until the cycle runs; the first adds alpha and the second,
    // with another status, renames it with 7027.
    SendToClient(Answer("alpha", {{78, "M"}, {210, "0"}}));
    SendToClient(Answer("alpha", {{78, "M"}, {210, "1"}}));
    Bindery().GetTask()->GetTask()->Run();
    using E = std::pair<int, std::string>;
    EXPECT_EQ(recorder.events, (std::vector<E>{{7025, "  alpha (M On Line)"}, {7027, "! alpha (M On Battery)"}}));
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AnswerTest, ACycleGoesOnListeningAfterAnAnswerItIgnores) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    // The ignored answer does not end the listening, so beta, sent after it, is heard in the same
    // cycle.
    SendToClient(Answer("alpha", {{210, "0"}}, 2010));
    SendToClient(Answer("beta", {{210, "0"}}));
    Bindery().GetTask()->GetTask()->Run();
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_STREQ(FirstEntry()->GetAddressText(), "beta");
}

// The first cycle of the process listens through four silent waits for the
// first answer; once a server has answered, the next silent wait ends it.
TEST_F(AnswerTest, TheFirstCycleEndsAtTheFirstSilenceAfterAServerAnswered) {
    // Both silent cases wait four times 200 ms; once a valid answer has come, one 200 ms wait ends
    // the cycle, the repeated alpha merges into its entry so the burst leaves three, and the limit
    // is 0 after every cycle.
    struct {
        const char* name;
        std::vector<std::string> answers;
        long long waitedMs;
        int entries;
    } cases[] = {
        {"no answer", {}, 800, 0},
        {"only an answer it ignores", {Answer("alpha", {{210, "0"}}, 2010)}, 800, 0},
        {"one server", {Answer("alpha", {{210, "0"}})}, 200, 1},
        {"every server of the burst",
         {Answer("alpha", {{210, "0"}}), Answer("beta", {{210, "1"}}), Answer("alpha", {{210, "0"}}),
          Answer("gamma", {{210, "0"}})},
         200, 3},
    };
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    Threadable* task = Bindery().GetTask()->GetTask();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bindery().GetEntryList()->ClearAndDelete();
        DiscoveryRetryLimit = 3; // as when the program starts
        for (const auto& a : c.answers) SendToClient(a);
        long long before = fake.clock.NowMs();
        task->Run();
        EXPECT_EQ(fake.clock.NowMs() - before, c.waitedMs);
        EXPECT_EQ(EntryCount(), c.entries);
        EXPECT_EQ(DiscoveryRetryLimit, 0);
    }
}

TEST_F(AnswerTest, AnAnswerAfterTheCycleEndedCountsInTheNextCycle) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    Threadable* task = Bindery().GetTask()->GetTask();
    DiscoveryRetryLimit = 3;
    SendToClient(Answer("alpha", {{210, "0"}}));
    // The cycle ends at its first silence after alpha, so beta waits on the socket and is read by
    // the next cycle five seconds on.
    task->Run();
    ASSERT_EQ(EntryCount(), 1);
    SendToClient(Answer("beta", {{210, "0"}})); // a straggler
    fake.clock.Advance(5);
    task->Run();
    EXPECT_EQ(EntryCount(), 2);
    using E = std::pair<int, std::string>;
    EXPECT_EQ(recorder.events.back(), E(7025, "  beta (Unknown UPS Model On Line)"));
}

TEST_F(AnswerTest, AnAnswerOf256BytesOrMoreIsRefusedAndEndsTheCyclesListening) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    // Exactly 255 bytes still counts: fields at their widths fill it.
    std::string host(63, 'h');
    // base is the answer with empty model and salt; the missing bytes go to the model up to 63 and
    // the rest to the salt, keeping both within the widths that fit.
    size_t base = Answer(host, {{78, ""}, {40005, ""}}).size();
    size_t pad = 255 - base;
    ASSERT_LE(pad, 63u + 128u);
    size_t model = pad > 63 ? 63 : pad;
    std::string fits = Answer(host, {{78, std::string(model, 'm')}, {40005, std::string(pad - model, 's')}});
    ASSERT_EQ(fits.size(), 255u);
    SendToClient(fits);
    Bindery().GetTask()->GetTask()->Run();
    ASSERT_EQ(EntryCount(), 1);

    // A different host of the same length with one more salt byte makes 256 bytes; it is refused
    // and ends the listening, so gamma behind it waits for the next cycle.
    std::string tooLong = Answer("b" + host.substr(1), {{78, std::string(model, 'm')}, {40005, std::string(pad - model + 1, 's')}});
    ASSERT_EQ(tooLong.size(), 256u);
    SendToClient(tooLong);
    SendToClient(Answer("gamma", {{210, "0"}}));
    Bindery().GetTask()->GetTask()->Run();
    EXPECT_EQ(EntryCount(), 1) << "the long answer ended the listening";
    Bindery().GetTask()->GetTask()->Run();
    EXPECT_EQ(EntryCount(), 2) << "the next cycle hears the rest";
}

TEST_F(AnswerTest, AServerSilentForMoreThan30SecondsGoesWith7026) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    // The answer arrives after Start's first cycle, so the Run below is the one that stamps alpha.
    SendToClient(Answer("alpha", {{210, "0"}}));
    Threadable* task = Bindery().GetTask()->GetTask();
    task->Run();
    ASSERT_EQ(EntryCount(), 1);
    fake.clock.Advance(30);
    task->Run(); // 30.2 s: the 200 ms wait came before the ageing
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_EQ(recorder.events.back(), std::make_pair(7026, std::string("  alpha (Unknown UPS Model On Line)")));
}

TEST_F(AnswerTest, AnImpostorAddressCannotChangeAKnownHostsSalt) {
    ScopedFakeClock fake;
    ASSERT_EQ(Bindery().Start(), 0);
    SendToClient(Answer("alpha", {{40005, "ab"}}), "127.0.0.1");
    Bindery().GetTask()->GetTask()->Run();
    SendToClient(Answer("alpha", {{40005, "zz"}}), "127.0.0.2");
    Bindery().GetTask()->GetTask()->Run();
    std::string salt;
    ASSERT_EQ(Bindery().FindSalt("alpha", &salt), 0);
    EXPECT_EQ(salt, "ab");
}

} // namespace
