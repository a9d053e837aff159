// A file of records, each ended by one delimiter character, with an optional
// in-memory copy of its records for paging.
#pragma once

#include "foundation/file.h"

#include <cstddef>

class ViewRecord;

class DelimitedFile : public File {
public:
    // Longest record kept in the cache, delimiter included.
    static const size_t kRecordBuffer = 128;
    // Records handed out per page, and the characters kept of each.
    static const int kPageRecords = 5;
    static const size_t kPageRecordChars = 124;
    static const size_t kPageSize = kPageRecords * kPageRecordChars + 1; // 621

    DelimitedFile(const char* path, const char* mode, char delimiter);
    ~DelimitedFile() override;

    // Appends text and the delimiter: 0, 7 cannot open, 10 write failed.
    virtual int AppendRecord(const char* text);
    virtual char GetDelimiter() const { return delimiter_; }
    virtual void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    // Reads every whole record into a new cache: 0, or 7.
    virtual int LoadRecords();
    // Up to five cached records from index on, each cut to 124 characters;
    // "0" when index cannot be reached. Writes at most size bytes.
    virtual void GetRecords(int index, char* out, size_t size);
    virtual void DropCache();

    const ViewRecord* GetCache() const { return cache_; }

private:
    char delimiter_;
    ViewRecord* cache_ = nullptr;
};
