/*
 * Decodes each request with a codec whose log sink discards everything, then appends one line per
 * request to the trace file. It flushes after every line, so a reader sees each request as soon as
 * it is recorded.
 */
#include "server/requesttrace.h"

#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"

#include <memory>

RequestTrace::RequestTrace(const std::string& path) {
    codec_.SetLogSink([](const char*) {});
    // An empty path, or a file that fails to open, leaves file_ null, and Record then does
    // nothing. The "e" mode flag asks glibc to open the file close-on-exec.
    if (!path.empty()) file_ = std::fopen(path.c_str(), "ae");
}

RequestTrace::~RequestTrace() {
    if (file_) std::fclose(file_);
}

void RequestTrace::Record(const std::string& request) {
    if (!file_) return;
    std::unique_ptr<TransactionGroup> group(codec_.DecodeGroup(request.c_str()));
    if (!group) {
        std::fprintf(file_, "undecodable\n");
        std::fflush(file_);
        return;
    }
    std::string line = std::to_string(group->GetKind());
    for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = dynamic_cast<TransactionItem*>(n->GetData());
        // Entries that are not transaction items, and items with code 999, are left out of the
        // line. A null value is written as empty.
        if (!item || item->GetCode() == 999) continue;
        std::string value = item->GetValue() ? item->GetValue() : "";
        value = value.substr(0, value.find('\n'));
        line += " " + std::to_string(item->GetCode()) + "=" + value;
    }
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}
