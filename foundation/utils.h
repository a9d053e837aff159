// Free functions shared by the client, linewatchd and hostsort: product and
// temporary directories, the product user, pid files, conversions found in the
// runtime libraries of other platforms, day names, times and a process starter.
// They report failures by their result and by perror() texts on stderr only,
// so they link without the error logger or the configuration manager.
//
// Memory handed to the caller (clip_string, getShadowPassword, getPassword,
// UtilStoreString) comes from malloc and is released with free().
#pragma once

#include <cstddef>
#include <sys/time.h>

// Directories, users, files ------------------------------------------------

// PELORN when it is set (even empty), else "/usr/lib/pelorin"; never null.
const char* getPelornDirectory();
// Writes TMPDIR when it is set (even empty), else "<product directory>/.tmp".
// 0 on success; rc::NullArgument (4) for a null buffer or a size of 0;
// rc::WriteFailed (10) when the path does not fit: a cut path would name
// another directory, so the buffer is left holding "" instead.
int GetPelornTmpDirectory(char* buffer, size_t size);
// User id of the product user "pelorn", or -1 when there is no such user.
int GetPelornUid();
// mkdir(); perror("mkdir failure") on failure; mkdir's result.
int MakeDirectory(const char* path, int mode);
// 1 when the path opens as a directory, else 0.
int DirectoryExists(const char* path);
// chown(); perror("chown failed") on failure; chown's result.
int ChangeFileOwner(const char* path, int uid, int gid);
// remove() and its result.
int Remove(const char* path);
// Opens (creating, mode 0644) for reading and writing, never through a
// link: the descriptor, or -1 after perror("Error opening pid file "), or
// after a message naming the path when it is a link, not a plain file, or
// not this user's alone.
int OpenPidFile(const char* path);
// What OpenOwnFile found: a plain file of this user's with this one name
// (its descriptor is handed back); a failed open (errno says why); a link, a
// file that is not plain or not this user's, or one with other names too;
// or a file of this user's that lost its name as it was opened.
enum class OwnFile { Opened, Failed, Refused, Unnamed };
// The checks of a pid or lock file in a directory others may write: opens
// (creating it with the mode) for reading and writing, close-on-exec and
// never through a link. *fd is the descriptor when Opened, else -1. Writes
// nothing.
OwnFile OpenOwnFile(const char* path, int mode, int* fd);
// Empties the file and writes "<pid>\n" at its start; 0, or -1 when the
// truncation or the write failed (a failed write: perror("error writing pid file ")).
int WritePidFile(int* fd, int pid);
// ftruncate(*fd, 0) and its result; the int plays no part.
int systFtruncate(int* fd, int unused);
// The product user's hash from the shadow file: 1 and a malloc'd copy in *out,
// or -1 (and *out null) when the user is unknown.
int getShadowPassword(const char* user, char** out);
// The password field of the user's passwd entry: 1 and a malloc'd copy in
// *out, or -1 (and *out null) when the user is unknown.
int getPassword(const char* user, char** out);

// Numbers and texts ------------------------------------------------------

// Room that itoa and ltoa need for any value with its terminator.
constexpr size_t kItoaSize = 12;
constexpr size_t kLtoaSize = 21;
// Base 10: writes value with "%d" and returns buf. Any other base prints
// "WARNING: UNIX itoa assumes base 10" and ends the process with status 255.
// The three-argument form expects kItoaSize bytes at buf.
char* itoa(int value, char* buf, size_t size, int base);
char* itoa(int value, char* buf, int base);
// The same for a long ("Qor DEBUG: UNIX ltoa assumes base 10"); the
// three-argument form expects kLtoaSize bytes at buf.
char* ltoa(long value, char* buf, size_t size, int base);
char* ltoa(long value, char* buf, int base);
// Upper-cases text in place (any length) and returns it.
char* strupr(char* text);
int strcmpi(const char* a, const char* b);
int strnicmp(const char* a, const char* b, size_t n);
// Value of a hexadecimal digit; 0 for any other character.
int UtilHexCharToInt(char c);
// strtoul(text, 0, 16); 0 for a null text.
int UtilHexStringToInt(const char* text);
// Stores a copy of text in p, reusing p's block when its text is at least as
// long; a null text frees the block and sets p to null.
void UtilStoreString(char*& p, const char* text);
// Returns a malloc'd block of the first headLen bytes of buffer (followed by a
// NUL), then moves the following bufferLen - headLen - 1 bytes to the start of
// buffer. When headLen >= bufferLen the buffer is unchanged and the block holds
// the buffer's bytes, zero-padded to headLen. Null for a null buffer or a
// negative length.
char* clip_string(int headLen, char* buffer, int bufferLen);
// True when "%d.%d.%d.%d" reads four numbers from the start of text.
bool IsIPString(const char* text);
// Copies src into dst, cut to size - 1 characters and terminated; returns dst.
char* CopyString(char* dst, size_t size, const char* src);

// Time ---------------------------------------------------------------------

// Number (0 to 6) of the day name, any case; 0 for an unknown name.
int UtilDayToDayOfWeek(const char* name);
// Name of day 0 to 6 ("Sunday" ...); "" for any other number.
const char* UtilDayOfWeekToDay(int day);
// "10:30 pm" -> "22:30". 0; rc::BadReply (33) when the text has no hour part
// (out untouched); rc::NullArgument (4) for null arguments; rc::WriteFailed
// (10) when the result does not fit (out is ""). A text without a minute
// part gives the hour followed by ":".
int UtilTime12to24(const char* text, char* out, size_t size);
// seconds = ms / 1000, microseconds = (ms % 1000) * 1000.
void FormatTimeStruct(long ms, struct timeval* tv);
long MilliToMicro(long ms);
// Sleeps ms milliseconds through the clock seam.
void Wait(long ms);
// The current time in seconds as decimal text; 0, rc::NullArgument (4) or
// rc::WriteFailed (10) when it does not fit (buffer is "").
int GetSystemTimeString(char* buffer, size_t size);

// Processes ------------------------------------------------------------------

// First argument of System: RunAsProduct runs the child as the product user,
// any other value as the caller.
enum tRunPermission : int { RunAsCaller = 0, RunAsProduct = 1 };
constexpr int kSystemMaxArgs = 48;
// Starts program with the arguments that follow (at most kSystemMaxArgs,
// ended by a null pointer), searched in PATH, without a shell, and does not
// wait. Returns the program's pid, or -1 when it could not be started (fork
// failed, null program, or more than kSystemMaxArgs arguments: errno E2BIG).
// The program runs in a grandchild whose parent has already been reaped, so
// no zombie is left in this process and no SIGCHLD handling is needed.
// With RunAsProduct, an unknown product user or a failed drop of privileges
// ends the child with status 126 ("setuid error" on stderr); a failed exec
// ends it with 127 ("execvp error " on stderr).
int System(int permission, const char* program, ...) __attribute__((sentinel));
