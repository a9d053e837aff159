/*
 * Builds a POSIX access ACL in the kernel's extended-attribute layout and sets it on an open pipe
 * with one fsetxattr call, giving its owner and one more user read and write access.
 */
#include "comm/transport/fifoacl.h"

#include <cerrno>
#include <cstdint>
#include <endian.h>
#include <sys/xattr.h>

namespace {

// The kernel's ACL attribute format: a version word, then entries sorted by
// tag, all little-endian.
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint16_t kReadWrite = 4 | 2;
constexpr uint32_t kNoId = 0xffffffffu;

struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};

struct PipeAcl {
    uint32_t version;
    AclEntry entries[5];
};

// Each field goes to little-endian here, so the struct matches the attribute layout on any host
// byte order.
AclEntry Entry(uint16_t tag, uint16_t perm, uint32_t id) {
    return AclEntry{htole16(tag), htole16(perm), htole32(id)};
}

} // namespace

int GrantPipeUser(int fd, unsigned uid) {
    // The entries stay in ascending tag order. A named user entry needs a mask entry, which here
    // allows read and write. The entries that name no one carry kNoId.
    PipeAcl acl{htole32(kAclVersion),
                {Entry(kUserObj, kReadWrite, kNoId), Entry(kUser, kReadWrite, uid),
                 Entry(kGroupObj, 0, kNoId), Entry(kMask, kReadWrite, kNoId),
                 Entry(kOther, 0, kNoId)}};
    static_assert(sizeof acl == 4 + 5 * 8, "the ACL attribute is packed");
    if (::fsetxattr(fd, "system.posix_acl_access", &acl, sizeof acl, 0) != 0) return errno;
    return 0;
}
