#pragma once
// Interface of every save object: a plain record stored as one container of the global save. The record
// also declares its persisted fields for record JSON (a static Fields visitor, see Sdk/Host/RecordJson.h).

namespace Velmora {

class ISaveObject {
 public:
  virtual ~ISaveObject() = default;
  // Called right before the object is written as JSON, so it can copy runtime state into its fields.
  virtual void Flush() = 0;
};

}  // namespace Velmora
