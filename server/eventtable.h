// The server's configurable events: event n is object 20000 + n, whose
// settings are the codes 10000 to 10099 (10002 its action letters, 10040
// the letters a revert restores).
#pragma once

#include "comm/request/transact.h"
#include "server/objecttable.h"

#include <map>
#include <string>

class EventTable {
public:
    static constexpr int kObjectBase = 20000;
    static constexpr int kFirstCode = 10000;
    static constexpr int kLastCode = 10099;
    static constexpr int kActions = 10002;
    static constexpr int kDefaultActions = 10040;
    // Whom the user-notify action may reach: all users, the domain's, or
    // some chosen ones.
    static constexpr int kNotifyTypes = 10010;
    // Lists of users to choose from, read as settings of an event.
    static constexpr int kNotifyUsers = 10004;
    static constexpr int kPagerUsers = 10020;
    static constexpr int kEmailUsers = 10024;

    EventTable();

    bool IsEventObject(int code) const { return events_.count(code - kObjectBase) != 0; }
    // Fills a kind-8 item's attributes: 0; 5 for an unknown event; 9 for a
    // code outside 10000 to 10099 (nothing filled). The users' lists come
    // from the user table: who gets notices, pages and e-mail.
    int Query(TransactionItem* item, const ObjectTable& users) const;
    // Applies a kind-9 item's attributes; checked whole first: 5, 9, and 112
    // for action letters other than "LAUSCPM" or a letter twice.
    int Change(TransactionItem* item);
    // The event numbers joined by "," (item 10001).
    std::string List() const;
    std::string Get(int event, int code) const;

    static bool IsValidActions(const std::string& letters);

private:
    std::map<int, std::map<int, std::string>> events_;
};
