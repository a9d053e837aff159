/*
 * Holds each event's settings as a map from setting code to text, seeded from kEvents. Query and
 * Change take a transaction item whose code is 20000 plus the event number. Both check every
 * attribute code before acting, so a refused item is neither filled nor applied. Query reads the
 * user lists from the ObjectTable at query time, and Change commits a new set of settings only if
 * all of them still fit one query reply.
 */
#include "server/eventtable.h"

#include "server/valuerules.h"

#include <utility>
#include <vector>

namespace {

// Event numbers and the actions they start with (also their defaults).
struct EventRow {
    int event;
    const char* actions;
};
// Each event starts with the same letters as its actions and as its revert default.
const EventRow kEvents[] = {
    {1, "LA"},  {2, "LAU"}, {3, "LAU"}, {4, "LAUS"}, {5, "LA"},  {6, "LA"},
    {7, "L"},   {8, "LA"},  {9, "LA"},  {10, "L"},   {11, "LA"}, {12, "L"},
};

// The users editor's check boxes 11, 14 and 22.
constexpr int kUserGetsNotices = 6002;
constexpr int kUserGetsPages = 6004;
constexpr int kUserGetsEmail = 6008;

// The range is inclusive: 10099 is accepted, while 10100 makes Query and Change answer
// UnknownItem.
bool InRange(int code) { return code >= EventTable::kFirstCode && code <= EventTable::kLastCode; }

} // namespace

EventTable::EventTable() {
    for (const EventRow& r : kEvents) {
        auto& values = events_[r.event];
        values[kActions] = r.actions;
        values[kDefaultActions] = r.actions;
        values[kNotifyTypes] = "All,Domain,Some";
    }
}

bool EventTable::IsValidActions(const std::string& letters) {
    std::string seen;
    for (char c : letters) {
        // Each letter must come from "LAUSCPM" and may appear only once, so "LAL" fails at its
        // third letter. An empty string passes.
        if (std::string("LAUSCPM").find(c) == std::string::npos || seen.find(c) != std::string::npos) return false;
        seen += c;
    }
    return true;
}

std::string EventTable::List() const {
    std::string text;
    for (const auto& e : events_) {
        // A comma goes only between numbers. The map keeps events in ascending order, so the text
        // reads "1,2,...,12".
        if (!text.empty()) text += ',';
        text += std::to_string(e.first);
    }
    return text;
}

std::string EventTable::Get(int event, int code) const {
    auto e = events_.find(event);
    // An unknown event and an unset code both give "", and the caller cannot tell which it was.
    if (e == events_.end()) return std::string();
    auto v = e->second.find(code);
    return v == e->second.end() ? std::string() : v->second;
}

int EventTable::Query(TransactionItem* item, const ObjectTable& users) const {
    // For example, item code 20005 names event 5.
    int event = item->GetCode() - kObjectBase;
    if (!events_.count(event)) return rc::NotFound;
    // This first pass fails before any SetValue, so an item with one bad code gets no value filled
    // at all.
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext())
        if (!InRange(static_cast<Attribute*>(n->GetData())->GetCode())) return rc::UnknownItem;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        std::string value;
        switch (a->GetCode()) {
        // The three user lists are never stored, so Get would answer "" for them; they come from
        // the users' check-box flags.
        case kNotifyUsers: value = users.NamesWith(kUserGetsNotices); break;
        case kPagerUsers: value = users.NamesWith(kUserGetsPages); break;
        case kEmailUsers: value = users.NamesWith(kUserGetsEmail); break;
        default: value = Get(event, a->GetCode());
        }
        a->SetValue(value.c_str());
    }
    return rc::Ok;
}

int EventTable::Change(TransactionItem* item) {
    int event = item->GetCode() - kObjectBase;
    auto e = events_.find(event);
    if (e == events_.end()) return rc::NotFound;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (!InRange(a->GetCode())) return rc::UnknownItem;
        if (a->GetCode() == kActions && !IsValidActions(a->GetValue() ? a->GetValue() : "")) return rc::InvalidValue;
    }
    // The new settings are built on a copy, so a refused change leaves the stored ones as they
    // were. A code repeated in the item keeps its last value, and a null value is stored as "".
    std::map<int, std::string> values = e->second;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        values[a->GetCode()] = a->GetValue() ? a->GetValue() : "";
    }
    // An event's settings are bounded as other values are: all of them
    // together still fit the reply to one query of them.
    std::vector<std::pair<int, std::string>> attributes(values.begin(), values.end());
    // All of the event's settings are measured, not only the changed ones, so a small change can
    // still be refused if it pushes the total past one reply.
    if (!ValueRules::FitsOneQueryReply(kObjectBase + event, attributes)) return rc::InvalidValue;
    e->second = std::move(values);
    return rc::Ok;
}
