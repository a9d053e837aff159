/*
 * Reads settings by code from gConfigManager when there is one, else from the key table's
 * defaults, and writes them only through the manager. Numbers travel as text, read with atol and
 * written with snprintf.
 */
#include "foundation/logsettings.h"

#include "foundation/cdefine.h"
#include "foundation/configmgr.h"
#include "foundation/globals.h"
#include "foundation/keytable.h"
#include "foundation/utils.h"

#include <cstdio>
#include <cstdlib>

// The manager's result code passes through unchanged and buf is copied whatever it says; a null
// default reads as empty text.
int ReadLogSetting(int code, std::string& out) {
    if (gConfigManager) {
        char buf[512];
        int result = gConfigManager->Get(code, buf, sizeof buf);
        out = buf;
        return result;
    }
    const KeyTableRow* row = FindKeyRowByCode(code);
    if (!row) {
        out = "NoDefault";
        return rc::NoDefault;
    }
    out = row->defaultValue ? row->defaultValue : "";
    return rc::FromDefault;
}

// The result is ignored: an unknown code yields "NoDefault", which atol turns into 0.
long ReadLogNumber(int code) {
    std::string text;
    ReadLogSetting(code, text);
    return atol(text.c_str());
}

int WriteLogSetting(int code, const char* value) {
    return gConfigManager ? gConfigManager->Set(code, value) : rc::NotAvailable;
}

int WriteLogNumber(int code, long value) {
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", value);
    return WriteLogSetting(code, buf);
}

// Only a key-table default is put under the directory: a default of "a.log" becomes "<dir>/a.log".
std::string LogPathFromSetting(int nameCode) {
    std::string name;
    if (ReadLogSetting(nameCode, name) != rc::FromDefault) return name;
    return std::string(getPelornDirectory()) + "/" + name;
}
