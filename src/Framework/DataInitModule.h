#pragma once
// The start-up module that hands one authored data object to the service that owns it (the currencies to the
// wallet, the lives settings to the lives system). A module is this template plus a few names:
//
//   class LivesSystemInitModule final : public Brindle::DataInitModule<LivesSystemInitModule, LivesData> {
//    public:
//     static constexpr const char* Name = "Lives System";                  // its name in the start-up list
//     static constexpr const char* LoadFailure = "Lives data cannot be loaded: ";  // logged with the reason
//     static constexpr const char* Missing = "LivesData is not assigned ...";      // logged without data
//     static bool TryLoadShipped(LivesData& data, std::string& error);    // reads the shipped file
//     static void Hand(const LivesData& data);                            // gives it to the service
//   };
//
// Main thread only.

#include <memory>
#include <string>

#include "Engine/Log.h"
#include "Framework/InitModule.h"

namespace Brindle {

template <class Module, class Data>
class DataInitModule : public InitModule {
 public:
  // The data to hand over (nullptr: the module logs Module::Missing and the service stays uninitialised).
  std::shared_ptr<Data> data;

  // A module holding the shipped data; without it (and with the reason logged) when the file cannot be read.
  static std::unique_ptr<Module> FromShippedAssets() {
    auto module = std::make_unique<Module>();
    auto loaded = std::make_shared<Data>();
    std::string error;
    if (Module::TryLoadShipped(*loaded, error)) module->data = std::move(loaded);
    else Kiln::Log::Error(Module::LoadFailure + error);
    return module;
  }

  std::string ModuleName() const override { return Module::Name; }
  // Hands the data over.
  void CreateComponent(Initializer&) override { Run(); }
  // Hands the data over without an initializer (tools, tests).
  void Run() const {
    if (!data) {
      Kiln::Log::Error(Module::Missing);
      return;
    }
    Module::Hand(*data);
  }
};

}  // namespace Brindle
