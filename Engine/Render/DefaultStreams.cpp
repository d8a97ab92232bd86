/*
 * Builds and frees a set of shared vertex streams, each holding one constant value for a
 * component. The pointers are null until AllocStreamGlobals runs and again after
 * FreeStreamGlobals, so code that binds a stream must run between the two. AllocStreamGlobals
 * overwrites the pointers without looking at them, so each call needs a FreeStreamGlobals before
 * the next.
 */
#include "Engine/Render/DefaultStreams.h"

FStridelessPositionStream* GStridelessPositionStream = nullptr;
FStridelessNormalStream* GStridelessNormalStream = nullptr;
FStridelessTangentStream* GStridelessTangentStream = nullptr;
FStridelessBinormalStream* GStridelessBinormalStream = nullptr;
FStridelessDiffuseStream* GStridelessDiffuseStream = nullptr;
FStridelessSpecularStream* GStridelessSpecularStream = nullptr;
FStridelessTexcoordStream* GStridelessTexcoordStreams[4] = {};

// The entries follow the member order of FBeamVertex: 12 bytes of position, 4 of colour and 8 of
// coordinates make its 24. Components needs room for three entries.
INT FBeamVertex::GetComponents(FVertexComponent* Components) {
  Components[0] = FVertexComponent{CT_Float3, FVF_Position};
  Components[1] = FVertexComponent{CT_Color, FVF_Diffuse};
  Components[2] = FVertexComponent{CT_Float2, FVF_TexCoord0};
  return 3;
}

FStridelessPositionStream::FStridelessPositionStream()
    : TStridelessVertexStream(CT_Float3, FVF_Diffuse, FDefaultVertexPosition{FVector(0.f, 0.f, 0.f)}) {}
// Normal Z, tangent X and binormal Y together form one orthogonal basis, so the three values must
// change together.
FStridelessNormalStream::FStridelessNormalStream()
    : TStridelessVertexStream(CT_Float3, FVF_Normal, FDefaultVertexNormal{FVector(0.f, 0.f, 1.f)}) {}
FStridelessTangentStream::FStridelessTangentStream()
    : TStridelessVertexStream(CT_Float3, FVF_Tangent, FDefaultVertexNormal{FVector(1.f, 0.f, 0.f)}) {}
FStridelessBinormalStream::FStridelessBinormalStream()
    : TStridelessVertexStream(CT_Float3, FVF_Binormal, FDefaultVertexNormal{FVector(0.f, 1.f, 0.f)}) {}
FStridelessDiffuseStream::FStridelessDiffuseStream()
    : TStridelessVertexStream(CT_Color, FVF_Diffuse, FColor(0, 0, 0, 255)) {}
FStridelessSpecularStream::FStridelessSpecularStream()
    : TStridelessVertexStream(CT_Color, FVF_Specular, FColor(0, 0, 0, 255)) {}
// Adding Index relies on the texture-coordinate functions having consecutive values.
FStridelessTexcoordStream::FStridelessTexcoordStream(INT Index)
    : TStridelessVertexStream(CT_Float2, EFixedVertexFunction(FVF_TexCoord0 + Index), FDefaultVertexUV{0.f, 0.f}) {}

void AllocStreamGlobals() {
  GStridelessPositionStream = new FStridelessPositionStream();
  GStridelessNormalStream = new FStridelessNormalStream();
  GStridelessTangentStream = new FStridelessTangentStream();
  GStridelessBinormalStream = new FStridelessBinormalStream();
  GStridelessDiffuseStream = new FStridelessDiffuseStream();
  GStridelessSpecularStream = new FStridelessSpecularStream();
  for (INT i = 0; i < 4; i++)
    GStridelessTexcoordStreams[i] = new FStridelessTexcoordStream(i);
}

namespace {
template <class T>
void DeleteStream(T*& Stream) {
  // The reference parameter lets the global itself be cleared. Deleting null does nothing, so
  // FreeStreamGlobals may run twice or before any stream exists.
  delete Stream;
  Stream = nullptr;
}
}  // namespace

void FreeStreamGlobals() {
  DeleteStream(GStridelessPositionStream);
  DeleteStream(GStridelessNormalStream);
  DeleteStream(GStridelessTangentStream);
  DeleteStream(GStridelessBinormalStream);
  DeleteStream(GStridelessDiffuseStream);
  DeleteStream(GStridelessSpecularStream);
  for (FStridelessTexcoordStream*& Stream : GStridelessTexcoordStreams)
    DeleteStream(Stream);
}
