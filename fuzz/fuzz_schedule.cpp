// Feeds arbitrary shutdown schedule entries (the kind word, a newline, the
// value) to ShutdownEvent, with and without the timer manager, and orders
// each against the others.
#include "comm/server/shutdownevent.h"
#include "foundation/tattribute.h"
#include "foundation/timermgr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class Timers : public TimerManager {
public:
    Timers() : TimerManager(nullptr) {}
    int Tick(int) override { return 0; }
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool KnownStatus(int s) { return s == 0 || s == 33 || s == 46 || s == 50 || s == 112 || s == 113; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Entries are C texts: a NUL ends the input as it would end the value.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    size_t cut = text.find('\n');
    std::string kind = cut == std::string::npos ? text : text.substr(0, cut);
    std::string value = cut == std::string::npos ? "" : text.substr(cut + 1);
    TAttribute entry(kind.c_str(), value.c_str());

    std::vector<std::unique_ptr<ShutdownEvent>> entries;
    entries.push_back(std::make_unique<ShutdownEvent>(&entry)); // no timer manager
    {
        Timers timers;
        entries.push_back(std::make_unique<ShutdownEvent>(&entry));
        for (const char* word : {"Specific", "Daily", "Monthly"}) {
            TAttribute other(word, value.c_str());
            entries.push_back(std::make_unique<ShutdownEvent>(&other));
        }
    }
    for (const auto& e : entries) {
        Check(KnownStatus(e->GetStatus()));
        if (e->GetStatus() == 0) Check(e->GetStart() != nullptr && e->GetEnd() != nullptr);
        for (const auto& other : entries) {
            int p = e->Precedes(other.get());
            Check(p == 0 || p == 1);
        }
        Check(e->Precedes(nullptr) == 0);
    }
    return 0;
}
