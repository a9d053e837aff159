/*
 * Helpers both rendezvous ends share: preparing the temporary directory, building pipe paths, and
 * cutting the text of a read at its first NUL.
 */
#include "comm/transport/fifonames.h"

#include "foundation/utils.h"

#include <climits>
#include <cstring>

namespace fifonames {

int PrepareTmpDirectory(std::string* dir) {
    char buffer[PATH_MAX];
    int result = GetPelornTmpDirectory(buffer, sizeof buffer);
    if (result != 0) return result;
    // An empty name leaves nothing to make, and the directory is made only when missing.
    if (buffer[0] != '\0' && !DirectoryExists(buffer)) MakeDirectory(buffer, kDirectoryMode);
    if (dir) *dir = buffer;
    return 0;
}

std::string PipePath(const std::string& dir, const char* name) { return dir + "/" + name; }

std::string ClientPipePath(const std::string& dir, const char* name, long pid) {
    // For example, dir "/tmp/x", name "d_client" and pid 42 give "/tmp/x/d_client.42".
    return dir + "/" + name + "." + std::to_string(pid);
}

std::string TextOf(const char* buffer, int length) {
    if (!buffer || length <= 0) return std::string();
    const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(length));
    // For example, "ab\0c" with length 4 gives "ab", and "abc" with length 3 gives "abc".
    size_t size = nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer) : static_cast<size_t>(length);
    return std::string(buffer, size);
}

} // namespace fifonames
