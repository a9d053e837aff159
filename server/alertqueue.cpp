#include "server/alertqueue.h"

#include <algorithm>
#include <map>
#include <vector>

std::string AlertQueue::ItemsOf(const std::string& alert) {
    // "<length>|<kind>|<community>|<id>|..|..|..|" and then one field per
    // item, "code~value" (attributes follow the code after "~" too).
    std::vector<std::string> codes;
    size_t at = 0;
    for (int field = 0; at < alert.size(); ++field) {
        size_t bar = alert.find('|', at);
        if (bar == std::string::npos) bar = alert.size();
        if (field >= 7 && bar > at) {
            size_t end = alert.find_first_of("\t~", at);
            codes.push_back(alert.substr(at, std::min(end, bar) - at));
        }
        at = bar + 1;
    }
    std::sort(codes.begin(), codes.end());
    std::string key;
    for (const std::string& c : codes)
        key += c + ",";
    return key;
}

long AlertQueue::Push(const std::string& text, long long now) {
    size_t size = text.size() + 1;
    if (size > capacity_) return 0;
    long lost = 0;
    if (bytes_ + size > capacity_) {
        if (fullSince_ < 0) fullSince_ = now;
        // The oldest alert of items that a later one tells again goes
        // first, then the oldest: the newest state of an item always stays.
        std::string newest = ItemsOf(text);
        while (bytes_ + size > capacity_ && !alerts_.empty()) {
            auto victim = alerts_.begin();
            std::map<std::string, size_t> later;
            later[newest] = alerts_.size();
            for (size_t i = alerts_.size(); i-- > 0;) {
                const std::string& key = alerts_[i].items;
                // The oldest told again is the one taken.
                if (later.count(key)) victim = alerts_.begin() + static_cast<long>(i);
                later.emplace(key, i);
            }
            bytes_ -= victim->text.size() + 1;
            alerts_.erase(victim);
            ++lost;
        }
    }
    alerts_.push_back(Queued{text, ItemsOf(text)});
    bytes_ += size;
    return lost;
}

void AlertQueue::PopFront() {
    bytes_ -= alerts_.front().text.size() + 1;
    alerts_.pop_front();
    fullSince_ = -1;
}
