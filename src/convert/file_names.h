// The source name and output base name derived from the first argument.
#pragma once

struct CommandOptions;

// inputName: the argument, with ".bmp" appended unless it ends in ".bmp" in any letter case.
// baseName: that name without ".bmp" and without any drive or directory written with '\' or ':'.
// Returns 1, or 0 (names untouched) when the input name would not fit its field.
int splitFileName(CommandOptions& options, const char* argument);
