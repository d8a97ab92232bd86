/*
 * Supplies sprite vertices as position, colour and one texture coordinate pair, either copied out
 * or read in place; the caller's component array needs room for three entries.
 */
#include "Engine/Actors/SpriteVertexStream.h"

#include "Core/Foundation/MemUtils.h"

FSpriteVertexStream Screen;

INT FSpriteVertexStream::WriteComponents(FVertexComponent* Components) {
  Components[0] = FVertexComponent{CT_Float3, FVF_Position};
  Components[1] = FVertexComponent{CT_Color, FVF_Diffuse};
  Components[2] = FVertexComponent{CT_Float2, FVF_TexCoord0};
  return 3;
}

void FSpriteVertexStream::GetStreamData(void* Dest) { appMemcpy(Dest, Vertices, sizeof(Vertices)); }

void* FSpriteVertexStream::GetStaticData() {
  // The flush precedes handing out the pointer, because the reader then uses the array itself.
  appMemFlush(Vertices, sizeof(Vertices));
  return Vertices;
}
