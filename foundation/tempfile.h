// Temporary files of the library: made with mkstemp, named "qor..." in the
// product's temporary directory.
#pragma once

#include <cstdio>
#include <string>

// The temporary directory, created with mode 0744 when it is missing.
std::string PrepareTempDirectory();

// Creates and opens (read and write) a new file "<dir>/<prefix>XXXXXX";
// its name goes to nameOut. Null on failure.
FILE* CreateTempFile(const std::string& dir, const char* prefix, std::string& nameOut);

// A new "qor" file in the temporary directory; when that directory cannot
// take it, the system's own temporary directory is tried.
FILE* CreateQorTempFile(std::string& nameOut);

// Copies every byte from in (from its current position) to out; 0, 11 on a
// read error, 10 on a write error.
int CopyStream(FILE* in, FILE* out);

// Flushes, syncs and closes; 0 or 10. The stream is gone either way.
int FinishStream(FILE* out);
