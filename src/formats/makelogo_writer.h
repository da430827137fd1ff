// Writes the logo as the four hexadecimal plane dumps that MAKELOGO reads.
#pragma once

struct LogoPlanes;

// Writes BASE.vr0 to BASE.vr3, all or none; returns 1 when all four are in place, 0 after
// reporting the failure on standard error.
int writeMakelogoDumps(const LogoPlanes& planes, const char* baseName);
