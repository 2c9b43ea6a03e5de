// Check words of the ROM data span and of the partition data inside it, in
// one pass over the bytes, whatever their alignment.
#ifndef UPGRADER_SPAN_SUMS_H
#define UPGRADER_SPAN_SUMS_H

#include <cstddef>
#include <cstdint>

struct DataRange {
  uint64_t offset;
  uint64_t size;
};

struct RangeSum {
  bool known = false;
  uint32_t sum = 0;
};

// Returns the check word of [span, span + span_len) of the image. Every range
// whose words are words of the span gets its own check word in sums[k]; the
// others stay unknown. At most 14 ranges are looked at.
uint32_t span_check_words(const uint8_t *image, uint64_t span, uint64_t span_len, const DataRange *ranges,
                          size_t count, RangeSum *sums);

#endif
