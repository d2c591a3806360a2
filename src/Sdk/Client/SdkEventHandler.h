#pragma once
// A handler of SDK events: a callable taking (event name, payload JSON text). Two handlers compare equal when
// they have the same target and the same method, so a newly made handler for a method removes the one that
// was registered earlier.

#include <string>

namespace OrvaneSDK {

class SdkEventHandler {
 public:
  using Function = void (*)(const std::string& eventName, const std::string& payloadJson);

  // An empty handler; calling it does nothing.
  SdkEventHandler() = default;
  // A handler over a free function (or a capture-less lambda); its target is null.
  SdkEventHandler(Function function) : function(function), thunk(&CallFunction) {}  // NOLINT(implicit)

  // A handler calling Method on target. The caller keeps target alive while the handler is registered.
  template <auto Method, class T>
  static SdkEventHandler Bind(T* target) {
    SdkEventHandler handler;
    handler.target = target;
    handler.thunk = &CallMember<T, Method>;
    return handler;
  }

  // Calls the handler; errors it raises reach the caller.
  void operator()(const std::string& eventName, const std::string& payloadJson) const {
    if (thunk) thunk(*this, eventName, payloadJson);
  }

  // True unless the handler is empty.
  explicit operator bool() const { return thunk != nullptr; }

  // Same target and same method.
  bool operator==(const SdkEventHandler& other) const {
    return target == other.target && thunk == other.thunk && function == other.function;
  }

 private:
  using Thunk = void (*)(const SdkEventHandler& self, const std::string&, const std::string&);

  static void CallFunction(const SdkEventHandler& self, const std::string& e, const std::string& p) {
    self.function(e, p);
  }

  template <class T, auto Method>
  static void CallMember(const SdkEventHandler& self, const std::string& e, const std::string& p) {
    (static_cast<T*>(self.target)->*Method)(e, p);
  }

  void* target = nullptr;
  Function function = nullptr;
  Thunk thunk = nullptr;
};

}  // namespace OrvaneSDK
