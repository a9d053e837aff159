// Short notes to the system log under a given identity, one call each.
#pragma once

void SyslogNotice(const char* ident, const char* text);
void SyslogWarning(const char* ident, const char* text);
void SyslogAlert(const char* ident, const char* text);
