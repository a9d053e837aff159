// What a dialog needs of whoever opens it (the task-window controller, or
// another dialog): values by code, and the Get and Set groups that go on to
// the server. The dialog reaches its owner only through this.
#pragma once

#include "comm/discovery/serverlist.h"
#include "foundation/updateobj.h"

#include <memory>

class TransactionGroup;
class XVTDialog;

class DialogOwner : public UpdateObj {
public:
    // A Get group: its items' values are replaced by the server's answers.
    // 0, or the failure (34 link lost or exchange failed, or the server's).
    virtual int SendGroup(TransactionGroup* group) = 0;
    // A Set group, the same way.
    virtual int Transact(TransactionGroup* group) = 0;
    // A snapshot of the servers discovery found; null when there is none.
    virtual std::unique_ptr<ServerList> GetServerList() { return nullptr; }
    // Opens the log settings dialog (resource 11) with this owner, runs it
    // and deletes it. pending and parent are null when it edits the
    // server's settings directly; a parent that is no list-based dialog
    // counts as none. 0.
    virtual int ShowConfigLog(TransactionGroup* pending, XVTDialog* parent);
};
