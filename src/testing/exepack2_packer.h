// Test-only: packs planes with every EXEPACK2 packet kind, written from the layout in
// writers/boot_logo_format.h independently of the reader, so that logos made by other tools than
// ours can be made here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "testing/logo_bytes.h"

// How many packets of each kind a packing used.
struct PackCounts {
  std::size_t literal = 0;
  std::size_t repeat = 0;
  std::size_t shortCopy = 0;
  std::size_t middleCopy = 0;
  std::size_t longCopy = 0;
};

// The packets of one copy, token first, then its literal bytes.
Bytes shortCopy(const Bytes& literals, std::size_t length, std::size_t distance);
Bytes middleCopy(std::size_t length, std::size_t distance);
Bytes longCopy(const Bytes& literals, std::size_t length, std::size_t distance);

// Packs display-order bytes greedily, longest match first, and ends with the end marker.
Bytes packPlane(const Bytes& bytes, PackCounts* counts = nullptr);

// A ".lgo" file of four packed planes.
Bytes packedLogo(const LogoPlanes& planes, PackCounts* counts = nullptr);
