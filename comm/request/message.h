// One request or reply text of a protocol: what to send, what came back and
// how the exchange ended.
#pragma once

#include "comm/transport/ownedtext.h"
#include "foundation/obj.h"

class Message : public Obj {
public:
    static constexpr int kDefaultPace = 40;
    // Code of the message that carries a whole GCIP text.
    static constexpr int kEncodedMessage = 999;

    Message() = default;
    explicit Message(int code) : code_(code) {}
    Message(int code, int kind) : code_(code), kind_(kind) {}
    Message(int code, int kind, const char* value);
    Message(const Message& other);
    Message& operator=(const Message&) = delete;
    ~Message() override = default;

    int ClassId() const override { return classid::Message; }
    bool IsEqual(const Obj* other) const override; // same code

    int GetCode() const { return code_; }
    int GetKind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    int GetTimeout() const { return timeout_; }
    void SetTimeout(int timeout) { timeout_ = timeout; }
    int GetError() const { return error_; }
    void SetError(int error) { error_ = error; }
    int GetPace() const { return pace_; }
    void SetPace(int pace) { pace_ = pace; }

    // Texts are the message's own copies; null until set. A setter given null
    // leaves no text. A returned pointer is valid until that text changes.
    const char* GetCommand() const { return command_.Get(); }
    void SetCommand(const char* text) { command_.Set(text); }
    const char* GetValue() const { return value_.Get(); }
    void SetValue(const char* text) { value_.Set(text); }
    const char* GetExpected() const { return expected_.Get(); }
    void SetExpected(const char* text) { expected_.Set(text); }
    const char* GetReply() const { return reply_.Get(); }
    void SetReply(const char* text) { reply_.Set(text); }
    void ClearReply() { reply_.Clear(); }

private:

    int code_ = 0;
    int kind_ = 0;
    int timeout_ = 0;
    OwnedText command_;
    OwnedText value_;
    OwnedText expected_;
    OwnedText reply_;
    int error_ = 0;
    int pace_ = kDefaultPace;
};
