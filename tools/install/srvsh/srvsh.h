// srvsh: an installation dialogue that asks where Apache's "httpd.conf" and
// the product live, and writes "srvshutscript", a shell script that stops the
// web server. The screen texts come from "language.txt" in the working
// directory; the program knows only the section tags.
#pragma once

#include <string>

// Shows the section of "language.txt" that starts with the line equal to the
// tag: every line after it up to the next line starting with "[" or "*", or
// the end of the file. With extra, "\n<extra>\n\n" follows. 0 shown; 1
// without a tag, without the file (after telling the user so) or when no
// line carries the tag.
int DisplayText(const char* tag, const char* extra = nullptr);

// Clears the terminal by running /usr/bin/clear (no shell in between).
void ClearScreen();

// The opening screen: 0 when the user presses "c", 1 on "x" (after
// "[Message1]"), when the screen cannot be shown or at the end of input.
int Print_Screen1();

// The two questions and the script: 0 when the script was written and
// "[Message5]" shown, else 1 (the end of input included).
int Print_Screen2();

// The closing screen "[Screen4]": 0 shown, 1 not.
int Print_Screen3();

// Writes the stop script for the configuration file to the script path with
// mode 0544, as a new file renamed over whatever held the name: 0, or 1
// after "[Message2]" (cannot write).
int Script_Gen(const std::string& configPath, const std::string& scriptPath);

// The text of the stop script for the configuration file.
std::string StopScriptText(const std::string& configPath);
