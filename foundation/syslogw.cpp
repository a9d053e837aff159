#include "foundation/syslogw.h"

#include <syslog.h>

namespace {

// openlog keeps the identity pointer until closelog, so the log is closed
// again before the caller's text can go away.
void Note(int priority, const char* ident, const char* text) {
    openlog(ident, LOG_PID, LOG_USER);
    syslog(priority, "%s", text ? text : "");
    closelog();
}

} // namespace

void SyslogNotice(const char* ident, const char* text) { Note(LOG_NOTICE, ident, text); }
void SyslogWarning(const char* ident, const char* text) { Note(LOG_WARNING, ident, text); }
void SyslogAlert(const char* ident, const char* text) { Note(LOG_ALERT, ident, text); }
