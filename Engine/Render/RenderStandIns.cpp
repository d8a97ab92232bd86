#include "Engine/Render/RenderStandIns.h"
