#include "Engine/Render/SpanRasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Render/ScreenAffine.h"
#include "Engine/Render/SolidPaint.h"

namespace Kiln {
namespace {

// First pixel column whose centre is at or right of x.
int FirstPixelAtOrAfter(float x) { return PixelCoordinate(std::ceil(x - 0.5f)); }

constexpr float Pi = std::numbers::pi_v<float>;

// The corner radius of a polygon with that many sides whose area equals the circle's, so a flattened disc
// covers as many pixels as the true one.
float AreaKeepingRadius(float radius, int sides) {
  const float angle = 2.0f * Pi / static_cast<float>(sides);
  return radius * std::sqrt(angle / std::sin(angle));
}

uint8_t ToCoverage(float value) {
  const float c = std::min(1.0f, std::fabs(value));
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// The coverage of a shape minus its cut-outs swept together: the shape turns clockwise on screen (which the
// sweep sums as −1 inside), the cut-outs the other way, and whatever the shape keeps is covered.
uint8_t ToCutCoverage(float value) {
  const float c = std::clamp(-value, 0.0f, 1.0f);
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

template <bool Cut>
inline uint8_t CoverageOf(float value) {
  return Cut ? ToCutCoverage(value) : ToCoverage(value);
}

// A row whose pieces all lie within this many columns is swept whole, four columns at a time, where four
// columns without a piece cost a test and become part of a run: cheaper than ordering its pieces and
// finding the runs between them. A wider row (a board's) has few pieces far apart.
constexpr int DenseRowColumns = 256;
// A shape at most this many columns wide is swept from a grid (see BeginGrid).
constexpr int GridColumns = 320;
// Most cells a shape's grid may hold (4 MB).
constexpr size_t GridMaximumCells = size_t{1} << 20;

// Turns per-column deltas d[0, n) — the running sum of which is each column's winding-weighted coverage —
// into coverage bytes out[0, n), zeroing d as it reads it. Works on whole groups of four columns, so d and
// out must have room up to n rounded up to 4, and d zeros there. Returns the sum of all the deltas.
#if defined(__SSE2__)
// Four columns' coverage deltas summed onto the running total `carry` (which becomes the total at the fourth
// column) and turned into four coverage bytes, the first column in the low byte.
// The same coverages in 16-bit lanes 0 … 3 (and again in 4 … 7).
template <bool Cut>
inline __m128i FourCoverageWords(__m128 v, __m128& carry) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  const __m128 sign = _mm_set1_ps(-0.0f);
  v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
  v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
  v = _mm_add_ps(v, carry);
  carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 c = Cut ? _mm_min_ps(_mm_max_ps(_mm_sub_ps(zero, v), zero), one) : _mm_min_ps(_mm_andnot_ps(sign, v), one);
  const __m128i words = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, scale), half));
  return _mm_packs_epi32(words, words);
}

template <bool Cut>
inline uint32_t FourCoverageBytes(__m128 v, __m128& carry) {
  const __m128i shorts = FourCoverageWords<Cut>(v, carry);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
}
#endif

template <bool Cut>
float DeltasToCoverage(float* d, int n, uint8_t* out) {
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  __m128 carry = zero;
  for (int i = 0; i < n; i += 4) {
    const __m128 v = _mm_loadu_ps(d + i);
    _mm_storeu_ps(d + i, zero);
    const uint32_t bytes = FourCoverageBytes<Cut>(v, carry);
    std::memcpy(out + i, &bytes, 4);
  }
  return _mm_cvtss_f32(carry);
#else
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    sum += d[i];
    d[i] = 0.0f;
    out[i] = CoverageOf<Cut>(sum);
  }
  return sum;
#endif
}

// floor(x) for the small, finite coordinates of edge pieces (kept within the clip's columns).
inline int FloorInt(float x) {
  const int i = static_cast<int>(x);
  return i - (static_cast<float>(i) > x ? 1 : 0);
}

// Appends a run, joining it to the last one when it continues it with the same coverage.
inline void Emit(std::vector<CoverageSpan>& out, int x, int y, int w, uint8_t coverage) {
  if (w <= 0 || coverage == 0) return;
  if (!out.empty()) {
    CoverageSpan& last = out.back();
    if (last.cells < 0 && last.y == y && last.x + last.w == x && last.coverage == coverage) {
      last.w += w;
      return;
    }
  }
  out.push_back(CoverageSpan{x, y, w, coverage});
}

// The deltas of a piece from x0 to x1 (x0 ≤ x1) over a signed height dy in columns c0 … c1, added to the
// row d: each column gets what the piece covers of its own pixel, and the column after it the rest of the
// cover, which a running sum carries on to the right.
[[gnu::always_inline]] inline void AddDeltas(float x0, float x1, float dy, int c0, int c1, float* d) {
  if (c0 == c1 || x1 - x0 < 1e-6f) {
    const float left = dy * ((x0 + x1) * 0.5f - static_cast<float>(c0));
    d[c0] += dy - left;
    d[c0 + 1] += left;
    return;
  }
  const float perUnit = dy / (x1 - x0);
  const float first = static_cast<float>(c0 + 1) - x0;
  const float firstCover = perUnit * first, firstLeft = perUnit * first * (1.0f - first * 0.5f);
  const float last = x1 - static_cast<float>(c1);
  const float lastCover = perUnit * last, lastLeft = perUnit * last * last * 0.5f;
  d[c0] += firstCover - firstLeft;
  d[c1 + 1] += lastLeft;
  if (c1 == c0 + 1) {
    d[c1] += firstLeft + (lastCover - lastLeft);
    return;
  }
  // A column the piece crosses whole covers half of its own pixel, and the rest of its cover goes on to the
  // next column, so each column between the first and last gets half from its left and half of its own.
  const float halfPerUnit = perUnit * 0.5f;
  d[c0 + 1] += firstLeft + (perUnit - halfPerUnit);
  for (int c = c0 + 2; c < c1; ++c) d[c] += perUnit;
  d[c1] += halfPerUnit + (lastCover - lastLeft);
}

// Bits from … to of a word (0 ≤ from ≤ to < 64).
inline uint64_t WordBits(int from, int to) { return (~uint64_t{0} >> (63 - (to - from))) << from; }

// Sets the bits of columns from … to (counted from the row's first) in a grid row's marks.
[[gnu::always_inline]] inline void MarkColumns(uint64_t* row, int from, int to) {
  const int first = from >> 6, last = to >> 6;
  if (first == last) {
    row[first] |= WordBits(from & 63, to & 63);
    return;
  }
  row[first] |= ~uint64_t{0} << (from & 63);
  for (int w = first + 1; w < last; ++w) row[w] = ~uint64_t{0};
  row[last] |= ~uint64_t{0} >> (63 - (to & 63));
}

}  // namespace

// Adds a piece's cover and area to the columns it crosses: each column gets the share of dy that its part
// of the piece spans, and the area that part leaves to its left.
// Room for n more per-pixel coverages at the end of the cells in use (their values are left to the caller).
inline uint8_t* SpanRasterizer::NewCells(size_t n) {
  if (cellsUsed + n > cells.size()) cells.resize(std::max(cells.size() * 2, cellsUsed + n + 4096));
  uint8_t* at = cells.data() + cellsUsed;
  cellsUsed += n;
  return at;
}

inline void SpanRasterizer::AccumulatePiece(const Piece& piece) {
  const int origin = static_cast<int>(leftEdge);
  const int c0 = piece.c0;
  const int c1 = piece.c1;
  float* coverAt = cover.data() - origin;
  float* areaAt = area.data() - origin;
  const float dy = piece.dy;
  if (c0 == c1 || piece.x1 - piece.x0 < 1e-6f) {
    coverAt[c0] += dy;
    areaAt[c0] += dy * ((piece.x0 + piece.x1) * 0.5f - static_cast<float>(c0));
    return;
  }
  const float perUnit = dy / (piece.x1 - piece.x0);
  const float first = static_cast<float>(c0 + 1) - piece.x0;
  coverAt[c0] += perUnit * first;
  areaAt[c0] += perUnit * first * (1.0f - first * 0.5f);
  const float halfPerUnit = perUnit * 0.5f;
  for (int c = c0 + 1; c < c1; ++c) {
    coverAt[c] += perUnit;
    areaAt[c] += halfPerUnit;
  }
  const float last = piece.x1 - static_cast<float>(c1);
  coverAt[c1] += perUnit * last;
  areaAt[c1] += perUnit * last * last * 0.5f;
}

// The same as per-column deltas, the form a dense row sweep reads (see AddDeltas).
inline void SpanRasterizer::AccumulateDelta(const Piece& piece, float* d) {
  AddDeltas(piece.x0, piece.x1, piece.dy, piece.c0, piece.c1, d);
}

// Marks columns c0 … c1 of grid row at as holding deltas.
inline void SpanRasterizer::Mark(size_t at, int c0, int c1) {
  MarkColumns(marks.data() + at * markStride, c0 - gridLeft, c1 - gridLeft);
}

inline void SpanRasterizer::Put(int row, const Piece& piece) {
  const size_t at = static_cast<size_t>(row - rowBegin);
  if (gridShape) {
    AccumulateDelta(piece, grid.data() + at * gridStride - gridLeft);
    Mark(at, piece.c0, piece.c1 + 1);
  } else {
    rows[at].push_back(piece);
  }
}

void SpanRasterizer::AddClippedLine(float x0, float y0, float x1, float y1) {
  if (y0 == y1) return;
  const float sign = y1 > y0 ? 1.0f : -1.0f;
  float topX = x0, topY = y0, bottomX = x1, bottomY = y1;
  if (y1 < y0) {
    std::swap(topX, bottomX);
    std::swap(topY, bottomY);
  }
  const float dxdy = (bottomX - topX) / (bottomY - topY);
  const int first = std::max(rowBegin, PixelCoordinate(std::floor(topY)));
  const int last = std::min(rowEnd - 1, PixelCoordinate(std::ceil(bottomY)) - 1);
  const float left = leftEdge, right = rightEdge;
  for (int row = first; row <= last; ++row) {
    const float ya = std::max(topY, static_cast<float>(row));
    const float yb = std::min(bottomY, static_cast<float>(row + 1));
    if (yb <= ya) continue;
    float xa = std::clamp(topX + (ya - topY) * dxdy, left, right);
    float xb = std::clamp(topX + (yb - topY) * dxdy, left, right);
    if (xa > xb) std::swap(xa, xb);
    Put(row, Piece{xa, xb, (yb - ya) * sign, FloorInt(xa), FloorInt(xb)});
  }
}

void SpanRasterizer::AddLine(float x0, float y0, float x1, float y1) {
  if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const float rowTop = static_cast<float>(rowBegin), rowBottom = static_cast<float>(rowEnd);
  if ((y0 <= rowTop && y1 <= rowTop) || (y0 >= rowBottom && y1 >= rowBottom)) return;
  // Cut the line where it crosses the left and right edges: the part beyond the right edge is dropped, the
  // part beyond the left edge runs down that edge, where it still adds its cover to every pixel right of it.
  if (x0 >= rightEdge && x1 >= rightEdge) return;
  if (x0 <= leftEdge && x1 <= leftEdge) {
    AddClippedLine(leftEdge, y0, leftEdge, y1);
    return;
  }
  // Parameters where the line crosses the two edges, in order along the line.
  float cuts[4] = {0.0f, 1.0f, 1.0f, 1.0f};
  int count = 1;
  for (float edge : {leftEdge, rightEdge}) {
    if ((x0 < edge) != (x1 < edge)) cuts[count++] = (edge - x0) / (x1 - x0);
  }
  if (count == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[count++] = 1.0f;
  for (int i = 0; i + 1 < count; ++i) {
    const float ta = cuts[i], tb = cuts[i + 1];
    if (tb <= ta) continue;
    const float ya = y0 + (y1 - y0) * ta, yb = y0 + (y1 - y0) * tb;
    const float xa = x0 + (x1 - x0) * ta, xb = x0 + (x1 - x0) * tb;
    const float mid = (xa + xb) * 0.5f;
    if (mid >= rightEdge) continue;
    if (mid <= leftEdge) {
      AddClippedLine(leftEdge, ya, leftEdge, yb);
    } else {
      AddClippedLine(xa, ya, xb, yb);
    }
  }
}

void SpanRasterizer::AddContour(std::span<const PointF> contour) {
  const size_t n = contour.size();
  if (n < 3) return;
  for (size_t i = 0; i < n; ++i) {
    const PointF& a = contour[i];
    const PointF& b = contour[(i + 1) % n];
    AddLine(a.x, a.y, b.x, b.y);
  }
}

const std::vector<PointF>& SpanRasterizer::UnitCircle(int sides) {
  const size_t slot = static_cast<size_t>(sides / 4);
  if (unitCircles.size() <= slot) unitCircles.resize(slot + 1);
  std::vector<PointF>& unit = unitCircles[slot];
  if (unit.empty()) {
    unit.reserve(static_cast<size_t>(sides));
    for (int i = 0; i < sides; ++i) {
      const float angle = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(sides);
      unit.push_back(PointF{std::cos(angle), std::sin(angle)});
    }
  }
  return unit;
}

void SpanRasterizer::AddCircle(PointF center, float radius, bool reversed) {
  if (radius <= 0.0f) return;
  if (radius >= 2.0f && center.x - radius > leftEdge + 0.5f && center.x + radius < rightEdge - 0.5f) {
    AddCircleByRows(center, radius, reversed);
    return;
  }
  const int sides = CircleSegmentsFor(radius);
  const float r = AreaKeepingRadius(radius, sides);
  const std::vector<PointF>& unit = UnitCircle(sides);
  points.resize(static_cast<size_t>(sides));
  for (int i = 0; i < sides; ++i) {
    const PointF& u = unit[static_cast<size_t>(reversed ? (sides - i) % sides : i)];
    points[static_cast<size_t>(i)] = PointF{center.x + r * u.x, center.y + r * u.y};
  }
  AddContour(points);
}

// A circle wholly between the left and right edges, cut into pieces row by row straight from its equation:
// within a row each side is one chord of the circle (two where the row holds the circle's widest point, so
// that every chord is monotonic), and a chord long enough to stray more than a twentieth of a pixel from the
// arc — near the top and bottom, where the outline runs flat — is split into chords that do not. The same
// tolerance as the polygon a circle is otherwise flattened into, with fewer pieces and no polygon sides to
// cut into rows.
void SpanRasterizer::AddCircleByRows(PointF center, float radius, bool reversed) {
  constexpr float TolerancePixels = 0.05f;
  // A chord of length L encloses L³ / 12r less than its arc: for the chords of about 1.4 pixels most rows
  // have, the circle is widened by 1.4² / 12r, so that what its chords cover matches the circle's area.
  radius += 1.0f / (6.0f * radius);
  const float cx = center.x, cy = center.y, rr = radius * radius;
  // A chord of length L strays L² / 8r from its arc.
  const float longest2 = 8.0f * radius * TolerancePixels;
  const float top = cy - radius, bottom = cy + radius;
  const int first = std::max(rowBegin, PixelCoordinate(std::floor(top)));
  const int last = std::min(rowEnd - 1, PixelCoordinate(std::ceil(bottom)) - 1);
  // Clockwise on screen the left side runs up and the right side down; reversed the other way.
  const float leftSign = reversed ? 1.0f : -1.0f;
  auto half = [&](float y) { return std::sqrt(std::max(0.0f, rr - (y - cy) * (y - cy))); };
  // The row being cut, and in a grid its deltas and marks: worked out once per row, not per chord.
  const bool onGrid = gridShape;
  // A grid whose rows' marks fit one word (circles up to about 28 pixels across) gathers a row's marks in a
  // register and writes them once.
  const bool oneWord = onGrid && markStride == 1;
  int row = first;
  float* d = nullptr;
  uint64_t* mark = nullptr;
  uint64_t rowMarks = 0;
  // One chord on each side, from ya to yb, whose sides are ha and hb from the centre line there.
  auto chord = [&](float ya, float ha, float yb, float hb) __attribute__((always_inline)) {
    const float dy = yb - ya;
    const float l0 = cx - std::max(ha, hb), l1 = cx - std::min(ha, hb);
    const float r0 = cx + std::min(ha, hb), r1 = cx + std::max(ha, hb);
    const int lc0 = FloorInt(l0), lc1 = FloorInt(l1), rc0 = FloorInt(r0), rc1 = FloorInt(r1);
    if (!onGrid) {
      Put(row, Piece{l0, l1, dy * leftSign, lc0, lc1});
      Put(row, Piece{r0, r1, -dy * leftSign, rc0, rc1});
      return;
    }
    AddDeltas(l0, l1, dy * leftSign, lc0, lc1, d);
    AddDeltas(r0, r1, -dy * leftSign, rc0, rc1, d);
    if (oneWord) {
      rowMarks |= WordBits(lc0 - gridLeft, lc1 + 1 - gridLeft) | WordBits(rc0 - gridLeft, rc1 + 1 - gridLeft);
      return;
    }
    MarkColumns(mark, lc0 - gridLeft, lc1 + 1 - gridLeft);
    MarkColumns(mark, rc0 - gridLeft, rc1 + 1 - gridLeft);
  };
  // A chord too long to follow the arc, cut into ones that do (near the top and bottom only), split evenly
  // in x: where a chord is long the outline runs closer to flat than steep.
  auto split = [&](float ya, float ha, float yb, float hb, float length2) __attribute__((noinline)) {
    const float dh = hb - ha;
    const int count = std::min(64, static_cast<int>(std::ceil(std::sqrt(length2 / longest2))));
    const float above = ya < cy ? -1.0f : 1.0f;
    float y = ya, h = ha;
    for (int k = 1; k <= count; ++k) {
      const float hk = k == count ? hb : ha + dh * static_cast<float>(k) / static_cast<float>(count);
      const float yk = k == count ? yb : std::clamp(cy + above * std::sqrt(std::max(0.0f, rr - hk * hk)), ya, yb);
      chord(y, h, yk, hk);
      y = yk;
      h = hk;
    }
  };
  // The part [ya, yb] of the row, on one side of the centre line, whose sides are ha and hb from it there.
  auto part = [&](float ya, float ha, float yb, float hb) __attribute__((always_inline)) {
    if (yb <= ya) return;
    const float dh = hb - ha, dy = yb - ya;
    const float length2 = dh * dh + dy * dy;
    if (length2 <= longest2) {
      chord(ya, ha, yb, hb);
    } else {
      split(ya, ha, yb, hb, length2);
    }
  };
  float ya = std::max(top, static_cast<float>(first));
  float ha = half(ya);
  for (; row <= last; ++row) {
    if (onGrid) {
      const size_t at = static_cast<size_t>(row - rowBegin);
      d = grid.data() + at * gridStride - gridLeft;
      mark = marks.data() + at * markStride;
    }
    const float yb = std::min(bottom, static_cast<float>(row + 1));
    const float hb = half(yb);
    if (ya < cy && cy < yb) {
      part(ya, ha, cy, radius);
      part(cy, radius, yb, hb);
    } else {
      part(ya, ha, yb, hb);
    }
    if (oneWord) {
      *mark |= rowMarks;
      rowMarks = 0;
    }
    ya = yb;
    ha = hb;
  }
}

void SpanRasterizer::AddRoundedRect(const RectF& rect, float cornerRadius, bool reversed) {
  if (rect.w <= 0.0f || rect.h <= 0.0f) return;
  const float radius = std::clamp(cornerRadius, 0.0f, std::min(rect.w, rect.h) * 0.5f);
  points.clear();
  if (radius <= 0.0f) {
    points = {{rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
    if (reversed) std::reverse(points.begin(), points.end());
    AddContour(points);
    return;
  }
  const int quarter = CircleSegmentsFor(radius) / 4;
  const int sides = quarter * 4;
  const float r = AreaKeepingRadius(radius, sides);
  const std::vector<PointF>& unit = UnitCircle(sides);
  // Corner centres clockwise on screen from the top-right, each swept through its quarter turn.
  const PointF centres[4] = {{rect.x + rect.w - radius, rect.y + radius},
                             {rect.x + rect.w - radius, rect.y + rect.h - radius},
                             {rect.x + radius, rect.y + rect.h - radius},
                             {rect.x + radius, rect.y + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    // Corner k sweeps from a quarter turn before its own quarter (the top-right one starts straight up).
    const int start = (corner + 3) * quarter;
    for (int i = 0; i <= quarter; ++i) {
      const PointF& u = unit[static_cast<size_t>((start + i) % sides)];
      // The area-keeping radius bulges a hair past the straight sides at the ends of each arc; clamping keeps
      // the sides straight and inside the rectangle.
      const float x = std::clamp(centres[corner].x + r * u.x, rect.x, rect.x + rect.w);
      const float y = std::clamp(centres[corner].y + r * u.y, rect.y, rect.y + rect.h);
      points.push_back(PointF{x, y});
    }
  }
  if (reversed) std::reverse(points.begin(), points.end());
  AddContour(points);
}

// What a sweep makes of the coverage it finds: spans that keep it (for masks and textures to use) ...
class SpanRasterizer::SpanSink {
 public:
  SpanSink(SpanRasterizer& rasterizer, std::vector<CoverageSpan>& out) : rasterizer(rasterizer), out(out) {}
  void BeginRow(int) {}
  void Cell(int x, int row, uint8_t coverage) {
    const int32_t at = static_cast<int32_t>(rasterizer.cellsUsed);
    *rasterizer.NewCells(1) = coverage;
    out.push_back(CoverageSpan{x, row, 1, 0, at});
  }
  // Room for the coverages of pixels [x, x + n) of row, written before GroupDone.
  uint8_t* Group(int x, int row, int n) {
    const int32_t at = static_cast<int32_t>(rasterizer.cellsUsed);
    out.push_back(CoverageSpan{x, row, n, 0, at});
    return rasterizer.NewCells(static_cast<size_t>(n));
  }
  void GroupDone(int, int) {}
  // Columns [lo, lo + n) from their deltas (zeroed as read), with the pixels [x0, x1) kept; the sum of all.
  template <bool Cut>
  float Dense(float* d, int lo, int n, int x0, int x1, int row, std::vector<uint8_t>& scratch) {
    if (scratch.size() < static_cast<size_t>(n + 4)) scratch.resize(static_cast<size_t>(n + 4));
    const float total = DeltasToCoverage<Cut>(d + lo, n, scratch.data());
    if (x1 > x0) std::memcpy(Group(x0, row, x1 - x0), scratch.data() + (x0 - lo), static_cast<size_t>(x1 - x0));
    return total;
  }
#if defined(__SSE2__)
  // The same with pixel x + i's coverage in 16-bit lane i of four.
  void Four(int x, int row, __m128i four, int x0, int x1) {
    Four(x, row, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(four, four))), x0, x1);
  }
#endif
  // Pixels [x, x + 4) of row, pixel x + i covered by byte i of four, where they lie within [x0, x1).
  void Four(int x, int row, uint32_t four, int x0, int x1) {
    const int from = std::max(x, x0), to = std::min(x + 4, x1);
    if (to <= from) return;
    uint8_t* dst = Group(from, row, to - from);
    for (int k = from; k < to; ++k) dst[k - from] = static_cast<uint8_t>(four >> (8 * (k - x)));
  }
  void Run(int x, int row, int w, uint8_t coverage) { Emit(out, x, row, w, coverage); }

 private:
  SpanRasterizer& rasterizer;
  std::vector<CoverageSpan>& out;
};

// ... or a colour blended straight into the pixels by that coverage, pixel by pixel as the sweep goes.
class SpanRasterizer::PaintSink {
 public:
  PaintSink(const SolidPaint& paint, const PaintTarget& target, std::vector<uint8_t>& scratch)
      : paint(paint), target(target), scratch(scratch) {}
  void BeginRow(int row) { pixels = target.pixels + static_cast<size_t>(row) * target.stride; }
  void Cell(int x, int, uint8_t coverage) { paint.Pixel(pixels[x], coverage); }
  uint8_t* Group(int, int, int n) {
    if (scratch.size() < static_cast<size_t>(n)) scratch.resize(static_cast<size_t>(n));
    return scratch.data();
  }
  void GroupDone(int x, int n) { paint.Pixels(pixels + x, scratch.data(), n); }
  // Columns [lo, lo + n) from their deltas, four at a time: where four columns add nothing the coverage
  // stays as it was, so a row's inside becomes a run and costs what a run costs; elsewhere each pixel of
  // [x0, x1) is blended by its own coverage.
  template <bool Cut>
  float Dense(float* d, int lo, int n, int x0, int x1, int, std::vector<uint8_t>& scratch) {
#if defined(__SSE2__)
    (void)scratch;
    const __m128 zero = _mm_setzero_ps();
    __m128 carry = zero;
    uint32_t coverage = 0;  // of the column last swept, and so of every column after it until a delta
    int runFrom = -1;       // first column of unchanged ones not painted yet
    auto paintRun = [&](int from, int to) {
      from = std::max(from, x0);
      to = std::min(to, x1);
      if (coverage != 0 && to > from) paint.Run(pixels + from, to - from, coverage);
    };
    for (int i = 0; i < n; i += 4) {
      const int x = lo + i;
      __m128 v = _mm_loadu_ps(d + x);
      if (_mm_movemask_ps(_mm_cmpneq_ps(v, zero)) == 0) {
        if (runFrom < 0) runFrom = x;
        continue;
      }
      if (runFrom >= 0) {
        paintRun(runFrom, x);
        runFrom = -1;
      }
      _mm_storeu_ps(d + x, zero);
      const uint32_t four = FourCoverageBytes<Cut>(v, carry);
      coverage = four >> 24;
      if (x >= x0 && x + 4 <= x1) {
        paint.Four(pixels + x, four);
      } else {
        for (int k = std::max(x, x0); k < std::min(x + 4, x1); ++k) paint.Pixel(pixels[k], (four >> (8 * (k - x))) & 0xFFu);
      }
    }
    if (runFrom >= 0) paintRun(runFrom, x1);
    return _mm_cvtss_f32(carry);
#else
    if (scratch.size() < static_cast<size_t>(n + 4)) scratch.resize(static_cast<size_t>(n + 4));
    const float total = DeltasToCoverage<Cut>(d + lo, n, scratch.data());
    if (x1 > x0) paint.Pixels(pixels + x0, scratch.data() + (x0 - lo), x1 - x0);
    return total;
#endif
  }
#if defined(__SSE2__)
  // Pixels [x, x + 4), pixel x + i covered by 16-bit lane i of four, where they lie within [x0, x1).
  void Four(int x, int row, __m128i four, int x0, int x1) {
    if (x >= x0 && x + 4 <= x1) {
      paint.FourWords(pixels + x, four);
      return;
    }
    Four(x, row, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(four, four))), x0, x1);
  }
#endif
  void Four(int x, int, uint32_t four, int x0, int x1) {
    for (int k = std::max(x, x0); k < std::min(x + 4, x1); ++k) paint.Pixel(pixels[k], (four >> (8 * (k - x))) & 0xFFu);
  }
  void Run(int x, int, int w, uint8_t coverage) { paint.SweptRun(pixels + x, w, coverage); }

 private:
  const SolidPaint& paint;
  const PaintTarget& target;
  std::vector<uint8_t>& scratch;
  uint32_t* pixels = nullptr;
};

template <class Sink>
void SpanRasterizer::SweepRows(const PixelRect& clip, Sink& sink) {
  if (gridShape) {
    gridShape = false;
    if (cutSweep) {
      SweepGridAs<true>(clip, sink);
    } else {
      SweepGridAs<false>(clip, sink);
    }
    return;
  }
  if (cutSweep) {
    SweepRowsAs<true>(clip, sink);
  } else {
    SweepRowsAs<false>(clip, sink);
  }
}

// One row swept whole: every piece adds its deltas, and the running sum over columns lo … hi + 1 (the last
// takes what the rightmost piece leaves) gives each pixel's coverage.
template <bool Cut, class Sink>
void SpanRasterizer::SweepDenseRow(std::vector<Piece>& pieces, int lo, int hi, int row, const PixelRect& clip,
                                   Sink& sink) {
  float* d = cover.data() - static_cast<int>(leftEdge);
  for (const Piece& piece : pieces) AccumulateDelta(piece, d);
  FinishDenseRow<Cut>(d, lo, hi, row, clip, sink);
}

template <bool Cut, class Sink>
void SpanRasterizer::FinishDenseRow(float* d, int lo, int hi, int row, const PixelRect& clip, Sink& sink) {
  // Columns lo … hi + 1 (the last takes what the rightmost piece leaves), in whole groups of four.
  const int n = hi + 2 - lo, end = lo + ((n + 3) & ~3);
  const int x0 = std::max(lo, clip.x), x1 = std::min(end, clip.x + clip.w);
  const float total = sink.template Dense<Cut>(d, lo, n, x0, x1, row, rowCoverage);
  // Right of the pieces everything is covered by all of them together (a shape going on past the clip).
  const int runStart = std::max(end, clip.x), runEnd = clip.x + clip.w;
  if (runEnd > runStart) {
    const uint8_t coverage = CoverageOf<Cut>(total);
    if (coverage != 0) sink.Run(runStart, row, runEnd - runStart, coverage);
  }
}

// A shape swept from its grid: each row's deltas are in place already, and its marks say where. Only the
// marked columns are read, four at a time from the first marked one (so an edge's few columns mostly make
// one group), and the columns between groups keep the coverage the last group ended on: a run.
template <bool Cut, class Sink>
void SpanRasterizer::SweepGridAs(const PixelRect& clip, Sink& sink) {
  const int x0 = clip.x, x1 = clip.x + clip.w;
  const size_t words = markStride, stride = gridStride;
  const int left = gridLeft;
  // Rows are walked by pointer: the marks and deltas of row `row` are markStride and gridStride on.
  uint64_t* mark = marks.data();
  float* d = grid.data() - left;
  for (int row = rowBegin; row < rowEnd; ++row, mark += words, d += stride) {
    sink.BeginRow(row);
#if defined(__SSE2__)
    __m128 carry = _mm_setzero_ps();
#else
    float carry = 0.0f;
#endif
    uint32_t coverage = 0;  // of the last column swept, and so of every column after it until the next group
    int runFrom = x0;       // first column not painted yet
    int next = left;        // first column not swept yet
    for (size_t k = 0; k < words; ++k) {
      uint64_t bits = mark[k];
      if (bits == 0) continue;
      mark[k] = 0;
      const int base = left + static_cast<int>(64 * k);
      // Columns the last group of the word before took in.
      if (next > base) bits &= next - base >= 64 ? 0 : ~uint64_t{0} << (next - base);
      while (bits != 0) {
        const int pos = std::countr_zero(bits);
        const int x = base + pos;
        const int runTo = std::min(x, x1);
        if (coverage != 0 && runTo > runFrom) sink.Run(runFrom, row, runTo - runFrom, static_cast<uint8_t>(coverage));
#if defined(__SSE2__)
        const __m128 v = _mm_loadu_ps(d + x);
        _mm_storeu_ps(d + x, _mm_setzero_ps());
        const __m128i four = FourCoverageWords<Cut>(v, carry);
        coverage = static_cast<uint32_t>(_mm_extract_epi16(four, 3));
#else
        uint32_t four = 0;
        for (int i = 0; i < 4; ++i) {
          carry += d[x + i];
          d[x + i] = 0.0f;
          four |= static_cast<uint32_t>(CoverageOf<Cut>(carry)) << (8 * i);
        }
        coverage = four >> 24;
#endif
        sink.Four(x, row, four, x0, x1);
        next = x + 4;
        runFrom = std::max(next, x0);
        bits = pos + 4 >= 64 ? 0 : bits & (~uint64_t{0} << (pos + 4));
      }
    }
    // Right of the last group everything is covered as it ended (a shape going on past the clip).
    if (coverage != 0 && x1 > runFrom) sink.Run(runFrom, row, x1 - runFrom, static_cast<uint8_t>(coverage));
  }
}

template <bool Cut, class Sink>
void SpanRasterizer::SweepRowsAs(const PixelRect& clip, Sink& sink) {
  constexpr auto ToCoverage = CoverageOf<Cut>;
  const int clipX0 = clip.x, clipX1 = clip.x + clip.w;
  const int origin = static_cast<int>(leftEdge);
  for (int row = rowBegin; row < rowEnd; ++row) {
    std::vector<Piece>& pieces = rows[static_cast<size_t>(row - rowBegin)];
    if (pieces.empty()) continue;
    sink.BeginRow(row);
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    for (const Piece& piece : pieces) {
      lo = std::min(lo, piece.c0);
      hi = std::max(hi, piece.c1);
    }
    if (hi - lo < DenseRowColumns) {
      SweepDenseRow<Cut>(pieces, lo, hi, row, clip, sink);
      pieces.clear();
      continue;
    }
    // Few pieces per row, mostly in order already: an insertion sort beats a general one here.
    for (size_t i = 1; i < pieces.size(); ++i) {
      const Piece piece = pieces[i];
      size_t j = i;
      for (; j > 0 && pieces[j - 1].x0 > piece.x0; --j) pieces[j] = pieces[j - 1];
      pieces[j] = piece;
    }
    float accumulated = 0.0f;
    size_t i = 0;
    while (i < pieces.size()) {
      // Steep edges within one pixel (most edges of most rows, and a band's two outlines running down the
      // same column): their coverage straight from the pieces, without the column arrays.
      const int x = pieces[i].c0;
      size_t next = i;
      float cellCover = 0.0f, cellArea = 0.0f;
      for (; next < pieces.size() && pieces[next].c0 == x && pieces[next].c1 == x; ++next) {
        cellCover += pieces[next].dy;
        cellArea += pieces[next].dy * ((pieces[next].x0 + pieces[next].x1) * 0.5f - static_cast<float>(x));
      }
      if (next > i && (next == pieces.size() || pieces[next].c0 > x)) {
        if (x >= clipX0 && x < clipX1) sink.Cell(x, row, ToCoverage(accumulated + cellCover - cellArea));
        accumulated += cellCover;
        const int runStart = std::max(x + 1, clipX0);
        const int runEnd = std::min(next < pieces.size() ? pieces[next].c0 : clipX1, clipX1);
        if (runEnd > runStart) sink.Run(runStart, row, runEnd - runStart, ToCoverage(accumulated));
        i = next;
        continue;
      }
      // A group: pieces whose columns touch, swept together through the column arrays into one edge span.
      const int groupX0 = pieces[i].c0;
      int groupX1 = pieces[i].c1;
      size_t j = i;
      for (; j < pieces.size() && pieces[j].c0 <= groupX1; ++j) {
        groupX1 = std::max(groupX1, pieces[j].c1);
        AccumulatePiece(pieces[j]);
      }
      float* c = cover.data() + (groupX0 - origin);
      float* a = area.data() + (groupX0 - origin);
      const int count = groupX1 - groupX0 + 1;
      // Only the columns inside the clip are kept; the one left of it only carries its cover on.
      const int keep0 = std::max(groupX0, clipX0) - groupX0, keep1 = std::min(groupX1 + 1, clipX1) - groupX0;
      uint8_t* dst = nullptr;
      if (keep1 > keep0) dst = sink.Group(groupX0 + keep0, row, keep1 - keep0) - keep0;
      for (int k = 0; k < count; ++k) {
        if (k >= keep0 && k < keep1) dst[k] = ToCoverage(accumulated + c[k] - a[k]);
        accumulated += c[k];
        c[k] = 0.0f;
        a[k] = 0.0f;
      }
      if (keep1 > keep0) sink.GroupDone(groupX0 + keep0, keep1 - keep0);
      // The pixels up to the next group are covered by what has accumulated so far.
      const int runStart = std::max(groupX1 + 1, clipX0);
      const int runEnd = std::min(j < pieces.size() ? pieces[j].c0 : clipX1, clipX1);
      if (runEnd > runStart) sink.Run(runStart, row, runEnd - runStart, ToCoverage(accumulated));
      i = j;
    }
    pieces.clear();
  }
}

void SpanRasterizer::SweepRows(const PixelRect& clip, std::vector<CoverageSpan>& out) {
  SpanSink sink(*this, out);
  SweepRows(clip, sink);
}

bool SpanRasterizer::BeginCoverage(const RectF& bounds, const PixelRect& clip) {
  if (clip.w <= 0 || clip.h <= 0) return false;
  if (!(bounds.w > 0.0f) || !(bounds.h > 0.0f)) return false;
  rowBegin = std::max(clip.y, PixelCoordinate(std::floor(std::max(bounds.y, -1e8f))));
  rowEnd = std::min(clip.y + clip.h, PixelCoordinate(std::ceil(std::min(bounds.y + bounds.h, 1e8f))));
  if (rowEnd <= rowBegin) return false;
  if (bounds.x >= static_cast<float>(clip.x + clip.w) || bounds.x + bounds.w <= static_cast<float>(clip.x)) return false;
  leftEdge = static_cast<float>(clip.x - 1);
  rightEdge = static_cast<float>(clip.x + clip.w + 1);
  // Columns clip.x − 1 … clip.x + clip.w + 2, and room for a dense row's last group of four.
  if (cover.size() < static_cast<size_t>(clip.w + 8)) {
    cover.resize(static_cast<size_t>(clip.w + 8), 0.0f);
    area.resize(static_cast<size_t>(clip.w + 8), 0.0f);
  }
  if (rows.size() < static_cast<size_t>(rowEnd - rowBegin)) rows.resize(static_cast<size_t>(rowEnd - rowBegin));
  reversed = false;
  return true;
}

void SpanRasterizer::AddOutline(const ScreenShape& shape) {
  switch (shape.kind) {
    case ScreenShape::Kind::Polygon:
      for (const auto& contour : shape.contours) AddContour(contour);
      break;
    case ScreenShape::Kind::Circle:
      AddCircle(shape.center, shape.radius, reversed);
      break;
    case ScreenShape::Kind::Ring:
      AddCircle(shape.center, shape.radius, reversed);
      // The inner outline runs the other way, so the non-zero rule leaves it empty.
      if (shape.innerRadius > 0.0f) AddCircle(shape.center, std::min(shape.innerRadius, shape.radius), !reversed);
      break;
    case ScreenShape::Kind::RoundedRect:
      AddRoundedRect(shape.rect, shape.cornerRadius, reversed);
      break;
  }
}

void SpanRasterizer::Coverage(const ScreenShape& shape, const PixelRect& clip, std::vector<CoverageSpan>& out) {
  if (!BeginCoverage(shape.Bounds(), clip)) return;
  AddOutline(shape);
  SweepRows(clip, out);
}

namespace {

// Twice the signed area of a shape's outlines (positive: clockwise on screen, as circles are added).
float SignedArea(const ScreenShape& shape) {
  if (shape.kind != ScreenShape::Kind::Polygon) return 1.0f;
  float sum = 0.0f;
  for (const auto& contour : shape.contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      const PointF& a = contour[i];
      const PointF& b = contour[(i + 1) % contour.size()];
      sum += a.x * b.y - b.x * a.y;
    }
  }
  return sum;
}

}  // namespace

void SpanRasterizer::AddTurned(const ScreenShape& shape, bool against) {
  const bool clockwise = SignedArea(shape) >= 0.0f;
  if (shape.kind == ScreenShape::Kind::Polygon) {
    if (clockwise != against) {
      for (const auto& contour : shape.contours) AddContour(contour);
      return;
    }
    for (const auto& contour : shape.contours) {
      for (size_t i = 0; i < contour.size() && contour.size() >= 3; ++i) {
        const PointF& a = contour[i];
        const PointF& b = contour[(i + 1) % contour.size()];
        AddLine(b.x, b.y, a.x, a.y);
      }
    }
    return;
  }
  reversed = against;
  AddOutline(shape);
  reversed = false;
}

// The shape and every cut-out in one sweep: the shape turned clockwise and the cut-outs against it, so a
// pixel keeps the part of the shape no cut-out takes (where cut-outs overlap, they take it once).
void SpanRasterizer::CutCoverage(const ScreenShape& shape, std::span<const ScreenShape* const> cutOut,
                                 const PixelRect& clip, std::vector<CoverageSpan>& out) {
  if (!BeginCoverage(shape.Bounds(), clip)) return;
  AddTurned(shape, false);
  for (const ScreenShape* cut : cutOut) {
    const RectF b = cut->Bounds();
    if (b.w > 0.0f && b.h > 0.0f) AddTurned(*cut, true);
  }
  cutSweep = true;
  SweepRows(clip, out);
  cutSweep = false;
}

void SpanRasterizer::MaskCoverage(std::span<const ScreenShape* const> masks, const PixelRect& area,
                                  std::vector<CoverageSpan>& out) {
  // All masks go through one sweep, each turned the same way round, so where they overlap their windings
  // add up instead of cancelling and the result is their union.
  RectF bounds;
  bool any = false;
  for (const ScreenShape* mask : masks) {
    const RectF b = mask->Bounds();
    if (!(b.w > 0.0f && b.h > 0.0f)) continue;
    if (!any) {
      bounds = b;
      any = true;
      continue;
    }
    const float x0 = std::min(bounds.x, b.x), y0 = std::min(bounds.y, b.y);
    const float x1 = std::max(bounds.Right(), b.Right()), y1 = std::max(bounds.Bottom(), b.Bottom());
    bounds = RectF{x0, y0, x1 - x0, y1 - y0};
  }
  if (!any || !BeginCoverage(bounds, area)) return;
  for (const ScreenShape* mask : masks) AddTurned(*mask, false);
  SweepRows(area, out);
}

// The part [x0, x1) of span, unchanged.
void SpanRasterizer::EmitPart(std::vector<CoverageSpan>& out, const CoverageSpan& span, int x0, int x1) {
  if (x1 <= x0) return;
  if (span.cells < 0) {
    Emit(out, x0, span.y, x1 - x0, span.coverage);
  } else {
    out.push_back(CoverageSpan{x0, span.y, x1 - x0, 0, span.cells + (x0 - span.x)});
  }
}

// The part [x0, x1) of span, where mask lies, times the mask's coverage (KeepInside) or its complement.
void SpanRasterizer::EmitProduct(std::vector<CoverageSpan>& out, const CoverageSpan& span, const CoverageSpan& mask,
                                 int x0, int x1, MaskMode mode) {
  if (x1 <= x0) return;
  const bool cut = mode == MaskMode::CutOut;
  if (span.cells < 0 && mask.cells < 0) {
    const unsigned keep = cut ? 255u - mask.coverage : mask.coverage;
    Emit(out, x0, span.y, x1 - x0, static_cast<uint8_t>((span.coverage * keep + 127u) / 255u));
    return;
  }
  const size_t at = cellsUsed;
  const int n = x1 - x0;
  uint8_t* dst = NewCells(static_cast<size_t>(n));
  const uint8_t* shapeCells = span.cells < 0 ? nullptr : cells.data() + span.cells + (x0 - span.x);
  const uint8_t* maskCells = mask.cells < 0 ? nullptr : cells.data() + mask.cells + (x0 - mask.x);
  for (int i = 0; i < n; ++i) {
    const unsigned shape = shapeCells ? shapeCells[i] : span.coverage;
    const unsigned m = maskCells ? maskCells[i] : mask.coverage;
    const unsigned keep = cut ? 255u - m : m;
    dst[i] = static_cast<uint8_t>((shape * keep + 127u) / 255u);
  }
  out.push_back(CoverageSpan{x0, span.y, n, 0, static_cast<int32_t>(at)});
}

void SpanRasterizer::ApplyMasks(std::span<const ScreenShape* const> masks, MaskMode mode, const PixelRect& clip,
                                std::vector<CoverageSpan>& spans, size_t first) {
  if (spans.size() == first) return;
  // Only the rows the shape covers matter for its masks. The columns stay the clip's, so a pixel's mask
  // coverage is the same whichever rows are drawn together (a frame drawn in bands matches one drawn whole).
  const int minY = spans[first].y, maxY = spans.back().y + 1;
  const PixelRect area{clip.x, minY, clip.w, maxY - minY};
  maskSpans.clear();
  MaskCoverage(masks, area, maskSpans);

  shapeSpans.assign(spans.begin() + static_cast<std::ptrdiff_t>(first), spans.end());
  spans.resize(first);
  // The masks come from one sweep, so within a row their spans are in order and apart: both lists are
  // merged span by span, a run against a run costing one product.
  const bool cut = mode == MaskMode::CutOut;
  size_t m = 0;
  for (size_t s = 0; s < shapeSpans.size(); ++s) {
    const CoverageSpan& span = shapeSpans[s];
    const int row = span.y;
    while (m < maskSpans.size() && (maskSpans[m].y < row || (maskSpans[m].y == row && maskSpans[m].x + maskSpans[m].w <= span.x))) ++m;
    int cursor = span.x;
    const int end = span.x + span.w;
    size_t b = m;
    while (cursor < end) {
      while (b < maskSpans.size() && maskSpans[b].y == row && maskSpans[b].x + maskSpans[b].w <= cursor) ++b;
      if (b == maskSpans.size() || maskSpans[b].y != row || maskSpans[b].x >= end) {
        if (cut) EmitPart(spans, span, cursor, end);
        break;
      }
      const CoverageSpan& mask = maskSpans[b];
      if (mask.x > cursor) {
        if (cut) EmitPart(spans, span, cursor, mask.x);
        cursor = mask.x;
      }
      const int segmentEnd = std::min(end, mask.x + mask.w);
      EmitProduct(spans, span, mask, cursor, segmentEnd, mode);
      cursor = segmentEnd;
    }
  }
}

void SpanRasterizer::Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> keepInside,
                               std::span<const ScreenShape* const> cutOut, const PixelRect& clip,
                               std::vector<CoverageSpan>& out) {
  out.clear();
  cellsUsed = 0;
  CutCoverage(shape, cutOut, clip, out);
  if (!keepInside.empty()) ApplyMasks(keepInside, MaskMode::KeepInside, clip, out, 0);
}

void SpanRasterizer::Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> masks, MaskMode mode,
                               const PixelRect& clip, std::vector<CoverageSpan>& out) {
  out.clear();
  cellsUsed = 0;
  if (mode == MaskMode::KeepInside && masks.empty()) return;
  if (masks.empty()) mode = MaskMode::None;
  if (mode == MaskMode::CutOut) {
    CutCoverage(shape, masks, clip, out);
    return;
  }
  Coverage(shape, clip, out);
  if (mode == MaskMode::KeepInside) ApplyMasks(masks, mode, clip, out, 0);
}

// A shape a few hundred pixels wide at most is swept from a grid of per-column deltas that its edges add
// to as they are cut into rows: no lists of pieces to keep and read back, and every row's coverage is the
// running sum of its deltas. Only the columns the shape can touch (and two on either side) are in the grid.
void SpanRasterizer::BeginGrid(const RectF& bounds) {
  const float left = std::floor(std::max(bounds.x, -1e8f)) - 2.0f;
  const float right = std::ceil(std::min(bounds.x + bounds.w, 1e8f)) + 2.0f;
  const float narrowLeft = std::max(leftEdge, left), narrowRight = std::min(rightEdge, right);
  const int columns = static_cast<int>(narrowRight - narrowLeft);
  const size_t rowCount = static_cast<size_t>(rowEnd - rowBegin);
  // Columns up to narrowRight + 1 take deltas, and a row is swept in groups of four from its first.
  const size_t stride = static_cast<size_t>(columns + 6);
  if (columns > GridColumns || stride * rowCount > GridMaximumCells) return;
  leftEdge = narrowLeft;
  rightEdge = narrowRight;
  gridLeft = static_cast<int>(narrowLeft);
  gridStride = stride;
  if (grid.size() < stride * rowCount) grid.resize(stride * rowCount, 0.0f);
  // A bit for each column of the row.
  markStride = (stride + 63) / 64;
  if (marks.size() < markStride * rowCount) marks.resize(markStride * rowCount, 0);
  gridShape = true;
}

void SpanRasterizer::Fill(const ScreenShape& shape, std::span<const ScreenShape* const> cutOut, const PixelRect& clip,
                          const SolidPaint& paint, const PaintTarget& target) {
  cellsUsed = 0;
  if (!BeginCoverage(shape.Bounds(), clip)) return;
  BeginGrid(shape.Bounds());
  PaintSink sink(paint, target, cells);
  if (cutOut.empty()) {
    AddOutline(shape);
    SweepRows(clip, sink);
    return;
  }
  AddTurned(shape, false);
  for (const ScreenShape* cut : cutOut) {
    const RectF b = cut->Bounds();
    if (b.w > 0.0f && b.h > 0.0f) AddTurned(*cut, true);
  }
  cutSweep = true;
  SweepRows(clip, sink);
  cutSweep = false;
}

void SpanRasterizer::CentreRowPolygon(const ScreenShape& shape, float yc, std::vector<Span>& out) {
  crossings.clear();
  for (const auto& contour : shape.contours) {
    size_t n = contour.size();
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const PointF& a = contour[i];
      const PointF& b = contour[(i + 1) % n];
      if (a.y == b.y) continue;
      bool down = a.y < b.y;
      float top = down ? a.y : b.y;
      float bottom = down ? b.y : a.y;
      if (yc < top || yc >= bottom) continue;
      float t = (yc - a.y) / (b.y - a.y);
      crossings.push_back(Crossing{a.x + (b.x - a.x) * t, down ? 1 : -1});
    }
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
  int winding = 0;
  float start = 0.0f;
  for (const Crossing& c : crossings) {
    int before = winding;
    winding += c.winding;
    if (before == 0 && winding != 0) {
      start = c.x;
    } else if (before != 0 && winding == 0) {
      int x0 = FirstPixelAtOrAfter(start);
      int x1 = FirstPixelAtOrAfter(c.x);
      if (x1 > x0) {
        if (!out.empty() && out.back().x1 >= x0) {
          out.back().x1 = std::max(out.back().x1, x1);
        } else {
          out.push_back(Span{x0, x1});
        }
      }
    }
  }
}

void SpanRasterizer::CentreRow(const ScreenShape& shape, int row, std::vector<Span>& out) {
  out.clear();
  float yc = static_cast<float>(row) + 0.5f;
  switch (shape.kind) {
    case ScreenShape::Kind::Polygon:
      CentreRowPolygon(shape, yc, out);
      return;
    case ScreenShape::Kind::Circle:
    case ScreenShape::Kind::Ring: {
      float dy = yc - shape.center.y;
      float r = shape.radius;
      if (r <= 0.0f || std::fabs(dy) >= r) return;
      float half = std::sqrt(r * r - dy * dy);
      int x0 = FirstPixelAtOrAfter(shape.center.x - half);
      int x1 = FirstPixelAtOrAfter(shape.center.x + half);
      float inner = shape.kind == ScreenShape::Kind::Ring ? shape.innerRadius : 0.0f;
      if (inner > 0.0f && std::fabs(dy) < inner) {
        float innerHalf = std::sqrt(inner * inner - dy * dy);
        int i0 = FirstPixelAtOrAfter(shape.center.x - innerHalf);
        int i1 = FirstPixelAtOrAfter(shape.center.x + innerHalf);
        if (i0 > x0) out.push_back(Span{x0, i0});
        if (x1 > i1) out.push_back(Span{i1, x1});
        return;
      }
      if (x1 > x0) out.push_back(Span{x0, x1});
      return;
    }
    case ScreenShape::Kind::RoundedRect: {
      const RectF& r = shape.rect;
      if (r.w <= 0.0f || r.h <= 0.0f || yc < r.y || yc >= r.y + r.h) return;
      float radius = std::min(shape.cornerRadius, std::min(r.w, r.h) * 0.5f);
      float inset = 0.0f;
      if (radius > 0.0f) {
        float dy = 0.0f;
        if (yc < r.y + radius) dy = r.y + radius - yc;
        else if (yc > r.y + r.h - radius) dy = yc - (r.y + r.h - radius);
        if (dy > 0.0f) inset = radius - std::sqrt(std::max(0.0f, radius * radius - dy * dy));
      }
      int x0 = FirstPixelAtOrAfter(r.x + inset);
      int x1 = FirstPixelAtOrAfter(r.x + r.w - inset);
      if (x1 > x0) out.push_back(Span{x0, x1});
      return;
    }
  }
}

// Point sampling: a pixel is wholly covered when its centre lies inside the shape, and masks remove (or
// keep) whole pixels the same way. Crisp edges at the lowest cost; kept for comparison and for drawing
// that must stay on whole pixels.
void SpanRasterizer::RasterizeAliased(const ScreenShape& shape, std::span<const ScreenShape* const> masks, MaskMode mode,
                                      const PixelRect& clip, std::vector<CoverageSpan>& out) {
  out.clear();
  cellsUsed = 0;
  if (mode == MaskMode::KeepInside && masks.empty()) return;
  if (masks.empty()) mode = MaskMode::None;
  const RectF bounds = shape.Bounds();
  if (!(bounds.w > 0.0f) || !(bounds.h > 0.0f)) return;
  const int first = std::max(clip.y, PixelCoordinate(std::floor(std::max(bounds.y, -1e8f))));
  const int last = std::min(clip.y + clip.h, PixelCoordinate(std::ceil(std::min(bounds.y + bounds.h, 1e8f))) + 1);
  const int clipX0 = clip.x, clipX1 = clip.x + clip.w;
  std::vector<Span>& row = centreRows[0];
  std::vector<Span>& maskRow = centreRows[1];
  std::vector<Span>& scratch = centreRows[2];
  std::vector<Span>& merged = centreRows[3];
  for (int y = first; y < last; ++y) {
    CentreRow(shape, y, row);
    if (mode != MaskMode::None && !row.empty()) {
      merged.clear();
      for (const ScreenShape* mask : masks) {
        const RectF mb = mask->Bounds();
        const float yc = static_cast<float>(y) + 0.5f;
        if (yc < mb.y - 1.0f || yc > mb.y + mb.h + 1.0f) continue;
        CentreRow(*mask, y, maskRow);
        merged.insert(merged.end(), maskRow.begin(), maskRow.end());
      }
      std::sort(merged.begin(), merged.end(), [](const Span& l, const Span& r) { return l.x0 < r.x0; });
      scratch.clear();
      for (const Span& s : row) {
        if (mode == MaskMode::CutOut) {
          int cursor = s.x0;
          for (const Span& m : merged) {
            if (m.x1 <= cursor) continue;
            if (m.x0 >= s.x1) break;
            if (m.x0 > cursor) scratch.push_back(Span{cursor, m.x0});
            cursor = std::max(cursor, m.x1);
          }
          if (cursor < s.x1) scratch.push_back(Span{cursor, s.x1});
        } else {
          for (const Span& m : merged) {
            const int x0 = std::max(s.x0, m.x0), x1 = std::min(s.x1, m.x1);
            if (x1 > x0) scratch.push_back(Span{x0, x1});
          }
        }
      }
      row.swap(scratch);
    }
    for (const Span& s : row) {
      const int x0 = std::max(s.x0, clipX0), x1 = std::min(s.x1, clipX1);
      if (x1 > x0) out.push_back(CoverageSpan{x0, y, x1 - x0, 255});
    }
  }
}

}  // namespace Kiln
