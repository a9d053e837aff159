#include "foundation/inifile.h"

#include "foundation/component.h"
#include "foundation/inilines.h"
#include "foundation/list.h"
#include "foundation/replacefile.h"
#include "foundation/tattribute.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A name or value that would break the line structure of the file.
bool unsafeText(const char* text) { return !text || strchr(text, '\n') != nullptr; }

// Lines are read back in pieces of 254 characters, each piece on its own: a
// longer header or key line would come back cut, its tail read as a line of
// its own (a stray key, or even a header of some other section).
bool headerTooLong(const char* name) { return strlen("[  ]") + strlen(name) > ini::kMaxPiece; }
bool keyLineTooLong(const char* key, const char* value) {
    return strlen("  = ") + strlen(key) + strlen(value) > ini::kMaxPiece;
}

// Whatever was copied last must end its line before a line of ours follows.
void endLastLine(FILE* out) {
    if (ftello(out) <= 0) return;
    if (fseeko(out, -1, SEEK_END) != 0) return;
    int last = getc(out);
    fseeko(out, 0, SEEK_END);
    if (last != '\n') putc('\n', out);
}

void writeHeader(FILE* out, const char* name) {
    endLastLine(out);
    WriteSectionHeader(out, name);
}

void writeKey(FILE* out, const char* key, const char* value) {
    endLastLine(out);
    WriteKeyLine(out, key, value);
}
} // namespace

LocalIniFile::LocalIniFile(const char* path) : file_(path, nullptr) {
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        SetStatus(rc::FileMissing);
        file_.SetStatus(rc::FileMissing);
    }
}

List* LocalIniFile::ReadAll() {
    List* list = new List;
    FILE* in = file_.Open("r");
    if (!in) return list;
    std::string key, value, section;
    Component* current = nullptr;
    int r;
    while ((r = ReadNextKey(in, key, value, section)) != rc::KeyMissing) {
        if (r == rc::NextSection) {
            current = new Component(section.c_str());
            list->Append(current);
        } else if (current) {
            current->AddItem(key.c_str(), value.c_str());
        }
    }
    file_.Close();
    return list;
}

int LocalIniFile::ReadSection(const char* section, List** listOut) {
    List* list = new List;
    if (listOut) *listOut = list;
    else delete list;
    FILE* in = file_.Open("r");
    if (!in) return rc::NotAvailable;
    int result = SeekSection(in, nullptr, section);
    if (result == rc::Ok) {
        std::string key, value, next;
        while (ReadNextKey(in, key, value, next) == rc::Ok)
            if (listOut) list->Append(new TAttribute(key.c_str(), value.c_str()));
    }
    file_.Close();
    return result;
}

int LocalIniFile::GetValue(const char* section, const char* key, std::string& valueOut) {
    FILE* in = file_.Open("r");
    if (!in) return rc::NotAvailable;
    int result = SeekSection(in, nullptr, section);
    if (result == rc::Ok) result = SeekKey(in, nullptr, key, &valueOut, nullptr);
    file_.Close();
    return result;
}

int LocalIniFile::SetValue(const char* section, const char* key, const char* value) {
    if (unsafeText(section) || unsafeText(key) || unsafeText(value)) return rc::NullArgument;
    if (headerTooLong(section) || keyLineTooLong(key, value)) return rc::NullArgument;
    return Rewrite(Change::Set, section, key, value);
}

int LocalIniFile::RemoveSection(const char* section) {
    if (!section) return rc::NullArgument;
    return Rewrite(Change::RemoveSection, section, nullptr, nullptr);
}

int LocalIniFile::RemoveKey(const char* section, const char* key) {
    if (!section || !key) return rc::NullArgument;
    return Rewrite(Change::RemoveKey, section, key, nullptr);
}

int LocalIniFile::RenameSection(const char* section, const char* newName) {
    if (!section || unsafeText(newName) || headerTooLong(newName)) return rc::NullArgument;
    return Rewrite(Change::Rename, section, nullptr, newName);
}

int LocalIniFile::Rewrite(Change change, const char* section, const char* key, const char* value) {
    FILE* in = file_.Open("r");
    if (!in) return rc::NotAvailable;
    // Beside the file (beside a link's target), so the rename is atomic on
    // one file system and a link keeps naming the settings it names. A file
    // that others may write is written by them in place where their
    // temporary cannot be made or given the file's owner.
    FileReplacement replacement(file_.GetName(), FileReplacement::Links::WriteThrough,
                                FileReplacement::Fallback::InPlace);
    FILE* out = replacement.Stream();
    if (!out) {
        file_.Close();
        return rc::NotAvailable;
    }

    int result = rc::Ok;
    std::string next;
    int found = SeekSection(in, out, section);
    switch (change) {
    case Change::Set:
        if (found != rc::Ok) {
            writeHeader(out, section);
            writeKey(out, key, value);
            break;
        }
        // The header is written again as the caller names the section;
        // comments of the section before the key are dropped.
        writeHeader(out, section);
        if (SeekKey(in, out, key, nullptr, &next) == rc::Ok) next.clear();
        writeKey(out, key, value);
        if (!next.empty()) writeHeader(out, next.c_str());
        break;
    case Change::RemoveSection:
        if (found != rc::Ok) {
            result = found;
            break;
        }
        SeekKey(in, nullptr, "", nullptr, &next);
        if (!next.empty()) writeHeader(out, next.c_str());
        break;
    case Change::RemoveKey:
        if (found != rc::Ok) {
            result = found;
            break;
        }
        writeHeader(out, section);
        result = SeekKey(in, out, key, nullptr, &next);
        break;
    case Change::Rename:
        if (found != rc::Ok) {
            result = found;
            break;
        }
        writeHeader(out, value);
        break;
    }
    if (result == rc::Ok) CopyRemainingLines(in, out);
    if (result == rc::Ok && ferror(in)) result = rc::ReadFailed;

    // The new text keeps the old file's owner, group and mode.
    struct stat st;
    if (result == rc::Ok && fstat(fileno(in), &st) != 0) result = rc::ReadFailed;
    file_.Close();
    if (result != rc::Ok) return result;
    result = replacement.CommitKeeping(st);
    // Neither a temporary nor the file itself can be written.
    return result == rc::OpenFailed ? rc::NotAvailable : result;
}
