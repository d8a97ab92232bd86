// The base of the canvas batchers: a vertex stream of batched 2D primitives.
// The batcher operations come with the canvas batcher that derives from it;
// destroying one is destroying the vertex stream (a copy a render device
// still holds is dropped from its cache). Engine code may include it.
#pragma once

#include "Core/Foundation/VertexStream.h"

class FCanvasUtilBase : public FVertexStream {
public:
  ~FCanvasUtilBase() override = default;
};
