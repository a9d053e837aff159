/*
 * Puts the ErrorLog interface on a newline-delimited LogFile whose settings come from
 * configuration codes 107 to 109, passing each call through to that file.
 */
#include "foundation/errorlog.h"

#include "foundation/logfile.h"
#include "foundation/logsettings.h"

namespace {
enum { kNameCode = 107, kMaxCode = 108, kRollCode = 109 };
}

const char* const LocalErrorLog::kHeader = "Date     Time     Error\n=======================\n";

LocalErrorLog::LocalErrorLog()
    : log_(new LogFile(LogPathFromSetting(kNameCode).c_str(), "a", '\n', kHeader, ReadLogNumber(kMaxCode),
                       static_cast<int>(ReadLogNumber(kRollCode)))) {}

// maxSize is used as given, with no cap applied.
LocalErrorLog::LocalErrorLog(const char* path, long maxSize)
    : log_(new LogFile(path, "a", '\n', kHeader, maxSize, static_cast<int>(ReadLogNumber(kRollCode)))) {}

LocalErrorLog::~LocalErrorLog() { delete log_; }

long LocalErrorLog::GetMaxSize() { return log_->GetMaxSize(); }
const char* LocalErrorLog::GetName() const { return log_->GetName(); }

// Only the LogFile changes; the configured maximum stays as it was, and the result is always 0.
int LocalErrorLog::SetMaxSize(long size) {
    log_->SetMaxSize(size);
    return 0;
}

int LocalErrorLog::AppendRecord(const char* text) { return log_->AppendRecord(text); }
int LocalErrorLog::Truncate() { return log_->Truncate(); }
int LocalErrorLog::SetName(const char* path) { return log_->SetName(path); }
