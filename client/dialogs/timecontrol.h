// A time of day on four controls from id n: the hour (n, 1 to 12), the
// minute (n+1, 0 to 59) and the AM and PM buttons (n+2, n+3). Its value is
// "hh:mm AM" or "hh:mm PM".
#pragma once

#include "client/dialogs/integercontrol.h"
#include "client/dialogs/radiocontrol.h"

#include <memory>

class QorTimeControl : public XVTControl {
public:
    QorTimeControl(XVTDialog* dialog, int firstId, int code, int flags);
    ~QorTimeControl() override;

    void Enable() override;
    void Disable() override;
    // Both fields' range checks (each shows its message): non-zero when
    // both pass.
    int Commit() override;
    // "7:05 pm": hour, minute, then AM for a third part beginning with "a",
    // else PM. A part that fails its field's check leaves that field alone.
    int SetValue(const char* text) override;
    // An empty hour reads as 1, an empty minute as 0, no button as AM.
    int GetValue(char* out, size_t size) override;
    bool IsChanged() const override;

    // The dialog calls it for clicks on the AM and PM buttons.
    virtual void SelectAmPm(int id);

    XVTIntegerControl* Hour() const { return hour_.get(); }
    XVTIntegerControl* Minute() const { return minute_.get(); }
    XVTRadioButtonControl* AmPm() const { return ampm_.get(); }
    bool OwnsId(int id) const { return id >= first_ && id <= first_ + 3; }

private:
    int first_;
    std::unique_ptr<XVTIntegerControl> hour_;
    std::unique_ptr<XVTIntegerControl> minute_;
    std::unique_ptr<XVTRadioButtonControl> ampm_;
};
