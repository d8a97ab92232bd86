// The latent-action numbers of the controller's moves (each poll's own native
// number) and the state frame's latent slot, shared by the latent moves and
// the route natives that end or test a move, and the rule that cuts a Sleep
// short, which game actors that wait in Sleep share.
#pragma once

#include "Core/Object/Object.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"

namespace ControllerLatent {

constexpr INT NATIVE_PollSleep = 384;
constexpr INT NATIVE_PollMoveTo = 501;
constexpr INT NATIVE_PollMoveToward = 503;
constexpr INT NATIVE_PollFinishRotation = 509;
constexpr INT NATIVE_PollWaitToSeeEnemy = 511;
constexpr INT NATIVE_PollWaitForLanding = 528;

inline void SetLatentAction(UObject* Object, INT Action) {
  if (FStateFrame* Frame = Object->GetStateFrame())
    Frame->LatentAction = Action;
}

inline INT LatentAction(const UObject* Object) {
  const FStateFrame* Frame = Object->GetStateFrame();
  return Frame ? Frame->LatentAction : 0;
}

// Ends Actor's Sleep at its next poll; nothing when its state code is in no
// Sleep.
inline void StopWaiting(AActor* Actor) {
  if (LatentAction(Actor) == NATIVE_PollSleep)
    Actor->LatentSeconds = -1.f;
}

}  // namespace ControllerLatent
