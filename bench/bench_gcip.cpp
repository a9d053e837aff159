// The GCIP codec on the largest message there is: a kind-9 group of event
// settings (items with values and attributes) that fills 999 characters.
// Encoding, decoding as a received message, decoding as a reply, and one
// whole round trip (client encode, server decode and answer, reply read
// back). For an instruction count of one round trip:
//   valgrind --tool=callgrind --toggle-collect='GcipRoundTripOnce*' bench_gcip --benchmark_filter=RoundTrip
// and divide the collected Ir by the calls of GcipRoundTripOnce.
#include "comm/protocols/gcip.h"
#include "server/servercore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Replies go to the first item of their code, so every code appears once:
// the twelve events the server knows, then settings.
void AddItem(TransactionGroup* g, int i) {
    TransactionItem* item;
    if (i < 12) {
        item = new TransactionItem(txkind::Change, 20001 + i, "");
        item->AddAttribute(10002, "LAUS");
        item->AddAttribute(10006, "Utility power failed");
    } else {
        item = new TransactionItem(txkind::Set, 8100 + i, "Utility power failed");
    }
    g->AddItem(item);
}

// As many items as fit, the last value padded to exactly 999 characters.
std::unique_ptr<TransactionGroup> FullGroup(GcipProtocol& p) {
    auto g = std::make_unique<TransactionGroup>(txkind::Change);
    g->SetId(1234);
    std::string text;
    for (int i = 0;; ++i) {
        AddItem(g.get(), i);
        if (p.Encode(g.get(), text) != 0) break;
    }
    Node* tail = g->GetItemList()->GetTail();
    delete tail->GetData();
    g->GetItemList()->RemoveNode(tail);
    p.Encode(g.get(), text);
    auto* last = static_cast<TransactionItem*>(g->GetItemList()->Last());
    std::string pad = last->GetValue();
    pad.append(GcipProtocol::kMaxMessage - text.size(), '.');
    last->SetValue(pad.c_str());
    if (p.Encode(g.get(), text) != 0 || text.size() != GcipProtocol::kMaxMessage) abort();
    return g;
}

void BM_GcipEncodeFull(benchmark::State& state) {
    GcipProtocol p;
    auto g = FullGroup(p);
    for (auto _ : state) {
        int r = p.BuildRequests(g.get());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 999);
}
BENCHMARK(BM_GcipEncodeFull);

void BM_GcipDecodeFull(benchmark::State& state) {
    GcipProtocol p;
    auto g = FullGroup(p);
    std::string text;
    p.Encode(g.get(), text);
    for (auto _ : state) {
        std::unique_ptr<TransactionGroup> back(p.DecodeGroup(text.c_str()));
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 999);
}
BENCHMARK(BM_GcipDecodeFull);

void BM_GcipReplyFull(benchmark::State& state) {
    GcipProtocol p;
    auto g = FullGroup(p);
    std::string text;
    p.Encode(g.get(), text);
    Message m(Message::kEncodedMessage, txkind::Change);
    m.SetReply(text.c_str());
    CurrentGroupScope scope(&p, g.get());
    for (auto _ : state) {
        int r = p.ProcessReply(&m, nullptr, nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 999);
}
BENCHMARK(BM_GcipReplyFull);

} // namespace

// Kept out of line so callgrind can count it alone.
__attribute__((noinline)) int GcipRoundTripOnce(GcipProtocol& client, ServerCore& server, TransactionGroup* g,
                                                std::string& reply) {
    if (client.BuildRequests(g) != 0) return -1;
    auto* m = static_cast<Message*>(g->GetMessageList()->First());
    if (server.Handle(m->GetCommand(), reply) != 0) return -1;
    m->SetReply(reply.c_str());
    CurrentGroupScope scope(&client, g);
    return client.ProcessReply(m, nullptr, nullptr);
}

namespace {

void BM_GcipRoundTripFull(benchmark::State& state) {
    GcipProtocol client;
    ServerCore server;
    auto g = FullGroup(client);
    std::string reply;
    for (auto _ : state) {
        int r = GcipRoundTripOnce(client, server, g.get(), reply);
        if (r != 0) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GcipRoundTripFull);

} // namespace
