// What the stand-in server offers tests of its clients: the trace of the
// requests it decoded, and the control lines that make it misbehave.
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "server/monitorserver.h"
#include "server/requesttrace.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

namespace {

std::string Encoded(int kind, std::initializer_list<std::pair<int, const char*>> items) {
    TransactionGroup group(kind);
    group.SetCommunity(GcipProtocol::kDefaultCommunity);
    for (auto& item : items) group.AddItem(new TransactionItem(kind, item.first, item.second));
    GcipProtocol codec;
    std::string text;
    EXPECT_EQ(codec.Encode(&group, text), 0);
    return text;
}

} // namespace

TEST(RequestTrace, OneLinePerDecodedRequest) {
    TempProductDir dir;
    {
        RequestTrace trace(dir.File("trace"));
        trace.Record(Encoded(1, {{409, "409"}}));
        trace.Record(Encoded(0, {{1, ""}, {210, ""}}));
        trace.Record("012|garbage!");
    }
    EXPECT_EQ(dir.Read("trace"), "1 409=409\n0 1= 210=\nundecodable\n");
}

TEST(RequestTrace, WithoutAFileNothingIsKept) {
    RequestTrace trace("");
    trace.Record(Encoded(1, {{409, "409"}}));   // no crash, nowhere written
}

TEST(MonitorControl, MisbehaviourLines) {
    TempProductDir dir;
    MonitorServer::Options options;
    options.tcp = options.pipes = options.discovery = false;
    MonitorServer server(options);
    ASSERT_EQ(server.GetStatus(), 0);
    for (const char* ok : {"reply garbage", "reply cut", "reply long", "reply normal"}) EXPECT_EQ(server.Control(ok), 0) << ok;
    for (const char* bad : {"reply", "reply loud", "reply garbage extra"}) EXPECT_EQ(server.Control(bad), rc::InvalidValue) << bad;
    // Nobody to push an alert to.
    EXPECT_EQ(server.Control("rawalert 005|x"), rc::NoDataChannel);
}
