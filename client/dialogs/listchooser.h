// Picks a comma-separated set of names out of an available list, on five
// controls from id n: the chosen list (n), add (n+1), remove (n+2), an
// extra button (n+3) and the available list (n+4).
#pragma once

#include "client/dialogs/listbox.h"

#include <memory>

class List;

class QorListChooserControl : public XVTControl {
public:
    // Room of the comma lists read and built here.
    static constexpr size_t kListRoom = 1024;

    QorListChooserControl(XVTDialog* dialog, int firstId, int ownCode, int availableCode, int flags, int extraCode);
    ~QorListChooserControl() override;

    // Ids n to n+4; 1 for any other event or id.
    int OnControlEvent(EVENT* ev) override;
    void Enable() override;
    void Disable() override;
    int Commit() override { return 0; }
    // Moves the named entries from the available to the chosen list; names
    // not offered are dropped.
    int SetValue(const char* text) override;
    // The chosen values joined with ",", only whole names that fit.
    int GetValue(char* out, size_t size) override;

    virtual void UpdateButtons();
    virtual void MoveEntry(QorListBoxControl* from, QorListBoxControl* to);
    virtual int Refresh();
    // A new List of the chosen and the available list box (the caller
    // deletes the List only).
    virtual List* GetListBoxes() const;
    virtual bool OwnsId(int id) const { return id >= first_ && id <= first_ + 4; }
    // Fills the available list again from the dialog's value of its code.
    virtual void ReloadAvailable();

    QorListBoxControl* Chosen() const { return chosen_.get(); }
    QorListBoxControl* Available() const { return available_.get(); }

private:
    int first_;
    int availableCode_;
    int extraCode_;
    std::unique_ptr<QorListBoxControl> chosen_;
    std::unique_ptr<QorListBoxControl> available_;
};
