// Registration of the canvas.
#include "Engine/Canvas/Canvas.h"

#include "Core/Object/Class.h"

IMPLEMENT_CLASS(UCanvas)
