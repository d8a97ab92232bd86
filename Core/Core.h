// Everything of the core a subsystem usually needs.
#pragma once

#include "Foundation/CoreTypes.h"
#include "Foundation/Malloc.h"
#include "Foundation/MemUtils.h"
#include "Foundation/MathUtils.h"
#include "Foundation/CharUtils.h"
#include "Foundation/Random.h"
#include "Foundation/Archive.h"
#include "Foundation/CompactIndex.h"
#include "Foundation/Array.h"
#include "Foundation/String.h"
#include "Foundation/Map.h"
#include "Foundation/NameTypes.h"
#include "Foundation/MemStack.h"
#include "Foundation/MemCache.h"
#include "Foundation/MathTypes.h"
#include "Foundation/Name.h"
