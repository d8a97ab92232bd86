// Stand-ins for destroying actors, until the level's spawn and destroy
// operations land: the level tick's calls compile and do nothing. Delete this
// file when ULevel::DestroyActor and ULevel::CleanupDestroyed are built.
#include "Engine/Game/Level.h"

UBOOL ULevel::DestroyActor(AActor* ThisActor, INT bNetForce) { return 0; }

void ULevel::CleanupDestroyed(INT bForce) {}
