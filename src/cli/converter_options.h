// Users carry tarnwick's options (/B1, /F, /M, /HL, /VB) over to the other two programs, which
// would take them for file names and write a file called B1 at the root. They are refused
// instead, with the way to say the same thing there.
#pragma once

#include <string>

// The program that was given one of tarnwick's options, for what it offers instead.
enum class CompanionProgram { kPrepare, kPreview };

// True when `argument` is written as one of tarnwick's options: a slash, then B with an optional
// number, F, M, H with an optional letter or V with an optional letter, in any letter case. A
// file of such a name can still be given with its directory, as ./B1.
bool isConverterOption(const std::string& argument);

// For one of tarnwick's options, prints on standard error the line that names what `program`
// takes instead and returns true; returns false, printing nothing, for any other argument.
[[nodiscard]] bool refuseConverterOption(CompanionProgram program, const std::string& argument);
