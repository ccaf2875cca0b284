// The words of a java argument file ("@file" among the options), read as the java tool
// reads them: white space (blank, tab, line end, form feed) separates words; '"' or '\''
// quote; inside quotes "\n", "\t", "\r", "\f" are those characters, a backslash before any
// other character stands for that character, and a backslash at the end of a line joins
// the next line without its leading blanks; a quote left open ends at the end of its line
// (or of the text); '#' outside quotes starts a comment to the end of the line. Outside
// quotes a backslash is an ordinary character, so "c:\Program" "Files" needs no escape.
// A word beginning with '@' is kept as it is: argument files do not nest.
#ifndef ZANDREL_LAUNCHER_VM_ARGUMENT_FILE_H_
#define ZANDREL_LAUNCHER_VM_ARGUMENT_FILE_H_

#include <string>
#include <vector>

// Pure. A NUL byte ends the text: the words become C strings.
std::vector<std::string> ParseArgumentFile(const std::string& text);

#endif  // ZANDREL_LAUNCHER_VM_ARGUMENT_FILE_H_
