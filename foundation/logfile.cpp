#include "foundation/logfile.h"

#include "foundation/replacefile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

LogFile::LogFile(const char* path, const char* mode, char delimiter, const char* header, long maxSize,
                 int rollPercentage)
    : DelimitedFile(path, mode, delimiter), maxSize_(maxSize), roll_(rollPercentage),
      header_(header ? strdup(header) : nullptr) {}

LogFile::~LogFile() { free(header_); }

int LogFile::AppendRecord(const char* text) {
    if (GetSize() <= 0 && header_) DelimitedFile::AppendRecord(header_);
    int result = DelimitedFile::AppendRecord(text);
    if (result == rc::Ok && GetSize() > maxSize_) Roll();
    return result;
}

long long LogFile::KeepBytes(long maxSize, int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    long long max = maxSize;
    long long p = 100 - percent;
    // (p * max) / 100, split so that the product cannot overflow.
    return (max / 100) * p + (max % 100) * p / 100;
}

void LogFile::Roll() {
    long long size = GetSize();
    if (size <= 0) return;
    long long offset = size - KeepBytes(maxSize_, roll_);
    if (offset <= 0) return; // everything fits: nothing to cut
    if (offset > size) offset = size;

    FILE* log = Open("r");
    if (!log) return;
    // The cut copy is made beside the log, never in the shared temporary
    // directory, and replaces it in one step; a failed write leaves the log
    // as it was, to be rolled by the next append.
    FileReplacement cut(GetName(), FileReplacement::Links::WriteThrough);
    if (!cut.Stream()) {
        Close();
        return;
    }
    int result = CopyToStream(cut.Stream(), offset, header_);
    struct stat st;
    mode_t mode = fstat(fileno(log), &st) == 0 ? (st.st_mode & 07777) : 0600;
    Close();
    if (result == rc::Ok) cut.Commit(mode);
}
