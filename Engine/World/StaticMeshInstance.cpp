/*
 * Stores, loads and bakes the static light that a placed mesh carries per vertex. Serialize turns
 * the stored colours into a fresh stream and then handles the light records;
 * CalculateStaticMeshLighting refills the same stream from those records and notes in each whether
 * its light went in. Loading, saving and baking all exchange red and blue, since the stream's byte
 * order differs from FColor's. A bake needs the per-vertex stream and does nothing once a single
 * colour has taken its place.
 */
#include "Engine/World/StaticMeshInstance.h"

#include <utility>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/World/StaticMesh.h"

IMPLEMENT_CLASS(UStaticMeshInstance)
BEGIN_SCRIPT_LAYOUT(UStaticMeshInstance)
  SCRIPT_NATIVE(bColorsChecked)
END_SCRIPT_LAYOUT(UStaticMeshInstance)

namespace {

// Exchanges the first and third bytes: file order to memory order and back.
FColor Exchanged(FColor C) {
  std::swap(C.R, C.B);
  return C;
}

}  // namespace

FArchive& operator<<(FArchive& Ar, FStaticMeshLightInfo& L) {
  return Ar << *(UObject**)&L.LightActor << L.VisibilityBits << L.Applied;
}

FStaticMeshInstanceColorStream* UStaticMeshInstance::GetVertexColors() const {
  return dynamic_cast<FStaticMeshInstanceColorStream*>(ColorStream);
}

void UStaticMeshInstance::Destroy() {
  if (ColorStream) {
    ColorStream->Empty();
    delete ColorStream;
    ColorStream = nullptr;
  }
  UObject::Destroy();
}

void UStaticMeshInstance::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // Saving works on a copy, so the live stream keeps its memory order. An absent or collapsed
  // stream is saved as an empty array.
  TArray<FColor> Colors;
  if (!Ar.IsLoading())
    if (FStaticMeshInstanceColorStream* Stream = GetVertexColors())
      for (INT v = 0; v < Stream->Vertices.Num(); v++)
        Colors.AddItem(Exchanged(Stream->Vertices(v)));
  Ar << Colors;
  // The word has to be consumed, or LightInfos would be read from the wrong position.
  if (Ar.LicenseeVer() < 9) {
    INT Dropped = 0;
    Ar << Dropped;
  }
  // After an archive error the previous stream stays in place.
  if (Ar.IsLoading() && !Ar.GetError()) {
    FStaticMeshInstanceColorStream* Stream = new FStaticMeshInstanceColorStream;
    for (INT v = 0; v < Colors.Num(); v++)
      Colors(v) = Exchanged(Colors(v));
    Stream->Vertices = Colors;
    Stream->IncRevision();
    if (ColorStream)
      delete ColorStream;
    ColorStream = Stream;
  }
  Ar << LightInfos;
}

void CalculateStaticMeshLighting(UStaticMesh* Mesh, UStaticMeshInstance* Instance, FDynamicActor* Record) {
  FStaticMeshInstanceColorStream* Stream = Instance ? Instance->GetVertexColors() : nullptr;
  if (!Mesh || !Stream || !Record || !Mesh->NormalStream_ORB.Vertices.Num())
    return;
  const INT Num = Min(Stream->Vertices.Num(), Mesh->VertexStream.Vertices.Num());
  // Covers the whole stream, even past Num, so that a repeated bake does not add to the old sums.
  for (INT v = 0; v < Stream->Vertices.Num(); v++)
    Stream->Vertices(v) = FColor(0, 0, 0, 0);
  Stream->IncRevision();
  FMemMark Mark(GMem);
  FLOAT* Normals = nullptr;
  const INT NumNormals = Mesh->NormalStream_ORB.Vertices.Num();
  for (INT i = 0; i < Instance->LightInfos.Num(); i++) {
    FStaticMeshLightInfo& Info = Instance->LightInfos(i);
    Info.Applied = 0;
    FDynamicLight* Light = Info.LightActor ? Info.LightActor->GetLightRenderData() : nullptr;
    if (!Light || Light->Dynamic || Light->Changed)
      continue;
    // Decoded for the first light that is baked and reused for the later ones.
    if (!Normals)
      Normals = Mesh->DecodeNormalStream();
    const FLOAT Scale = 0.5f * (Record->Actor ? Record->Actor->LightingScale : 1.f);
    // The bits name vertices in order, least significant bit first; an
    // array shorter than the mesh reaches no vertex past its end.
    for (INT v = 0; v < Num && v / 8 < Info.VisibilityBits.Num(); v++) {
      // Vertex 10, for example, is bit 2 of byte 1.
      if (!(Info.VisibilityBits(v / 8) & (1 << (v % 8))) || v >= NumNormals)
        continue;
      const FVector P = Record->LocalToWorld.TransformFVector(Mesh->VertexStream.Vertices(v));
      const FVector N =
          Record->LocalToWorld.TransformNormal(FVector(Normals[v * 3], Normals[v * 3 + 1], Normals[v * 3 + 2]))
              .SafeNormal();
      const FLOAT I = Light->SampleIntensity(P, N);
      const FColor Added(FPlane(Light->Color.X * Scale * I, Light->Color.Y * Scale * I,
                                Light->Color.Z * Scale * I, 1.f));
      // Added is in FColor's own order and the stream is red first, hence the exchange before the
      // sum.
      Stream->Vertices(v) += Exchanged(Added);
    }
    Info.Applied = 1;
  }
  Mark.Pop();
  // Runs last because each added light also brings an alpha of its own, which the mesh's alpha
  // replaces.
  const INT NumAlphas = Min(Num, Mesh->ColorStream.Vertices.Num());
  for (INT v = 0; v < NumAlphas; v++)
    Stream->Vertices(v).A = Mesh->ColorStream.Vertices(v).A;
}
