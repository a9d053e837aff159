// The request model: a TransactionGroup is one request (or one received
// message) made of TransactionItems; every transaction object owns the
// Messages a protocol built for it.
#pragma once

#include "comm/request/message.h"
#include "comm/transport/ownedtext.h"
#include "foundation/attribute.h"
#include "foundation/list.h"

#include <memory>

// Kinds of groups and items (one numbering for both).
namespace txkind {
enum : int {
    Get = 0,
    Set = 1,
    ServerName = 3, // received only: the header carries a server name
    Query = 8,      // query of an object's attributes
    Change = 9,     // change of an object's attributes
};
} // namespace txkind

class TransactionObject : public Obj {
public:
    TransactionObject(int kind, int id);
    TransactionObject(const TransactionObject&) = delete;
    TransactionObject& operator=(const TransactionObject&) = delete;
    ~TransactionObject() override; // deletes every message

    int GetKind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    int GetId() const { return id_; }
    void SetId(int id) { id_ = id; }

    // Appends; the object owns the message from now on (and deletes it at
    // once when it has no list, status 1).
    void AddMessage(Message* message);
    // The owned list itself; null when it could not be made.
    List* GetMessageList() const { return messages_.get(); }

private:
    int kind_;
    int id_;
    std::unique_ptr<List> messages_;
    std::unique_ptr<ListIterator> cursor_;
};

class TransactionItem : public TransactionObject {
public:
    // Takes the next process-wide item id; copies the value (none for null).
    TransactionItem(int kind, int code, const char* value);
    ~TransactionItem() override; // deletes every attribute

    int ClassId() const override { return classid::TransactionItem; }
    bool IsEqual(const Obj* other) const override; // same code, whatever kind and id

    int GetCode() const { return code_; }
    void SetCode(int code) { code_ = code; }
    const char* GetValue() const { return value_.Get(); }
    void SetValue(const char* value); // null leaves no value
    int GetError() const { return error_; }
    void SetError(int error) { error_ = error; }

    void AddAttribute(int code, const char* value);
    void AddAttributeObject(Attribute* attribute); // the item takes ownership
    Attribute* FirstAttribute();                   // resets the cursor
    Attribute* NextAttribute();                    // null past the end
    List* GetAttributeList() const { return attributes_.get(); }

private:
    int code_;
    OwnedText value_;
    int error_ = 0;
    std::unique_ptr<List> attributes_;
    std::unique_ptr<ListIterator> attributeCursor_;
};

class TransactionGroup : public TransactionObject {
public:
    // Takes the next process-wide group id.
    explicit TransactionGroup(int kind);
    ~TransactionGroup() override; // deletes every item, then the messages

    // Takes the next process-wide group id for a group that is sent again,
    // so every request on the wire carries an id of its own.
    static int TakeNextId();

    int ClassId() const override { return classid::TransactionGroup; }
    bool IsEqual(const Obj* other) const override; // same id

    // 0 when appended (the group owns the item); 13 when the item's kind does
    // not fit: the item gets error 13 and stays the caller's.
    int AddItem(TransactionItem* item);
    TransactionItem* FirstItem(); // resets the cursor
    TransactionItem* NextItem();  // null past the end
    List* GetItemList() const { return items_.get(); }
    // First item of the code (replies go to it), or null.
    TransactionItem* FindItem(int code) const;

    const char* GetCommunity() const { return community_.Get(); }
    void SetCommunity(const char* community);
    int GetResult() const { return result_; }
    void SetResult(int result) { result_ = result; }
    int GetStatus() const { return status_; }
    void SetStatus(int status) { status_ = status; }
    const char* GetStepReply() const { return stepReply_.Get(); }
    void SetStepReply(const char* reply);
    int GetWrapped() const { return wrapped_; }
    void SetWrapped(int wrapped) { wrapped_ = wrapped; }
    // Steps ("-") a stepped set of this group has sent so far.
    int GetSteps() const { return steps_; }
    void SetSteps(int steps) { steps_ = steps; }

    // True when an item of kind itemKind may join a group of kind groupKind.
    static bool KindFits(int groupKind, int itemKind);

private:
    OwnedText community_;
    std::unique_ptr<List> items_;
    std::unique_ptr<ListIterator> itemCursor_;
    OwnedText stepReply_;
    int wrapped_ = 0;
    int steps_ = 0;
    int status_ = 0;
    int result_ = 0;
};
