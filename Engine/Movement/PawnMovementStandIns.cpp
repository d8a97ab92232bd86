// The pawn's movement operations as least stand-ins until movement lands.
#include "Engine/Actors/Pawn.h"

// The speed limit of the pawn's current movement: its ground speed.
FLOAT APawn::GetMaxSpeed() { return GroundSpeed; }
