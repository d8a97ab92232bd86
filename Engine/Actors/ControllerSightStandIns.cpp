// The sight operations the controller's tick calls, until sight lands with
// the controller's sight natives: neither does anything yet.
#include "Engine/Actors/Controller.h"

void AController::CheckEnemyVisible() {}
void AController::ShowSelf() {}
