#pragma once
// What the initializer runs: the module factories in their configured order, the scene it loads when start-up
// is done, and whether it shows the loading screen.

#include <functional>
#include <memory>
#include <vector>

namespace Brindle {

class InitModule;

struct InitializerSettings {
  // Makes one module; called in order, one after another, as start-up reaches it.
  using ModuleFactory = std::function<std::unique_ptr<InitModule>()>;

  std::vector<ModuleFactory> modules;
  // Scene loaded behind the loading screen when the game is released.
  int gameSceneIndex = 1;
  // Shows the loading screen when start-up begins.
  bool showLoadingScreen = true;
};

}  // namespace Brindle
