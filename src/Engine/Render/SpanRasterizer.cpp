#include "Engine/Render/SpanRasterizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Render/ScreenAffine.h"

namespace Kiln {
namespace {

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

// Appends a span, joining it to the last one when it continues it with the same coverage.
inline void Emit(std::vector<CoverageSpan>& out, int x, int y, int w, uint8_t coverage) {
  if (w <= 0 || coverage == 0) return;
  if (!out.empty()) {
    CoverageSpan& last = out.back();
    if (last.y == y && last.x + last.w == x && last.coverage == coverage) {
      last.w += w;
      return;
    }
  }
  out.push_back(CoverageSpan{x, y, w, coverage});
}

}  // namespace

void SpanRasterizer::AddRowPiece(int row, float xa, float xb, float dy) {
  std::vector<Cell>& cells = rows[static_cast<size_t>(row - rowBegin)];
  // Consecutive pieces of one outline often end and start in the same pixel; they share its cell.
  auto add = [&cells](int x, float cover, float area) {
    if (!cells.empty() && cells.back().x == x) {
      cells.back().cover += cover;
      cells.back().area += area;
    } else {
      cells.push_back(Cell{x, cover, area});
    }
  };
  if (xa > xb) std::swap(xa, xb);
  const int c0 = static_cast<int>(std::floor(xa));
  const int c1 = static_cast<int>(std::floor(xb));
  if (c0 == c1 || xb - xa < 1e-6f) {
    const float fx = (xa + xb) * 0.5f - static_cast<float>(c0);
    add(c0, dy, dy * fx);
    return;
  }
  // The piece crosses columns: each column gets the share of dy that its part of the piece spans.
  const float perUnit = dy / (xb - xa);
  const float first = static_cast<float>(c0 + 1) - xa;
  add(c0, perUnit * first, perUnit * first * (1.0f - first * 0.5f));
  for (int c = c0 + 1; c < c1; ++c) cells.push_back(Cell{c, perUnit, perUnit * 0.5f});
  const float last = xb - static_cast<float>(c1);
  if (last > 0.0f) cells.push_back(Cell{c1, perUnit * last, perUnit * last * last * 0.5f});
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
  const int first = std::max(rowBegin, static_cast<int>(std::floor(topY)));
  const int last = std::min(rowEnd - 1, static_cast<int>(std::ceil(bottomY)) - 1);
  for (int row = first; row <= last; ++row) {
    const float ya = std::max(topY, static_cast<float>(row));
    const float yb = std::min(bottomY, static_cast<float>(row + 1));
    if (yb <= ya) continue;
    const float xa = topX + (ya - topY) * dxdy;
    const float xb = topX + (yb - topY) * dxdy;
    AddRowPiece(row, std::clamp(xa, leftEdge, rightEdge), std::clamp(xb, leftEdge, rightEdge), (yb - ya) * sign);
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

void SpanRasterizer::AddCircle(PointF center, float radius, bool reversed) {
  if (radius <= 0.0f) return;
  const int sides = CircleSegmentsFor(radius);
  const float r = AreaKeepingRadius(radius, sides);
  points.clear();
  for (int i = 0; i < sides; ++i) {
    const float angle = 2.0f * Pi * static_cast<float>(reversed ? sides - i : i) / static_cast<float>(sides);
    points.push_back(PointF{center.x + r * std::cos(angle), center.y + r * std::sin(angle)});
  }
  AddContour(points);
}

void SpanRasterizer::AddRoundedRect(const RectF& rect, float cornerRadius) {
  if (rect.w <= 0.0f || rect.h <= 0.0f) return;
  const float radius = std::clamp(cornerRadius, 0.0f, std::min(rect.w, rect.h) * 0.5f);
  points.clear();
  if (radius <= 0.0f) {
    points = {{rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
    AddContour(points);
    return;
  }
  const int quarter = CircleSegmentsFor(radius) / 4;
  const float r = AreaKeepingRadius(radius, quarter * 4);
  // Corner centres clockwise on screen from the top-right, each swept through its quarter turn.
  const PointF centres[4] = {{rect.x + rect.w - radius, rect.y + radius},
                             {rect.x + rect.w - radius, rect.y + rect.h - radius},
                             {rect.x + radius, rect.y + rect.h - radius},
                             {rect.x + radius, rect.y + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    const float start = -0.5f * Pi + 0.5f * Pi * static_cast<float>(corner);
    for (int i = 0; i <= quarter; ++i) {
      const float angle = start + 0.5f * Pi * static_cast<float>(i) / static_cast<float>(quarter);
      // The area-keeping radius bulges a hair past the straight sides at the ends of each arc; clamping keeps
      // the sides straight and inside the rectangle.
      const float x = std::clamp(centres[corner].x + r * std::cos(angle), rect.x, rect.x + rect.w);
      const float y = std::clamp(centres[corner].y + r * std::sin(angle), rect.y, rect.y + rect.h);
      points.push_back(PointF{x, y});
    }
  }
  AddContour(points);
}

void SpanRasterizer::SweepRows(const PixelRect& clip, std::vector<CoverageSpan>& out) {
  const int clipX0 = clip.x, clipX1 = clip.x + clip.w;
  for (int row = rowBegin; row < rowEnd; ++row) {
    std::vector<Cell>& cells = rows[static_cast<size_t>(row - rowBegin)];
    if (cells.empty()) continue;
    // Few cells per row, mostly in order already: an insertion sort beats a general one here.
    for (size_t i = 1; i < cells.size(); ++i) {
      const Cell cell = cells[i];
      size_t j = i;
      for (; j > 0 && cells[j - 1].x > cell.x; --j) cells[j] = cells[j - 1];
      cells[j] = cell;
    }
    float accumulated = 0.0f;
    size_t i = 0;
    while (i < cells.size()) {
      const int x = cells[i].x;
      float cover = 0.0f, area = 0.0f;
      for (; i < cells.size() && cells[i].x == x; ++i) {
        cover += cells[i].cover;
        area += cells[i].area;
      }
      if (x >= clipX1) break;
      if (x >= clipX0) Emit(out, x, row, 1, ToCoverage(accumulated + cover - area));
      accumulated += cover;
      // The pixels up to the next cell are covered by what has accumulated so far.
      const int runStart = std::max(x + 1, clipX0);
      const int runEnd = std::min(i < cells.size() ? cells[i].x : clipX1, clipX1);
      if (runEnd > runStart) Emit(out, runStart, row, runEnd - runStart, ToCoverage(accumulated));
    }
    cells.clear();
  }
}

void SpanRasterizer::Coverage(const ScreenShape& shape, const PixelRect& clip, std::vector<CoverageSpan>& out) {
  if (clip.w <= 0 || clip.h <= 0) return;
  const RectF bounds = shape.Bounds();
  if (!(bounds.w > 0.0f) || !(bounds.h > 0.0f)) return;
  rowBegin = std::max(clip.y, static_cast<int>(std::floor(std::max(bounds.y, -1e8f))));
  rowEnd = std::min(clip.y + clip.h, static_cast<int>(std::ceil(std::min(bounds.y + bounds.h, 1e8f))));
  if (rowEnd <= rowBegin) return;
  if (bounds.x >= static_cast<float>(clip.x + clip.w) || bounds.x + bounds.w <= static_cast<float>(clip.x)) return;
  leftEdge = static_cast<float>(clip.x - 1);
  rightEdge = static_cast<float>(clip.x + clip.w + 1);
  if (rows.size() < static_cast<size_t>(rowEnd - rowBegin)) rows.resize(static_cast<size_t>(rowEnd - rowBegin));

  switch (shape.kind) {
    case ScreenShape::Kind::Polygon:
      for (const auto& contour : shape.contours) AddContour(contour);
      break;
    case ScreenShape::Kind::Circle:
      AddCircle(shape.center, shape.radius, false);
      break;
    case ScreenShape::Kind::Ring:
      AddCircle(shape.center, shape.radius, false);
      // The inner outline runs the other way, so the non-zero rule leaves it empty.
      if (shape.innerRadius > 0.0f) AddCircle(shape.center, std::min(shape.innerRadius, shape.radius), true);
      break;
    case ScreenShape::Kind::RoundedRect:
      AddRoundedRect(shape.rect, shape.cornerRadius);
      break;
  }
  SweepRows(clip, out);
}

void SpanRasterizer::ApplyMasks(std::span<const ScreenShape* const> masks, MaskMode mode,
                                std::vector<CoverageSpan>& spans, size_t first) {
  if (spans.size() == first) return;
  // Only the rows and columns the shape covers matter for its masks.
  int minX = spans[first].x, maxX = spans[first].x + spans[first].w;
  for (size_t i = first; i < spans.size(); ++i) {
    minX = std::min(minX, spans[i].x);
    maxX = std::max(maxX, spans[i].x + spans[i].w);
  }
  const int minY = spans[first].y, maxY = spans.back().y + 1;
  const PixelRect area{minX, minY, maxX - minX, maxY - minY};
  maskSpans.clear();
  for (const ScreenShape* mask : masks) {
    const RectF b = mask->Bounds();
    if (b.x >= static_cast<float>(maxX) || b.x + b.w <= static_cast<float>(minX) || b.y >= static_cast<float>(maxY) ||
        b.y + b.h <= static_cast<float>(minY)) {
      continue;
    }
    Coverage(*mask, area, maskSpans);
  }
  std::stable_sort(maskSpans.begin(), maskSpans.end(), [](const CoverageSpan& l, const CoverageSpan& r) { return l.y < r.y; });

  shapeSpans.assign(spans.begin() + static_cast<std::ptrdiff_t>(first), spans.end());
  spans.resize(first);
  const int width = maxX - minX;
  shapeRow.resize(static_cast<size_t>(width));
  maskRow.resize(static_cast<size_t>(width));
  size_t s = 0, m = 0;
  while (s < shapeSpans.size()) {
    const int row = shapeSpans[s].y;
    size_t rowEndIndex = s;
    while (rowEndIndex < shapeSpans.size() && shapeSpans[rowEndIndex].y == row) ++rowEndIndex;
    while (m < maskSpans.size() && maskSpans[m].y < row) ++m;
    size_t maskEnd = m;
    while (maskEnd < maskSpans.size() && maskSpans[maskEnd].y == row) ++maskEnd;
    if (m == maskEnd) {
      if (mode == MaskMode::CutOut) {
        for (size_t i = s; i < rowEndIndex; ++i) Emit(spans, shapeSpans[i].x, row, shapeSpans[i].w, shapeSpans[i].coverage);
      }
      s = rowEndIndex;
      continue;
    }
    // Only the stretch of the row that the masks reach is combined pixel by pixel; the shape's spans on
    // either side pass through as they are.
    int reachX0 = maskSpans[m].x, reachX1 = maskSpans[m].x + maskSpans[m].w;
    for (size_t i = m + 1; i < maskEnd; ++i) {
      reachX0 = std::min(reachX0, maskSpans[i].x);
      reachX1 = std::max(reachX1, maskSpans[i].x + maskSpans[i].w);
    }
    reachX0 = std::max(reachX0, minX);
    reachX1 = std::min(reachX1, maxX);
    const size_t offset = static_cast<size_t>(reachX0 - minX);
    const size_t count = static_cast<size_t>(std::max(0, reachX1 - reachX0));
    std::fill_n(shapeRow.begin() + static_cast<std::ptrdiff_t>(offset), count, uint8_t{0});
    std::fill_n(maskRow.begin() + static_cast<std::ptrdiff_t>(offset), count, uint8_t{0});
    for (size_t k = s; mode == MaskMode::CutOut && k < rowEndIndex && shapeSpans[k].x < reachX0; ++k) {
      const CoverageSpan& span = shapeSpans[k];
      Emit(spans, span.x, row, std::min(span.w, reachX0 - span.x), span.coverage);
    }
    for (size_t k = s; k < rowEndIndex; ++k) {
      const CoverageSpan& span = shapeSpans[k];
      const int x0 = std::max(span.x, reachX0), x1 = std::min(span.x + span.w, reachX1);
      if (x1 > x0) std::fill_n(shapeRow.begin() + (x0 - minX), x1 - x0, span.coverage);
    }
    for (size_t k = m; k < maskEnd; ++k) {
      const int x0 = std::max(maskSpans[k].x, reachX0), x1 = std::min(maskSpans[k].x + maskSpans[k].w, reachX1);
      for (int x = x0; x < x1; ++x) {
        uint8_t& v = maskRow[static_cast<size_t>(x - minX)];
        v = std::max(v, maskSpans[k].coverage);
      }
    }
    for (int x = reachX0; x < reachX1; ++x) {
      const unsigned shape = shapeRow[static_cast<size_t>(x - minX)];
      const unsigned mask = maskRow[static_cast<size_t>(x - minX)];
      const unsigned keep = mode == MaskMode::CutOut ? 255u - mask : mask;
      Emit(spans, x, row, 1, static_cast<uint8_t>((shape * keep + 127u) / 255u));
    }
    if (mode == MaskMode::CutOut) {
      for (size_t k = s; k < rowEndIndex; ++k) {
        const CoverageSpan& span = shapeSpans[k];
        const int x0 = std::max(span.x, reachX1);
        if (span.x + span.w > x0) Emit(spans, x0, row, span.x + span.w - x0, span.coverage);
      }
    }
    s = rowEndIndex;
    m = maskEnd;
  }
}

void SpanRasterizer::Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> masks, MaskMode mode,
                               const PixelRect& clip, std::vector<CoverageSpan>& out) {
  if (mode == MaskMode::KeepInside && masks.empty()) return;
  if (masks.empty()) mode = MaskMode::None;
  const size_t first = out.size();
  Coverage(shape, clip, out);
  if (mode != MaskMode::None) ApplyMasks(masks, mode, out, first);
}

}  // namespace Kiln
