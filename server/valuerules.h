// What a client's Set may store in the simulated UPS: readings (items the
// descriptor tables give no way to write) are the UPS's to report, and
// every stored value is bounded so that the reply to any poll group, every
// value at its longest, still fits one GCIP message.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ValueRules {
public:
    // The rules of the GCIP descriptor table, made once.
    static const ValueRules& Gcip();

    // True for an item that a client may not set: its descriptor writes
    // nothing and it is a reading the UPS reports (it is polled, or a UPS
    // command letter asks for it).
    bool IsReading(int code) const;
    // The longest value stored for the item: a polled item shares the poll
    // group's message with every other polled item, any other item has a
    // message of its own.
    size_t MaxLength(int code) const;
    // The longest list of names (users, pager services) the server keeps:
    // it fits every reply that carries it, alone in a Get (10003, 6010) or
    // as one attribute of an event's query (its users to choose from).
    size_t MaxListLength() const { return listMax_; }
    // True when the reply to a query of the object that asks every one of
    // the attributes, each at the value given, fits one GCIP message: an
    // object entry keeps no more than one reply can carry.
    static bool FitsOneQueryReply(int objectId, const std::vector<std::pair<int, std::string>>& attributes);

private:
    ValueRules();

    std::set<int> readings_;
    std::set<int> polled_;
    size_t polledMax_ = 0;
    size_t otherMax_ = 0;
    size_t listMax_ = 0;
};
