/*
 * Writes failure lines to a LocalErrorLog through the one ErrorLogger published in gErrorLogger,
 * and tracks whether those writes succeed. LogError and CheckLog both feed NoteWrite, which keeps
 * a single failing flag. It prints to the stream given to ReportFailuresTo only when that flag
 * changes, so a broken log yields one notice rather than one per line.
 */
#include "foundation/errlogger.h"

#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/globals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

ErrorLogger::ErrorLogger(MainApplication* /*app*/) : log_(new LocalErrorLog) { gErrorLogger = this; }

ErrorLogger::~ErrorLogger() {
    // A newer logger may have replaced this one in gErrorLogger, and only this logger's own entry
    // is cleared.
    if (gErrorLogger == this) gErrorLogger = nullptr;
    delete log_;
}

int ErrorLogger::Set(int code, const char* value) {
    switch (code) {
    case kLogFile:
        log_->SetName(value);
        return 1;
    case kLogLimit:
        // A null or non-numeric value sets the maximum to 0.
        log_->SetMaxSize(value ? atol(value) : 0);
        return 1;
    case kLogClear:
        log_->Truncate();
        return 1;
    default:
        return 0;
    }
}

int ErrorLogger::Get(int code, char* out, size_t size) {
    if (!out || size == 0) return 0;
    switch (code) {
    case kLogFile:
        snprintf(out, size, "%s", log_->GetName());
        return 1;
    case kLogLimit:
        snprintf(out, size, "%ld", log_->GetMaxSize());
        return 1;
    default:
        return 0;
    }
}

int ErrorLogger::LogError(const char* text, const char* /*file*/, int /*line*/, int flag) {
    // The error being reported is the one of the moment of the call.
    int saved = errno;
    time_t now = ClockNow();
    struct tm local;
    char stamp[32] = "";
    if (localtime_r(&now, &local)) strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);
    // Lines longer than kLineMax are cut to 511 characters by snprintf.
    char record[kLineMax + 1];
    if (flag == 1)
        snprintf(record, sizeof record, "%s %s %s", stamp, text ? text : "", strerror(saved));
    else
        snprintf(record, sizeof record, "%s %s", stamp, text ? text : "");
    // Cleared so that the errno handed to NoteWrite is one set by the append, or 0 when it set
    // none.
    errno = 0;
    int written = log_->AppendRecord(record);
    NoteWrite(written == rc::Ok, errno);
    errno = saved;
    return 0;
}

void ErrorLogger::ReportFailuresTo(FILE* stream, const char* program) {
    notices_ = stream;
    program_ = program ? program : "";
    failing_ = false; // a failure not yet reported is reported at the next write
}

int ErrorLogger::CheckLog() {
    const char* path = log_->GetName();
    int result = rc::Ok;
    int error = 0;
    int fd = path ? open(path, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        close(fd);
    } else if (path && errno == ENOENT) {
        std::string name = path;
        size_t slash = name.rfind('/');
        // The directory keeps its trailing slash: /var/log/err.log gives /var/log/, and a name
        // with no slash gives the current directory.
        std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
        if (access(dir.c_str(), W_OK | X_OK) != 0) result = rc::OpenFailed;
        error = errno;
    } else {
        result = rc::OpenFailed;
        error = path ? errno : EFAULT;
    }
    // Opening shows only that writing may fail, never that it works again.
    if (result != rc::Ok) NoteWrite(false, error);
    return result;
}

void ErrorLogger::NoteWrite(bool written, int error) {
    // Nothing happens when the outcome matches the state, that is, a success while not failing or
    // a failure while already failing.
    if (written == !failing_) return;
    failing_ = !written;
    if (!notices_) return;
    const char* path = log_->GetName() ? log_->GetName() : "";
    if (failing_)
        fprintf(notices_,
                "%s: cannot write the error log %s: %s; its lines are lost until it can be "
                "written\n",
                program_.c_str(), path, error ? strerror(error) : "it cannot be opened");
    else
        fprintf(notices_, "%s: the error log %s is written again\n", program_.c_str(), path);
    fflush(notices_);
}

void LogErrorText(const char* text, const char* file, int line, int flag) {
    if (gErrorLogger) gErrorLogger->LogError(text, file, line, flag);
}

int GetShortHostName(char* buffer, size_t size) {
    if (!buffer || size == 0) return rc::BadReply;
    // On failure the buffer is emptied and the system error text is logged through flag 1.
    if (gethostname(buffer, size) != 0) {
        buffer[0] = '\0';
        LogErrorText("gethostname failure: ", "errlogger", __LINE__, 1);
        return rc::BadReply;
    }
    // A name that filled the buffer need not be terminated.
    buffer[size - 1] = '\0';
    // Only the part before the first dot is kept: alpha.beta gives alpha.
    if (char* dot = strchr(buffer, '.')) *dot = '\0';
    return rc::Ok;
}
