// The engine's pre-built event names.
#include "Engine/Actors/EngineNames.h"

#include "Core/Object/ObjectFlags.h"

// The name list is expanded twice with different meanings of this macro: here it defines one
// global FName per event.
#define ENGINE_EVENT_NAME(Name) FName ENGINE_##Name;
ENGINE_EVENT_NAMES
#undef ENGINE_EVENT_NAME

void InitEngineEventNames() {
// Second meaning: for ActorWasDeleted it assigns FName("ActorWasDeleted") to
// ENGINE_ActorWasDeleted, then flags it RF_Native. Events raised through these globals need this
// to have run first.
#define ENGINE_EVENT_NAME(Name)        \
  ENGINE_##Name = FName(#Name);        \
  ENGINE_##Name.SetFlags(RF_Native);
  ENGINE_EVENT_NAMES
#undef ENGINE_EVENT_NAME
}
