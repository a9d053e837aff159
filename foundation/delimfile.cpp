/*
 * Keeps delimiter-ended records in a file, plus a ViewRecord copy that LoadRecords fills and
 * GetRecords pages through. AppendRecord and LoadRecords each open the file through File::Open and
 * close it before returning, so both return 7 while a stream is already open.
 */
#include "foundation/delimfile.h"

#include "foundation/qorstring.h"
#include "foundation/viewrecord.h"

#include <cstring>

DelimitedFile::DelimitedFile(const char* path, const char* mode, char delimiter)
    : File(path, mode), delimiter_(delimiter) {}

DelimitedFile::~DelimitedFile() { DropCache(); }

int DelimitedFile::AppendRecord(const char* text) {
    if (!text) text = "";
    FILE* f = Open("a");
    if (!f) return rc::OpenFailed;
    // A flush failure also counts as a failed write, because fprintf may only have buffered the
    // text.
    int result = fprintf(f, "%s%c", text, delimiter_) < 0 ? rc::WriteFailed : rc::Ok;
    if (fflush(f) != 0) result = rc::WriteFailed;
    if (result == rc::Ok && cache_) {
        // The cache keeps what fits its 256-byte record buffer.
        char record[256];
        snprintf(record, sizeof record, "%.254s%c", text, delimiter_);
        cache_->Add(record);
    }
    Close();
    return result;
}

int DelimitedFile::LoadRecords() {
    // Mode a+ creates a missing file, so an absent file loads as an empty cache; rewind makes
    // reading start at the first byte.
    FILE* f = Open("a+");
    if (!f) return rc::OpenFailed;
    DropCache();
    cache_ = new ViewRecord;
    rewind(f);
    char record[kRecordBuffer];
    size_t len = 0;
    int c;
    while ((c = getc(f)) != EOF) {
        if (c == static_cast<unsigned char>(delimiter_)) {
            record[len++] = static_cast<char>(c);
            record[len] = '\0';
            cache_->Add(record);
            len = 0;
        } else if (len + 2 < kRecordBuffer) {
            // Room is always left for the delimiter and the terminator; the
            // rest of a longer record is dropped.
            record[len++] = static_cast<char>(c);
        }
    }
    // Characters after the last delimiter form no record and are not cached.
    Close();
    return rc::Ok;
}

void DelimitedFile::GetRecords(int index, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!cache_ || cache_->Seek(index) != rc::Ok) {
        snprintf(out, size, "0");
        return;
    }
    size_t used = 0;
    for (int i = 0; i < kPageRecords; ++i) {
        const QorString* rec = cache_->Next();
        if (!rec) break;
        size_t n = strnlen(rec->GetString(), kPageRecordChars);
        // Cuts the last record so that the text and its terminator fit in size; for example, with
        // size 10 and 6 bytes used, 3 more are copied.
        if (used + n >= size) n = size - 1 - used;
        memcpy(out + used, rec->GetString(), n);
        used += n;
        out[used] = '\0';
    }
}

void DelimitedFile::DropCache() {
    delete cache_;
    cache_ = nullptr;
}
