#pragma once
// The one multicast list for callbacks that may be added, removed and raised on any thread. The whole value is
// replaced on every change with a compare-and-swap loop, so no caller holds a lock, and a reader walks an
// immutable copy while others change the list: a handler removed during a raise may still run once in that
// raise, and one added during it runs from the next.
//
// Handlers are removed by the token Add returns, or, when the handler type compares equal (same target and
// method), by value.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora::Sdk {

template <class Handler>
class HandlerList {
 public:
  using Items = std::vector<Handler>;
  // Identifies one subscription for Remove; never 0.
  using Token = uint64_t;

  // Appends handler (the same handler may be added more than once); returns the token that removes it.
  Token Add(Handler handler) {
    const Token token = nextToken.fetch_add(1);
    Replace([&](State& next) {
      next.items.push_back(handler);
      next.tokens.push_back(token);
      return true;
    });
    return token;
  }

  // Removes the subscription of token; false when it is not subscribed.
  bool Remove(Token token) {
    return Replace([&](State& next) { return Erase(next, [&](size_t i) { return next.tokens[i] == token; }); });
  }

  // Removes the first handler equal to handler; false when there was none.
  bool Remove(const Handler& handler)
    requires std::equality_comparable<Handler>
  {
    return Replace([&](State& next) { return Erase(next, [&](size_t i) { return next.items[i] == handler; }); });
  }

  // Removes every handler.
  void Clear() { state.store(std::make_shared<const State>()); }

  // The current handlers, in order of registration; the copy never changes.
  std::shared_ptr<const Items> Snapshot() const {
    std::shared_ptr<const State> current = state.load();
    return std::shared_ptr<const Items>(current, &current->items);
  }
  size_t Count() const { return state.load()->items.size(); }
  bool Empty() const { return Count() == 0; }

  // Calls every handler registered when the call began, in order of registration.
  template <class... Args>
  void Invoke(Args&&... args) const {
    const std::shared_ptr<const State> current = state.load();
    for (const Handler& handler : current->items) handler(args...);
  }

 private:
  struct State {
    Items items;
    std::vector<Token> tokens;
  };

  template <class Match>
  static bool Erase(State& next, Match matches) {
    for (size_t i = 0; i < next.items.size(); ++i) {
      if (!matches(i)) continue;
      next.items.erase(next.items.begin() + static_cast<std::ptrdiff_t>(i));
      next.tokens.erase(next.tokens.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return false;
  }

  // Applies change to a copy of the current value and publishes it unless another thread published first, in
  // which case the change is applied again to the newer value. A change that returns false publishes nothing.
  template <class Change>
  bool Replace(Change change) {
    std::shared_ptr<const State> current = state.load();
    for (;;) {
      auto next = std::make_shared<State>(*current);
      if (!change(*next)) return false;
      std::shared_ptr<const State> published = std::move(next);
      if (state.compare_exchange_weak(current, published)) return true;
    }
  }

  std::atomic<std::shared_ptr<const State>> state{std::make_shared<const State>()};
  std::atomic<Token> nextToken{1};
};

}  // namespace Velmora::Sdk
