// What tarnwick-prepare writes, chosen by the output's name: the prepared picture, or the boot
// logo or MAKELOGO dumps that tarnwick would make of it, built by the converter's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/file_kind.h"
#include "platform/output_files.h"
#include "prepare/prepare_options.h"
#include "prepare/prepare_pipeline.h"

// What an output name asks for: the picture (.bmp), the boot logo (.lgo or no extension, such
// as OS2LOGO) or the dumps (.vr0 to .vr3); false for any other extension.
[[nodiscard]] bool preparedOutputKind(const std::string& name, FileKind& kind);

// The four dump names of the set `dumpName` belongs to (see dumpSetNames), or just `name`.
std::vector<std::string> preparedOutputNames(FileKind kind, const std::string& name);

// The files for `bitmap`, the prepared picture, under `name`: the picture itself, or what
// tarnwick makes of it with the matching options. False, with tarnwick's reason in `error`, when
// the converter cannot read the picture (which would be our own fault).
[[nodiscard]] bool buildPreparedOutput(FileKind kind, const std::string& name,
                                       std::vector<std::uint8_t> bitmap,
                                       const PrepareOptions& options,
                                       std::vector<OutputFile>& files, std::string& error);

// What the run says once the files are in place: "Wrote the boot logo holiday.lgo (640x300
// picture on 400 lines).", and for the picture the tarnwick command that converts it.
std::string writtenReport(FileKind kind, const std::vector<std::string>& names, PictureSize size,
                          const PrepareOptions& options);
