#pragma once
// Turns screen shapes into horizontal pixel spans, optionally minus (or limited to) mask shapes.
//
// Why spans: the software renderer fills rectangles very fast (a memset per row when the colour is
// opaque), and a span list makes the sprite mask exact and cheap — the mask's spans are removed from the
// masked sprite's spans row by row, so a hole shows whatever was drawn below that sprite, and nothing else
// is touched. Rows whose spans equal the row above are merged into taller rectangles.
//
// Pixel coverage: a pixel is filled when its centre lies inside the shape. Not thread-safe per instance.

#include <functional>
#include <span>
#include <vector>

#include "Engine/Render/ScreenShape.h"

namespace Kiln {

// How a mask list affects the shape being filled.
enum class MaskMode {
  None,           // masks are ignored
  CutOut,         // the masks' area is removed from the shape
  KeepInside,     // only the part of the shape inside the masks is filled
};

// One filled rectangle of whole pixels: [x, x + w) × [y, y + h).
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

class SpanRasterizer {
 public:
  // Fills shape limited to clip (pixels), applying masks as mode says, and appends the covered pixels as
  // rectangles to out (which is not cleared).
  void Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> masks, MaskMode mode,
                 const PixelRect& clip, std::vector<PixelRect>& out);

 private:
  struct Span {
    int x0;
    int x1;
  };
  void RowSpans(const ScreenShape& shape, int row, std::vector<Span>& out);
  void PolygonRow(const ScreenShape& shape, float yc, std::vector<Span>& out);

  std::vector<Span> shapeSpans;
  std::vector<Span> maskSpans;
  std::vector<Span> scratch;
  std::vector<Span> previous;
  std::vector<size_t> pendingRects;
  struct Crossing {
    float x;
    int winding;
  };
  std::vector<Crossing> crossings;
};

}  // namespace Kiln
