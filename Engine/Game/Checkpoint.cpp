// Checkpoints: the chosen actors of the running level written as property
// text, and read back into the loaded level.
#include "Engine/Game/GameEngine.h"

INT UGameEngine::ShouldCheckpointSaveActor(AActor* Actor) { return 0; }
void UGameEngine::SaveCheckpoint() {}
void UGameEngine::LoadCheckpoint() {}
