#include "span_sums.h"

#include <algorithm>

#include "rom_image.h"

// A check word over [o, o + 4n) has as its byte j the XOR of the bytes whose
// image offset is o + j modulo 4. So the span is read once, cut at every
// range's ends, each piece giving the XOR of its bytes per offset modulo 4
// ("lanes"); a range's check word is the XOR of its pieces' lanes, rotated
// by its start modulo 4.

namespace {

constexpr size_t kMaxRanges = ROM_PARTITION_MAX;

// End of the words that a range's check word covers.
uint64_t RangeEnd(const DataRange &range) { return range.offset + range.size / 4 * 4; }

uint32_t Rotr(uint32_t x, unsigned bytes) {
  unsigned bits = 8 * (bytes % 4);
  return bits ? (x >> bits) | (x << (32 - bits)) : x;
}

// Byte r of the result: XOR of the bytes of [begin, end) at offsets = r mod 4.
uint32_t Lanes(const uint8_t *image, uint64_t begin, uint64_t end) {
  uint32_t lanes = 0;
  while (begin < end && begin % 4) {
    lanes ^= static_cast<uint32_t>(image[begin]) << (8 * (begin % 4));
    begin++;
  }
  uint64_t middle = (end - begin) / 4 * 4;
  lanes ^= rom_data_check_word(image + begin, middle);
  for (begin += middle; begin < end; begin++) lanes ^= static_cast<uint32_t>(image[begin]) << (8 * (begin % 4));
  return lanes;
}

}  // namespace

uint32_t span_check_words(const uint8_t *image, uint64_t span, uint64_t span_len, const DataRange *ranges,
                          size_t count, RangeSum *sums) {
  if (count > kMaxRanges) count = kMaxRanges;
  uint64_t span_end = span + span_len / 4 * 4;
  uint64_t cuts[2 + 2 * kMaxRanges] = {span, span_end};
  size_t ncuts = 2;
  bool inside[kMaxRanges] = {};
  for (size_t k = 0; k < count; k++) {
    uint64_t end = RangeEnd(ranges[k]);
    inside[k] = ranges[k].offset >= span && end <= span_end;
    if (inside[k]) {
      cuts[ncuts++] = ranges[k].offset;
      cuts[ncuts++] = end;
    }
  }
  std::sort(cuts, cuts + ncuts);
  ncuts = static_cast<size_t>(std::unique(cuts, cuts + ncuts) - cuts);
  uint32_t piece[1 + 2 * kMaxRanges] = {};
  uint32_t all = 0;
  for (size_t i = 0; i + 1 < ncuts; i++) {
    piece[i] = Lanes(image, cuts[i], cuts[i + 1]);
    all ^= piece[i];
  }
  for (size_t k = 0; k < count; k++) {
    sums[k] = RangeSum();
    if (!inside[k]) continue;
    uint32_t lanes = 0;
    for (size_t i = 0; i + 1 < ncuts; i++) {
      if (cuts[i] >= ranges[k].offset && cuts[i + 1] <= RangeEnd(ranges[k])) lanes ^= piece[i];
    }
    sums[k].known = true;
    sums[k].sum = Rotr(lanes, static_cast<unsigned>(ranges[k].offset % 4));
  }
  return Rotr(all, static_cast<unsigned>(span % 4));
}
