#pragma once
// Float arrays on 64-byte boundaries, zeroed: the reduced vectors that the
// four-wide modal rows read with aligned loads.

#include <cstddef>

#include "geometry/smallPageArray.h"

using AlignedFloats = std::unique_ptr<float[], FreeDeleter>;

AlignedFloats allocateAlignedFloats(std::size_t count);
