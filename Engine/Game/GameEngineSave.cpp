// Save games: the current level written as a package into a numbered slot of
// the save path, with the slot's copies of the stack of pushed levels.
#include "Engine/Game/GameEngine.h"

void UGameEngine::SaveGame(INT Slot) {}
INT UGameEngine::SaveGameExists(INT Slot) { return 0; }
INT UGameEngine::SaveGameDelete(INT Slot) { return 0; }
