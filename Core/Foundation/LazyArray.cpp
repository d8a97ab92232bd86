/*
 * Defines the switch for deferred array loading; zero means load immediately.
 */
#include "Core/Foundation/LazyArray.h"

UBOOL GLazyLoad = 0;
