#pragma once
// One stored save object of the global save: its key hash, its record JSON as of the last flush, and the live
// object once a system asked for it. A container without a live object never touches its json, so data that
// nobody asks for during a run survives every save byte for byte.
//
// Ownership: the container shares its live object with whoever fetched it (std::shared_ptr). Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "Engine/Errors.h"
#include "Save/ISaveObject.h"
#include "Base/RecordJson.h"

namespace Velmora {

class SavedDataContainer {
 public:
  // A container read from storage: no live object, Restored false.
  SavedDataContainer(int32_t hash, std::string json) : hash(hash), json(std::move(json)) {}

  // A container for a new live object: Restored true, json empty until the first flush.
  template <class T>
  SavedDataContainer(int32_t hash, std::shared_ptr<T> object) : hash(hash) {
    Attach(std::move(object));
  }

  // Key hash of the object's unique name (persisted).
  int32_t hash = 0;
  // Record JSON of the object as of the last flush (persisted).
  std::string json;
  // True once the live object is the source of this container's json (persisted, ignored at load).
  bool Restored = false;

  // Flushes the live object (if any) and, when Restored, rewrites json from it.
  void Flush();
  // Replaces json (the live object, if any, stays).
  void SetJson(std::string text) { json = std::move(text); }
  // The live object, or nullptr.
  ISaveObject* SaveObject() const { return object.get(); }
  // True when a live object exists.
  bool HasLiveObject() const { return object != nullptr; }
  // Record JSON of the live object without flushing it ("" when there is none); the diagnostic text form.
  std::string LiveObjectText() const { return writeJson ? writeJson() : std::string(); }

  // Makes a new T read from json the live object (Restored true). Empty json gives a default T. A json that
  // cannot be read as T raises Kiln::FormatError with the reader's text and leaves the container unchanged.
  template <class T>
  std::shared_ptr<T> Restore() {
    auto fresh = std::make_shared<T>();
    if (!json.empty()) Sdk::RecordJson::Overwrite(json, *fresh);
    Attach(fresh);
    return fresh;
  }

  // Reads json into the live object in place: fields present in json replace the object's values, the others
  // keep theirs, so every holder of the object sees the new values. json stays until the next flush. Raises
  // Kiln::FormatError (object untouched) when json is not an object, Kiln::InvalidOperationError without a
  // live object.
  void OverwriteLive(std::string_view text) {
    if (!object) throw Kiln::InvalidOperationError("save object " + std::to_string(hash) + " has no live object");
    overwriteJson(text);
  }

  // The live object as T. Raises Kiln::InvalidOperationError when the live object is another type (a
  // programming error: two systems use one key for different records); nullptr when there is none.
  template <class T>
  std::shared_ptr<T> As() const {
    if (!object) return nullptr;
    if (type != std::type_index(typeid(T))) {
      throw Kiln::InvalidOperationError("save object " + std::to_string(hash) + " is a " + type.name() +
                                        ", not a " + typeid(T).name());
    }
    return std::static_pointer_cast<T>(object);
  }

 private:
  template <class T>
  void Attach(std::shared_ptr<T> live) {
    static_assert(std::is_base_of_v<ISaveObject, T>, "save objects implement ISaveObject");
    T* raw = live.get();
    writeJson = [raw] { return Sdk::RecordJson::Write(*raw); };
    overwriteJson = [raw](std::string_view text) { Sdk::RecordJson::Overwrite(text, *raw); };
    type = std::type_index(typeid(T));
    object = std::move(live);
    Restored = true;
  }

  std::shared_ptr<ISaveObject> object;
  std::function<std::string()> writeJson;
  std::function<void(std::string_view)> overwriteJson;
  std::type_index type = std::type_index(typeid(void));
};

}  // namespace Velmora
