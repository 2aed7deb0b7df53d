#include "tessmap/blend.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tessmap/sprite.hpp"

namespace tessmap::blend {

using sprite::OPAQUE_WHITE;

namespace {

// Divisions by 255 of products of bytes, as the blend rule truncates them.
inline std::uint32_t div255(std::uint32_t x) { return x / 255; }

// The numerators the blend rule divides by the output alpha: at most 255 * 255 for the
// destination's term and as much for the source's.
constexpr std::uint64_t MAX_ALPHA_NUMERATOR = 2 * 255 * 255;
static_assert(MAX_ALPHA_NUMERATOR < (std::uint64_t{1} << 17));

// ceil(2^32 / d) for every alpha d from 1: n / d is (n * RECIPROCALS[d]) >> 32 for every n below
// 2^17. With m = (2^32 + e) / d and 0 <= e < d, n * m / 2^32 = n / d + n * e / (d * 2^32), whose
// second term is below 2^17 * 255 / (d * 2^32) < 1 / d, and the fraction of n / d is at most
// (d - 1) / d: the sum never reaches the next whole number.
constexpr std::array<std::uint64_t, 256> RECIPROCALS = [] {
  std::array<std::uint64_t, 256> r{};
  for (std::uint64_t d = 1; d < 256; ++d) r[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
  return r;
}();

// n / oa, truncated, for a numerator of the rule and an output alpha from 1 to 255; a variable
// division costs several times a multiplication.
inline std::uint32_t div_alpha(std::uint32_t n, std::uint32_t oa) {
  return static_cast<std::uint32_t>((std::uint64_t{n} * RECIPROCALS[oa]) >> 32);
}

// The blend of one pixel whose source alpha, tinted, is `sa` (neither 0 nor handled elsewhere).
inline void blend_general(std::uint8_t* d, const std::uint8_t* s, std::uint32_t color, std::uint32_t sa) {
  const std::uint32_t da = d[3];
  const std::uint32_t oa = sa + div255((255 - sa) * da);
  if (oa == 0) {
    std::memset(d, 0, 4);
    return;
  }
  for (int ch = 0; ch < 3; ++ch) {
    const std::uint32_t cc = (color >> (8 * ch)) & 255;
    const std::uint32_t value = (div255(d[ch] * da * (255 - sa)) + div255(s[ch] * cc) * sa) / oa;
    d[ch] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, value));
  }
  d[3] = static_cast<std::uint8_t>(oa);
}

// The blend of one pixel whose tinted source is (s0, s1, s2) at alpha `sa`, neither 0 nor 255,
// giving the rule's bytes by shorter ways where the destination's alpha allows.
inline void blend_tinted(std::uint8_t* d, std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t sa) {
  const std::uint32_t da = d[3];
  const std::uint32_t ia = 255 - sa;
  if (da == 255) {
    // Over an opaque pixel the output alpha is sa + (255 - sa) = 255 and the destination's term
    // d * 255 * (255 - sa) / 255 is d * (255 - sa) exactly; the sum is at most 255 * 255.
    d[0] = static_cast<std::uint8_t>(div255(d[0] * ia + s0 * sa));
    d[1] = static_cast<std::uint8_t>(div255(d[1] * ia + s1 * sa));
    d[2] = static_cast<std::uint8_t>(div255(d[2] * ia + s2 * sa));
    return;
  }
  if (da == 0) {
    // Over nothing the output alpha is sa and each channel (s * sa) / sa.
    d[0] = static_cast<std::uint8_t>(s0);
    d[1] = static_cast<std::uint8_t>(s1);
    d[2] = static_cast<std::uint8_t>(s2);
    d[3] = static_cast<std::uint8_t>(sa);
    return;
  }
  const std::uint32_t oa = sa + div255(ia * da);
  const std::uint32_t dw = da * ia;
  d[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, div_alpha(div255(d[0] * dw) + s0 * sa, oa)));
  d[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, div_alpha(div255(d[1] * dw) + s1 * sa, oa)));
  d[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, div_alpha(div255(d[2] * dw) + s2 * sa, oa)));
  d[3] = static_cast<std::uint8_t>(oa);
}

// One pixel by the rule, through the shortcuts of blend_tinted.
inline void blend_one(std::uint8_t* d, const std::uint8_t* s, std::uint32_t color) {
  if (color == OPAQUE_WHITE) {
    const std::uint32_t sa = s[3];
    if (sa == 0) return;
    if (sa == 255) {
      std::memcpy(d, s, 4);
    } else {
      blend_tinted(d, s[0], s[1], s[2], sa);
    }
    return;
  }
  const std::uint32_t sa = div255(std::uint32_t{s[3]} * (color >> 24));
  if (sa == 0) return;
  const std::uint32_t s0 = div255(s[0] * (color & 255));
  const std::uint32_t s1 = div255(s[1] * ((color >> 8) & 255));
  const std::uint32_t s2 = div255(s[2] * ((color >> 16) & 255));
  if (sa == 255) {
    // Opaque: only the tint of the source remains.
    d[0] = static_cast<std::uint8_t>(s0);
    d[1] = static_cast<std::uint8_t>(s1);
    d[2] = static_cast<std::uint8_t>(s2);
    d[3] = 255;
  } else {
    blend_tinted(d, s0, s1, s2, sa);
  }
}

#if defined(__SSE2__)
// x / 255, truncated, in each 16-bit lane: (x * 0x8081) >> 23 is exact for every 16-bit x.
inline __m128i div255_lanes(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Two pixels, one a 64-bit half of a 16-bit lane vector, tinted source over opaque destination:
// d * (255 - sa) + s * sa, each product and the sum at most 255 * 255, then / 255. A source alpha
// of 0 gives d and one of 255 gives s, so every pixel takes this one way. The alpha lanes come out
// as 255 below.
inline __m128i blend_lanes_over_opaque(__m128i d, __m128i s, __m128i tints, bool white) {
  if (!white) s = div255_lanes(_mm_mullo_epi16(s, tints));
  const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), sa);
  return div255_lanes(_mm_add_epi16(_mm_mullo_epi16(d, ia), _mm_mullo_epi16(s, sa)));
}

// Four pixels of tinted source over four opaque pixels, whose alpha stays 255.
inline __m128i blend_over_opaque(__m128i d, __m128i s, __m128i tints, bool white) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = blend_lanes_over_opaque(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), tints, white);
  const __m128i hi = blend_lanes_over_opaque(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), tints, white);
  return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}
#endif

}  // namespace

void blend_pixel(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t color) {
  const std::uint32_t sa = div255(std::uint32_t{src[3]} * (color >> 24));
  blend_general(dst, src, color, sa);
}

void blend_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::uint32_t color) {
  // A transparent source pixel leaves an opaque destination as it is, and a transparent one is
  // (0, 0, 0, 0) already: the image starts so, and the rule gives that for every alpha of 0.
  if ((color >> 24) == 0) return;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i tint = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(color)), zero);
  const __m128i tints = _mm_unpacklo_epi64(tint, tint);
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    const __m128i source_alpha = _mm_and_si128(s, alpha_bytes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(source_alpha, zero)) == 0xFFFF) continue;
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alpha_bytes), alpha_bytes)) != 0xFFFF) {
      for (std::size_t k = i; k < i + 4; ++k) blend_one(dst + k * 4, src + k * 4, color);
      continue;
    }
    d = blend_over_opaque(d, s, tints, color == OPAQUE_WHITE);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), d);
  }
#endif
  for (; i < count; ++i) blend_one(dst + i * 4, src + i * 4, color);
}

}  // namespace tessmap::blend
