/*
 * Turns transaction items into the smart protocol's message sequences and interprets what comes
 * back. SubmitGroup re-codes items by their descriptor's poll group and hands the group to the
 * base's BuildRequests, which calls back into BuildMessages to pick a builder by write mode.
 * Replies pass through ProcessReply: alert characters become events, the text is cut at its line
 * end, then a get runs the item's parser and a set goes to CheckSetReply. A stepped set keeps its
 * progress across replies in the current group's step reply, wrapped flag and step count.
 */
#include "comm/protocols/serova.h"

#include "comm/tables/partables.h"
#include "foundation/event.h"

#include <cstdio>
#include <cstring>

namespace {

// ParseAlerts erases every character here from replies; only those with a row in kAlertEvents also
// raise an event, and a doubled '#' is kept.
constexpr char kAlertCharacters[] = "|!$%+?=*#&";

// Events of the alert characters that raise one.
struct AlertEvent {
    char c;
    // code and value go unchanged into the Event that ParseAlerts appends.
    int code;
    int value;
};
// ParseAlerts looks these up by character and appends one event per matching row; each character
// here has a single row.
const AlertEvent kAlertEvents[] = {
    {'!', 202, 311}, // on battery
    {'$', 202, 312}, // line restored
    {'%', 201, 307}, // battery low
    {'+', 201, 308}, // battery no longer low
    {'|', SerovaProtocol::AsyncNotice, SerovaProtocol::AsyncNotice},
};

// Lets callers pass a null result pointer when they do not need the reason.
void SetResult(int* result, int value) {
    if (result) *result = value;
}

// A descriptor without a command gives an empty command rather than a null one.
std::string CommandOf(const PollParam* d) {
    std::unique_ptr<char[]> command = d->GetCommand();
    return command ? command.get() : "";
}

// The caller owns the new message until it is appended to a list.
Message* NewMessage(int code, const PollParam* d) {
    auto* m = new Message(code);
    m->SetCommand(CommandOf(d).c_str());
    m->SetTimeout(d->GetTimeout());
    return m;
}

List* ListOf(Message* m) {
    auto* list = new List;
    list->Append(m);
    return list;
}

// A value for an 8-column field: present and at most 8 characters. Longer
// ones would overrun the field (and the compare of the read-back covers
// only 8 columns, so a longer value could never be confirmed).
bool FitsColumns(const char* value) { return value && strlen(value) <= SerovaProtocol::kTextColumns; }

} // namespace

// The base constructor has already built the simple table; this call replaces parts of it.
SerovaProtocol::SerovaProtocol() { SerovaProtocol::BuildTable(); }

void SerovaProtocol::BuildTable() {
    // Slots listed in kSmartClearedSlots are deleted first; each released smart descriptor then
    // passes to the table.
    for (int code : ParameterTables::kSmartClearedSlots) DeleteDescriptor(code);
    for (auto& d : ParameterTables::MakeSmartDescriptors(ParameterTables::ReadTimeoutFactor()))
        SetDescriptor(d.release());
}

// strchr also finds the terminating null, so without the '\0' test '\0' would count as an alert
// character.
bool SerovaProtocol::IsAlertCharacter(char c) { return c != '\0' && strchr(kAlertCharacters, c) != nullptr; }

// Submitting --------------------------------------------------------------

int SerovaProtocol::SubmitGroup(TransactionGroup* group) {
    if (!group) return rc::NullArgument;
    for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        if (!item) continue;
        // The walk re-codes items in place, so items before an unknown code may already carry new
        // codes when UnknownItem is returned.
        PollParam* d = GetDescriptor(item->GetCode());
        if (!d) return rc::UnknownItem;
        // The item carries UnknownItem while the call returns NoDescriptor, and later items are
        // not looked at.
        if (!d->IsPolled()) {
            item->SetError(rc::UnknownItem);
            return rc::NoDescriptor;
        }
        // The poll group decides which item code is really asked for; from here the item is built
        // and answered under that code.
        switch (d->PollGroupCode()) {
        case PollViaStatus: item->SetCode(210); break;
        case PollViaTrip: item->SetCode(7); break;
        case PollViaTrip1: item->SetCode(116); break;
        case PollViaStateRegister: item->SetCode(101); break;
        case PollAlreadyServed:
            item->SetError(rc::AlreadyExists);
            return rc::NoDescriptor;
        default: break;
        }
    }
    return BuildRequests(group);
}

// Building ----------------------------------------------------------------

List* SerovaProtocol::BuildMessages(int kind, int code, const char* value, int* result) {
    // Preset so every early null return below reports NoDescriptor, including a kind that is
    // neither get nor set.
    SetResult(result, rc::NoDescriptor);
    PollParam* d = GetDescriptor(code);
    if (!d) return nullptr;
    if (kind == txkind::Get) {
        SetResult(result, rc::Ok);
        return BuildGetMessages(code);
    }
    if (kind != txkind::Set) return nullptr;
    // Write modes not listed here fall back to the base's single command-and-value message.
    switch (d->GetWriteMode()) {
    case WriteText8: return BuildTextSetMessages(code, value, result);
    case WriteStepped: return BuildStepSetMessages(code, value, result);
    case WriteDoubled: return BuildDoubleCommand(code, result);
    default: return BuildSetMessages(code, value, result);
    }
}

List* SerovaProtocol::BuildTextSetMessages(int code, const char* value, int* result) {
    PollParam* d = GetDescriptor(code);
    PollParam* entry = GetDescriptor(TextValueEntry);
    if (!d || !entry) {
        SetResult(result, rc::NoDescriptor);
        return nullptr;
    }
    if (!FitsColumns(value)) {
        SetResult(result, rc::InvalidValue);
        return nullptr;
    }
    char columns[kTextColumns + 1];
    // Right-aligned: "ABC" becomes five spaces then ABC, giving the entry command "-     ABC";
    // FitsColumns keeps the value within the nine-byte buffer.
    snprintf(columns, sizeof columns, "%8s", value);
    auto* list = new List;
    // Order matters: the command, the text entry, then the command three times, and only the last
    // one carries the expected columns that CheckSetReply compares.
    list->Append(NewMessage(code, d));
    Message* text = NewMessage(TextValueEntry, entry);
    text->SetCommand((std::string("-") + columns).c_str());
    list->Append(text);
    list->Append(NewMessage(code, d));
    list->Append(NewMessage(code, d));
    Message* check = NewMessage(code, d);
    check->SetExpected(columns);
    list->Append(check);
    SetResult(result, rc::Ok);
    return list;
}

List* SerovaProtocol::BuildStepSetMessages(int code, const char* value, int* result) {
    PollParam* d = GetDescriptor(code);
    if (!d) {
        SetResult(result, rc::NoDescriptor);
        return nullptr;
    }
    // Without a wanted value there is nothing to step to, and nothing that
    // could confirm the set.
    if (!FitsColumns(value)) {
        SetResult(result, rc::InvalidValue);
        return nullptr;
    }
    // The expected value makes CheckSetReply step on a different read-back rather than fail.
    Message* m = NewMessage(code, d);
    m->SetExpected(value);
    SetResult(result, rc::Ok);
    return ListOf(m);
}

List* SerovaProtocol::BuildDoubleCommand(int code, int* result) {
    PollParam* d = GetDescriptor(code);
    if (!d) {
        SetResult(result, rc::NoDescriptor);
        return nullptr;
    }
    Message* m = NewMessage(code, d);
    std::string command = CommandOf(d);
    // With a command "X" the message sends "XX".
    m->SetCommand((command + command).c_str());
    m->SetPace(kDoubledPace);
    SetResult(result, rc::Ok);
    return ListOf(m);
}

int SerovaProtocol::PrepareMessage(Message* m) {
    if (!m) return rc::NullArgument;
    PollParam* d = GetDescriptor(m->GetCode());
    if (!d) return rc::UnknownItem;
    // The entry command is built from the message's own value; a null value counts as empty text.
    if (m->GetCode() == TextValueEntry) {
        const char* value = m->GetValue() ? m->GetValue() : "";
        if (!FitsColumns(value)) return rc::InvalidValue;
        char columns[kTextColumns + 1];
        // Left-aligned: "ABC" gives "ABC     " and the command "-ABC     ".
        snprintf(columns, sizeof columns, "%-8s", value);
        m->SetCommand((std::string("-") + columns).c_str());
        m->SetTimeout(d->GetTimeout());
        return rc::Ok;
    }
    m->SetCommand(CommandOf(d).c_str());
    m->SetTimeout(d->GetTimeout());
    // After this a set message's kind holds the descriptor's write mode, no longer txkind::Set.
    if (m->GetKind() == txkind::Set) m->SetKind(d->GetWriteMode());
    return rc::Ok;
}

int SerovaProtocol::Requeue(Message* m, List* list) {
    if (!m) return rc::NullArgument;
    PollParam* d = GetDescriptor(m->GetCode());
    if (!d) {
        m->SetError(rc::WrongSocketKind);
        return rc::UnknownItem;
    }
    // Not polled or no list: nothing is appended and m stays the caller's, still reported as Ok.
    if (!d->IsPolled() || !list) return rc::Ok;
    m->SetCommand(CommandOf(d).c_str());
    m->SetTimeout(d->GetTimeout());
    list->Append(m);
    return rc::Ok;
}

// Replies -----------------------------------------------------------------

void SerovaProtocol::ParseAlerts(std::string& text, List* events) {
    size_t pos = 0;
    // After an erase pos stays put, so the search resumes at the character that slid into the gap;
    // "a!b" becomes "ab" with one event.
    while ((pos = text.find_first_of(kAlertCharacters, pos)) != std::string::npos) {
        char c = text[pos];
        // A single '#' falls through and is erased without an event, having no row in
        // kAlertEvents.
        if (c == '#' && pos + 1 < text.size() && text[pos + 1] == '#') {
            pos += 2; // a pair is part of the answer
            continue;
        }
        for (const AlertEvent& a : kAlertEvents)
            if (a.c == c && events) events->Append(new Event(a.code, a.value));
        text.erase(pos, 1);
    }
}

void SerovaProtocol::CutReply(std::string& text) {
    // Leading CR and LF are skipped, so "\r\nOK\r\n" becomes "\r\nOK"; text of only CR and LF is
    // left as it is.
    size_t start = text.find_first_not_of("\r\n");
    if (start == std::string::npos) return;
    size_t end = text.find_first_of("\r\n", start);
    if (end != std::string::npos) text.erase(end);
}

void SerovaProtocol::CleanReply(Message* m, List* events) {
    if (!m->GetReply()) return;
    std::string text = m->GetReply();
    // Alerts come out of the whole reply before the cut, so one after the line end still raises
    // its event.
    ParseAlerts(text, events);
    CutReply(text);
    m->SetReply(text.c_str());
}

int SerovaProtocol::ProcessReply(Message* m, List* events, List* requeue) {
    int result = Protocol::ProcessReply(m, events, requeue);
    if (result != rc::Ok) return result;
    CleanReply(m, events);
    PollParam* d = GetDescriptor(m->GetCode());
    // The current group's kind, not the message's, chooses the path.
    switch (GetCurrentGroup()->GetKind()) {
    case txkind::Get:
        m->SetError(d ? d->Parse(m, events) : rc::NoDescriptor);
        // The item takes m's reply as the parser left it.
        if (TransactionItem* item = FindCurrentItem(m->GetCode())) {
            item->SetError(m->GetError());
            item->SetValue(m->GetReply());
        }
        break;
    // The return is dropped; the outcome reaches the caller through m's error.
    case txkind::Set: CheckSetReply(m, requeue); break;
    default: break;
    }
    return m->GetError();
}

int SerovaProtocol::CheckSetReply(Message* m, List* requeue) {
    if (!m) return rc::NullArgument;
    PollParam* d = GetDescriptor(m->GetCode());
    const char* expected = m->GetExpected();
    // A set message expecting nothing, such as a text set's plain command or its entry, is parsed
    // like a get.
    if (!expected) {
        m->SetError(d ? d->Parse(m, nullptr) : rc::NoDescriptor);
        return m->GetError();
    }
    const char* reply = m->GetReply() ? m->GetReply() : "";
    // Only 8 columns count: expected "     ABC" matches a reply "     ABCxyz".
    if (strncmp(expected, reply, kTextColumns) == 0) {
        m->SetError(rc::Ok);
        return rc::Ok;
    }

    TransactionGroup* g = GetCurrentGroup();
    if (!g) {
        m->SetError(rc::NotAvailable);
        return rc::NotAvailable;
    }
    // The group's first mismatching read-back is kept; a later one equal to it means the list has
    // come round.
    if (!g->GetStepReply()) {
        g->SetStepReply(reply);
    } else if (strncmp(g->GetStepReply(), reply, strlen(reply)) == 0) {
        // Back at the first read-back: once is a full round of the list,
        // twice means the value is not in it.
        if (g->GetWrapped()) {
            m->SetError(rc::ValueUnreachable);
            return rc::ValueUnreachable;
        }
        g->SetWrapped(1);
    }

    // A non-stepped mismatch fails in m's error while the call returns Ok.
    if (!d || d->GetWriteMode() != WriteStepped) {
        m->SetError(rc::SetMismatch);
        return rc::Ok;
    }
    PollParam* step = GetDescriptor(kStepCode);
    if (!step || !requeue) {
        m->SetError(rc::SetMismatch);
        return rc::Ok;
    }
    // Counted over the whole group before each new step, so at most kMaxSteps steps are queued.
    if (g->GetSteps() >= kMaxSteps) {
        m->SetError(rc::ValueUnreachable);
        return rc::ValueUnreachable;
    }
    g->SetSteps(g->GetSteps() + 1);

    std::string saved = expected;
    // Three follow-ups in order: a plain read-back parsed like a get, one step, and a copy of m
    // that compares again; another mismatch repeats the round.
    auto* reread = new Message(m->GetCode(), m->GetKind(), m->GetValue());
    reread->SetCommand(m->GetCommand());
    reread->SetTimeout(m->GetTimeout());
    requeue->Append(reread);
    requeue->Append(NewMessage(kStepCode, step));
    auto* again = new Message(*m);
    again->SetExpected(saved.c_str());
    // The copy starts without reply or error so its own answer is judged afresh.
    again->ClearReply();
    again->SetError(rc::Ok);
    requeue->Append(again);
    return rc::Ok;
}

int SerovaProtocol::ParseValue(Message* m, const char* text) {
    if (!m) return rc::NullArgument;
    PollParam* d = GetDescriptor(m->GetCode());
    if (!d) return rc::UnknownItem;
    // The scratch message leaves m and its reply untouched; only the parser's code comes back.
    Message scratch(m->GetCode());
    scratch.SetReply(text);
    return d->Parse(&scratch, nullptr);
}
