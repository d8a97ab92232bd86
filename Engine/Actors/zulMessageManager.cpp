/*
 * Clears a given actor out of the message queue and the managed list. Each message loses its
 * direct references first; script is then asked whether that message should be told, and the
 * managed list is purged last.
 */
#include "Engine/Actors/zulMessageManager.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(AzulMessageManager)

BEGIN_SCRIPT_LAYOUT(AzulMessageManager)
  SCRIPT_PROPERTY(ManagedActors, 0)
  SCRIPT_PROPERTY(Messages, 0)
END_SCRIPT_LAYOUT(AzulMessageManager)

BEGIN_SCRIPT_EVENT(AzulMessageManager, ShouldCleanupMessage, 0)
  SCRIPT_PARM(Message, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulMessageManager, ShouldCleanupMessage)

namespace {

// Removes every element equal to Actor, last to first, keeping the order of
// the rest.
template <class T>
void RemoveEvery(TArray<T*>& Array, AActor* Actor) {
  // Going backwards keeps the index right, since a removal shifts only elements already visited.
  for (INT i = Array.Num() - 1; i >= 0; i--)
    if ((UObject*)Array(i) == (UObject*)Actor) Array.Remove(i);
}

}  // namespace

void AzulMessageManager::CleanupActorInMessages(AActor* Actor) {
  // The count is read on every step: script may change the queue.
  for (INT i = 0; i < Messages.Num(); i++) {
    UzulMessage* Message = Messages(i);
    if (!Message) continue;
    if (Message->MessageActor1 == Actor) Message->MessageActor1 = nullptr;
    if (Message->MessageActor2 == Actor) Message->MessageActor2 = nullptr;
    if (Message->MessageActor3 == Actor) Message->MessageActor3 = nullptr;
    RemoveEvery(Message->MessageActors, Actor);
    // The references are already gone when script runs, so the handler learns of the actor only
    // through the argument.
    if (eventShouldCleanupMessage(Message)) Message->eventActorWasDeleted(Actor);
  }
  RemoveEvery(ManagedActors, Actor);
}

UBOOL AzulMessageManager::eventShouldCleanupMessage(UzulMessage* Message) {
  // The return value starts at 0, which stays the answer if script sets none.
  AzulMessageManager_eventShouldCleanupMessage_Parms Parms{Message, 0};
  RaiseScriptEvent(this, ENGINE_ShouldCleanupMessage, &Parms);
  return Parms.ReturnValue;
}
