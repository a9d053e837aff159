// One resource control of a dialog bound to one value code. The flags say
// where the value lives: a server item (registered with the dialog, loaded
// in its Get group, sent in its Set group), a local setting (read from the
// configuration manager at construction, written back on OK), or shown only.
#pragma once

#include "foundation/updateobj.h"
#include "kit/kit.h"

#include <string>

class XVTDialog;

enum CtlFlags : int {
    CtlServerValue = 1,
    CtlLocalValue = 2,
    CtlDisplayOnly = 4, // with 1: loaded, never sent; alone: the dialog fills it
};

// Validation modes of the edit fields.
enum ValidateMode : int {
    ValidateOnSet = 1,
    ValidateOnKey = 3,
    ValidateOnCommit = 4,
};

class XVTControl : public UpdateObj {
public:
    XVTControl(XVTDialog* dialog, int id, int code, int flags);
    XVTControl(const XVTControl&) = delete;
    XVTControl& operator=(const XVTControl&) = delete;
    // Leaves the kit window without a pointer to it; wipes its texts.
    ~XVTControl() override;

    // An Event of the control's code shows its value. 0.
    int Update(Event* event) override;
    // Server items (flags exactly 1) through the dialog; local settings
    // (flag 2) through the configuration manager; anything else nowhere (0).
    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;

    // Every kit event of the control; the base marks it changed. 0.
    virtual int OnControlEvent(EVENT* ev);
    virtual WINDOW GetVobj() const { return win_; }
    virtual int GetId() const { return id_; }
    virtual void Enable();
    virtual void Disable();
    virtual void Move(const int rect[4]);
    virtual void GetOuterRect(int rect[4]) const;
    // Makes the shown value final or checks it before OK; non-zero means
    // accepted (per class).
    virtual int Commit() = 0;
    virtual int Spare() { return 0; }
    virtual int SetValue(const char* text);
    // The value as it would be sent, bounded by size. 0.
    virtual int GetValue(char* out, size_t size);
    virtual int GetCode() const { return code_; }
    virtual int GetFlags() const { return flags_; }
    virtual bool IsChanged() const { return changed_ != 0; }

    bool IsEnabled() const { return enabled_ != 0; }
    void SetChanged(int changed) { changed_ = changed; }
    XVTDialog* GetDialog() const { return dialog_; }

protected:
    bool HasKept() const { return hasKept_; }
    const char* Kept() const { return hasKept_ ? kept_.c_str() : nullptr; }
    void SetKept(const char* text);
    void SetEnabledFlag(int enabled) { enabled_ = enabled; }

private:
    XVTDialog* dialog_;
    int id_;
    int code_;
    int enabled_ = 1;
    int flags_;
    WINDOW win_ = NULL_WIN;
    std::string kept_;
    bool hasKept_ = false;
    int changed_ = 0;
};
