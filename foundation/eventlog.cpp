/*
 * Puts the EventLog interface on a newline-delimited LogFile set from configuration codes 9 to 11.
 * Each call passes through to that file, and the name and maximum are also kept in the
 * configuration.
 */
#include "foundation/eventlog.h"

#include "foundation/logfile.h"
#include "foundation/logsettings.h"

namespace {
enum { kNameCode = 9, kMaxCode = 10, kRollCode = 11 };

long cappedMax() {
    long max = ReadLogNumber(kMaxCode);
    // A configured maximum above kLogSizeCap is lowered, and the lowered value is stored so later
    // reads find it in range.
    if (max > kLogSizeCap) {
        max = kLogSizeCap;
        WriteLogNumber(kMaxCode, max);
    }
    return max;
}
} // namespace

const char* const LocalEventLog::kHeader = "Id     Date     Time     Event\n";

LocalEventLog::LocalEventLog()
    : log_(new LogFile(LogPathFromSetting(kNameCode).c_str(), "a", '\n', kHeader, cappedMax(),
                       static_cast<int>(ReadLogNumber(kRollCode)))) {}

LocalEventLog::LocalEventLog(const char* path, long maxSize)
    : log_(new LogFile(path, "a", '\n', kHeader, maxSize, static_cast<int>(ReadLogNumber(kRollCode)))) {}

LocalEventLog::~LocalEventLog() { delete log_; }

// Read from the configuration on each call, so a SetMaxSize above the cap reads back as the cap.
long LocalEventLog::GetMaxSize() { return cappedMax(); }
const char* LocalEventLog::GetName() const { return log_->GetName(); }

int LocalEventLog::SetMaxSize(long size) {
    log_->SetMaxSize(size);
    return WriteLogNumber(kMaxCode, size);
}

int LocalEventLog::AppendRecord(const char* text) { return log_->AppendRecord(text); }
int LocalEventLog::Truncate() { return log_->Truncate(); }
int LocalEventLog::LoadRecords() { return log_->LoadRecords(); }
void LocalEventLog::GetRecords(int index, char* out, size_t size) { log_->GetRecords(index, out, size); }
void LocalEventLog::DropCache() { log_->DropCache(); }

int LocalEventLog::SetName(const char* path) {
    int result = log_->SetName(path);
    // A path the LogFile refused is not stored.
    if (result == 0) WriteLogSetting(kNameCode, path);
    return result;
}
