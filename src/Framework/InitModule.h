#pragma once
// One step of the game's start-up, created by the Initializer in its configured order: the save system, the
// audio controller, the currencies, the host SDK… A module does its work in CreateComponent. An async module
// (IsAsync true) finishes later by calling Complete(); the initializer waits for it before the next module.
// Main thread only.

#include <string>

namespace Brindle {

class Initializer;

class InitModule {
 public:
  virtual ~InitModule() = default;

  // The module's name, as the start-up log shows it ("Save Controller", "Audio Controller", …).
  virtual std::string ModuleName() const = 0;
  // Does the module's start-up work; initializer is the one running it.
  virtual void CreateComponent(Initializer& initializer) = 0;
  // True when the module finishes later through Complete() (default false: done when CreateComponent returns).
  virtual bool IsAsync() const { return false; }

  // An async module's work is done; the initializer moves on in its next update. Safe to call twice.
  void Complete() { completed = true; }
  // True once the module is done (sync modules: after CreateComponent).
  bool IsCompleted() const { return completed; }

 private:
  friend class Initializer;
  bool completed = false;
};

}  // namespace Brindle
