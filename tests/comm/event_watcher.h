// Keeps every event a device published to it, as (code, value) pairs.
#pragma once

#include "foundation/event.h"
#include "foundation/updateobj.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using Seen = std::vector<std::pair<int, std::string>>;

class Watcher : public UpdateObj {
public:
    int Update(Event* event) override {
        seen.emplace_back(event->GetCode(), event->GetValue() ? event->GetValue() : "");
        return 0;
    }
    bool Saw(int code, const std::string& value) const {
        return std::find(seen.begin(), seen.end(), std::make_pair(code, value)) != seen.end();
    }
    Seen seen;
};
