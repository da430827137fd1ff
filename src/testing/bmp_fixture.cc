#include "testing/bmp_fixture.h"

#include <fstream>
#include <iterator>

#include "bitmap/reference_palette.h"
#include "byte_order.h"

namespace {

std::vector<std::uint8_t> infoHeader(const BmpSpec& spec) {
  std::vector<std::uint8_t> h;
  appendU32(h, spec.headerSize);
  if (spec.headerSize <= 12) {
    appendU16(h, static_cast<std::uint32_t>(spec.width));
    appendU16(h, static_cast<std::uint32_t>(spec.height));
    appendU16(h, spec.planes);
    appendU16(h, spec.bitsPerPixel);
  } else {
    appendU32(h, static_cast<std::uint32_t>(spec.width));
    appendU32(h, static_cast<std::uint32_t>(spec.height));
    appendU16(h, spec.planes);
    appendU16(h, spec.bitsPerPixel);
    appendU32(h, spec.compression);
    while (h.size() < 44) h.push_back(0);
    appendU16(h, spec.recording);
    appendU16(h, 0);
    appendU32(h, 0);
    appendU32(h, 0);
    appendU32(h, spec.colourEncoding);
    appendU32(h, 0);
  }
  h.resize(spec.headerSize <= 12 ? h.size() : spec.headerSize, 0);
  return h;
}

}  // namespace

std::vector<std::uint8_t> makeBmp(const BmpSpec& spec) {
  const bool core = spec.headerSize <= 12;
  std::vector<std::uint8_t> palette;
  const std::size_t entries =
      spec.palette.empty() ? (spec.bitsPerPixel <= 8 ? (std::size_t{1} << spec.bitsPerPixel) : 0)
                           : spec.palette.size();
  for (std::size_t i = 0; i < entries; ++i) {
    const Bgr& reference = ReferencePalette[i % 16];
    const std::vector<std::uint8_t> bgr =
        spec.palette.empty()
            ? std::vector<std::uint8_t>{reference.blue, reference.green, reference.red}
            : spec.palette[i];
    palette.insert(palette.end(), bgr.begin(), bgr.begin() + 3);
    if (!core) palette.push_back(0);
  }

  const std::uint32_t w = static_cast<std::uint32_t>(spec.width);
  const std::uint32_t h = static_cast<std::uint32_t>(
      spec.height < 0 ? -static_cast<std::int64_t>(spec.height) : spec.height);
  const std::size_t rowBytes = ((static_cast<std::size_t>(w) * spec.bitsPerPixel + 31) / 32) * 4;
  std::vector<std::uint8_t> rows;
  for (std::uint32_t fileRow = 0; fileRow < h; ++fileRow) {
    const std::uint32_t r = spec.height < 0 ? fileRow : h - 1 - fileRow;
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(r) * w + x;
      const std::uint8_t v = i < spec.indices.size() ? spec.indices[i] : 0;
      const std::size_t bit = static_cast<std::size_t>(x) * spec.bitsPerPixel;
      const int shift = 8 - spec.bitsPerPixel - static_cast<int>(bit % 8);
      if (spec.bitsPerPixel <= 8 && shift >= 0) {
        row[bit / 8] |= static_cast<std::uint8_t>((v << shift) & 0xFF);
      }
    }
    rows.insert(rows.end(), row.begin(), row.end());
  }

  const std::vector<std::uint8_t> info = infoHeader(spec);
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  appendU32(out, static_cast<std::uint32_t>(offset + rows.size()));
  appendU16(out, 0);
  appendU16(out, 0);
  appendU32(out, spec.dataOffset != 0 ? spec.dataOffset : offset);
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
  BmpSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.bitsPerPixel = 8;
  spec.indices.resize(640 * 480);
  for (std::size_t k = 0; k < spec.indices.size(); ++k) {
    spec.indices[k] = static_cast<std::uint8_t>((k / 3 + k / 640) % 256);
  }
  return makeBmp(spec);
}
