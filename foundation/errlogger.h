// The one sink for failures that reach no caller: time-stamped lines in the
// error log.
#pragma once

#include "foundation/updateobj.h"

#include <cstddef>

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

private:
    LocalErrorLog* log_;
};

// LogError through gErrorLogger; nothing when there is no logger.
void LogErrorText(const char* text, const char* file, int line, int flag);

// The host name up to its first "." (always terminated within size): 0; 33
// after a failed gethostname, which is logged, with an empty buffer.
int GetShortHostName(char* buffer, size_t size);
