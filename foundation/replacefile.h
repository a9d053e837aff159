// Writing a whole file safely: a fresh temporary beside the target, made
// exclusively, given its mode, then renamed over the target in one step. A
// reader sees the old file or the new one, never part of one, and nothing
// another user planted at the target's name is opened or written through.
//
// A file that others may write (a shared settings file) may sit in a
// directory where they cannot make the temporary, or where the one they make
// cannot be given the file's owner; renaming it over the file would give the
// file to them. Such a writer may ask for the file to be written in place
// instead: second best, as a reader may see the text change under it.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>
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
    enum class Fallback {
        // Nothing but the temporary: a write it cannot do fails.
        None,
        // CommitKeeping writes the file in place where the temporary cannot
        // be made or given the file's owner and group.
        InPlace,
    };
    // Temporaries are "<target's name>.new-XXXXXX" in the target's directory.
    static constexpr const char* kTempMark = ".new-";
    // Leftovers of killed writers older than this are removed at the next write.
    static constexpr long kStaleSeconds = 60;

    // Removes stale leftovers, then makes the temporary (mode 0600 until the
    // commit); with Fallback::InPlace, where it cannot be made, the text is
    // gathered in memory for an in-place write. errno tells why when
    // Stream() is null.
    FileReplacement(const std::string& target, Links links, Fallback fallback = Fallback::None);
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
    // Gives the text the owner, group and mode of original (the target as it
    // was read), in this order of preference:
    //   1. the temporary, given that owner, group and mode, renamed over the
    //      target (a reader sees the old text or the new one);
    //   2. with Fallback::InPlace, where the temporary could not be made or
    //      given that owner and group: the very file that was read, opened
    //      for writing without following a link, its space reserved first,
    //      the whole text written in one piece from its start, what is left
    //      of a longer old text blanked out and then cut off, and synced; the
    //      file keeps its owner, group and mode because it stays the same file;
    //   3. else the result of the temporary's way (without Fallback::InPlace
    //      an owner that cannot be given is left as the writer's).
    // 0; OpenFailed (the file cannot be opened for writing, or is no longer
    // the one that was read), WriteFailed or MoveFailed, with errno.
    int CommitKeeping(const struct stat& original);
    // Whether the text goes into the file in place (known once it is committed).
    bool InPlace() const { return inPlace_; }

private:
    void RemoveStaleTemporaries() const;
    void Discard();
    int WriteInPlace(const struct stat& original);

    std::string target_;
    std::string temp_;
    FILE* out_ = nullptr;
    Fallback fallback_ = Fallback::None;
    bool inPlace_ = false;
};

// The whole text through a FileReplacement that replaces links: 0, or
// OpenFailed, WriteFailed or MoveFailed with errno set.
int ReplaceFileWith(const std::string& target, const std::string& text, mode_t mode);
