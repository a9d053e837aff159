// The base of every modal dialog: made from a resource id, centred on the
// screen, owner of its controls and the router of their kit events. It
// loads the server values of its controls in one Get group and sends the
// changed ones in one Set group on OK; local settings go straight into
// "pelorin.ini".
#pragma once

#include "client/dialogs/dialogowner.h"
#include "kit/kit.h"

#include <memory>
#include <set>

class List;
class ListIterator;
class XVTControl;

class XVTDialog : public DialogOwner {
public:
    // The event mask the dialogs are created with.
    static constexpr long kEventMask = 0x8847f;

    XVTDialog(DialogOwner* owner, int resId);
    XVTDialog(const XVTDialog&) = delete;
    XVTDialog& operator=(const XVTDialog&) = delete;
    // Deletes every control.
    ~XVTDialog() override;

    // To the owner unchanged.
    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;
    // One Get group of every code the controls registered, in registration
    // order; each answer goes to the controls as an Event. A code the reply
    // gave no value (none at all, or an empty one in a reply whose result
    // is not 0) reaches no control, which stays empty; the dialog then says
    // once that the server did not answer. The group's result.
    virtual int LoadValues();
    // Every enabled, changed control: server items into one Set group (sent
    // when it holds anything; a control whose code was never loaded is left
    // out), local settings written at once. The Set group's result, else the
    // last local write's, else 0.
    virtual int ApplyChanges();
    // False for a code the last LoadValues asked for and got no value of.
    bool IsLoaded(int code) const { return unloaded_.count(code) == 0; }
    // Creates the dialog modally and returns once it has ended: 0, or 46
    // when the kit could not make it.
    virtual int Run();
    virtual long HandleEvent(WINDOW win, EVENT* ev);
    virtual WINDOW GetWindow() const { return window_; }
    // The control cursor: the first control (rewound) and the next; null at
    // the end.
    virtual XVTControl* FirstControl();
    virtual XVTControl* NextControl();
    // Both check the group first (CheckGroup) and send nothing when it is
    // refused.
    int SendGroup(TransactionGroup* group) override;
    int Transact(TransactionGroup* group) override;
    // Rectangles as four ints: top, left, bottom, right.
    virtual void Move(const int rect[4]);
    virtual void GetOuterRect(int rect[4]) const;

    // The kit's event function of every dialog.
    static long KitHandler(WINDOW win, EVENT* ev);

    // Appends; the dialog owns the control from now on.
    void AddControl(XVTControl* control);
    DialogOwner* GetOwner() const { return owner_; }
    int GetResourceId() const { return resId_; }
    // Destroys the dialog window (once).
    void Close();
    bool IsClosed() const { return closed_; }
    // A group the GCIP encoder would refuse (a character it cannot carry, or
    // more than one message of text) is refused here, with the error box
    // shown, before anything is sent: 112. Else 0.
    int CheckGroup(TransactionGroup* group);
    // True when the last group this dialog tried to send was refused by
    // CheckGroup; dialogs then stay open.
    bool GroupRefused() const { return refused_; }
    // The control of that id in the control list, or null.
    XVTControl* FindControl(int id) const;

protected:
    // Centres the dialog on the screen and shows it.
    void Centre();

private:
    DialogOwner* owner_;
    int resId_;
    WINDOW window_ = NULL_WIN;
    bool closed_ = false;
    bool refused_ = false;
    std::unique_ptr<List> controls_;
    std::unique_ptr<ListIterator> cursor_;
    std::set<int> unloaded_;
};
