#include "Engine/Render/SpanRasterizer.h"

#include <algorithm>
#include <cmath>

namespace Kiln {
namespace {

// First pixel column whose centre is at or right of x.
int FirstPixelAtOrAfter(float x) { return static_cast<int>(std::ceil(x - 0.5f)); }

}  // namespace

void SpanRasterizer::PolygonRow(const ScreenShape& shape, float yc, std::vector<Span>& out) {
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

void SpanRasterizer::RowSpans(const ScreenShape& shape, int row, std::vector<Span>& out) {
  out.clear();
  float yc = static_cast<float>(row) + 0.5f;
  switch (shape.kind) {
    case ScreenShape::Kind::Polygon:
      PolygonRow(shape, yc, out);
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

void SpanRasterizer::Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> masks,
                               MaskMode mode, const PixelRect& clip, std::vector<PixelRect>& out) {
  if (mode == MaskMode::KeepInside && masks.empty()) return;
  if (masks.empty()) mode = MaskMode::None;
  RectF bounds = shape.Bounds();
  int rowBegin = std::max(clip.y, static_cast<int>(std::floor(bounds.y)));
  int rowEnd = std::min(clip.y + clip.h, static_cast<int>(std::ceil(bounds.y + bounds.h)) + 1);
  int clipX0 = clip.x;
  int clipX1 = clip.x + clip.w;

  // Masks whose rows do not meet the row being filled are skipped cheaply.
  std::vector<RectF> maskBounds;
  if (mode != MaskMode::None) {
    maskBounds.reserve(masks.size());
    for (const ScreenShape* mask : masks) maskBounds.push_back(mask->Bounds());
  }

  previous.clear();
  pendingRects.clear();
  for (int row = rowBegin; row < rowEnd; ++row) {
    RowSpans(shape, row, shapeSpans);
    // Clip horizontally.
    size_t kept = 0;
    for (Span s : shapeSpans) {
      s.x0 = std::max(s.x0, clipX0);
      s.x1 = std::min(s.x1, clipX1);
      if (s.x1 > s.x0) shapeSpans[kept++] = s;
    }
    shapeSpans.resize(kept);

    if (mode != MaskMode::None && !shapeSpans.empty()) {
      maskSpans.clear();
      float yc = static_cast<float>(row) + 0.5f;
      for (size_t m = 0; m < masks.size(); ++m) {
        const RectF& mb = maskBounds[m];
        if (yc < mb.y - 1.0f || yc > mb.y + mb.h + 1.0f) continue;
        RowSpans(*masks[m], row, scratch);
        maskSpans.insert(maskSpans.end(), scratch.begin(), scratch.end());
      }
      std::sort(maskSpans.begin(), maskSpans.end(), [](const Span& l, const Span& r) { return l.x0 < r.x0; });
      // Union of the mask spans.
      size_t merged = 0;
      for (const Span& s : maskSpans) {
        if (merged > 0 && maskSpans[merged - 1].x1 >= s.x0) {
          maskSpans[merged - 1].x1 = std::max(maskSpans[merged - 1].x1, s.x1);
        } else {
          maskSpans[merged++] = s;
        }
      }
      maskSpans.resize(merged);

      scratch.clear();
      for (const Span& s : shapeSpans) {
        if (mode == MaskMode::CutOut) {
          int cursor = s.x0;
          for (const Span& m : maskSpans) {
            if (m.x1 <= cursor) continue;
            if (m.x0 >= s.x1) break;
            if (m.x0 > cursor) scratch.push_back(Span{cursor, m.x0});
            cursor = std::max(cursor, m.x1);
            if (cursor >= s.x1) break;
          }
          if (cursor < s.x1) scratch.push_back(Span{cursor, s.x1});
        } else {
          for (const Span& m : maskSpans) {
            int x0 = std::max(s.x0, m.x0);
            int x1 = std::min(s.x1, m.x1);
            if (x1 > x0) scratch.push_back(Span{x0, x1});
          }
        }
      }
      shapeSpans.swap(scratch);
    }

    bool sameAsPrevious = !pendingRects.empty() && shapeSpans.size() == previous.size() &&
                          std::equal(shapeSpans.begin(), shapeSpans.end(), previous.begin(),
                                     [](const Span& l, const Span& r) { return l.x0 == r.x0 && l.x1 == r.x1; });
    if (sameAsPrevious) {
      for (size_t index : pendingRects) out[index].h += 1;
      continue;
    }
    pendingRects.clear();
    for (const Span& s : shapeSpans) {
      pendingRects.push_back(out.size());
      out.push_back(PixelRect{s.x0, row, s.x1 - s.x0, 1});
    }
    previous.assign(shapeSpans.begin(), shapeSpans.end());
    if (shapeSpans.empty()) pendingRects.clear();
  }
}

}  // namespace Kiln
