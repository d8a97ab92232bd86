// The pawn's anchor: the node it is known to stand at.
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"

void APawn::SetAnchor(UActorLite* NewAnchor) {
  Anchor = NewAnchor;
  if (NewAnchor) {
    AnchorSetTime = LevelInfo ? LevelInfo->ElapsedTime : 0.f;
    LastGoodAnchor = NewAnchor;
  }
}
