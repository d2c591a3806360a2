#pragma once
// Draws the scene every frame: installs itself in the App's render phase, makes the renderer (headless at
// once; windowed when the App opens its window), keeps the world camera, and writes screenshots.
//
// A frame: clear → world renderers in drawing order (WorldRenderer.h), each with the sprite masks that
// apply to it → screen layers (the UI) by ascending order → present.
//
// Windowed, the renderer presents with vsync when the driver can, and the App's frame-rate cap is set to
// match (the display's rate with vsync, else 60 a second). A window resize moves the camera's viewport to
// the new output size at once, so the world keeps its aspect and taps map to what is drawn.
//
// One RenderSystem at a time (Current()); it must not outlive its App. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/RenderTypes.h"

namespace Kiln {

class App;
class Renderer;

class RenderSystem {
 public:
  // Draws a screen-space layer (pixels) over the world.
  using LayerDrawer = std::function<void(Renderer& renderer)>;

  // Hooks into app (render phase, window factory, screenshot handler) and, for a headless app, makes the
  // offscreen renderer at the app's size. The camera becomes Input's world-to-screen mapping.
  explicit RenderSystem(App& app);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // The live render system, or nullptr.
  static RenderSystem* Current();

  // The renderer, or nullptr before the window exists (or when it could not be made).
  Renderer* GetRenderer() const { return renderer.get(); }
  // The world camera.
  OrthoCamera& Camera() { return camera; }
  const OrthoCamera& Camera() const { return camera; }
  // Colour the frame is cleared to.
  void SetClearColor(const Color& value) { clearColor = value; }
  const Color& ClearColor() const { return clearColor; }
  // Makes the windowed renderer now (the App's window factory does this). False with error on failure.
  bool OpenWindow(int width, int height, std::string& error);

  // Adds a screen layer; layers draw by ascending order, then in the order added. Returns an id.
  int AddScreenLayer(int order, LayerDrawer drawer);
  // Removes a screen layer (unknown ids are ignored).
  void RemoveScreenLayer(int id);

  // Draws and presents one frame (the render hook calls this).
  void RenderFrame();
  // Writes a PNG of the last frame. False with a reason on failure.
  bool WriteScreenshot(const std::string& path, std::string& error);

 private:
  struct Layer {
    int id;
    int order;
    LayerDrawer drawer;
  };
  void DrawScene();
  void FollowResize(int width, int height);

  App& app;
  std::unique_ptr<Renderer> renderer;
  OrthoCamera camera;
  Color clearColor{0.16f, 0.18f, 0.24f, 1.0f};
  std::vector<Layer> layers;
  int nextLayerId = 1;
  int hookId = 0;
  int resizeListenerId = 0;
};

}  // namespace Kiln
