#include "LazyArray.h"

UBOOL GLazyLoad = 0;
