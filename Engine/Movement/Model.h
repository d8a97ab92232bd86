// The BSP model as the movement code knows it; the class and its records are
// declared with its stored form in Engine/Render/Model.h. Engine code may
// include it.
#pragma once

#include "Engine/Render/Model.h"
