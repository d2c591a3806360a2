#pragma once
// An event without arguments of a static service (a catalog that changed, a purchase state that moved), and
// its subscriber list. Subscribing and unsubscribing replace the whole list with a compare-and-swap, so any
// thread may do it; raising calls a snapshot of the list in order. Two callbacks compare equal when they have
// the same target and the same method, so a page can unsubscribe with a newly made callback.

#include "Base/HandlerList.h"

namespace Velmora::Sdk {

class SimpleCallback {
 public:
  using Function = void (*)();

  SimpleCallback() = default;
  // A callback over a free function (or a capture-less lambda).
  SimpleCallback(Function function) : function(function), thunk(&CallFunction) {}  // NOLINT(implicit)
  // A callback calling Method on target. The caller keeps target alive while it is subscribed.
  template <auto Method, class T>
  static SimpleCallback Bind(T* target) {
    SimpleCallback callback;
    callback.target = target;
    callback.thunk = &CallMember<T, Method>;
    return callback;
  }
  void operator()() const {
    if (thunk) thunk(*this);
  }
  explicit operator bool() const { return thunk != nullptr; }
  bool operator==(const SimpleCallback& other) const {
    return target == other.target && thunk == other.thunk && function == other.function;
  }

 private:
  using Thunk = void (*)(const SimpleCallback& self);
  static void CallFunction(const SimpleCallback& self) { self.function(); }
  template <class T, auto Method>
  static void CallMember(const SimpleCallback& self) {
    (static_cast<T*>(self.target)->*Method)();
  }
  void* target = nullptr;
  Function function = nullptr;
  Thunk thunk = nullptr;
};

// The subscribers of one event.
class SimpleEvent {
 public:
  void Add(const SimpleCallback& callback) { list.Add(callback); }
  void Remove(const SimpleCallback& callback) { list.Remove(callback); }
  void Clear() { list.Clear(); }
  size_t Count() const { return list.Snapshot()->size(); }
  // Calls every subscriber in order of subscription. Errors a subscriber raises reach the caller.
  void Raise() const {
    const auto current = list.Snapshot();
    for (const SimpleCallback& callback : *current) callback();
  }

 private:
  HandlerList<SimpleCallback> list;
};

}  // namespace Velmora::Sdk
