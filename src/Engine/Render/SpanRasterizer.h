#pragma once
// Turns screen shapes into horizontal pixel spans that carry each pixel's exact coverage, optionally minus
// (or limited to) mask shapes.
//
// Coverage: every pixel gets the fraction of its square that the shape covers, computed from the outline
// itself — each edge piece inside a pixel adds its signed height ("cover") and the area it leaves to its
// left, and a sweep along the row turns those into coverage — so edges come out anti-aliased without
// supersampling and a shape's interior becomes one long span of full coverage, which the renderer fills
// with plain memory writes. Curves are flattened first into straight pieces that stray less than a
// twentieth of a pixel from the curve, with the same area as the curve: rounded corners (and circles that
// reach past the clip) into polygons, other circles into one chord per side and row, split where flat.
//
// Fill blends one colour straight into the frame as the rows are swept. A shape at most a few hundred
// pixels wide keeps its pieces as per-column coverage deltas in a grid, with a bit per column marking the
// ones that hold any; each row is summed four columns at a time from each marked column, and the columns
// between those groups are runs; a wider one keeps its pieces in per-row lists swept as above. Both give the coverage of the same pieces, and every row is computed from
// its own pieces alone, so a frame drawn in bands of rows has the pixels of one drawn whole.
//
// Masks: cut-outs (CutOut) are swept together with the shape, winding against it, so each pixel keeps the
// area of the shape that no cut-out takes — a hole's rim is as smooth as the plank's edge, a band cut from a
// shape by the shape moved a little ends exactly where the two outlines meet, and overlapping cut-outs take
// their overlap once. KeepInside masks' coverage (their union) multiplies the shape's, pixel by pixel.
// Nothing outside the masked shape is touched.
//
// Winding: non-zero; a pixel's coverage is its winding-weighted area limited to 1, which is exact wherever
// contours do not overlap inside that pixel. Not thread-safe per instance.
//
// Why our own rasteriser rather than a vector library: Cairo (measured beside it in bench/render_frame on
// the busy board) gives the same quality — its edge pixels lie within 1/100 of full scale of ours — but
// draws the board's shapes several times slower on one core, needs a clip per plank for a hole to cut its
// own plank only, and would add a library to the game; drawing everything here also keeps a window's
// pixels identical to a headless run's.

#include <cstdint>
#include <span>
#include <vector>

#include "Engine/Render/ScreenShape.h"

namespace Kiln {

class SolidPaint;
struct PaintTarget;

// How a mask list affects the shape being filled.
enum class MaskMode {
  None,           // masks are ignored
  CutOut,         // the masks' area is removed from the shape
  KeepInside,     // only the part of the shape inside the masks is filled
};

// A rectangle of whole pixels: [x, x + w) × [y, y + h).
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// Pixels [x, x + w) of row y. A run (cells < 0) is covered coverage / 255 all along (1 … 255); an edge
// (cells ≥ 0) has one coverage per pixel, SpanRasterizer::Cells()[cells + i] / 255 for pixel x + i (0 … 255).
struct CoverageSpan {
  int x = 0;
  int y = 0;
  int w = 0;
  uint8_t coverage = 0;
  int32_t cells = -1;
};

class SpanRasterizer {
 public:
  // Covers shape limited to clip (pixels), applying masks as mode says, and puts the covered pixels in out
  // (replacing what it held) row by row, top row first, left to right within a row.
  void Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> masks, MaskMode mode,
                 const PixelRect& clip, std::vector<CoverageSpan>& out);
  // Covers shape limited to the union of keepInside (when not empty) and without the union of cutOut.
  void Rasterize(const ScreenShape& shape, std::span<const ScreenShape* const> keepInside,
                 std::span<const ScreenShape* const> cutOut, const PixelRect& clip, std::vector<CoverageSpan>& out);
  // The same with point sampling: a pixel is wholly covered when its centre is inside (no anti-aliasing).
  void RasterizeAliased(const ScreenShape& shape, std::span<const ScreenShape* const> masks, MaskMode mode,
                        const PixelRect& clip, std::vector<CoverageSpan>& out);
  // Covers shape minus the union of cutOut, as Rasterize does, and lays paint over target's pixels by that
  // coverage as the rows are swept, without spans: the same pixels as filling Rasterize's spans with it.
  void Fill(const ScreenShape& shape, std::span<const ScreenShape* const> cutOut, const PixelRect& clip,
            const SolidPaint& paint, const PaintTarget& target);
  // The per-pixel coverages of the edge spans of the last Rasterize, valid until the next one.
  const uint8_t* Cells() const { return cells.data(); }

 private:
  struct Span {
    int x0;
    int x1;
  };
  void CentreRow(const ScreenShape& shape, int row, std::vector<Span>& out);
  void CentreRowPolygon(const ScreenShape& shape, float yc, std::vector<Span>& out);
  struct Crossing {
    float x;
    int winding;
  };
  std::vector<Crossing> crossings;
  std::vector<Span> centreRows[4];
  // The part of one edge inside one pixel row: from x0 to x1 (x0 ≤ x1) over a signed height dy, in pixel
  // columns c0 … c1.
  struct Piece {
    float x0;
    float x1;
    float dy;
    int c0;
    int c1;
  };
  void Coverage(const ScreenShape& shape, const PixelRect& clip, std::vector<CoverageSpan>& out);
  void MaskCoverage(std::span<const ScreenShape* const> masks, const PixelRect& area, std::vector<CoverageSpan>& out);
  bool BeginCoverage(const RectF& bounds, const PixelRect& clip);
  void AddOutline(const ScreenShape& shape);
  void AddContour(std::span<const PointF> points);
  void AddLine(float x0, float y0, float x1, float y1);
  void AddClippedLine(float x0, float y0, float x1, float y1);
  void AccumulatePiece(const Piece& piece);
  void AddCircle(PointF center, float radius, bool reversed);
  void AddCircleByRows(PointF center, float radius, bool reversed);
  void Put(int row, const Piece& piece);
  const std::vector<PointF>& UnitCircle(int sides);
  void AddRoundedRect(const RectF& rect, float cornerRadius, bool reversed);
  // Adds the outline turned clockwise on screen (against: the other way).
  void AddTurned(const ScreenShape& shape, bool against);
  void CutCoverage(const ScreenShape& shape, std::span<const ScreenShape* const> cutOut, const PixelRect& clip,
                   std::vector<CoverageSpan>& out);
  class SpanSink;
  class PaintSink;
  void SweepRows(const PixelRect& clip, std::vector<CoverageSpan>& out);
  template <class Sink>
  void SweepRows(const PixelRect& clip, Sink& sink);
  template <bool Cut, class Sink>
  void SweepRowsAs(const PixelRect& clip, Sink& sink);
  template <bool Cut, class Sink>
  void SweepDenseRow(std::vector<Piece>& pieces, int lo, int hi, int row, const PixelRect& clip, Sink& sink);
  template <bool Cut, class Sink>
  void FinishDenseRow(float* d, int lo, int hi, int row, const PixelRect& clip, Sink& sink);
  template <bool Cut, class Sink>
  void SweepGridAs(const PixelRect& clip, Sink& sink);
  void AccumulateDelta(const Piece& piece, float* d);
  void BeginGrid(const RectF& bounds);
  void ApplyMasks(std::span<const ScreenShape* const> masks, MaskMode mode, const PixelRect& clip,
                  std::vector<CoverageSpan>& spans, size_t first);
  void EmitPart(std::vector<CoverageSpan>& out, const CoverageSpan& span, int x0, int x1);
  void EmitProduct(std::vector<CoverageSpan>& out, const CoverageSpan& span, const CoverageSpan& mask, int x0, int x1,
                   MaskMode mode);

  std::vector<std::vector<Piece>> rows;  // edge pieces of rows [rowBegin, rowEnd), reused between shapes
  // Per column of the clip (from leftEdge): cover and area of the row being swept; zero between sweeps.
  std::vector<float> cover;
  std::vector<float> area;
  int rowBegin = 0;
  int rowEnd = 0;
  float leftEdge = 0.0f;   // edge parts left of this are moved onto it: they only add cover further right
  float rightEdge = 0.0f;  // edge parts right of this cannot touch the clip and are dropped
  bool reversed = false;   // circles are added the other way round (a mask turned to match the others)
  bool cutSweep = false;   // the sweep holds a shape and its cut-outs turned against it: their overlap is none
  std::vector<PointF> points;
  // Points of the unit circle at 2π·i / sides, by sides / 4: the same corners for every circle of that size.
  std::vector<std::vector<PointF>> unitCircles;
  std::vector<CoverageSpan> shapeSpans;
  std::vector<CoverageSpan> maskSpans;
  std::vector<uint8_t> rowCoverage;  // a dense row's coverages
  // The shape being swept from a grid: per row, gridStride deltas from column gridLeft, and markStride words
  // of bits, bit i set where column gridLeft + i may hold a delta (both zero between sweeps).
  bool gridShape = false;
  std::vector<float> grid;
  size_t gridStride = 0;
  int gridLeft = 0;
  std::vector<uint64_t> marks;
  size_t markStride = 0;
  void Mark(size_t at, int c0, int c1);
  std::vector<uint8_t> cells;  // per-pixel coverages of edge spans: the first cellsUsed are in use
  size_t cellsUsed = 0;
  uint8_t* NewCells(size_t n);
};

}  // namespace Kiln
