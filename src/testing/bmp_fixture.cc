#include "testing/bmp_fixture.h"

#include <fstream>
#include <iterator>

#include "bitmap/reference_palette.h"
#include "byte_order.h"

namespace {

std::vector<std::uint8_t> infoHeader(const BmpRecipe& recipe) {
  std::vector<std::uint8_t> h;
  appendU32(h, recipe.headerSize);
  if (recipe.headerSize <= 12) {
    appendU16(h, static_cast<std::uint32_t>(recipe.width));
    appendU16(h, static_cast<std::uint32_t>(recipe.height));
    appendU16(h, recipe.planes);
    appendU16(h, recipe.bitsPerPixel);
  } else {
    appendU32(h, static_cast<std::uint32_t>(recipe.width));
    appendU32(h, static_cast<std::uint32_t>(recipe.height));
    appendU16(h, recipe.planes);
    appendU16(h, recipe.bitsPerPixel);
    appendU32(h, recipe.compression);
    while (h.size() < 44) h.push_back(0);
    appendU16(h, recipe.recording);
    appendU16(h, 0);
    appendU32(h, 0);
    appendU32(h, 0);
    appendU32(h, recipe.colourEncoding);
    appendU32(h, 0);
  }
  h.resize(recipe.headerSize <= 12 ? h.size() : recipe.headerSize, 0);
  return h;
}

}  // namespace

std::vector<std::uint8_t> makeBmp(const BmpRecipe& recipe) {
  const bool core = recipe.headerSize <= 12;
  std::vector<std::uint8_t> palette;
  const std::size_t entries =
      recipe.palette.empty()
          ? (recipe.bitsPerPixel <= 8 ? (std::size_t{1} << recipe.bitsPerPixel) : 0)
          : recipe.palette.size();
  for (std::size_t i = 0; i < entries; ++i) {
    const Bgr& reference = ReferencePalette[i % 16];
    const std::vector<std::uint8_t> bgr =
        recipe.palette.empty()
            ? std::vector<std::uint8_t>{reference.blue, reference.green, reference.red}
            : recipe.palette[i];
    palette.insert(palette.end(), bgr.begin(), bgr.begin() + 3);
    if (!core) palette.push_back(0);
  }

  const std::uint32_t w = static_cast<std::uint32_t>(recipe.width);
  const std::uint32_t h = static_cast<std::uint32_t>(
      recipe.height < 0 ? -static_cast<std::int64_t>(recipe.height) : recipe.height);
  const std::size_t rowBytes = ((static_cast<std::size_t>(w) * recipe.bitsPerPixel + 31) / 32) * 4;
  std::vector<std::uint8_t> rows;
  for (std::uint32_t fileRow = 0; fileRow < h; ++fileRow) {
    const std::uint32_t r = recipe.height < 0 ? fileRow : h - 1 - fileRow;
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(r) * w + x;
      const std::uint8_t v = i < recipe.indices.size() ? recipe.indices[i] : 0;
      const std::size_t bit = static_cast<std::size_t>(x) * recipe.bitsPerPixel;
      const int shift = 8 - recipe.bitsPerPixel - static_cast<int>(bit % 8);
      if (recipe.bitsPerPixel <= 8 && shift >= 0) {
        row[bit / 8] |= static_cast<std::uint8_t>((v << shift) & 0xFF);
      }
    }
    rows.insert(rows.end(), row.begin(), row.end());
  }

  const std::vector<std::uint8_t> info = infoHeader(recipe);
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  appendU32(out, static_cast<std::uint32_t>(offset + rows.size()));
  appendU16(out, 0);
  appendU16(out, 0);
  appendU32(out, recipe.dataOffset != 0 ? recipe.dataOffset : offset);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> largestPicture() {
  BmpRecipe recipe;
  recipe.width = 640;
  recipe.height = 480;
  recipe.bitsPerPixel = 8;
  recipe.indices.resize(640 * 480);
  for (std::size_t k = 0; k < recipe.indices.size(); ++k) {
    recipe.indices[k] = static_cast<std::uint8_t>((k / 3 + k / 640) % 256);
  }
  return makeBmp(recipe);
}
