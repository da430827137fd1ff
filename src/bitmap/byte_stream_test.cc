#include "bitmap/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "platform/file_handle.h"

namespace {

// Longer than three of the stream's 64 KiB blocks, and not periodic at any power of two, so that a
// byte fetched from the wrong place in the file shows.
std::vector<std::uint8_t> patternBytes() {
  std::vector<std::uint8_t> bytes(3 * 65536 + 123);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  }
  return bytes;
}

FilePointer tempFileWith(const std::vector<std::uint8_t>& bytes) {
  FilePointer file(std::tmpfile());
  if (file && !bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    std::rewind(file.get());
  }
  return file;
}

// The behaviour every stream must show, over the plain vector.
class Model {
 public:
  explicit Model(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  int get() { return position_ < bytes_.size() ? bytes_[position_++] : -1; }
  std::vector<std::uint8_t> read(std::size_t n) {
    std::vector<std::uint8_t> out;
    while (out.size() < n && position_ < bytes_.size()) out.push_back(bytes_[position_++]);
    return out;
  }
  bool seekStart(std::uint64_t offset) {
    position_ = offset;
    return true;
  }
  bool seekCurrent(std::int64_t delta) {
    if (delta < 0 && static_cast<std::uint64_t>(-(delta + 1)) + 1 > position_) return false;
    if (delta > 0 &&
        static_cast<std::uint64_t>(delta) > std::numeric_limits<std::uint64_t>::max() - position_) {
      return false;
    }
    position_ += static_cast<std::uint64_t>(delta);
    return true;
  }
  std::uint64_t position() const { return position_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::uint64_t position_ = 0;
};

enum class Op { kGet, kRead, kSeekStart, kSeekCurrent };
struct Step {
  Op op;
  std::int64_t arg;  // read length, or seek offset (start offsets beyond int64 given as -1)
};

// Drives a stream and the model through the same steps, comparing every result.
void runScript(ByteStream& stream, const std::vector<std::uint8_t>& bytes,
               const std::vector<Step>& steps) {
  Model model(bytes);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (step.op) {
      case Op::kGet:
        EXPECT_EQ(stream.get(), model.get());
        break;
      case Op::kRead: {
        std::vector<std::uint8_t> got(static_cast<std::size_t>(step.arg), 0xEE);
        got.resize(stream.read(got.data(), got.size()));
        EXPECT_EQ(got, model.read(static_cast<std::size_t>(step.arg)));
        break;
      }
      case Op::kSeekStart: {
        const std::uint64_t offset = step.arg < 0 ? std::numeric_limits<std::uint64_t>::max()
                                                  : static_cast<std::uint64_t>(step.arg);
        EXPECT_EQ(stream.seekStart(offset), model.seekStart(offset));
        break;
      }
      case Op::kSeekCurrent:
        EXPECT_EQ(stream.seekCurrent(step.arg), model.seekCurrent(step.arg));
        break;
    }
    EXPECT_EQ(stream.position(), model.position());
  }
}

std::vector<Step> mixedScript(std::int64_t size) {
  constexpr std::int64_t kBlock = 65536;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  return {
      {Op::kGet, 0},
      {Op::kRead, 10},
      {Op::kSeekStart, kBlock - 2},  // single bytes across the first block boundary
      {Op::kGet, 0},
      {Op::kGet, 0},
      {Op::kGet, 0},
      {Op::kSeekStart, 2 * kBlock - 5},  // one read across the second boundary
      {Op::kRead, 20},
      {Op::kSeekStart, 7},  // back into an earlier block
      {Op::kGet, 0},
      {Op::kSeekCurrent, kBlock},
      {Op::kGet, 0},
      {Op::kSeekCurrent, -kBlock - 1},
      {Op::kGet, 0},
      {Op::kSeekStart, 3},  // one read spanning several blocks and the end
      {Op::kRead, size},
      {Op::kGet, 0},
      {Op::kSeekStart, size - 2},
      {Op::kRead, 10},
      {Op::kGet, 0},
      {Op::kGet, 0},  // the end stays reached
      {Op::kSeekStart, size + 1000},
      {Op::kGet, 0},
      {Op::kRead, 4},
      {Op::kSeekCurrent, -(size + 1000)},  // and is left again by seeking back
      {Op::kGet, 0},
      {Op::kSeekCurrent, -2},  // would be negative: refused, position kept
      {Op::kGet, 0},
      {Op::kSeekCurrent, kMin},
      {Op::kSeekStart, -1},  // the largest position: accepted, nothing there
      {Op::kGet, 0},
      {Op::kSeekCurrent, 1},  // beyond it: refused
      {Op::kSeekCurrent, -1},
      {Op::kSeekStart, 0},
      {Op::kSeekCurrent, kMax},
      {Op::kGet, 0},
      {Op::kSeekCurrent, kMax},
      {Op::kSeekCurrent, kMax},  // refused: past the largest position
      {Op::kSeekStart, size - 1},
      {Op::kGet, 0},
      {Op::kGet, 0},
  };
}

TEST(ByteStreamTest, MemoryStreamFollowsTheModel) {
  const std::vector<std::uint8_t> bytes = patternBytes();
  ByteStream stream(bytes.data(), bytes.size());
  runScript(stream, bytes, mixedScript(static_cast<std::int64_t>(bytes.size())));
}

TEST(ByteStreamTest, FileStreamFollowsTheModel) {
  const std::vector<std::uint8_t> bytes = patternBytes();
  FilePointer file = tempFileWith(bytes);
  ASSERT_NE(file, nullptr);
  ByteStream stream(file.get());
  runScript(stream, bytes, mixedScript(static_cast<std::int64_t>(bytes.size())));
}

TEST(ByteStreamTest, ReadsEveryByteInOrderAcrossBlocks) {
  const std::vector<std::uint8_t> bytes = patternBytes();
  FilePointer file = tempFileWith(bytes);
  ASSERT_NE(file, nullptr);
  ByteStream stream(file.get());
  std::vector<std::uint8_t> got;
  for (int c = stream.get(); c >= 0; c = stream.get()) got.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(got, bytes);
}

TEST(ByteStreamTest, FileStreamCountsFromTheFilesCurrentPosition) {
  const std::vector<std::uint8_t> bytes = patternBytes();
  FilePointer file = tempFileWith(bytes);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fseek(file.get(), 70000, SEEK_SET), 0);
  ByteStream stream(file.get());
  EXPECT_EQ(stream.position(), 0u);
  EXPECT_EQ(stream.get(), bytes[70000]);
  ASSERT_TRUE(stream.seekStart(0));
  EXPECT_EQ(stream.get(), bytes[70000]);
  ASSERT_TRUE(stream.seekStart(bytes.size() - 70000 - 1));
  EXPECT_EQ(stream.get(), bytes.back());
  EXPECT_EQ(stream.get(), -1);
}

TEST(ByteStreamTest, EmptyStreamsEndAtOnce) {
  FilePointer file = tempFileWith({});
  ASSERT_NE(file, nullptr);
  ByteStream fromFile(file.get());
  ByteStream fromMemory(nullptr, 0);
  for (ByteStream* stream : {&fromFile, &fromMemory}) {
    std::uint8_t byte = 0;
    EXPECT_EQ(stream->get(), -1);
    EXPECT_EQ(stream->read(&byte, 1), 0u);
    EXPECT_TRUE(stream->seekCurrent(5));
    EXPECT_EQ(stream->get(), -1);
    EXPECT_EQ(stream->position(), 5u);
  }
}

}  // namespace
