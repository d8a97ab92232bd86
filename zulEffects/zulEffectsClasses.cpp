// The zulEffects package's class list and lookup functions.
#include "zulEffects/zulEffectsClasses.h"

#include "Core/Object/Class.h"
#include "zulEffects/ProjectorRelative.h"
#include "zulEffects/TankTrackDustEmitter.h"

// Ties the package's two effect classes to the object system: their native lookups are listed
// here, and registration touches each class's StaticClass and reports the count.
const FNativeLookupFunc GzulEffectsNativeLookups[2] = {FindzulEffectsAProjectorRelativeNative,
                                                       FindzulEffectsATankTrackDustEmitterNative};

INT RegisterzulEffectsClasses() {
  AProjectorRelative::StaticClass();
  ATankTrackDustEmitter::StaticClass();
  return 2;
}
