// The companion programs name their outputs after their input, in the current directory.
#pragma once

#include <array>
#include <string>

// `path` without its directories (written with '/' or '\') and without a drive ("c:") in front
// of a name that has no directory.
std::string nameWithoutDirectory(const std::string& path);

// What a name that is all extension (".lgo", ".hidden") means.
enum class LeadingDot {
  kExtension,   // the program reads its inputs by extension: the extension goes like any other
  kHiddenName,  // the name of a hidden file, kept whole
};

// The input's name without directory and extension, followed by `suffix`.
std::string defaultOutputName(const std::string& input, const char* suffix, LeadingDot leadingDot);

// The four dumps of the set that `dumpName` belongs to: its name with the last character of the
// extension made 0 to 3, the rest as written.
std::array<std::string, 4> dumpSetNames(const std::string& dumpName);
