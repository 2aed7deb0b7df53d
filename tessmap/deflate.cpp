#include "tessmap/deflate.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace tessmap::deflate {

namespace {

// ----- The format's alphabets ------------------------------------------------------------------

constexpr std::size_t LITERALS = 256;
constexpr std::uint32_t END_OF_BLOCK = 256;
constexpr std::size_t LITLEN_SYMBOLS = 286;
constexpr std::size_t DISTANCE_SYMBOLS = 30;
constexpr std::size_t CODE_LENGTH_SYMBOLS = 19;
constexpr unsigned MAX_CODE_BITS = 15;
constexpr unsigned MAX_CODE_LENGTH_BITS = 7;

constexpr std::size_t MIN_MATCH = 4;  // the shortest match looked for: one pixel
constexpr std::size_t MAX_MATCH = 258;

constexpr auto LENGTH_BASE =
    std::to_array<std::uint16_t>({3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258});
constexpr auto LENGTH_EXTRA = std::to_array<std::uint8_t>(
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0});
constexpr auto DISTANCE_BASE = std::to_array<std::uint16_t>(
    {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
     193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577});
constexpr auto DISTANCE_EXTRA = std::to_array<std::uint8_t>(
    {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13});
// The tables hold one row a symbol of the format's alphabets: the length codes follow the
// literals and the end of a block.
static_assert(LENGTH_BASE.size() == LITLEN_SYMBOLS - LITERALS - 1 && LENGTH_EXTRA.size() == LENGTH_BASE.size());
static_assert(DISTANCE_BASE.size() == DISTANCE_SYMBOLS && DISTANCE_EXTRA.size() == DISTANCE_SYMBOLS);
// The order in which the code lengths of the code-length alphabet are written.
constexpr std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> CODE_LENGTH_ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                             11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length symbol (index into LENGTH_BASE) of every match length.
constexpr std::array<std::uint8_t, MAX_MATCH + 1> LENGTH_CODE = [] {
  std::array<std::uint8_t, MAX_MATCH + 1> t{};
  for (std::size_t code = 0; code < LENGTH_BASE.size(); ++code) {
    const std::size_t end = code + 1 < LENGTH_BASE.size() ? LENGTH_BASE[code + 1] : MAX_MATCH + 1;
    // 258 has a code of its own, which the run of code 27 would otherwise reach.
    for (std::size_t len = LENGTH_BASE[code]; len < end && len <= MAX_MATCH; ++len)
      t[len] = static_cast<std::uint8_t>(code);
  }
  return t;
}();

// The distance symbol of a distance from 1 to 32768: d - 1 below 3, else two symbols for each
// power of two of d - 1, told apart by its next highest bit.
inline unsigned distance_code(std::uint32_t d) {
  if (d <= 2) return d - 1;
  const std::uint32_t x = d - 1;
  const unsigned top = 31u - static_cast<unsigned>(__builtin_clz(x));
  return 2 * top + ((x >> (top - 1)) & 1);
}

// ----- Huffman codes ---------------------------------------------------------------------------

// Code lengths of at most `limit` bits for the frequencies: a minimum-redundancy code (computed in
// place after Moffat and Katajainen) whose deepest codes are moved up where it is deeper than the
// limit, keeping the code complete. Every symbol with a frequency gets a code; callers give at
// least two such symbols, so that the code is complete.
void code_lengths(std::span<const std::uint32_t> freq, unsigned limit, std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), 0);
  struct Entry {
    std::uint32_t key;  // the frequency, then a parent index, then a depth
    std::uint16_t symbol;
  };
  std::array<Entry, LITLEN_SYMBOLS> a{};
  std::size_t n = 0;
  for (std::size_t s = 0; s < freq.size(); ++s) {
    if (freq[s] != 0) a[n++] = Entry{freq[s], static_cast<std::uint16_t>(s)};
  }
  if (n == 0) return;
  if (n == 1) {
    lengths[a[0].symbol] = 1;
    return;
  }
  std::sort(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n),
            [](const Entry& x, const Entry& y) { return x.key != y.key ? x.key < y.key : x.symbol < y.symbol; });
  // The tree's internal nodes, cheapest first, each pointing at its parent.
  a[0].key += a[1].key;
  std::size_t root = 0;
  std::size_t leaf = 2;
  for (std::size_t next = 1; next < n - 1; ++next) {
    if (leaf >= n || a[root].key < a[leaf].key) {
      a[next].key = a[root].key;
      a[root++].key = static_cast<std::uint32_t>(next);
    } else {
      a[next].key = a[leaf++].key;
    }
    if (leaf >= n || (root < next && a[root].key < a[leaf].key)) {
      a[next].key += a[root].key;
      a[root++].key = static_cast<std::uint32_t>(next);
    } else {
      a[next].key += a[leaf++].key;
    }
  }
  // Depths of the internal nodes, then of the leaves, from the root down.
  a[n - 2].key = 0;
  for (std::size_t next = n - 2; next-- > 0;) a[next].key = a[a[next].key].key + 1;
  std::ptrdiff_t internal = static_cast<std::ptrdiff_t>(n) - 2;
  std::ptrdiff_t next = static_cast<std::ptrdiff_t>(n) - 1;
  std::uint32_t available = 1;
  std::uint32_t depth = 0;
  while (available > 0) {
    std::uint32_t used = 0;
    while (internal >= 0 && a[static_cast<std::size_t>(internal)].key == depth) {
      ++used;
      --internal;
    }
    while (available > used) {
      a[static_cast<std::size_t>(next--)].key = depth;
      --available;
    }
    available = 2 * used;
    ++depth;
  }

  // Codes per length; those deeper than the limit moved up until the code is complete again.
  std::array<std::uint32_t, 64> count{};
  for (std::size_t i = 0; i < n; ++i) ++count[std::min<std::uint32_t>(a[i].key, 63)];
  for (std::size_t len = limit + 1; len < count.size(); ++len) {
    count[limit] += count[len];
    count[len] = 0;
  }
  std::uint64_t kraft = 0;
  for (unsigned len = 1; len <= limit; ++len) kraft += std::uint64_t{count[len]} << (limit - len);
  while (kraft > (std::uint64_t{1} << limit)) {
    --count[limit];
    for (unsigned len = limit - 1; len > 0; --len) {
      if (count[len] != 0) {
        --count[len];
        count[len + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The shortest codes to the commonest symbols, which come last.
  std::size_t j = n;
  for (unsigned len = 1; len <= limit; ++len) {
    for (std::uint32_t k = 0; k < count[len]; ++k) lengths[a[--j].symbol] = static_cast<std::uint8_t>(len);
  }
}

// The canonical codes of the lengths, bit-reversed: deflate writes codes from their highest bit
// into a stream read from the lowest.
void canonical_codes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
  std::array<std::uint32_t, MAX_CODE_BITS + 2> count{};
  for (std::uint8_t len : lengths) ++count[len];
  count[0] = 0;
  std::array<std::uint32_t, MAX_CODE_BITS + 2> next{};
  std::uint32_t code = 0;
  for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    std::uint32_t c = next[len]++;
    std::uint32_t reversed = 0;
    for (unsigned b = 0; b < len; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// Gives a second symbol a frequency where fewer than two have one: a lone code would be
// incomplete, which some decoders refuse.
void at_least_two(std::span<std::uint32_t> freq) {
  const auto used = std::count_if(freq.begin(), freq.end(), [](std::uint32_t f) { return f != 0; });
  for (std::size_t s = 0; s < freq.size() && used + static_cast<std::ptrdiff_t>(s) < 2; ++s) {
    if (freq[s] == 0) freq[s] = 1;
  }
}

// ----- Output ----------------------------------------------------------------------------------

// Writes bits from the lowest up at the end of a growing buffer. Blocks follow one another with
// no padding between them, so one writer serves a whole piece; room is made before each block.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), at_(out.size()) {}

  // Room for `bytes` more bytes, with the slack that whole words written at once need; the
  // writing goes through a plain pointer between two calls.
  void reserve(std::size_t bytes) {
    at_ = static_cast<std::size_t>(next_ - base_);
    if (out_.size() < at_ + bytes + 16) out_.resize(at_ + bytes + 16);
    base_ = out_.data();
    next_ = base_ + at_;
  }

  // Up to 32 bits at once.
  void put(std::uint64_t bits, unsigned count) {
    buffer_ |= bits << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      const auto word = static_cast<std::uint32_t>(buffer_);
      next_[0] = static_cast<std::uint8_t>(word);
      next_[1] = static_cast<std::uint8_t>(word >> 8);
      next_[2] = static_cast<std::uint8_t>(word >> 16);
      next_[3] = static_cast<std::uint8_t>(word >> 24);
      next_ += 4;
      buffer_ >>= 32;
      filled_ -= 32;
    }
  }

  // Pads to a whole byte with zero bits and writes what is left.
  void align() {
    while (filled_ > 0) {
      *next_++ = static_cast<std::uint8_t>(buffer_);
      buffer_ >>= 8;
      filled_ = filled_ >= 8 ? filled_ - 8 : 0;
    }
    buffer_ = 0;
  }

  // Whole bytes, after `align`.
  void bytes(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::memcpy(next_, data, size);
    next_ += size;
  }

  // Aligns and gives the buffer its final size.
  void finish() {
    align();
    out_.resize(static_cast<std::size_t>(next_ - base_));
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t at_;
  std::uint8_t* base_ = out_.data();
  std::uint8_t* next_ = base_ + at_;
  std::uint64_t buffer_ = 0;
  unsigned filled_ = 0;
};

// Stored blocks hold at most this many bytes each.
constexpr std::size_t STORED_MAX = 65535;

// Writes `size` bytes as stored blocks, the last of them final when `last`.
void write_stored(BitWriter& bits, const std::uint8_t* data, std::size_t size, bool last) {
  std::size_t at = 0;
  do {
    const std::size_t take = std::min(size - at, STORED_MAX);
    const bool final_block = last && at + take == size;
    bits.put(final_block ? 1 : 0, 3);  // BFINAL, then BTYPE 00
    bits.align();
    const auto len = static_cast<std::uint16_t>(take);
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                                    static_cast<std::uint8_t>(~len), static_cast<std::uint8_t>(~len >> 8)};
    bits.bytes(header, 4);
    bits.bytes(data + at, take);
    at += take;
  } while (at < size);
}

// The stored size in bits of `size` bytes, alignment counted at its most.
std::uint64_t stored_bits(std::size_t size) {
  const std::uint64_t blocks = std::max<std::uint64_t>(1, (size + STORED_MAX - 1) / STORED_MAX);
  return blocks * (3 + 7 + 32) + std::uint64_t{size} * 8;
}

// A symbol of a block: a literal byte (distance 0) or a match: the distance in the low 16 bits,
// the byte or the length in the next 9, a match's distance code above them.
inline std::uint32_t literal(std::uint8_t byte) { return std::uint32_t{byte} << 16; }
inline std::uint32_t match(std::size_t length, std::size_t distance, unsigned code) {
  return static_cast<std::uint32_t>(code << 25 | length << 16 | distance);
}

// The frequencies of a block's symbols, counted as they are made.
struct Frequencies {
  std::array<std::uint32_t, LITLEN_SYMBOLS> litlen{};
  std::array<std::uint32_t, DISTANCE_SYMBOLS> distance{};
};

// One block of symbols over `size` input bytes: dynamic Huffman codes, or stored blocks where
// those would be no larger.
void write_block(std::span<const std::uint32_t> symbols, Frequencies& freq, const std::uint8_t* input, std::size_t size,
                 bool last, BitWriter& bits) {
  std::array<std::uint32_t, LITLEN_SYMBOLS>& litlen_freq = freq.litlen;
  std::array<std::uint32_t, DISTANCE_SYMBOLS>& distance_freq = freq.distance;
  litlen_freq[END_OF_BLOCK] = 1;
  at_least_two(litlen_freq);
  at_least_two(distance_freq);
  std::array<std::uint8_t, LITLEN_SYMBOLS> litlen_len{};
  std::array<std::uint8_t, DISTANCE_SYMBOLS> distance_len{};
  code_lengths(litlen_freq, MAX_CODE_BITS, litlen_len);
  code_lengths(distance_freq, MAX_CODE_BITS, distance_len);

  // The two code-length sequences as one, run-length coded.
  std::size_t hlit = LITLEN_SYMBOLS;
  while (hlit > 257 && litlen_len[hlit - 1] == 0) --hlit;
  std::size_t hdist = DISTANCE_SYMBOLS;
  while (hdist > 1 && distance_len[hdist - 1] == 0) --hdist;
  std::array<std::uint8_t, LITLEN_SYMBOLS + DISTANCE_SYMBOLS> all{};
  std::copy_n(litlen_len.begin(), hlit, all.begin());
  std::copy_n(distance_len.begin(), hdist, all.begin() + static_cast<std::ptrdiff_t>(hlit));
  const std::size_t total = hlit + hdist;
  struct Run {
    std::uint8_t symbol;
    std::uint8_t extra;
  };
  std::array<Run, LITLEN_SYMBOLS + DISTANCE_SYMBOLS> runs{};
  std::size_t run_count = 0;
  std::array<std::uint32_t, CODE_LENGTH_SYMBOLS> cl_freq{};
  auto add = [&](std::uint8_t symbol, std::size_t extra) {
    runs[run_count++] = Run{symbol, static_cast<std::uint8_t>(extra)};
    ++cl_freq[symbol];
  };
  for (std::size_t i = 0; i < total;) {
    const std::uint8_t v = all[i];
    std::size_t j = i;
    while (j < total && all[j] == v) ++j;
    std::size_t run = j - i;
    if (v == 0) {
      while (run >= 11) {
        const std::size_t r = std::min<std::size_t>(run, 138);
        add(18, r - 11);
        run -= r;
      }
      if (run >= 3) {
        add(17, run - 3);
        run = 0;
      }
    } else {
      add(v, 0);
      --run;
      while (run >= 3) {
        const std::size_t r = std::min<std::size_t>(run, 6);
        add(16, r - 3);
        run -= r;
      }
    }
    for (; run > 0; --run) add(v, 0);
    i = j;
  }
  at_least_two(cl_freq);
  std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> cl_len{};
  code_lengths(cl_freq, MAX_CODE_LENGTH_BITS, cl_len);
  std::size_t hclen = CODE_LENGTH_SYMBOLS;
  while (hclen > 4 && cl_len[CODE_LENGTH_ORDER[hclen - 1]] == 0) --hclen;

  // The block's size both ways, to the bit.
  constexpr std::array<unsigned, CODE_LENGTH_SYMBOLS> CL_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 2, 3, 7};
  std::uint64_t dynamic = 3 + 5 + 5 + 4 + 3 * hclen;
  for (std::size_t r = 0; r < run_count; ++r) dynamic += cl_len[runs[r].symbol] + CL_EXTRA[runs[r].symbol];
  for (std::size_t s = 0; s < LITLEN_SYMBOLS; ++s) {
    const unsigned extra = s > LITERALS ? LENGTH_EXTRA[s - LITERALS - 1] : 0;
    dynamic += std::uint64_t{litlen_freq[s]} * (litlen_len[s] + extra);
  }
  for (std::size_t s = 0; s < DISTANCE_SYMBOLS; ++s) {
    dynamic += std::uint64_t{distance_freq[s]} * (distance_len[s] + DISTANCE_EXTRA[s]);
  }
  const bool stored = stored_bits(size) <= dynamic;

  bits.reserve((stored ? stored_bits(size) : dynamic) / 8 + 1);
  if (stored) {
    write_stored(bits, input, size, last);
  } else {
    std::array<std::uint16_t, LITLEN_SYMBOLS> litlen_code{};
    std::array<std::uint16_t, DISTANCE_SYMBOLS> distance_code_of{};
    std::array<std::uint16_t, CODE_LENGTH_SYMBOLS> cl_code{};
    canonical_codes(litlen_len, litlen_code);
    canonical_codes(distance_len, distance_code_of);
    canonical_codes(cl_len, cl_code);
    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // dynamic Huffman codes
    bits.put(hlit - 257, 5);
    bits.put(hdist - 1, 5);
    bits.put(hclen - 4, 4);
    for (std::size_t i = 0; i < hclen; ++i) bits.put(cl_len[CODE_LENGTH_ORDER[i]], 3);
    for (std::size_t r = 0; r < run_count; ++r) {
      const Run& run = runs[r];
      bits.put(cl_code[run.symbol], cl_len[run.symbol]);
      if (CL_EXTRA[run.symbol] != 0) bits.put(run.extra, CL_EXTRA[run.symbol]);
    }
    for (std::uint32_t s : symbols) {
      const std::uint32_t distance = s & 0xFFFF;
      const std::uint32_t value = (s >> 16) & 0x1FF;
      if (distance == 0) {
        bits.put(litlen_code[value], litlen_len[value]);
        continue;
      }
      const unsigned lc = LENGTH_CODE[value];
      const std::size_t ls = LITERALS + 1 + lc;
      bits.put(litlen_code[ls] | std::uint64_t{value - LENGTH_BASE[lc]} << litlen_len[ls],
               litlen_len[ls] + LENGTH_EXTRA[lc]);
      const unsigned dc = s >> 25;
      bits.put(distance_code_of[dc] | std::uint64_t{distance - DISTANCE_BASE[dc]} << distance_len[dc],
               distance_len[dc] + DISTANCE_EXTRA[dc]);
    }
    bits.put(litlen_code[END_OF_BLOCK], litlen_len[END_OF_BLOCK]);
  }
}

// ----- Matching --------------------------------------------------------------------------------

constexpr unsigned HASH_BITS = 15;
// Input bytes per block: small enough that the codes follow the image as it changes down the
// rows, large enough that a block's code tables (about a hundred bytes) cost nothing.
constexpr std::size_t BLOCK_INPUT = std::size_t{256} << 10;
// The table keeps positions in 32 bits, counted on from piece to piece (see `Compressor`); past
// this it starts again from empty.
constexpr std::int64_t POSITION_LIMIT = std::int64_t{1} << 32;
// Where positions start counting: what an empty table holds (0) is then beyond the window.
constexpr std::int64_t FIRST_POSITION = static_cast<std::int64_t>(WINDOW_BYTES) + 1;

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline std::uint32_t hash_of(std::uint32_t v) { return (v * 2654435761u) >> (32 - HASH_BITS); }

// The length of the common run of `a` and `b`, which agree on their first MIN_MATCH bytes, up to
// `limit`.
inline std::size_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t len = MIN_MATCH;
  while (len + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) return len + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

}  // namespace

void Compressor::compress(std::span<const std::uint8_t> data, std::size_t start, bool last,
                          std::vector<std::uint8_t>& out) {
  const std::uint8_t* in = data.data();
  const auto n = static_cast<std::int64_t>(data.size());
  // Position p of this piece is origin_ + p in the table, and the next piece's positions start
  // beyond the window from this one's end: whatever an earlier piece left is too far back to be a
  // candidate, and the table is not cleared for every piece.
  if (head_.empty() || origin_ + n + 2 * FIRST_POSITION >= POSITION_LIMIT) {
    head_.assign(std::size_t{1} << HASH_BITS, 0);
    origin_ = FIRST_POSITION;
  }
  symbols_.clear();
  symbols_.reserve(std::min(data.size() - start, BLOCK_INPUT) + 1);
  auto at = [&](std::int64_t p) { return static_cast<std::uint32_t>(origin_ + p); };
  const auto first = static_cast<std::int64_t>(start);
  // The history the decoder has: every position of its last window, so that matches reach it.
  for (std::int64_t p = std::max<std::int64_t>(0, first - static_cast<std::int64_t>(WINDOW_BYTES));
       p + static_cast<std::int64_t>(MIN_MATCH) <= first; ++p) {
    head_[hash_of(load32(in + p))] = at(p);
  }

  BitWriter bits(out);
  std::int64_t p = first;
  std::int64_t block = first;
  Frequencies freq;
  auto flush = [&](bool final_block) {
    write_block(symbols_, freq, in + block, static_cast<std::size_t>(p - block), final_block, bits);
    symbols_.clear();
    freq = Frequencies{};
    block = p;
  };
  const auto window = static_cast<std::int64_t>(WINDOW_BYTES);
  while (p + static_cast<std::int64_t>(MIN_MATCH) <= n) {
    if (p - block >= static_cast<std::int64_t>(BLOCK_INPUT)) flush(false);
    if (origin_ + p >= POSITION_LIMIT) {
      // A piece of gigabytes: the table starts again here.
      std::fill(head_.begin(), head_.end(), 0);
      origin_ = FIRST_POSITION - p;
    }
    const std::uint32_t v = load32(in + p);
    std::uint32_t& slot = head_[hash_of(v)];
    const std::int64_t candidate = static_cast<std::int64_t>(slot) - origin_;
    slot = at(p);
    if (p - candidate <= window && load32(in + candidate) == v) {
      const std::size_t len =
          match_length(in + candidate, in + p, std::min<std::size_t>(MAX_MATCH, static_cast<std::size_t>(n - p)));
      const auto distance = static_cast<std::uint32_t>(p - candidate);
      const unsigned code = distance_code(distance);
      symbols_.push_back(match(len, distance, code));
      ++freq.litlen[LITERALS + 1 + LENGTH_CODE[len]];
      ++freq.distance[code];
      p += static_cast<std::int64_t>(len);
      // The match's last position, so that the run that follows it can be found again.
      if (p + static_cast<std::int64_t>(MIN_MATCH) - 1 <= n) head_[hash_of(load32(in + p - 1))] = at(p - 1);
      continue;
    }
    symbols_.push_back(literal(in[p]));
    ++freq.litlen[in[p]];
    ++p;
  }
  for (; p < n; ++p) {
    symbols_.push_back(literal(in[p]));
    ++freq.litlen[in[p]];
  }
  flush(last);
  if (!last) {
    // An empty stored block: the output ends on a byte boundary, as a sync flush leaves it.
    bits.reserve(8);
    write_stored(bits, nullptr, 0, false);
  }
  bits.finish();
  origin_ += n + FIRST_POSITION;
}

}  // namespace tessmap::deflate
