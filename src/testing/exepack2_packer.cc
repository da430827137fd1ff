#include "testing/exepack2_packer.h"

#include <vector>

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kHistory = 4095;
constexpr std::size_t kMinCopy = 3;
constexpr std::size_t kMaxCopy = 63;
constexpr std::size_t kMaxRun = 255;
constexpr std::size_t kMaxLiteral = 63;
constexpr std::size_t kChainSteps = 24;  // candidates tried per position: enough for tests

std::uint8_t byteOf(std::size_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};

class Packer {
 public:
  Packer(const Bytes& in, PackCounts& counts)
      : in_(in), counts_(counts), head_(1 << 16, kNone), previous_(in.size(), kNone) {}

  Bytes run() {
    std::size_t i = 0;
    while (i < in_.size()) {
      const std::size_t repeat = runAt(i);
      const Match match = longestMatch(i);
      std::size_t step = 1;
      if (repeat >= 4 && repeat >= match.length) {
        flushLiterals();
        append({0x00, byteOf(repeat), in_[i]});
        ++counts_.repeat;
        step = repeat;
      } else if (match.length >= kMinCopy) {
        copy(match);
        step = match.length;
      } else {
        pending_.push_back(in_[i]);
        if (pending_.size() == kMaxLiteral) flushLiterals();
      }
      for (std::size_t k = 0; k < step; ++k) remember(i + k);
      i += step;
    }
    // Up to 15 last literal bytes travel in a long copy of nothing.
    if (!pending_.empty() && pending_.size() <= 15) {
      append(longCopy(pending_, 0, 0));
      ++counts_.longCopy;
      pending_.clear();
    }
    flushLiterals();
    append({0x00, 0x00});
    return out_;
  }

 private:
  std::size_t runAt(std::size_t i) const {
    std::size_t n = 1;
    while (n < kMaxRun && i + n < in_.size() && in_[i + n] == in_[i]) ++n;
    return n;
  }

  std::size_t hashAt(std::size_t i) const {
    return ((std::size_t{in_[i]} << 8) ^ (std::size_t{in_[i + 1]} << 4) ^ in_[i + 2]) & 0xFFFF;
  }

  void remember(std::size_t i) {
    if (i + 2 >= in_.size()) return;
    const std::size_t h = hashAt(i);
    previous_[i] = head_[h];
    head_[h] = i;
  }

  std::size_t matchLength(std::size_t from, std::size_t i) const {
    std::size_t n = 0;
    while (n < kMaxCopy && i + n < in_.size() && in_[from + n] == in_[i + n]) ++n;
    return n;
  }

  Match longestMatch(std::size_t i) const {
    Match best;
    if (i + 2 >= in_.size()) return best;
    auto consider = [&](std::size_t from) {
      const std::size_t n = matchLength(from, i);
      if (n > best.length) best = {n, i - from};
    };
    if (i > 0) consider(i - 1);
    std::size_t from = head_[hashAt(i)];
    for (std::size_t step = 0; step < kChainSteps && from != kNone && i - from <= kHistory;
         ++step) {
      consider(from);
      from = previous_[from];
    }
    return best;
  }

  // The shortest token that carries the copy and the literal bytes still pending.
  void copy(const Match& m) {
    if (pending_.size() <= 3 && m.length <= 10 && m.distance <= 511) {
      append(shortCopy(pending_, m.length, m.distance));
      ++counts_.shortCopy;
    } else if (pending_.empty() && m.length <= 6) {
      append(middleCopy(m.length, m.distance));
      ++counts_.middleCopy;
    } else {
      if (pending_.size() > 15) flushLiterals();
      append(longCopy(pending_, m.length, m.distance));
      ++counts_.longCopy;
    }
    pending_.clear();
  }

  void flushLiterals() {
    if (pending_.empty()) return;
    out_.push_back(byteOf(4 * pending_.size()));
    append(pending_);
    ++counts_.literal;
    pending_.clear();
  }

  void append(const Bytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

  const Bytes& in_;
  PackCounts& counts_;
  std::vector<std::size_t> head_;
  std::vector<std::size_t> previous_;
  Bytes pending_;
  Bytes out_;
};

}  // namespace

Bytes shortCopy(const Bytes& literals, std::size_t length, std::size_t distance) {
  const std::size_t word = 1 | literals.size() << 2 | (length - 3) << 4 | distance << 7;
  return join({{byteOf(word), byteOf(word >> 8)}, literals});
}

Bytes middleCopy(std::size_t length, std::size_t distance) {
  const std::size_t word = 2 | (length - 3) << 2 | distance << 4;
  return {byteOf(word), byteOf(word >> 8)};
}

Bytes longCopy(const Bytes& literals, std::size_t length, std::size_t distance) {
  const std::size_t word = 3 | literals.size() << 2 | length << 6 | distance << 12;
  return join({{byteOf(word), byteOf(word >> 8), byteOf(word >> 16)}, literals});
}

Bytes packPlane(const Bytes& bytes, PackCounts* counts) {
  PackCounts ignored;
  return Packer(bytes, counts != nullptr ? *counts : ignored).run();
}

Bytes packedLogo(const LogoPlanes& planes, PackCounts* counts) {
  std::array<Bytes, 4> packed;
  for (std::size_t n = 0; n < 4; ++n) packed[n] = packPlane(displayBytes(planes.planes[n]), counts);
  return logoFile(packed);
}
