/*
 * Wraps a LogFile opened for appending with newline-separated records, taking its name, maximum
 * and roll count from the log settings by code. Every record operation forwards to that LogFile.
 */
#include "foundation/datalog.h"

#include "foundation/logfile.h"
#include "foundation/logsettings.h"

namespace {
enum { kNameCode = 13, kMaxCode = 14, kRollCode = 16 };

// A configured maximum above kLogSizeCap is lowered and the lowered value written back, so the
// setting itself stays within the cap.
long cappedMax() {
    long max = ReadLogNumber(kMaxCode);
    if (max > kLogSizeCap) {
        max = kLogSizeCap;
        WriteLogNumber(kMaxCode, max);
    }
    return max;
}
} // namespace

LocalDataLog::LocalDataLog()
    : log_(new LogFile(LogPathFromSetting(kNameCode).c_str(), "a", '\n', nullptr, cappedMax(),
                       static_cast<int>(ReadLogNumber(kRollCode)))) {}

LocalDataLog::LocalDataLog(const char* path, long maxSize)
    : log_(new LogFile(path, "a", '\n', nullptr, maxSize, static_cast<int>(ReadLogNumber(kRollCode)))) {}

LocalDataLog::~LocalDataLog() { delete log_; }

long LocalDataLog::GetMaxSize() { return log_->GetMaxSize(); }
const char* LocalDataLog::GetName() const { return log_->GetName(); }

int LocalDataLog::SetMaxSize(long size) {
    log_->SetMaxSize(size);
    return 0;
}

int LocalDataLog::SetName(const char* path) {
    // The setting is written only on success, so a failed SetName leaves code 13 naming the file
    // still in use.
    int result = log_->SetName(path);
    if (result == 0) WriteLogSetting(kNameCode, path);
    return result;
}

int LocalDataLog::AppendRecord(const char* text) { return log_->AppendRecord(text); }
int LocalDataLog::Truncate() { return log_->Truncate(); }
int LocalDataLog::LoadRecords() { return log_->LoadRecords(); }
void LocalDataLog::GetRecords(int index, char* out, size_t size) { log_->GetRecords(index, out, size); }
void LocalDataLog::DropCache() { log_->DropCache(); }
