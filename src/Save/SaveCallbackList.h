#pragma once
// A multicast list of callbacks that may be subscribed to and unsubscribed from on any thread while another
// thread invokes it: every change builds a new list and swaps it in with a compare-and-swap, and Invoke runs
// over the list as it was when the call began.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

template <class... Args>
class SaveCallbackList {
 public:
  using Handler = std::function<void(Args...)>;
  // Identifies one subscription for Remove.
  using Token = uint64_t;

  // Adds a handler; returns the token that removes it.
  Token Add(Handler handler) {
    Token token = nextToken.fetch_add(1);
    Update([&](Entries& entries) { entries.emplace_back(token, handler); });
    return token;
  }
  // Removes the subscription; false when the token is not subscribed.
  bool Remove(Token token) {
    bool removed = false;
    Update([&](Entries& entries) {
      removed = false;
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first == token) {
          entries.erase(it);
          removed = true;
          break;
        }
      }
    });
    return removed;
  }
  // Drops every subscription.
  void Clear() { list.store(std::make_shared<const Entries>()); }
  // Number of subscriptions.
  size_t Count() const { return list.load()->size(); }
  // Runs every handler subscribed when the call began, in subscription order.
  void Invoke(Args... args) const {
    std::shared_ptr<const Entries> current = list.load();
    for (const auto& entry : *current) entry.second(args...);
  }

 private:
  using Entries = std::vector<std::pair<Token, Handler>>;

  template <class F>
  void Update(F change) {
    std::shared_ptr<const Entries> current = list.load();
    while (true) {
      auto next = std::make_shared<Entries>(*current);
      change(*next);
      std::shared_ptr<const Entries> replacement = std::move(next);
      if (list.compare_exchange_weak(current, replacement)) return;
    }
  }

  std::atomic<std::shared_ptr<const Entries>> list{std::make_shared<const Entries>()};
  std::atomic<Token> nextToken{1};
};

}  // namespace Velmora
