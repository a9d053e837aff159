/*
 * Holds one exchange's texts and settings; a copy carries every field, and equality compares codes
 * only.
 */
#include "comm/request/message.h"

Message::Message(int code, int kind, const char* value) : code_(code), kind_(kind) { SetValue(value); }

// The Obj base is made fresh, not copied.
Message::Message(const Message& other)
    : Obj(),
      code_(other.code_),
      kind_(other.kind_),
      timeout_(other.timeout_),
      command_(other.command_),
      value_(other.value_),
      expected_(other.expected_),
      reply_(other.reply_),
      error_(other.error_),
      pace_(other.pace_) {}

bool Message::IsEqual(const Obj* other) const {
    const Message* that = SameKind<Message>(this, other);
    return that && that->code_ == code_;
}
