/*
 * Converts TransactionGroups to and from the GCIP text. Encode writes the header through
 * WriteHeader, appends each item and its attributes, then PrefixLength puts the total length in
 * front; BuildRequests stores the result in the group's first message. Incoming texts go through
 * ReadHeader, CheckType and the kind's header numbers, then ParsePiece splits each item piece.
 * ProcessReply applies a reply to the current group, while DecodeGroup builds a new one. Lines
 * about malformed texts all go through Log.
 */
#include "comm/protocols/gcip.h"

#include "comm/tables/partables.h"

#include "foundation/errlogger.h"

#include <climits>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

// kBadMessage is logged by ProcessReply's failures and kBadGroup by DecodeGroup's.
constexpr char kBadMessage[] = "Internal Error: Bad Message";
constexpr char kBadGroup[] = "Internal Error: Bad Transaction Group";

// Digits only, at least one, no sign, at most INT_MAX.
bool ReadNumber(std::string_view s, int* out) {
    // At most 10 digits fit in a long long with room to spare, so the loop cannot overflow;
    // "2147483648" passes here and is refused by the INT_MAX test.
    if (s.empty() || s.size() > 10) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

void AppendNumber(std::string& out, int n) {
    char digits[16];
    // 16 bytes hold any int, including "-2147483648" and its terminator.
    int len = snprintf(digits, sizeof digits, "%d", n);
    out.append(digits, static_cast<size_t>(len));
}

// Cuts the next field off the front of the text: up to the next "|", which
// is consumed, or to the end. False (and nothing consumed) at the end.
bool NextField(std::string_view& rest, std::string_view* field) {
    // Example: "a||b|" yields "a", "", "b" and then false, so a trailing bar produces no empty
    // last field.
    if (rest.empty()) return false;
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
        *field = rest;
        rest = std::string_view();
    } else {
        *field = rest.substr(0, bar);
        rest.remove_prefix(bar + 1);
    }
    return true;
}

// A present, non-empty field.
bool NextFilledField(std::string_view& rest, std::string_view* field) {
    // An empty field is still consumed, so the caller cannot retry it.
    return NextField(rest, field) && !field->empty();
}

// The start shared by both decoders: the length digits (at least one, all
// digits), then version, community and type. Returns how many of the three
// were read; *rest is what follows the type's "|".
struct Header {
    std::string_view version;
    std::string_view community;
    std::string_view type;
};

// The length is only required to be a number no larger than kMaxMessage; it is not compared with
// the text's size. Returns -1 for a bad length, which callers treat the same as a short header
// because they test for fewer than 3.
int ReadHeader(std::string_view text, Header* h, std::string_view* rest) {
    size_t bar = text.find('|');
    // A bar at position 0 would mean no length digits.
    if (bar == std::string_view::npos || bar == 0) return -1;
    int length;
    if (!ReadNumber(text.substr(0, bar), &length) || length > static_cast<int>(GcipProtocol::kMaxMessage)) return -1;
    std::string_view r = text.substr(bar + 1);
    int count = 0;
    if (NextFilledField(r, &h->version)) {
        ++count;
        if (NextFilledField(r, &h->community)) {
            ++count;
            if (NextFilledField(r, &h->type)) ++count;
        }
    }
    *rest = r;
    return count;
}

// The same two tests WriteHeader applies to an outgoing community.
bool IsSafeCommunity(std::string_view c) {
    return c.size() <= GcipProtocol::kMaxCommunity && GcipProtocol::IsSafeText(c);
}

struct ParsedAttribute {
    int code;
    std::string_view text;
};

struct ParsedItem {
    int code = 0;
    std::vector<ParsedAttribute> attributes;
    std::string_view value;
};

// NoSeparator is a piece with neither TAB nor "~"; ParseReplyItems skips such pieces, while
// ReadItems stops at them.
enum class Piece { Item, NoSeparator, Malformed };

// One piece of the items text: code, then (after a TAB) attribute pairs
// "code~text" ended by TAB or "~", then "~" and the value. Numbers are read
// strictly; a value or text holding a separator or a control character
// other than newline is malformed, as the encoder never writes one.
Piece ParsePiece(std::string_view piece, ParsedItem* out) {
    // Examples: "214~ok" has no attributes and the value "ok"; "5\t1~a\t2~b~v" has attributes (1,
    // "a") and (2, "b") and the value "v".
    size_t sep = piece.find_first_of("\t~");
    if (sep == std::string_view::npos) return Piece::NoSeparator;
    if (!ReadNumber(piece.substr(0, sep), &out->code)) return Piece::Malformed;
    out->attributes.clear();
    char ender = piece[sep];
    size_t pos = sep + 1;
    while (ender == '\t') {
        size_t tilde = piece.find_first_of("\t~", pos);
        // After a TAB, an attribute code must be followed by "~" before any further TAB.
        if (tilde == std::string_view::npos || piece[tilde] != '~') return Piece::Malformed;
        ParsedAttribute a;
        if (!ReadNumber(piece.substr(pos, tilde - pos), &a.code)) return Piece::Malformed;
        pos = tilde + 1;
        size_t end = piece.find_first_of("\t~", pos);
        // An attribute text with no ender, as in "5\t1~a", is malformed rather than taken as the
        // value.
        if (end == std::string_view::npos) return Piece::Malformed;
        a.text = piece.substr(pos, end - pos);
        if (!GcipProtocol::IsSafeText(a.text)) return Piece::Malformed;
        out->attributes.push_back(a);
        ender = piece[end];
        pos = end + 1;
    }
    // The value is everything after the last separator and may be empty.
    out->value = piece.substr(pos);
    if (!GcipProtocol::IsSafeText(out->value)) return Piece::Malformed;
    return Piece::Item;
}

// Returns the first attribute with the code; null list entries are skipped.
Attribute* FindAttribute(const TransactionItem* item, int code) {
    for (Node* n = item->GetAttributeList()->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (a && a->GetCode() == code) return a;
    }
    return nullptr;
}

// Applying it again changes nothing, so it can be called once for each new attribute.
int KindWithAttributes(int kind) {
    if (kind == txkind::Get) return txkind::Query;
    if (kind == txkind::Set) return txkind::Change;
    return kind;
}

// The kinds whose header carries id, result and status; ServerName is handled separately by each
// caller, and other kinds carry no numbers.
bool HasHeaderNumbers(int kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == txkind::Query || kind == txkind::Change;
}

// A received text quoted in the log: bounded, and with control characters
// shown as "?" so a peer cannot forge log lines.
std::string Printable(std::string_view s) {
    // Only the first 32 characters are kept, which also bounds the line built in DecodeGroup.
    std::string out(s.substr(0, 32));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}


// Every piece of a reply's items text; false when one is malformed.
bool ParseReplyItems(std::string_view text, std::vector<ParsedItem>* items) {
    // All pieces are parsed before any is applied, so a malformed piece leaves the group
    // untouched.
    while (!text.empty()) {
        std::string_view piece;
        NextField(text, &piece);
        ParsedItem item;
        Piece p = ParsePiece(piece, &item);
        if (p == Piece::Malformed) return false;
        if (p == Piece::Item) items->push_back(std::move(item));
    }
    return true;
}

// Items are found by code alone; a piece naming no item of the group is
// ignored.
void ApplyReplyItems(TransactionGroup* group, const std::vector<ParsedItem>& items) {
    for (const ParsedItem& parsed : items) {
        TransactionItem* item = group->FindItem(parsed.code);
        if (!item) continue;
        for (const ParsedAttribute& a : parsed.attributes) {
            // Copied because the attribute setters take a NUL-terminated string and a string_view
            // is not terminated.
            std::string value(a.text);
            if (Attribute* existing = FindAttribute(item, a.code)) {
                existing->SetValue(value.c_str());
            } else {
                item->AddAttribute(a.code, value.c_str());
                item->SetKind(KindWithAttributes(item->GetKind()));
            }
        }
        // The value is always replaced, with an empty string when the piece has none.
        item->SetValue(std::string(parsed.value).c_str());
    }
}
} // namespace

GcipProtocol::GcipProtocol() {
    // release() gives up each unique_ptr's ownership as the descriptor is passed to SetDescriptor.
    for (auto& d : ParameterTables::MakeGcipDescriptors()) SetDescriptor(d.release());
}

// Null is accepted as an empty text.
bool GcipProtocol::IsSafeText(const char* text) { return !text || IsSafeText(std::string_view(text)); }

bool GcipProtocol::IsSafeText(std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // "|" and "~" are the format's own separators, so letting them into a field would change
        // how the text splits.
        if (c == '|' || c == '~' || c == 0x7f) return false;
        if (c < 0x20 && c != '\n') return false; // NUL and TAB included
    }
    return true;
}

// "07" is read as 7, and "10" is refused by the range test.
int GcipProtocol::CheckType(std::string_view field, int* kind) {
    if (field.empty() || field.size() > 2) return rc::BadGroupType;
    int v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return rc::BadGroupType;
        v = v * 10 + (c - '0');
    }
    if (v > 9) return rc::BadGroupType;
    if (kind) *kind = v;
    return rc::Ok;
}

// Text appended before a failure stays in out; Encode writes into a local body so its caller's
// string is untouched.
int GcipProtocol::WriteHeader(const TransactionGroup* group, std::string& out) const {
    if (!group) return rc::NullArgument;
    int kind = group->GetKind();
    if (kind < 0 || kind > 9) return rc::BadGroupType;
    const char* community = group->GetCommunity() ? group->GetCommunity() : kDefaultCommunity;
    if (strlen(community) > kMaxCommunity || !IsSafeText(community)) return rc::InvalidValue;
    out += "|";
    out += kVersion;
    out += "|";
    out += community;
    out += "|";
    AppendNumber(out, kind);
    out += "|";
    // Example: kind 0 with id 7, result 0 and status 0 gives "|1|<community>|0|7|0|0|"; a
    // ServerName group gives "|1|<community>|<kind>|ServerName|7|".
    if (HasHeaderNumbers(kind)) {
        if (group->GetId() < 0 || group->GetResult() < 0 || group->GetStatus() < 0) return rc::InvalidValue;
        AppendNumber(out, group->GetId());
        out += "|";
        AppendNumber(out, group->GetResult());
        out += "|";
        AppendNumber(out, group->GetStatus());
        out += "|";
    } else if (kind == txkind::ServerName) {
        if (group->GetId() < 0) return rc::InvalidValue;
        out += "ServerName|";
        AppendNumber(out, group->GetId());
        out += "|";
    }
    return rc::Ok;
}

size_t GcipProtocol::MeasureItems(const TransactionGroup* group) const {
    // Each item is budgeted one 11-character code plus its "~" and "|", and each attribute one
    // code plus its TAB and "~"; the result is only a reserve hint.
    constexpr size_t kNumber = 11; // "-2147483648"
    size_t size = 0;
    if (!group) return 0;
    for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        size += kNumber + 2 + (item->GetValue() ? strlen(item->GetValue()) : 0);
        for (Node* a = item->GetAttributeList()->GetHead(); a; a = a->GetNext()) {
            auto* attr = static_cast<Attribute*>(a->GetData());
            size += 2 + kNumber + (attr->GetValue() ? strlen(attr->GetValue()) : 0);
        }
    }
    return size;
}

// The total counts its own digits. Body of 50: d=2, total 52, padded to 53, giving "053" plus 50
// characters. Body of 997: d=3, total 1000 has 4 digits, so it becomes 1001 and is refused.
int GcipProtocol::PrefixLength(const std::string& body, std::string& out) {
    auto digitsOf = [](size_t v) {
        int d = 1;
        while (v >= 10) {
            v /= 10;
            ++d;
        }
        return d;
    };
    size_t n = body.size();
    int d = digitsOf(n);
    size_t total = n + static_cast<size_t>(d);
    // When adding the digits makes the total one digit longer, the prefix grows by one more
    // character.
    if (digitsOf(total) > d) {
        ++total;
        ++d;
    }
    if (d < 3) total += static_cast<size_t>(3 - d);
    if (total > kMaxMessage) return rc::InvalidValue;
    // Eight bytes are enough, since total is at most 999 at this point.
    char prefix[8];
    snprintf(prefix, sizeof prefix, "%03zu", total);
    out.assign(prefix);
    out += body;
    return rc::Ok;
}

int GcipProtocol::Encode(const TransactionGroup* group, std::string& out) const {
    if (!group) return rc::NullArgument;
    std::string body;
    body.reserve(64 + MeasureItems(group));
    int result = WriteHeader(group, body);
    if (result != rc::Ok) return result;
    for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        // Items and their attributes are written in list order; any bad code or text aborts before
        // out is touched.
        if (item->GetCode() < 0) return rc::InvalidValue;
        AppendNumber(body, item->GetCode());
        for (Node* a = item->GetAttributeList()->GetHead(); a; a = a->GetNext()) {
            auto* attr = static_cast<Attribute*>(a->GetData());
            if (attr->GetCode() < 0 || !IsSafeText(attr->GetValue())) return rc::InvalidValue;
            body += '\t';
            AppendNumber(body, attr->GetCode());
            body += '~';
            if (attr->GetValue()) body += attr->GetValue();
        }
        if (!IsSafeText(item->GetValue())) return rc::InvalidValue;
        body += '~';
        if (item->GetValue()) body += item->GetValue();
        body += '|';
        // Stops early because PrefixLength would refuse the text anyway.
        if (body.size() > kMaxMessage) return rc::InvalidValue; // no need to go on
    }
    return PrefixLength(body, out);
}

int GcipProtocol::BuildRequests(TransactionGroup* group) {
    if (!group) return rc::NullArgument;
    std::string text;
    int result = Encode(group, text);
    if (result != rc::Ok) return result;
    // The message list may be null; then a new message is created and added.
    auto* message = static_cast<Message*>(group->GetMessageList() ? group->GetMessageList()->First() : nullptr);
    if (message) {
        message->SetCommand(text.c_str());
        message->ClearReply();
        message->SetError(rc::Ok);
    } else {
        message = new Message(Message::kEncodedMessage, group->GetKind());
        message->SetCommand(text.c_str());
        group->AddMessage(message);
    }
    return rc::Ok;
}

int GcipProtocol::SubmitGroup(TransactionGroup* group) {
    if (!group) return rc::NullArgument;
    for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        // Every item is checked before anything is encoded, so a missing descriptor leaves the
        // messages unchanged.
        if (!GetDescriptor(item->GetCode())) return rc::NoDescriptor;
    }
    return BuildRequests(group);
}

int GcipProtocol::ProcessReply(Message* m, List* events, List* requeue) {
    // A failure from the base class is returned unchanged, without logging.
    int result = Protocol::ProcessReply(m, events, requeue);
    if (result != rc::Ok) return result;
    TransactionGroup* group = GetCurrentGroup();
    // Each failure logs kBadMessage and also records NotFound as m's error.
    auto fail = [this, m]() {
        Log(kBadMessage);
        m->SetError(rc::NotFound);
        return rc::NotFound;
    };
    const char* reply = m->GetReply();
    if (!reply) return fail();
    std::string_view text(reply);
    Header h;
    std::string_view rest;
    // Unlike DecodeGroup, the version field is not compared with kVersion here.
    if (ReadHeader(text, &h, &rest) < 3) return fail();
    int kind;
    if (CheckType(h.type, &kind) != rc::Ok) return fail();
    if (!IsSafeCommunity(h.community)) return fail();
    if (rest.empty()) return fail();
    int id = 0, groupResult = 0, status = 0;
    std::string_view field;
    // Any kind other than ServerName must carry the three numbers in a reply.
    if (kind != txkind::ServerName) {
        if (!NextFilledField(rest, &field) || !ReadNumber(field, &id)) return fail();
        if (!NextFilledField(rest, &field) || !ReadNumber(field, &groupResult)) return fail();
        if (!NextFilledField(rest, &field) || !ReadNumber(field, &status)) return fail();
    } else {
        int ignored;
        if (!NextFilledField(rest, &field)) return fail();
        if (!NextFilledField(rest, &field) || !ReadNumber(field, &ignored)) return fail();
    }
    // Everything is checked before the group changes, so a malformed reply
    // leaves no half-answered group behind.
    std::vector<ParsedItem> items;
    if (!ParseReplyItems(rest, &items)) return fail();
    group->SetCommunity(std::string(h.community).c_str());
    if (kind != txkind::ServerName) {
        group->SetId(id);
        group->SetResult(groupResult);
        group->SetStatus(status);
    }
    // The id, result and status are left as they were for a ServerName reply.
    ApplyReplyItems(group, items);
    return rc::Ok;
}

int GcipProtocol::ReadReplyItems(TransactionGroup* group, std::string_view text) {
    if (!group) return rc::NullArgument;
    std::vector<ParsedItem> items;
    // Parses every piece before applying any, so a malformed piece changes nothing.
    if (!ParseReplyItems(text, &items)) return rc::NotFound;
    ApplyReplyItems(group, items);
    return rc::Ok;
}

int GcipProtocol::ReadItems(TransactionGroup* group, std::string_view text) {
    if (!group) return rc::NullArgument;
    int base = group->GetKind();
    // Query and Change map back to their base kinds, so an item without attributes gets the base
    // kind and only items with attributes get the upgraded one.
    if (base == txkind::Query) base = txkind::Get;
    if (base == txkind::Change) base = txkind::Set;
    while (!text.empty()) {
        std::string_view piece;
        NextField(text, &piece);
        ParsedItem parsed;
        Piece p = ParsePiece(piece, &parsed);
        if (p == Piece::Malformed) return rc::NotFound;
        // Pieces after the first one without a separator are ignored, while items added before a
        // malformed piece stay in the group.
        if (p == Piece::NoSeparator) break;
        int kind = base;
        auto item = std::make_unique<TransactionItem>(kind, parsed.code, nullptr);
        for (const ParsedAttribute& a : parsed.attributes) {
            item->AddAttribute(a.code, std::string(a.text).c_str());
            kind = KindWithAttributes(kind);
        }
        item->SetKind(kind);
        item->SetValue(std::string(parsed.value).c_str());
        // When AddItem refuses, the unique_ptr still owns the item and deletes it at the end of
        // the iteration.
        if (group->AddItem(item.get()) == rc::Ok) item.release(); // a refused item is discarded
    }
    return rc::Ok;
}

TransactionGroup* GcipProtocol::DecodeGroup(const char* text) {
    if (!text) {
        Log(kBadGroup);
        return nullptr;
    }
    std::string_view all(text);
    Header h;
    std::string_view rest;
    if (ReadHeader(all, &h, &rest) < 3) {
        Log(kBadGroup);
        return nullptr;
    }
    // The received version is passed through Printable before it is logged.
    if (h.version != kVersion) {
        char line[128];
        snprintf(line, sizeof line, "Bad GCIP Version Number -- Is %s Should Be %s", Printable(h.version).c_str(),
                 kVersion);
        Log(line);
        return nullptr;
    }
    int kind;
    if (CheckType(h.type, &kind) != rc::Ok || !IsSafeCommunity(h.community)) {
        Log(kBadGroup);
        return nullptr;
    }
    auto group = std::make_unique<TransactionGroup>(kind);
    // The message's command holds a copy of the whole received text, header included.
    auto* message = new Message(Message::kEncodedMessage, kind);
    message->SetCommand(text);
    group->AddMessage(message);
    group->SetCommunity(std::string(h.community).c_str());
    // A header that stops after the kind is logged but still yields a group, with no items.
    if (rest.empty()) {
        Log(kBadGroup);
        return group.release();
    }
    std::string_view field;
    int number;
    if (HasHeaderNumbers(kind)) {
        bool ok = NextFilledField(rest, &field) && ReadNumber(field, &number);
        // The id is stored as soon as it is read, even when the result or status that follow fail.
        if (ok) group->SetId(number);
        // The result and status are skipped, but they must be numbers too.
        ok = ok && NextFilledField(rest, &field) && ReadNumber(field, &number);
        ok = ok && NextFilledField(rest, &field) && ReadNumber(field, &number);
        if (!ok) {
            Log(kBadGroup);
            return group.release();
        }
    } else if (kind == txkind::ServerName) {
        bool ok = NextFilledField(rest, &field) && NextFilledField(rest, &field) && ReadNumber(field, &number);
        if (!ok) {
            Log(kBadGroup);
            return group.release();
        }
    }
    if (ReadItems(group.get(), rest) != rc::Ok) {
        // A malformed item: the text is dropped whole rather than acted on
        // in part.
        Log(kBadGroup);
        // Returning here destroys the group and its message through the unique_ptr.
        return nullptr;
    }
    return group.release();
}

// The sink, when one is set, replaces the error log rather than adding to it.
void GcipProtocol::Log(const char* text) const {
    if (sink_) sink_(text);
    else LogErrorText(text, "gcip", __LINE__, 0);
}

int GcipProtocol::ReadId(std::string_view text, int* id) {
    Header h;
    std::string_view rest;
    int kind;
    if (ReadHeader(text, &h, &rest) < 3 || CheckType(h.type, &kind) != rc::Ok) return rc::NotFound;
    std::string_view field;
    // For ServerName, the label field is skipped first, so the id read is the number that follows
    // it.
    if (kind == txkind::ServerName && !NextFilledField(rest, &field)) return rc::NotFound;
    // Kinds without header numbers carry no id.
    if (!HasHeaderNumbers(kind) && kind != txkind::ServerName) return rc::NotFound;
    int number;
    if (!NextFilledField(rest, &field) || !ReadNumber(field, &number)) return rc::NotFound;
    if (id) *id = number;
    return rc::Ok;
}
