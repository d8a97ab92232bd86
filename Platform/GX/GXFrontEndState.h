// The front end's own view of its state: the files of the front end (Platform/GX)
// write the record through this; everyone else reads it through GXGetState.
#pragma once

#include "Platform/GX/GXState.h"

#include <cstdint>

extern GXState GState;

// Expands Count vertices of format Fmt from command-stream bytes and hands the
// primitive to the back end.
void GXDrawFromStream(uint8_t Primitive, uint32_t Fmt, const uint8_t* Stream, uint32_t Count);
