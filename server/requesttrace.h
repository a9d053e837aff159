// A record of the requests the server decoded, one line each, for tests
// and demonstrations: "<kind> <code>=<value> ...". Values are written as
// received (GCIP values hold no newline but event lines, which are cut at
// it).
#pragma once

#include "comm/protocols/gcip.h"

#include <cstdio>
#include <string>

class RequestTrace {
public:
    // Appends to path; nothing is recorded when it cannot be opened.
    explicit RequestTrace(const std::string& path);
    ~RequestTrace();
    RequestTrace(const RequestTrace&) = delete;
    RequestTrace& operator=(const RequestTrace&) = delete;

    void Record(const std::string& request);

private:
    FILE* file_ = nullptr;
    // A codec of its own that logs nothing: the server's core logs each
    // request it cannot decode, once.
    GcipProtocol codec_;
};
