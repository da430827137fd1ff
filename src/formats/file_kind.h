// What a file of the logo's kinds holds, told by its name: the one reading of the extensions
// .lgo, .vr0 to .vr3 and .bmp for every program and the page.
#pragma once

#include <string>

enum class FileKind {
  kBootLogo,     // .lgo
  kNoExtension,  // as OS2LOGO on the boot drive: written as a boot logo, read by its content
  kDump,         // .vr0 to .vr3, one plane of the MAKELOGO dumps
  kBitmap,       // .bmp
  kOther,
};

// By the extension of the name's last part (after any '/' or '\'), in any letter case.
FileKind fileKind(const std::string& name);

// The extension a kind is written with, its dot included: ".lgo", ".bmp", or plane `plane`'s
// dump ".vr0" to ".vr3"; "" for the others.
std::string extensionOf(FileKind kind, int plane = 0);

// The plane a dump's name stands for, 0 to 3; -1 for any other name.
int dumpPlane(const std::string& name);
