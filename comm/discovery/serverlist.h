// A snapshot of the discovered servers for a caller to keep: it owns copies
// of the entries, so no later discovery cycle can change or free them.
#pragma once

#include "foundation/list.h"

class ServerList : public List {
public:
    ServerList() = default;
    ~ServerList() override { ClearAndDelete(); }
};
