// The cached records of a delimited file with a paging cursor.
#pragma once

class List;
class ListIterator;
class QorString;

class ViewRecord {
public:
    ViewRecord();
    ViewRecord(const ViewRecord&) = delete;
    ViewRecord& operator=(const ViewRecord&) = delete;
    virtual ~ViewRecord();

    int Add(const char* text);
    // The record under the cursor, moving on; null once the end was reached.
    const QorString* Next();
    // 0, 60 without records, 69 past the last record, 61 not reached.
    int Seek(int index);
    int Count() const;
    bool AtEnd() const { return endMark_ != 0; }

private:
    List* records_;
    ListIterator* cursor_;
    int endMark_ = 0;
};
