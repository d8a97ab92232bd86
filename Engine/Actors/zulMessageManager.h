// The game's message manager: the actor whose script queues and dispatches
// game messages. Its native duty is to keep queued messages from referring to
// destroyed actors; AActor::Destroy calls it through the level info.
#pragma once

#include "Engine/Actors/EngineInterfaces.h"

struct AzulMessageManager_eventShouldCleanupMessage_Parms {
  UzulMessage* Message;
  UBOOL ReturnValue;
};

class AzulMessageManager : public AActor {
  DECLARE_CLASS(AzulMessageManager, AActor, 0, "Engine")

public:
  TArrayNoInit<AActor*> ManagedActors;  // actors the manager keeps track of
  TArrayNoInit<UzulMessage*> Messages;  // the queue

  virtual ~AzulMessageManager() { ConditionalDestroy(); }

  // Removes every reference to Actor from the queued messages (asking script
  // whether each message should hear of it) and from ManagedActors.
  virtual void CleanupActorInMessages(AActor* Actor);

  // The script's answer; false when it sets none or lacks the event.
  UBOOL eventShouldCleanupMessage(UzulMessage* Message);
};
