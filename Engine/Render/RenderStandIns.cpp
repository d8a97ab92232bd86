#include "Engine/Render/RenderStandIns.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UMaterial)
SCRIPT_LAYOUT_EMPTY(UMaterial)
IMPLEMENT_CLASS(UModel)
BEGIN_SCRIPT_LAYOUT(UModel)
  SCRIPT_NATIVE(Zones)
END_SCRIPT_LAYOUT(UModel)

void UModel::Serialize(FArchive& Ar) {
  UPrimitive::Serialize(Ar);
  if (!Ar.IsLoading() && !Ar.IsSaving())
    for (FZoneProperties& Zone : Zones)
      Ar << *(UObject**)&Zone.ZoneActor;
}
