// Everything of the core a subsystem usually needs.
#pragma once

#include "Foundation/CoreTypes.h"
#include "Foundation/Malloc.h"
#include "Foundation/Archive.h"
#include "Foundation/CompactIndex.h"
#include "Foundation/NameTypes.h"
#include "Foundation/MemStack.h"
#include "Foundation/MemCache.h"
