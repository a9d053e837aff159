// What a client's Set may store in the simulated UPS: readings (items the
// descriptor tables give no way to write) are the UPS's to report, and
// every stored value is bounded so that the reply to any poll group, every
// value at its longest, still fits one GCIP message.
#pragma once

#include <cstddef>
#include <set>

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

private:
    ValueRules();

    std::set<int> readings_;
    std::set<int> polled_;
    size_t polledMax_ = 0;
    size_t otherMax_ = 0;
};
