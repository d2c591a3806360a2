/*
 * Packs a text, a merge key and a priority into toast options under the Queue policy; an empty key
 * leaves the options' own default.
 */
#include "Sdk/Host/SdkToast.h"

#include "UI/Services/Toast/Toast.h"

namespace Velmora::Sdk {

void SdkToast::Show(const std::string& text, const std::string& mergeKey, int32_t priority) {
  if (text.empty()) return;
  Brindle::ToastOptions options;
  options.Duration = Duration;
  if (!mergeKey.empty()) options.MergeKey = mergeKey;
  options.Priority = priority;
  options.QueuePolicy = Brindle::ToastQueuePolicy::Queue;
  Brindle::Toast::Show(text, options);
}

}  // namespace Velmora::Sdk
