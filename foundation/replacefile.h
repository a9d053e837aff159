// Writing a whole file safely: a fresh temporary beside the target, made
// exclusively, given its mode, then renamed over the target in one step. A
// reader sees the old file or the new one, never part of one, and nothing
// another user planted at the target's name is opened or written through.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

class FileReplacement {
public:
    enum class Links {
        // A link at the target's name is replaced, never followed: for files
        // written in directories other users may write.
        Replace,
        // A link at the target's name is resolved and the file it names is
        // replaced beside itself, so the link keeps pointing at the new text.
        WriteThrough,
    };
    // Temporaries are "<target's name>.new-XXXXXX" in the target's directory.
    static constexpr const char* kTempMark = ".new-";
    // Leftovers of killed writers older than this are removed at the next write.
    static constexpr long kStaleSeconds = 60;

    // Removes stale leftovers, then makes the temporary (mode 0600 until the
    // commit). errno tells why when Stream() is null.
    FileReplacement(const std::string& target, Links links);
    // Removes the temporary unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary, open for reading and writing; null when it could not be made.
    FILE* Stream() const { return out_; }
    // The path that the commit replaces (the resolved one with WriteThrough).
    const std::string& Target() const { return target_; }

    // Gives the temporary the mode (and, when owner is not -1 and the
    // process may, that owner), flushes, syncs and closes it, and renames it
    // over the target. 0; WriteFailed or MoveFailed, with errno, and the
    // temporary removed.
    int Commit(mode_t mode, uid_t owner = static_cast<uid_t>(-1),
               gid_t group = static_cast<gid_t>(-1));

private:
    void RemoveStaleTemporaries() const;
    void Discard();

    std::string target_;
    std::string temp_;
    FILE* out_ = nullptr;
};

// The whole text through a FileReplacement that replaces links: 0, or
// OpenFailed, WriteFailed or MoveFailed with errno set.
int ReplaceFileWith(const std::string& target, const std::string& text, mode_t mode);
