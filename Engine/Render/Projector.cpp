// Registration of the projector actor.
#include "Engine/Render/Projector.h"

#include "Core/Object/Class.h"

IMPLEMENT_CLASS(AProjector)
