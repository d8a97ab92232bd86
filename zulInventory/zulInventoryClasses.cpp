// The zulInventory package's class list and lookup functions.
#include "zulInventory/zulInventoryClasses.h"

#include "Core/Object/Class.h"
#include "zulInventory/InstantFire.h"
#include "zulInventory/WeaponKinds.h"

// The array size is repeated in the header's extern declaration, so both change together.
const FNativeLookupFunc GzulInventoryNativeLookups[3] = {
    FindzulInventoryAInstantFireNative, FindzulInventoryAKettrowWeaponNative, FindzulInventoryAWeapDEMG42_Native};

// The returned 3 is a literal; keep it equal to the StaticClass calls above it.
INT RegisterzulInventoryClasses() {
  AInstantFire::StaticClass();
  AKettrowWeapon::StaticClass();
  AWeapDEMG42_::StaticClass();
  return 3;
}
