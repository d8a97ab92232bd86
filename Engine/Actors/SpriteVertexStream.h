// The vertex stream of one camera-facing quad (an actor's sprite): four
// vertices of position, colour and texture coordinates kept inside the stream.
// The actor's sprite drawing fills it; the render interface reads it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/VertexStream.h"

struct FSpriteVertex {
  FVector Position;
  FColor Color;
  FLOAT U, V;
};
static_assert(sizeof(FSpriteVertex) == 24, "position, colour and one pair of texture coordinates");

class FSpriteVertexStream : public FVertexStream {
public:
  FSpriteVertex Vertices[4];

  INT GetSize() override { return (INT)sizeof(Vertices); }
  INT GetStride() override { return (INT)sizeof(FSpriteVertex); }
  INT GetComponents(FVertexComponent* Components) override { return WriteComponents(Components); }
  // Position, diffuse colour and texture set 0: the components of every
  // stream of FSpriteVertex; returns 3.
  static INT WriteComponents(FVertexComponent* Components);
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;
};

// The global sprite stream (the fluid surface draws its texture through it).
extern FSpriteVertexStream Screen;
