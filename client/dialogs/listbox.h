// A list bound to a value code. Entries carry a value and a shown text; a
// table of value/shown pairs (such as "L" shown as "Low") translates
// between the two, so the list shows one and answers the other.
#pragma once

#include "client/dialogs/listobj.h"
#include "client/dialogs/xvtcontrol.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QorListBoxControl : public XVTControl {
public:
    static constexpr int kMaxPairs = 100;
    // Room of a pair text, a list text and a kit read (127 characters).
    static constexpr size_t kTextRoom = 128;

    QorListBoxControl(XVTDialog* dialog, int id, int code, int flags);
    ~QorListBoxControl() override;

    // Writes the selected value through Set: its result, 4 when nothing is
    // selected.
    int Commit() override;
    // Keeps the value and selects its entry (when it exists already).
    int SetValue(const char* text) override;
    // The selected value; the buffer is left alone when nothing is selected.
    int GetValue(char* out, size_t size) override;

    // Appends an entry for the value, showing its translation; then selects
    // that entry (select set) or the kept value's. Null does nothing. 0.
    virtual int AddItem(const char* text, int select);
    // The first entry of that value (any case) leaves the list: 0, or 100.
    virtual int RemoveItem(const char* text);
    virtual int RemoveSelected();
    virtual void Clear();
    // The selected value: 0, or 4 when nothing is selected.
    virtual int GetSelectedText(char* out, size_t size);
    // Selects the first entry of that value (any case): 0, or 100.
    virtual int SelectText(const char* text);
    virtual int GetSelIndex() const;
    virtual int SelectIndex(int index);
    virtual QorListObj* GetSelectedItem();
    virtual QorListObj* FirstItem();
    virtual QorListObj* NextItem();
    // The selected entry as shown: 0, or 4.
    virtual int GetSelectedShown(char* out, size_t size);
    virtual int SelectFirst() { return SelectIndex(0); }
    virtual int SelectLast();

    // The pair of a value, else of a shown text, else the text itself.
    std::string Translate(const char* text) const;
    // 0, or 100 (ListFull) once 100 pairs are in use.
    int AddPair(const char* value, const char* shown);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool HasEntries() const { return !entries_.empty(); }
    // Rows longer than this are cut when shown (128 unless a dialog needs
    // wider rows).
    void SetTextRoom(size_t room) { room_ = room < 2 ? 2 : room; }
    // A text cut to the shown room.
    std::string Bound(const std::string& text) const;

private:
    std::vector<std::unique_ptr<QorListObj>> entries_;
    size_t cursor_ = 0;
    std::vector<std::pair<std::string, std::string>> pairs_;
    size_t room_ = kTextRoom;
};
