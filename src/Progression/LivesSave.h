#pragma once
// The save record "Lives". Dates are in the binary date form of LivesDate. While a status is attached, the
// flush before every write copies the live counts and dates into the record; LifeLocked is written
// directly by the lock operations. Main thread only.

#include <cstdint>
#include <memory>

#include "Save/ISaveObject.h"

namespace Velmora {

class LivesStatus;

class LivesSave final : public ISaveObject {
 public:
  // The record's save name.
  static constexpr const char* SaveName = "Lives";

  // Lives on hand; -1 means a new record.
  int32_t LivesCount = -1;
  // A life is locked by a level in progress.
  bool LifeLocked = false;
  // Date of the next life.
  int64_t NewLifeDateBinary = 0;
  // An infinite period was running.
  bool InfiniteLives = false;
  // End of the infinite period.
  int64_t InfiniteLivesDateBinary = 0;

  // The status to copy from at flush (not stored; nullptr detaches).
  void AttachStatus(std::shared_ptr<LivesStatus> status) { attached = std::move(status); }
  // Copies the attached status into the record.
  void Flush() override;

  template <class V>
  static void Fields(V& v, LivesSave& self) {
    v("LivesCount", self.LivesCount);
    v("LifeLocked", self.LifeLocked);
    v("NewLifeDateBinary", self.NewLifeDateBinary);
    v("InfiniteLives", self.InfiniteLives);
    v("InfiniteLivesDateBinary", self.InfiniteLivesDateBinary);
  }

 private:
  std::shared_ptr<LivesStatus> attached;
};

}  // namespace Velmora
