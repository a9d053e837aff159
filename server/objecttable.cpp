#include "server/objecttable.h"

#include "comm/protocols/gcip.h"
#include "foundation/utils.h"

#include <algorithm>
#include <set>

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

const char* Value(const Attribute* a) { return a->GetValue() ? a->GetValue() : ""; }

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

ObjectTable::Entry* ObjectTable::FindExcept(const std::string& name, const Entry* except) {
    for (Entry& e : entries_)
        if (&e != except && SameName(e.name, name)) return &e;
    return nullptr;
}

ObjectTable::Entry* ObjectTable::Find(const std::string& name) { return FindExcept(name, nullptr); }

int ObjectTable::Add(const std::string& name) {
    if (!IsValidName(name)) return rc::InvalidValue;
    if (Find(name)) return rc::AlreadyExists;
    if (entries_.size() >= kMaxEntries) return rc::ListFull;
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
    Entry* e = Find(previous ? Value(previous) : name);
    if (e && FindExcept(name, e)) return rc::AlreadyExists;
    if (!e) {
        // A user added in the editor arrives as a change of a name the
        // server does not know yet.
        int result = Add(name);
        if (result != rc::Ok) return result;
        e = &entries_.back();
    }
    e->name = name;
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (a == key || a == previous || a->GetCode() == layout_.objectId) continue;
        e->values[a->GetCode()] = Value(a);
    }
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
    if (!text.empty() && !SameName(text, layout_.emptyList)) names = SplitList(text);
    if (names.size() > kMaxEntries) return rc::ListFull;
    std::set<std::string> seen;
    for (const std::string& n : names) {
        if (!IsValidName(n) || !seen.insert(Lower(n)).second) return rc::InvalidValue;
    }
    std::vector<Entry> next;
    for (const std::string& n : names) {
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
