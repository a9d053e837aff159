// Helpers of the editors that collect their edits in a pending change
// group: the item of one named entry, its attributes, and the list texts
// joined for the server.
#pragma once

#include <cstddef>
#include <string>

class Attribute;
class QorListBoxControl;
class TransactionGroup;
class TransactionItem;

namespace pendingedit {

// The item of object `objectCode` whose key attribute equals the name
// (any case); null when there is none.
TransactionItem* FindEntry(TransactionGroup* group, int objectCode, int keyCode, const char* name);
// The attribute of that code, or null.
Attribute* FindAttribute(TransactionItem* item, int code);
// Replaces the attribute's value, or adds the attribute.
void SetAttribute(TransactionItem* item, int code, const char* value);
// A new change item of the object keyed by the name, appended to the group.
TransactionItem* AddEntry(TransactionGroup* group, int objectCode, int keyCode, const char* name);
// Unlinks the item from the group and deletes it.
void RemoveItem(TransactionGroup* group, TransactionItem* item);
// A copy of the item with its attributes; the caller owns it.
TransactionItem* CloneItem(TransactionItem* item);
// The entries' values joined with ","; an entry that would make the text
// longer than `room` characters is left out, and so are all after it.
std::string JoinEntries(QorListBoxControl* list, size_t room);
// True when an entry's value equals the name without regard to case.
bool Listed(QorListBoxControl* list, const char* name);
// The value of the selected entry, found by its position in the list (two
// entries may show the same text); false when none is selected.
bool SelectedValue(QorListBoxControl* list, std::string& out);

// Which of add, rename and delete the name field allows against the
// selected entry.
struct Buttons {
    bool add, rename, remove;
};
Buttons ButtonsFor(const std::string& name, bool hasSelection, const std::string& selected);

} // namespace pendingedit
