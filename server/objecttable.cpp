/*
 * Keeps the entries in insertion order in a vector, each a name with a map from code to value
 * seeded from the defaults, and finds them by a linear scan that lowers both names. Query and
 * Change walk a transaction item's attribute list twice: the first pass finds the key and checks
 * codes, the second fills or collects values. Add, Change and SetList make every check before
 * touching entries_, so a refused call leaves the table as it was.
 */
#include "server/objecttable.h"

#include "comm/protocols/gcip.h"
#include "foundation/utils.h"
#include "server/valuerules.h"

#include <algorithm>
#include <set>

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// A missing value reads as "", so a key attribute without value never names an entry and fails
// IsValidName.
const char* Value(const Attribute* a) { return a->GetValue() ? a->GetValue() : ""; }

// Empty pieces are kept, and so is a trailing one: "a," gives "a" and "", since the loop runs once
// more when start equals the size. SetList then refuses them as bad names.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

} // namespace

bool ObjectTable::IsValidName(const std::string& name) {
    return !name.empty() && name.find(',') == std::string::npos && name.find('\n') == std::string::npos &&
           GcipProtocol::IsSafeText(name);
}

// The exception lets a rename to another case of the same name ("bob" to "Bob") pass, while a
// clash with a different entry is still found.
ObjectTable::Entry* ObjectTable::FindExcept(const std::string& name, const Entry* except) {
    for (Entry& e : entries_)
        if (&e != except && SameName(e.name, name)) return &e;
    return nullptr;
}

ObjectTable::Entry* ObjectTable::Find(const std::string& name) { return FindExcept(name, nullptr); }

// Matches the length of List(): "ab" and "cde" give 1 comma plus 5 letters, 6. The empty-list text
// is never counted.
size_t ObjectTable::ListLength() const {
    size_t length = entries_.empty() ? 0 : entries_.size() - 1;
    for (const Entry& e : entries_) length += e.name.size();
    return length;
}

// The key code is left out of the values so that the name is not counted twice.
bool ObjectTable::FitsOneReply(const std::string& name, const std::map<int, std::string>& values) const {
    std::vector<std::pair<int, std::string>> attributes;
    attributes.emplace_back(layout_.keyCode, name);
    for (const auto& v : values)
        if (v.first != layout_.keyCode) attributes.emplace_back(v.first, v.second);
    return ValueRules::FitsOneQueryReply(layout_.objectId, attributes);
}

int ObjectTable::Add(const std::string& name) {
    if (!IsValidName(name)) return rc::InvalidValue;
    if (Find(name)) return rc::AlreadyExists;
    // With "ab" and "cde" (6), adding "xy" needs 6 + 1 comma + 2 = 9.
    size_t grown = ListLength() + (entries_.empty() ? 0 : 1) + name.size();
    if (grown > ValueRules::Gcip().MaxListLength()) return rc::ListFull;
    Entry e;
    e.name = name;
    e.values = defaults_;
    entries_.push_back(std::move(e));
    return rc::Ok;
}

int ObjectTable::Query(TransactionItem* item) {
    const Attribute* key = nullptr;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        // Only the first key attribute picks the entry; a later one is checked for range like any
        // other code and filled with the name below.
        if (a->GetCode() == layout_.keyCode && !key) key = a;
        else if (!InRange(a->GetCode())) return rc::UnknownItem;
    }
    if (!key) return rc::NullArgument;
    Entry* e = Find(Value(key));
    if (!e) return rc::NotFound;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (a == key) continue;
        if (a->GetCode() == layout_.keyCode || a->GetCode() == layout_.previousCode) {
            a->SetValue(e->name.c_str());
            continue;
        }
        auto v = e->values.find(a->GetCode());
        a->SetValue(v == e->values.end() ? "" : v->second.c_str());
    }
    return rc::Ok;
}

// A later key or old-key attribute replaces an earlier one.
int ObjectTable::Change(TransactionItem* item) {
    const Attribute* key = nullptr;
    const Attribute* previous = nullptr;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (!InRange(a->GetCode())) return rc::UnknownItem;
        if (a->GetCode() == layout_.keyCode) key = a;
        else if (a->GetCode() == layout_.previousCode) previous = a;
    }
    if (!key) return rc::NullArgument;
    std::string name = Value(key);
    if (!IsValidName(name)) return rc::InvalidValue;
    // Without an old key the change edits, or creates, the entry of the key's own name.
    Entry* e = Find(previous ? Value(previous) : name);
    if (e && FindExcept(name, e)) return rc::AlreadyExists;
    // Edits a copy, so a check that fails below leaves the stored values untouched.
    std::map<int, std::string> values = e ? e->values : defaults_;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        // The object id attribute is not a setting and is never stored.
        if (a == key || a == previous || a->GetCode() == layout_.objectId) continue;
        values[a->GetCode()] = Value(a);
    }
    if (!FitsOneReply(name, values)) return rc::InvalidValue;
    // Only a longer name can outgrow the list. With a list of 10, a limit of 12 and "ab" renamed
    // to "abcd", 10 + 4 - 2 = 12 passes; "abcde" gives 13 and is refused.
    if (e && name.size() > e->name.size() &&
        ListLength() + name.size() - e->name.size() > ValueRules::Gcip().MaxListLength())
        return rc::ListFull;
    if (!e) {
        // A user added in the editor arrives as a change of a name the
        // server does not know yet.
        int result = Add(name);
        if (result != rc::Ok) return result;
        // Add appends, so the new entry is the last one.
        e = &entries_.back();
    }
    e->name = name;
    e->values = std::move(values);
    return rc::Ok;
}

std::string ObjectTable::List() const {
    if (entries_.empty()) return layout_.emptyList;
    std::string text;
    for (const Entry& e : entries_) {
        if (!text.empty()) text += ',';
        text += e.name;
    }
    return text;
}

int ObjectTable::SetList(const std::string& text) {
    std::vector<std::string> names;
    // The text's length equals the joined length of its names, so it can be checked against the
    // limit as it stands.
    if (!text.empty() && !SameName(text, layout_.emptyList)) names = SplitList(text);
    if (!names.empty() && text.size() > ValueRules::Gcip().MaxListLength()) return rc::ListFull;
    std::set<std::string> seen;
    for (const std::string& n : names) {
        if (!IsValidName(n) || !seen.insert(Lower(n)).second) return rc::InvalidValue;
    }
    std::vector<Entry> next;
    for (const std::string& n : names) {
        // A listed name found in any case keeps the stored entry as it is, stored spelling
        // included: "BOB" keeps "bob" and its values.
        if (Entry* e = Find(n)) {
            next.push_back(*e);
        } else {
            Entry fresh;
            fresh.name = n;
            fresh.values = defaults_;
            next.push_back(std::move(fresh));
        }
    }
    entries_ = std::move(next);
    return rc::Ok;
}

// Returns "" rather than the empty-list text when no entry matches.
std::string ObjectTable::NamesWith(int code) const {
    std::string text;
    for (const Entry& e : entries_) {
        auto v = e.values.find(code);
        if (v == e.values.end() || strcmpi(v->second.c_str(), "Yes") != 0) continue;
        if (!text.empty()) text += ',';
        text += e.name;
    }
    return text;
}
