/*
 * Serializes the package-loadable render resources and gives shader instances their ids from their
 * shader objects' names. Each Serialize runs its parent's first, so an object's data goes from
 * UObject's part outwards to the subclass's array. The order of these calls is the stored format:
 * moving or adding one shifts every value read after it.
 */
#include "Engine/Render/RenderResource.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/ShaderIDs.h"
#include "Engine/Render/ShaderMaterial.h"

IMPLEMENT_CLASS(URenderResource)
IMPLEMENT_CLASS(UVertexStreamBase)
IMPLEMENT_CLASS(UVertexStreamVECTOR)
IMPLEMENT_CLASS(UVertexStreamCOLOR)
IMPLEMENT_CLASS(UVertexStreamUV)
IMPLEMENT_CLASS(UVertexBuffer)
IMPLEMENT_CLASS(UVertexStreamPosNormTex)
IMPLEMENT_CLASS(UIndexBuffer)
IMPLEMENT_CLASS(USkinVertexBuffer)

BEGIN_SCRIPT_LAYOUT(URenderResource)
  SCRIPT_NATIVE(Revision)
END_SCRIPT_LAYOUT(URenderResource)
BEGIN_SCRIPT_LAYOUT(UVertexStreamBase)
  SCRIPT_NATIVE(StreamType)
END_SCRIPT_LAYOUT(UVertexStreamBase)
BEGIN_SCRIPT_LAYOUT(UVertexStreamVECTOR)
  SCRIPT_NATIVE(Data)
END_SCRIPT_LAYOUT(UVertexStreamVECTOR)
BEGIN_SCRIPT_LAYOUT(UVertexStreamCOLOR)
  SCRIPT_NATIVE(Data)
END_SCRIPT_LAYOUT(UVertexStreamCOLOR)
BEGIN_SCRIPT_LAYOUT(UVertexStreamUV)
  SCRIPT_NATIVE(Data)
END_SCRIPT_LAYOUT(UVertexStreamUV)
BEGIN_SCRIPT_LAYOUT(UVertexBuffer)
  SCRIPT_NATIVE(Data)
END_SCRIPT_LAYOUT(UVertexBuffer)
BEGIN_SCRIPT_LAYOUT(UVertexStreamPosNormTex)
  SCRIPT_NATIVE(Data)
END_SCRIPT_LAYOUT(UVertexStreamPosNormTex)
BEGIN_SCRIPT_LAYOUT(UIndexBuffer)
  SCRIPT_NATIVE(Indices)
END_SCRIPT_LAYOUT(UIndexBuffer)
BEGIN_SCRIPT_LAYOUT(USkinVertexBuffer)
  SCRIPT_NATIVE(Vertices)
END_SCRIPT_LAYOUT(USkinVertexBuffer)

FVertexShader::FVertexShader(UZulVertexShader* Shader, INT InVariant)
    : FShader(RRT_VertexShader, Shader, nullptr),
      ShaderId(Shader ? GetShaderIDFromName(Shader->ShaderName) : 0),
      Variant(InVariant) {}

FPixelShader::FPixelShader(UZulPixelShader* Shader)
    : FShader(RRT_PixelShader, nullptr, Shader), ShaderId(Shader ? GetShaderIDFromName(Shader->ShaderName) : 0) {}

void URenderResource::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // The word is read only to step past it; otherwise the next field of an old package, such as
  // ItemSize, would take its value. Saving never writes it.
  if (Ar.IsLoading() && Ar.LicenseeVer() < 9) {
    INT Dropped = 0;
    Ar << Dropped;
  }
}

void UVertexStreamBase::Serialize(FArchive& Ar) {
  URenderResource::Serialize(Ar);
  // Loading replaces the ItemSize and StreamType that the subclass's constructor set. GetDataSize
  // multiplies by sizeof(T), so a differing stored ItemSize doesn't affect it.
  Ar << ItemSize << StreamFlags << StreamType;
}

FArchive& operator<<(FArchive& Ar, FColorHack& Color) {
  // Going through a copy leaves Color untouched on saving: memory bytes 10, 20, 30, 40 are written
  // as 20, 30, 40, 10, and loading turns them back.
  BYTE File[4] = {Color.Bytes[1], Color.Bytes[2], Color.Bytes[3], Color.Bytes[0]};
  Ar.Serialize(File, 4);
  if (Ar.IsLoading()) {
    Color.Bytes[1] = File[0];
    Color.Bytes[2] = File[1];
    Color.Bytes[3] = File[2];
    Color.Bytes[0] = File[3];
  }
  return Ar;
}

namespace {
// N is deduced from the array, so the stored word count follows the struct's declaration.
template <INT N>
FArchive& SerializeWords(FArchive& Ar, DWORD (&Values)[N]) {
  for (DWORD& Value : Values)
    Ar << Value;
  return Ar;
}
}  // namespace

FArchive& operator<<(FArchive& Ar, FPosNormTexData& Data) { return SerializeWords(Ar, Data.Values); }
FArchive& operator<<(FArchive& Ar, FUntransformedVertex& Data) { return SerializeWords(Ar, Data.Values); }
FArchive& operator<<(FArchive& Ar, FSkinVertex& Data) { return SerializeWords(Ar, Data.Values); }

void UIndexBuffer::Serialize(FArchive& Ar) {
  URenderResource::Serialize(Ar);
  Ar << Indices;
}

void USkinVertexBuffer::Serialize(FArchive& Ar) {
  URenderResource::Serialize(Ar);
  Ar << Vertices;
}
