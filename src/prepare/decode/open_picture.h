// The way in to the decoders: a picture opened by its content, whatever its format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "prepare/picture_source.h"

// The input name that stands for standard input.
constexpr const char* kStandardInputName = "-";

// Opens a picture by its content (PNG, JPEG, GIF, BMP), not its name; `path` "-" reads standard
// input. A pipe, device or terminal is read as it comes, up to PictureInput::kMaxStreamBytes.
// `wantWidth` and `wantHeight` are the smallest size the caller needs, so that a decoder able to
// scale while decoding (JPEG; a large interlaced PNG) may deliver less than the full size, never
// less than that in either direction (nor more than the full size). Returns nullptr and a one-line
// reason in `error` (without the file's name) when the picture cannot be read.
std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error);
std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error,
                                           PictureFailure& failure);
// The same over bytes in memory (tests, fuzzing); the bytes must outlive the source.
std::unique_ptr<PictureSource> openPictureBytes(const std::uint8_t* data, std::size_t size,
                                                std::uint32_t wantWidth, std::uint32_t wantHeight,
                                                std::string& error);

// The formats this build reads, for messages: "PNG, JPEG, GIF or BMP", or fewer.
const char* readablePictureFormats();
