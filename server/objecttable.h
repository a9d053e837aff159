// Named server objects that the client edits through kind-8 queries and
// kind-9 changes: the users (object 6101, key 6001, old key 6011 on rename,
// settings 6000 to 6099) and the pager services (object 10032, key 10030,
// old key 10031, settings 10030 to 10035). Names compare without regard to
// case; the list keeps its order.
//
// A table holds no more than its replies can carry, so a client cannot grow
// the server without end: the list of names fits one message wherever it is
// answered (ValueRules::MaxListLength), and an entry's name and values
// together fit the reply to a query of all of them.
#pragma once

#include "comm/request/transact.h"

#include <map>
#include <string>
#include <vector>

class ObjectTable {
public:
    struct Layout {
        int objectId;     // 6101 or 10032
        int keyCode;      // 6001 or 10030
        int previousCode; // 6011 or 10031
        int firstCode;    // first per-entry code
        int lastCode;     // last per-entry code
        const char* emptyList; // the list text when there is no entry
    };
    struct Entry {
        std::string name;
        std::map<int, std::string> values;
    };

    ObjectTable(const Layout& layout, std::map<int, std::string> defaults)
        : layout_(layout), defaults_(std::move(defaults)) {}

    const Layout& GetLayout() const { return layout_; }
    // Adds an entry with the defaults: 0, 3 when the name exists, 112 for an
    // empty name or one holding "," or a character GCIP cannot carry, 100
    // when the list of names would no longer fit one message.
    int Add(const std::string& name);
    Entry* Find(const std::string& name);
    const std::vector<Entry>& Entries() const { return entries_; }

    // Fills every attribute of a kind-8 item in place: the key gives the
    // entry, every other code in the entry's range its value ("" when never
    // set). 0; 4 without key attribute; 5 for an unknown entry; 9 for a code
    // outside the range (nothing filled).
    int Query(TransactionItem* item);
    // Applies a kind-9 item: the entry named by the old key (or by the key
    // when there is none) is renamed to the key and takes every other
    // attribute of the range; an unknown entry is created. Checked whole
    // before anything changes: 4 without key, 3 for a rename onto another
    // entry's name, 9 for a code outside the range, 112 for a bad name or
    // for values that would no longer fit one query reply, 100 for a new or
    // longer name that the list of names has no room for.
    int Change(TransactionItem* item);

    // The names joined by ",", or the empty-list text.
    std::string List() const;
    // Makes the entries exactly the listed names in list order: entries not
    // named are deleted, new names get the defaults. "" and the empty-list
    // text (any case) mean none. 112 for a bad or repeated name, 100 for a
    // list longer than one message carries (nothing changes).
    int SetList(const std::string& text);

    // Names of the entries whose setting `code` reads "Yes" (any case).
    std::string NamesWith(int code) const;

    static bool IsValidName(const std::string& name);

private:
    bool InRange(int code) const { return code >= layout_.firstCode && code <= layout_.lastCode; }
    Entry* FindExcept(const std::string& name, const Entry* except);
    // The length of the names joined by ",".
    size_t ListLength() const;
    // The entry's name and values fit the reply to a query of all of them.
    bool FitsOneReply(const std::string& name, const std::map<int, std::string>& values) const;

    Layout layout_;
    std::map<int, std::string> defaults_;
    std::vector<Entry> entries_;
};
