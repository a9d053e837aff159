/*
 * Keeps text records as QorString copies in a List it owns, with one ListIterator as the paging
 * cursor. Add appends records, Next hands them out in order until the end mark is set, and Seek
 * moves the cursor back to a given record.
 */
#include "foundation/viewrecord.h"

#include "foundation/list.h"
#include "foundation/qorstring.h"

ViewRecord::ViewRecord() : records_(new List), cursor_(new ListIterator(records_)) {}

// The records are deleted before the list that holds them, and the cursor before the list it
// walks.
ViewRecord::~ViewRecord() {
    records_->ClearAndDelete();
    delete cursor_;
    delete records_;
}

int ViewRecord::Add(const char* text) {
    bool wasEmpty = records_->Count() == 0;
    records_->Append(new QorString(text));
    // A cursor made over an empty list must see its first record.
    if (wasEmpty) cursor_->Reset();
    return rc::Ok;
}

int ViewRecord::Count() const { return records_->Count(); }

// Returns the current record and then steps on; when no step is possible the mark is set at once.
// With two records: the first call gives the first record, the second gives the second and sets
// the mark, and the third gives null.
const QorString* ViewRecord::Next() {
    if (endMark_) return nullptr;
    Obj* current = cursor_->Current();
    if (!current) {
        endMark_ = 1;
        return nullptr;
    }
    if (!cursor_->NextElement()) endMark_ = 1;
    return static_cast<const QorString*>(current);
}

// The cursor is rewound before any check, so even a refused index leaves it on the first record.
int ViewRecord::Seek(int index) {
    cursor_->Reset();
    int count = records_->Count();
    if (count == 0) return rc::RecordsEmpty;
    if (index > count) return rc::PastEnd;
    if (index <= 0) return rc::Ok;
    for (int i = 0; i < index; ++i) {
        if (!cursor_->Current()) return rc::RecordNotReached;
        cursor_->Next(); // stays on the last record
    }
    return rc::Ok;
}
