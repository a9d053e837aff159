// The smart serial UPS protocol: single-character commands answered with a
// line of text, unsolicited alert characters that may arrive inside any
// answer, and the multi-step sequences that change a setting: an 8-column
// text read back three times, a value reached by stepping through the UPS's
// own list with "-", and a doubled command letter sent slowly.
#pragma once

#include "comm/protocols/simpleprotocol.h"

#include <string>

class SerovaProtocol : public SimpleUpsProtocol {
public:
    // Item codes with a role in the sequences.
    enum : int {
        kStepCode = 20,        // "-": moves a setting to its next value
        AsyncNotice = 223,     // raised by "|": a setting of the UPS changed
        TextValueEntry = 7001, // "-" followed by an 8-column text
    };
    // Columns of a text setting in the UPS.
    static constexpr size_t kTextColumns = 8;
    // Pace of a doubled letter: the UPS takes the pair only when the second
    // letter comes more than a second after the first.
    static constexpr int kDoubledPace = 1100;
    // Steps one stepped set may send. The UPS's lists are short; a UPS whose
    // read-backs never repeat would otherwise be stepped for ever.
    static constexpr int kMaxSteps = 64;

    // The simple table from the base, then the smart table in its place.
    SerovaProtocol();
    ~SerovaProtocol() override = default;

    // Walks the items: 9 for a code without descriptor; a descriptor that is
    // not polled gives item error 9 and 32; a register family's first member
    // is re-addressed to the family's register item, a later one gets item
    // error 3 and 32. Then BuildRequests.
    int SubmitGroup(TransactionGroup* group) override;
    // Alerts out of the reply (events appended), the reply cut at its line
    // end; a get runs the item's parser into the current group's item, a set
    // checks the read-back (follow-up messages appended to requeue). Returns
    // m's error (46 without current group).
    int ProcessReply(Message* m, List* events, List* requeue) override;
    // Runs the parser of m's item on the text in a scratch message; the
    // converted text is dropped. 9 for a code without descriptor.
    int ParseValue(Message* m, const char* text) override;
    // Gets: one message. Sets by the item's write mode: 4 text, 5 stepped,
    // 6 doubled letter, else command and value.
    List* BuildMessages(int kind, int code, const char* value, int* result) override;
    // Empties the five simple slots and fills in the smart table, its
    // time-outs scaled by the configured factor.
    void BuildTable() override;

    // Removes the alert characters from the text and appends the events of
    // those that raise one ("!", "$", "%", "+", "|"); a pair "##" stays.
    // events may be null.
    virtual void ParseAlerts(std::string& text, List* events);
    // Fills a message made outside the builders: 7001 becomes "-" and the
    // value left-aligned in 8 columns, any other code takes its item's
    // command and time-out (and a set its write mode as kind). 9 without
    // descriptor, 112 for a 7001 value over 8 characters.
    virtual int PrepareMessage(Message* m);
    // The read-back check of a set; returns m's error (0 also when a stepped
    // set moves on through requeue, and 31 travels in m's error only).
    virtual int CheckSetReply(Message* m, List* requeue);
    // Five messages: the command, "-" with the value right-aligned in 8
    // columns, the command three times, the last expecting the 8 columns.
    // Null (112) for a value over 8 characters.
    virtual List* BuildTextSetMessages(int code, const char* value, int* result);
    // The command expecting the value.
    virtual List* BuildStepSetMessages(int code, const char* value, int* result);
    // The command letter twice, paced kDoubledPace.
    virtual List* BuildDoubleCommand(int code, int* result);
    // Appends a polled item's message, its command and time-out refreshed, to
    // list: 0. Not polled: nothing, 0. No descriptor: m's error 8, 9.
    virtual int Requeue(Message* m, List* list);
    // Reserved; answers 1.
    int Spare() override { return 1; }

    // Ends the text at the first CR or LF that follows another character;
    // CR and LF at the very beginning stay.
    static void CutReply(std::string& text);
    // True for the characters the UPS may insert into its answers.
    static bool IsAlertCharacter(char c);

private:
    // Both halves of a reply: alerts, then the line.
    void CleanReply(Message* m, List* events);
};
