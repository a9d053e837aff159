// The one sink for failures that reach no caller: time-stamped lines in the
// error log.
#pragma once

#include "foundation/updateobj.h"

#include <cstddef>
#include <cstdio>
#include <string>

class LocalErrorLog;
class MainApplication;

class ErrorLogger : public UpdateObj {
public:
    // Codes handled by Set and Get.
    enum { kLogFile = 2015, kLogLimit = 2016, kLogClear = 2316 };
    // Longest line written, newline not counted.
    static const size_t kLineMax = 511;

    // Makes the error log from the configuration and publishes itself in
    // gErrorLogger. The application is not used.
    explicit ErrorLogger(MainApplication* app = nullptr);
    ~ErrorLogger() override; // clears gErrorLogger

    // 2015 sets the log's path, 2016 its maximum size, 2316 empties it: 1
    // when handled, else 0.
    int Set(int code, const char* value) override;
    // 2015 the path, 2016 the maximum size: 1 when handled, else 0.
    int Get(int code, char* out, size_t size) override;
    // Appends "<time> <text>", and with flag 1 " <system error text>" for the
    // errno of the moment of the call; the source file and line are not
    // written. errno is left as it was. Always 0.
    virtual int LogError(const char* text, const char* file, int line, int flag);

    LocalErrorLog* GetLog() const { return log_; }

    // Where a log that cannot be written is reported (null, the default:
    // nowhere): once when writing it first fails, with the log's path and
    // the reason, and once when writing works again; program begins each
    // line.
    void ReportFailuresTo(FILE* stream, const char* program);
    // Whether the log could be written now, without writing to it: an
    // existing log opens for appending, a missing one's directory takes new
    // files. 0, or the failure, which is reported as a failed write is (a
    // log that opens may still fail to take lines: only a write tells).
    int CheckLog();

private:
    // Reports the change when writing starts failing or works again.
    void NoteWrite(bool written, int error);

    LocalErrorLog* log_;
    FILE* notices_ = nullptr;
    std::string program_;
    bool failing_ = false;
};

// LogError through gErrorLogger; nothing when there is no logger.
void LogErrorText(const char* text, const char* file, int line, int flag);

// The host name up to its first "." (always terminated within size): 0; 33
// after a failed gethostname, which is logged, with an empty buffer.
int GetShortHostName(char* buffer, size_t size);
