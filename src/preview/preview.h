// tarnwick-preview: writes the screen a boot logo or a set of MAKELOGO dumps describes as a
// picture any image viewer opens, so a logo can be looked at before it is installed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/failure.h"
#include "cli/output_name.h"
#include "formats/input_defect.h"
#include "logo/logo_planes.h"

// No boot logo or dump comes near this; a larger file is refused unread.
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 20;

// The picture: 640 by 480, 4 bits per pixel, the reference palette, rows bottom first.
std::vector<std::uint8_t> renderPreview(const LogoPlanes& planes);

// What a file beyond kMaxInputBytes is.
InputDefect oversizedInput();

// Reads the logo or the dump set named `input` into `planes`. False for an input that cannot be
// read, is defective or, under a name that does not say what it is, is no boot logo.
[[nodiscard]] bool loadPreviewInput(const std::string& input, LogoPlanes& planes, Failure& failure);

// The files the run reads for `input`: the logo (or a file that may be one, by its content), or
// the four dumps of its set.
std::vector<std::string> previewInputNames(const std::string& input);

// The whole program on the process arguments; returns the exit status.
int runPreview(int argc, const char* const* argv);

// The text printed for no arguments, -h and --help.
std::string previewUsageText();
