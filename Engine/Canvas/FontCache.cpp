#include "Engine/Canvas/FontCache.h"

FFontCache GFontCache;
