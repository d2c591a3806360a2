#pragma once
// The per-frame drainer of KilnMainThreadDispatcher: a component on the persistent object "OrvaneSdkDispatcher"
// that runs every queued action during the frame's ordinary update (before waiting routines resume). While the
// engine's main loop is paused nothing drains. Main thread only.

#include "Engine/Component.h"

namespace OrvaneSDK {

class DispatcherDriver final : public Kiln::Component {
 public:
  // The name of the object the dispatcher creates for its driver.
  static constexpr const char* ObjectName = "OrvaneSdkDispatcher";

  // An existing driver in the loaded scenes, or a new one on a new persistent object. Main thread only.
  static DispatcherDriver* FindOrCreate();

  // Drains the dispatcher queue.
  void Update() override;
  // Tells the dispatcher that this driver is gone.
  void OnDestroy() override;
};

}  // namespace OrvaneSDK
