/*
 * Draws a whole static mesh for the particles that the base emitter spawns and moves. Initialize
 * measures the mesh into MeshExtent, and UpdateParticles uses it to widen the bounding box the
 * base update has just left. RenderParticles gathers lights around that box, binds the mesh's
 * streams once, then walks sections outside and particles inside, with ParticleTransform giving
 * the matrix of a draw. The overrides call the base method first, because they read or replace
 * what it sets.
 */
#include "Engine/World/MeshEmitter.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Animation/SkeletalRender.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/ParticleDraw.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshRender.h"

IMPLEMENT_CLASS(UMeshEmitter)
BEGIN_SCRIPT_LAYOUT(UMeshEmitter)
  SCRIPT_PROPERTY(StaticMesh, 0)
  SCRIPT_BOOL(MeshFlags, bUseLighting, UMeshEmitter::bUseLighting, 0)
  SCRIPT_PROPERTY(MeshExtent, CPF_Transient)
END_SCRIPT_LAYOUT(UMeshEmitter)

void UMeshEmitter::Initialize(INT Max) {
  // The base call sets ActiveExtentMultiplier to the plain ExtentMultiplier when Max is at least
  // 1, so the mesh-sized value has to be written after it.
  UParticleEmitter::Initialize(Max);
  if (StaticMesh) {
    const FBox& B = StaticMesh->BoundingBox;
    const FVector Larger(::Max(B.Min.X, B.Max.X), ::Max(B.Min.Y, B.Max.Y), ::Max(B.Min.Z, B.Max.Z));
    // The larger corner minus the centre is half the box: X from -10 to 30 gives 30 - 10 = 20.
    // Without a mesh the earlier extent stays.
    MeshExtent = Larger - (B.Min + B.Max) * 0.5f;
  }
  ActiveExtentMultiplier = ExtentMultiplier * MeshExtent;
}

void UMeshEmitter::PostEditChange() {
  UParticleEmitter::PostEditChange();
  // The base call rebuilds the pool just for a changed size or bResetAfterChange. A new mesh
  // changes neither, so the rebuild is done here too.
  CleanUp();
  Initialize(MaxParticles);
}

INT UMeshEmitter::UpdateParticles(FLOAT DeltaTime) {
  const INT Result = UParticleEmitter::UpdateParticles(DeltaTime);
  const FRangeVector& R = StartSizeRange;
  // With bUniformSize GetStartSize draws from X alone, so Y and Z must not widen the box.
  FLOAT S = (EmitterFlags2 & bUniformSize) ? R.X.GetMax() : Max3(R.X.GetMax(), R.Y.GetMax(), R.Z.GetMax());
  S *= MaxSizeScale;
  // Twice the half extent covers a box spun about its centre, whose corners reach at most 1.73
  // times its largest half side. With S = 3 and an extent of 20 the box grows by 120 on both
  // sides; a pivot offset of length 10 adds 30.
  FLOAT Grow = 2.f * S * MeshExtent.GetMax();
  if (Owner)
    Grow += S * Owner->PivotOffset.Size();
  BoundingBox.Min -= FVector(Grow, Grow, Grow);
  BoundingBox.Max += FVector(Grow, Grow, Grow);
  return Result;
}

FMatrix UMeshEmitter::ParticleTransform(const FParticle& P) {
  const FVector Pivot = Owner ? Owner->PivotOffset : FVector(0.f, 0.f, 0.f);
  FMatrix W = FScaleMatrix(P.Size);
  // The pivot is scaled like the vertices and taken off before the spin, so the mesh turns about
  // its pivot. With pivot X 10 and size 2, the vertex at 10 goes to 20 - 20 = 0, the particle's
  // location.
  const FVector Shift = -Pivot * P.Size;
  W.M[3][0] = Shift.X;
  W.M[3][1] = Shift.Y;
  W.M[3][2] = Shift.Z;
  if (EmitterFlags & bSpinParticles) {
    FVector Spin;
    // The start spin is drawn again from the particle's seed, so it comes out the same in each
    // frame without being stored.
    GetStartSpin(P.Seed, Spin);
    const FVector A = Spin + P.Time * P.SpinRate;
    W = W * FRotationMatrix(FRotator(appFastTruncate(A.Y), appFastTruncate(A.X), appFastTruncate(A.Z)));
  }
  W.M[3][0] += P.Location.X;
  W.M[3][1] += P.Location.Y;
  W.M[3][2] += P.Location.Z;
  // In the relative system the particle's location is in the actor's frame, so the rotation must
  // come before the actor's location is added.
  if (CoordinateSystem == 1 && Owner) {
    W = W * FRotationMatrix(Owner->Rotation);
    W.M[3][0] += Owner->Location.X;
    W.M[3][1] += Owner->Location.Y;
    W.M[3][2] += Owner->Location.Z;
  }
  return W;
}

INT UMeshEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                  FRenderInterface* RI) {
  // Called before the early return, so the emitter counts as drawn even when there is no mesh to
  // show.
  UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI);
  UStaticMesh* Mesh = StaticMesh;
  if (!Mesh || Mesh->VertexStream.Vertices.Num() == 0 || ActiveParticles == 0)
    return 0;

  // Lighting: the view's lights when asked for and the viewport is lit.
  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  const UBOOL bLit = (MeshFlags & bUseLighting) && Viewport && Viewport->IsLit();
  g_NumLights = 0;
  g_SunlightColor[0] = FPlane(0.f, 0.f, 0.f, 0.f);
  const FVector Corners[2] = {BoundingBox.Min, BoundingBox.Max};
  const FSphere LightSphere(Corners, 2);
  if (bLit) {
    // This changes the actor itself, and the flag is not put back after the draw.
    if (Owner)
      Owner->ActorFlags2 &= ~AActor::bUnlit;
    FColor Ambient = DynActor ? DynActor->AmbientColor : FColor(0, 0, 0, 0);
    Ambient.R /= 2;
    Ambient.G /= 2;
    Ambient.B /= 2;
    RI->SetAmbientLight(Ambient);
    // Without an owner the brightness starts at 0 and is raised to MinBrightness.
    const FLOAT Brightness =
        Clamp(Owner ? FloorLightBrightness(Owner->LightingColor) : 0.f, MinBrightness, 1.f);
    for (TList<FDynamicLight*>* L = Lights; L; L = L->Next)
      SetLightForVertexShader(L->Element, LightSphere, Brightness);
  } else {
    RI->SetAmbientLight(FColor(0, 0, 0, 0));
  }

  // Streams: positions, normals, colours, the one-colour stream, the
  // coordinate sets the materials need, tangents.
  BYTE Mask = 3;
  for (INT i = 0; i < Mesh->Materials.Num(); i++)
    if (UMaterial* Skin = Mesh->GetSkin(Owner, i))
      Mask |= (BYTE)Skin->RequiredUVStreams();
  FVertexStreamMap Streams;
  auto Add = [&](FVertexStream* Stream) {
    if (Stream && Streams.NumStreams < FVertexStreamMap::MaxStreams)
      Streams.Streams[Streams.NumStreams++] = Stream;
  };
  Add(&Mesh->VertexStream);
  Add(&Mesh->NormalStream_ORB);
  Add(&Mesh->ColorStream);
  Add(GStridelessDiffuseStream);
  AddStaticMeshUVStreams(Mesh, Mask, Streams);
  if (Mesh->TangentStream.Vertices.Num())
    Add(&Mesh->TangentStream);
  RI->SetVertexStreams(Streams);
  RI->SetIndexBuffer(&Mesh->IndexBuffer, 0);

  const FParticleZoneTint ZoneTint(this);
  INT Drawn = 0;
  for (INT s = 0; s < Mesh->Sections.Num(); s++) {
    FStaticMeshSection& Section = Mesh->Sections(s);
    if (Section.NumPrimitives == 0)
      continue;
    UMaterial* Material = StaticMeshSectionMaterial(Mesh, Owner, s);
    if (!Material)
      continue;
    RI->SetMaterial(1, Material);
    // The costly state is committed once per section. The shader constants are left out because
    // they change with the particle and are committed in the inner loop.
    RI->CommitState(ParticleCommitAllButShaderConstants);
    // ActiveParticles is a high-water mark that can differ from the pool's size, and dead slots
    // may lie below it. Hence the smaller bound and the alive test.
    for (INT j = 0; j < Min(ActiveParticles, Particles.Num()); j++) {
      const FParticle& P = Particles(j);
      if (!(P.Flags & PTCL_Alive))
        continue;
      RI->SetTransform(TT_LocalToWorld, ParticleTransform(P));
      RI->SetGlobalColor(ZoneTint.Apply(P.Color));
      RI->SetShaderConstants(nullptr);
      RI->CommitState(CM_Transforms | CM_VertexShaderConstants | CM_PixelShaderConstants);
      RI->SetDisplayList(&Section.DisplayList);
      RI->DrawIndexedPrimitive(1, Section.IsStrip ? PT_TriangleStrip : PT_TriangleList, Section.NumPrimitives,
                               Section.FirstIndex, Section.MinVertexIndex, Section.MaxVertexIndex);
      Drawn++;
    }
  }
  return Drawn;
}
