// Server discovery: the list of servers found, the codec of the discovery
// datagrams and the task that runs the cycles. Events published through
// Update carry the entry's display text.
#pragma once

#include "comm/engine/protocol.h"
#include "foundation/sortlist.h"
#include "foundation/threadable.h"
#include "foundation/updateobj.h"

#include <cstddef>
#include <memory>

namespace bindery {
enum : int {
    Query = 2010,        // BinderyQuery
    Answer = 2011,       // BinderyAnswer
    ModelName = 78,      // UpsModelName
    LinkState = 207,
    StatusFlags = 210,
    PasswordSalt = 40005,
    ServerFound = 7025,
    ServerGone = 7026,
    ServerChanged = 7027,
};
constexpr int kDatagramSize = 256; // the query and every answer fit in one
} // namespace bindery

// The codec the discovery objects use (GCIP).
Protocol* NewDiscoveryProtocol();

class Bindery : public UpdateObj {
public:
    Bindery();
    // Stops and deletes the task, then the entries and their list.
    ~Bindery() override;

    virtual int LocalHostName(char* buffer, size_t size) = 0;
    virtual int CheckNetwork() = 0;

    ProtectedList* GetEntryList() const { return entries_.get(); }
    Protocol* GetProtocol() const { return protocol_.get(); }
    Thread* GetTask() const { return task_.get(); }

protected:
    void SetTask(Thread* task) { task_.reset(task); }

private:
    std::unique_ptr<ProtectedList> entries_;
    std::unique_ptr<Protocol> protocol_;
    std::unique_ptr<Thread> task_;
};
