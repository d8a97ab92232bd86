/*
 * Stores, loads and frees the convex volume's faces, edges and box, base data first on saving and
 * last on teardown.
 */
#include "Engine/Movement/ConvexVolume.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UConvexVolume)
BEGIN_SCRIPT_LAYOUT(UConvexVolume)
  SCRIPT_NATIVE(VolumeBox)
END_SCRIPT_LAYOUT(UConvexVolume)

void UConvexVolume::Serialize(FArchive& Ar) {
  UPrimitive::Serialize(Ar);
  Ar << Faces << Edges << VolumeBox;
}

void UConvexVolume::Destroy() {
  Faces.Empty();
  Edges.Empty();
  UPrimitive::Destroy();
}
