/*
 * Creates a temporary file from a mkstemp template, copies one stream into another in 8 KiB
 * blocks, and ends an output stream with flush, sync and close. Failures come back as a null
 * stream or an rc code.
 */
#include "foundation/tempfile.h"

#include "foundation/cdefine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

FILE* CreateTempFile(const std::string& dir, const char* prefix, std::string& nameOut) {
    std::string templ = (dir.empty() ? std::string(".") : dir) + "/" + prefix + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkstemp fills in the six X's in place, so it needs this writable, terminated copy rather
    // than the string's own buffer.
    int fd = mkstemp(buf.data());
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w+");
    if (!f) {
        unlink(buf.data());
        close(fd);
        return nullptr;
    }
    nameOut = buf.data();
    return f;
}

int CopyStream(FILE* in, FILE* out) {
    char buf[8192];
    for (;;) {
        size_t n = fread(buf, 1, sizeof buf, in);
        if (n > 0 && fwrite(buf, 1, n, out) != n) return rc::WriteFailed;
        if (n < sizeof buf) break;
    }
    if (ferror(in)) return rc::ReadFailed;
    return rc::Ok;
}

int FinishStream(FILE* out) {
    int result = rc::Ok;
    if (fflush(out) != 0 || ferror(out)) result = rc::WriteFailed;
    // EINVAL means the descriptor cannot be synced, and that is not counted as a failure.
    if (result == rc::Ok && fsync(fileno(out)) != 0 && errno != EINVAL) result = rc::WriteFailed;
    if (fclose(out) != 0) result = rc::WriteFailed;
    return result;
}
