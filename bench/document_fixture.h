#pragma once
// Generated page documents for benchmarks.

#include "document/json.h"

#include <cstddef>

namespace zuv::bench {

// A page document of `count` mixed nodes: frames with children, rectangles, ellipses,
// text, brush paths and images, as the stored JSON record.
doc::Json makeMixedPage(size_t count, unsigned seed = 7);

} // namespace zuv::bench
