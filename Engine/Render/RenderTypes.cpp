#include "Engine/Render/RenderTypes.h"
