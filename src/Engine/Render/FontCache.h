#pragma once
// The SDL_ttf fonts behind TextEngine, for the engine's own text code (TextEngine, Renderer). Everything above
// the engine measures and draws text through TextEngine and Renderer, never through SDL_ttf.

typedef struct _TTF_Font TTF_Font;

namespace Kiln {

// The font at a pixel size (rounded to whole pixels), or nullptr when the font cannot be opened. Main thread
// only; fonts stay open until TextEngine::CloseFonts.
TTF_Font* FontAtPixelSize(float fontSize);

}  // namespace Kiln
