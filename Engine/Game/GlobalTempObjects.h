// The global temporary-objects root: the list of global references to objects
// that native code makes on demand (function-static references the object
// system does not see). Every garbage collection, and every other pass that
// neither loads nor saves, sets each registered reference to none and empties
// the list, so no global reference outlives an object the collection frees;
// the owner makes the object again at its next use and registers again.
#pragma once

#include "Core/Object/Object.h"

class UGlobalTempObjects : public UObject {
  DECLARE_CLASS(UGlobalTempObjects, UObject, CLASS_Transient, "Engine")

public:
  TArrayNoInit<UObject**> GlobalObjects;

  // Adds the object to the root set, so collection always keeps (and
  // serializes) it. The class default object is not rooted: it is no object
  // of the object table.
  UGlobalTempObjects();
  ~UGlobalTempObjects() override;

  // Registers the address of a global reference, right after the object in it
  // was made. The same address may be registered twice.
  void AddGlobalObject(UObject** Address);

  // The object part; then, unless the archive loads or saves, the clearing.
  void Serialize(FArchive& Ar) override;
  // The object part, then the clearing.
  void Destroy() override;

private:
  // Every registered reference to none, the list emptied.
  void ClearGlobalObjects();
};

// The one temporary-objects root; made by the engine's start-up, null before.
extern UGlobalTempObjects* GGlobalTempObjects;
