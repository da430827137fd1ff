// Unpacks one plane of a boot logo: EXEPACK2, the page compression the boot display shares with
// the system's executables. The packets are laid out in writers/boot_logo_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "logo/logo_planes.h"

struct UnpackedPlane {
  std::size_t produced = 0;   // display-order bytes written
  std::size_t endMarker = 0;  // offset of the end marker, once reached
  std::size_t defectAt = 0;   // offset of the packet at fault
  std::string defect;         // empty when the end marker was reached
};

// Unpacks the packets of data[begin, end) into `plane` up to the end marker. A packet that would
// take the plane past its 38400 bytes, copy from before its start or run past `end` is a defect;
// `cutBy` names `end` in that last message ("the end of the file").
UnpackedPlane unpackPlane(const std::uint8_t* data, std::size_t begin, std::size_t end,
                          const std::string& cutBy, Plane& plane);
