#include "testing/decoder_test_util.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

// clang-format off
#ifdef TARNWICK_HAVE_PNG
#include <png.h>
#endif
#ifdef TARNWICK_HAVE_JPEG
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#endif
#ifdef TARNWICK_HAVE_GIF
#include <gif_lib.h>
#endif
// clang-format on

namespace {

void put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

Decoded decodeAll(const Bytes& file, const DecodeRequest& request) {
  Decoded result;
  PictureFailure failure = PictureFailure::kDamaged;
  auto source = openPictureInput(std::make_unique<PictureInput>(file.data(), file.size()), request,
                                 result.error, failure);
  if (!source) return result;
  result.width = source->width();
  result.height = source->height();
  result.rgba.resize(std::size_t{result.width} * result.height * 4);
  for (std::uint32_t y = 0; y < result.height; ++y) {
    if (!source->readRow(&result.rgba[std::size_t{y} * result.width * 4])) {
      result.error = source->error();
      return result;
    }
  }
  result.ok = true;
  return result;
}

Decoded decodeAll(const Bytes& file, std::uint32_t wantWidth, std::uint32_t wantHeight) {
  DecodeRequest request;
  request.wantWidth = wantWidth;
  request.wantHeight = wantHeight;
  return decodeAll(file, request);
}

std::vector<int> pixelAt(const Decoded& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &picture.rgba.at((std::size_t{y} * picture.width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

Bytes makeRawBmp(const RawBmp& recipe) {
  Bytes header;
  if (recipe.headerSize == 12) {
    put16(header, static_cast<std::uint32_t>(recipe.width));
    put16(header, static_cast<std::uint32_t>(recipe.height));
    put16(header, 1);
    put16(header, recipe.bitsPerPixel);
  } else {
    put32(header, static_cast<std::uint32_t>(recipe.width));
    put32(header, static_cast<std::uint32_t>(recipe.height));
    put16(header, 1);
    put16(header, recipe.bitsPerPixel);
    put32(header, recipe.compression);
    put32(header, static_cast<std::uint32_t>(recipe.pixels.size()));
    header.insert(header.end(), 8, 0);  // resolution
    // Colours used: the palette's entries.
    put32(header, static_cast<std::uint32_t>(recipe.palette.size() / 4));
    put32(header, 0);
    header.insert(header.end(), recipe.headerTail.begin(), recipe.headerTail.end());
  }
  header.resize(recipe.headerSize - 4, 0);
  const std::uint32_t offset = static_cast<std::uint32_t>(
      14 + recipe.headerSize + recipe.extra.size() + recipe.palette.size());
  Bytes file = {'B', 'M'};
  put32(file, static_cast<std::uint32_t>(offset + recipe.pixels.size()));
  put32(file, 0);
  put32(file, offset);
  put32(file, recipe.headerSize);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), recipe.extra.begin(), recipe.extra.end());
  file.insert(file.end(), recipe.palette.begin(), recipe.palette.end());
  file.insert(file.end(), recipe.pixels.begin(), recipe.pixels.end());
  return file;
}

#ifdef TARNWICK_HAVE_PNG
namespace {
void appendPng(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void flushPng(png_structp) {}
}  // namespace

Bytes makePng(const PngRecipe& recipe) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, appendPng, flushPng);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colourType,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (std::size_t i = 0; i + 2 < recipe.palette.size(); i += 3) {
    palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 key{};
  if (!recipe.transparentColour.empty()) {
    key.gray = recipe.transparentColour[0];
    if (recipe.transparentColour.size() == 3) {
      key.red = recipe.transparentColour[0];
      key.green = recipe.transparentColour[1];
      key.blue = recipe.transparentColour[2];
    }
  }
  if (!recipe.paletteAlpha.empty() || !recipe.transparentColour.empty()) {
    png_set_tRNS(png, info, recipe.paletteAlpha.empty() ? nullptr : recipe.paletteAlpha.data(),
                 static_cast<int>(recipe.paletteAlpha.size()), &key);
  }
  const int channels = recipe.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : recipe.colourType == PNG_COLOR_TYPE_RGB     ? 3
                       : recipe.colourType == PNG_COLOR_TYPE_GA      ? 2
                                                                     : 1;
  const std::size_t perRow = std::size_t{recipe.width} * channels;
  std::vector<Bytes> rows(recipe.height);
  std::vector<png_bytep> pointers;
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    Bytes& row = rows[y];
    const std::uint16_t* samples = &recipe.samples.at(y * perRow);
    if (recipe.bitDepth == 16) {
      for (std::size_t i = 0; i < perRow; ++i) {
        row.push_back(static_cast<std::uint8_t>(samples[i] >> 8));
        row.push_back(static_cast<std::uint8_t>(samples[i] & 0xFF));
      }
    } else {
      row.assign((perRow * recipe.bitDepth + 7) / 8, 0);
      for (std::size_t i = 0; i < perRow; ++i) {
        const std::size_t bit = i * recipe.bitDepth;
        row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - recipe.bitDepth - bit % 8));
      }
    }
    pointers.push_back(row.data());
  }
  std::vector<png_text> texts(recipe.compressedTexts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[i].key = const_cast<char*>("Comment");
    texts[i].text = const_cast<char*>(recipe.compressedTexts[i].c_str());
    texts[i].text_length = recipe.compressedTexts[i].size();
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}
#endif

#ifdef TARNWICK_HAVE_JPEG
Bytes makeJpeg(const JpegRecipe& recipe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = recipe.width;
  info.image_height = recipe.height;
  info.input_components = recipe.components;
  info.in_color_space = recipe.components == 1   ? JCS_GRAYSCALE
                        : recipe.components == 4 ? JCS_CMYK
                                                 : JCS_RGB;
  jpeg_set_defaults(&info);
  if (recipe.ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_set_quality(&info, 100, TRUE);
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  if (recipe.progressive) jpeg_simple_progression(&info);
  info.arith_code = recipe.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  if (!recipe.exif.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, recipe.exif.data(),
                      static_cast<unsigned>(recipe.exif.size()));
  }
  const std::size_t stride = std::size_t{recipe.width} * recipe.components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&recipe.samples.at(info.next_scanline * stride));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

Bytes makeExif(int orientation, bool bigEndian) {
  Bytes out = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](std::uint32_t v) {
    if (bigEndian) {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    } else {
      put16(out, v);
    }
  };
  auto u32 = [&](std::uint32_t v) {
    if (bigEndian) {
      u16(v >> 16), u16(v & 0xFFFF);
    } else {
      put32(out, v);
    }
  };
  out.push_back(bigEndian ? 'M' : 'I');
  out.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);  // the first directory follows the TIFF header
  u16(2);  // entries: a resolution tag, then the orientation
  u16(0x011A), u16(5), u32(1), u32(38);
  u16(0x0112), u16(3), u32(1), u16(static_cast<std::uint32_t>(orientation)), u16(0);
  u32(0);
  u32(72), u32(1);
  return out;
}
#endif

#ifdef TARNWICK_HAVE_GIF
namespace {
int appendGif(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

ColorMapObject* colourMap(const std::vector<std::uint8_t>& colours) {
  if (colours.empty()) return nullptr;
  const int count = static_cast<int>(colours.size() / 3);
  std::vector<GifColorType> entries(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    entries[i] = {colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]};
  return GifMakeMapObject(count, entries.data());
}
}  // namespace

Bytes makeGif(const GifRecipe& recipe) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendGif, &error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = colourMap(recipe.globalColours);
  ColorMapObject* local = colourMap(recipe.localColours);
  EGifPutScreenDesc(gif, recipe.screenWidth, recipe.screenHeight, 8, 0, global);
  if (recipe.transparent >= 0) {
    const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(recipe.transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, recipe.left, recipe.top, recipe.width, recipe.height, recipe.interlaced,
                   local);
  std::vector<int> order;
  if (recipe.interlaced) {
    for (int pass = 0; pass < 4; ++pass) {
      static const int kStart[] = {0, 4, 2, 1};
      static const int kStep[] = {8, 8, 4, 2};
      for (int y = kStart[pass]; y < recipe.height; y += kStep[pass]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < recipe.height; ++y) order.push_back(y);
  }
  Bytes row(static_cast<std::size_t>(recipe.width));
  for (int y : order) {
    std::memcpy(row.data(), &recipe.indices.at(static_cast<std::size_t>(y) * recipe.width),
                row.size());
    EGifPutLine(gif, row.data(), recipe.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return out;
}
#endif
