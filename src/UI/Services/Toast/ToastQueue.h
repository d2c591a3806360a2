#pragma once
// The rules of the toast service, apart from the scene objects that show it: at most three toasts on screen,
// a bounded priority queue of waiting ones, merging by key, pacing, fades and the stacked layout inside the
// safe area. Toast owns one and feeds it unscaled real time; tests drive it with their own clock, views and
// text measurer. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/Services/Toast/IToastView.h"
#include "UI/Services/Toast/ToastOptions.h"

namespace Brindle {

class IToastTextMeasurer;

class ToastQueue {
 public:
  // Turns the amount of a numeric message into its text.
  using AmountFormat = std::function<std::string(int64_t)>;
  // Makes a new view when the pool is empty; the queue owns every view it made.
  using ViewFactory = std::function<std::unique_ptr<IToastView>()>;

  static constexpr int MaxVisible = 3;
  static constexpr int MaxPending = 16;
  // Seconds between two toasts appearing.
  static constexpr double ShowInterval = 0.12;
  // Largest gap between stacked toasts, canvas units.
  static constexpr float StackGap = 12.0f;
  static constexpr float DefaultFontSize = 62.0f;

  // One message, waiting or shown. Times are seconds of the clock the queue is fed.
  struct Entry {
    std::string Text;
    ToastOptions Options;
    int64_t Amount = 0;
    // Present only for numeric messages.
    AmountFormat Format;
    double LastMerged = 0.0;
    double ShownAt = 0.0;
    double FadeOutAt = 0.0;
    // Absent while pending.
    IToastView* View = nullptr;
    // Background size from the last layout, canvas units.
    Kiln::Vector2 Size;
    // Centre from the last layout.
    Kiln::Vector2 Center;

    // The label's text: format(amount) for numeric entries, else the text.
    std::string DisplayText() const;
    // True for messages made by an amount and a format.
    bool IsNumeric() const { return static_cast<bool>(Format); }
  };

  // The safe area in root coordinates: lower-left corner and size, canvas units, y up.
  struct Area {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const Area&) const = default;
  };

  // The measurer must outlive the queue.
  ToastQueue(ViewFactory viewFactory, IToastTextMeasurer& measurer);
  ~ToastQueue();
  ToastQueue(const ToastQueue&) = delete;
  ToastQueue& operator=(const ToastQueue&) = delete;

  // Submits a text message at time now (seconds). The caller has already dropped blank texts.
  void SubmitText(std::string text, const ToastOptions& options, double now);
  // Submits a numeric message; format must not be empty.
  void SubmitAmount(int64_t amount, AmountFormat format, const ToastOptions& options, double now);

  // The per-frame step: fades and releases, at most one activation from the queue, and the layout in the
  // given safe area when something changed.
  void Step(double now, const Area& safeArea);

  // Empties the queue, releases every shown toast and resets the pacing.
  void HideAll();
  // Removes waiting and shown entries with that merge key (an empty key does nothing).
  void ClearByKey(const std::string& key);
  // Removes waiting and shown entries owned by that page (null: entries without an owner).
  void ClearByPage(const UIPage* page);

  // Forces a layout at the next step (scale changes).
  void MarkLayoutDirty() { layoutDirty = true; }
  // Reference pixels per unit of the toast canvas (100 by default); sets the corner sprite's scale.
  void SetReferencePixelsPerUnit(float value) { referencePixelsPerUnit = value; }

  // Shown entries, oldest first.
  const std::vector<std::shared_ptr<Entry>>& Visible() const { return visible; }
  // Waiting entries in arrival order.
  const std::vector<std::shared_ptr<Entry>>& Pending() const { return pending; }
  // Time before which nothing new appears from the queue (pacing).
  double NextShowTime() const { return nextShowTime; }
  // Views made so far (pooled ones included).
  size_t ViewsCreated() const { return views.size(); }

  // Seconds fully visible, fade-in and fade-out of an entry's options.
  static double HoldSeconds(const ToastOptions& options);
  static double FadeInSeconds(const ToastOptions& options);
  static double FadeOutSeconds(const ToastOptions& options);

 private:
  using EntryPtr = std::shared_ptr<Entry>;

  void Submit(EntryPtr entry, double now);
  EntryPtr FindMergeTarget(const std::vector<EntryPtr>& list, const Entry& incoming, double now) const;
  void Merge(Entry& target, const Entry& incoming, bool isVisible, double now);
  void Activate(const EntryPtr& entry, double now);
  void Release(size_t visibleIndex);
  IToastView* TakeView();
  void Layout(const Area& area);
  void Measure(Entry& entry, float safeWidth, float heightLimit);
  static size_t LowestPriorityIndex(const std::vector<EntryPtr>& list);

  ViewFactory viewFactory;
  IToastTextMeasurer& measurer;
  std::vector<EntryPtr> visible;
  std::vector<EntryPtr> pending;
  std::vector<EntryPtr> layoutOrder;
  std::vector<std::unique_ptr<IToastView>> views;
  std::vector<IToastView*> pool;
  Area lastSafeArea;
  bool layoutDirty = false;
  double nextShowTime = 0.0;
  float referencePixelsPerUnit = 100.0f;
};

}  // namespace Brindle
