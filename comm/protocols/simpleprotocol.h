// The protocol of a UPS that signals its state on the lines of its serial
// cable: five items, each asked for with its own code in decimal. It also
// holds the message-building steps the smart serial protocol builds on: one
// get message per item, one set message of command and value.
#pragma once

#include "comm/engine/protocol.h"

class SimpleUpsProtocol : public Protocol {
public:
    // Longest set command (command and value together) a serial device takes.
    static constexpr size_t kMaxSetCommand = 49;

    // Builds the five-row table.
    SimpleUpsProtocol();
    ~SimpleUpsProtocol() override = default;

    // Builds every item's messages into the item and a copy of each into the
    // group, in item order. 0; else the first refusal of BuildMessages, which
    // also becomes that item's error (32 no descriptor or kind, 112 a value
    // the UPS's field cannot take).
    int BuildRequests(TransactionGroup* group) override;
    // 9 for the first item whose code has no descriptor, else BuildRequests.
    int SubmitGroup(TransactionGroup* group) override;
    // The current group's item of m's code takes m's error and its reply as
    // value; no parser runs. 0 (46 without a current group).
    int ProcessReply(Message* m, List* events, List* requeue) override;
    // This protocol receives no messages of its own: null.
    TransactionGroup* DecodeGroup(const char*) override { return nullptr; }
    int ParseValue(Message*, const char*) override { return rc::Ok; }

    // A new list of the messages an item needs (the caller owns it and its
    // messages), or null with *result saying why: 32 for a code without
    // descriptor or a kind other than get (0) and set (1), 112 for a value
    // too long for the UPS's field. result may be null.
    virtual List* BuildMessages(int kind, int code, const char* value, int* result);
    // One message: the command followed by the value (the command alone for
    // write mode 7 or a null value), with the item's time-out. Null (112)
    // when command and value pass kMaxSetCommand characters.
    virtual List* BuildSetMessages(int code, const char* value, int* result);
    // Fills the table; every slot empty first.
    virtual void BuildTable();
    // Reserved; answers 1.
    virtual int Spare() { return 1; }

    // One message with the item's command and time-out, or null without a
    // descriptor.
    List* BuildGetMessages(int code);
};
