// The turn-off script: a small shell script, run from outside the system
// when the host goes down, that starts cutpower with the UPS port, the
// cable type and the command that turns the UPS off.
#pragma once

#include <string>

struct TurnOffScriptSettings {
    std::string file;      // where the script goes (CutPowerFile)
    std::string directory; // where cutpower lives (CutPowerPath; "0" resolved)
    std::string portName;  // PortName of section Ups
    std::string cableType; // CableType of section Ups
};

// Configuration codes the script is made from.
namespace turnoffcode {
enum : int { PortName = 2, CutPowerFile = 192, CutPowerPath = 193, CableType = 407 };
}

// True when the text is not empty and every character is one of
// [A-Za-z0-9/._+,:@-], so the shell takes it as one plain word.
bool IsSafeScriptValue(const char* text);

// The settings from the configuration manager (the key table's defaults
// without one). A CutPowerPath of "0" names the product directory: PELORN
// when it is set and not empty, else "/usr/lib/pelorin".
TurnOffScriptSettings ReadTurnOffScriptSettings();

// The text as one word of a /bin/sh command line: as it stands when it is
// safe, else single-quoted (a quote inside written '\''), so the shell hands
// over exactly its bytes.
std::string ScriptWord(const char* text);

// "#!/bin/sh\n<directory>/cutpower <port> <cable> <command>" and the
// terminating NUL, which is part of the file. The command is a ScriptWord.
std::string TurnOffScriptText(const TurnOffScriptSettings& settings, const char* command);

// Writes the script with mode 0555 through a temporary file in the same
// directory and a rename, so a half-written executable never exists.
// 0; 112 when the directory, port or cable is not safe for the script, or
// the command is empty; 7 when the file cannot be made; 10 when writing or
// renaming fails. Every failure is logged. A command with other characters
// (the UPS's own command bytes) is quoted, not refused.
int WriteTurnOffScriptFile(const TurnOffScriptSettings& settings, const char* command);
