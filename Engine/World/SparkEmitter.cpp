/*
 * Draws each live particle as a trail rebuilt from its age alone; no past positions are kept, only
 * the start recorded at spawn. Initialize fixes the segment and vertex counts that the later steps
 * share, and SpawnParticle fills a slot's start record. RenderParticles counts the live particles
 * and gives the renderer a vertex stream, which calls back into FillVertices when its data is
 * wanted.
 */
#include "Engine/World/SparkEmitter.h"

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/World/ParticleDraw.h"

BEGIN_SCRIPT_STRUCT(FParticleSparkData, "ParticleSparkData")
  SCRIPT_PROPERTY(ExtraTime, 0)
  SCRIPT_PROPERTY(TimeBetweenSegments, 0)
  SCRIPT_PROPERTY(StartLocation, 0)
  SCRIPT_PROPERTY(StartVelocity, 0)
END_SCRIPT_STRUCT(FParticleSparkData)

IMPLEMENT_CLASS(USparkEmitter)
SCRIPT_STRUCT_HOME(FParticleSparkData, USparkEmitter)
BEGIN_SCRIPT_LAYOUT(USparkEmitter)
  SCRIPT_PROPERTY(LineSegmentsRange, 0)
  SCRIPT_PROPERTY(ExtraTimeRange, 0)
  SCRIPT_PROPERTY(TimeBetweenSegmentsRange, 0)
  SCRIPT_PROPERTY(SparkData, CPF_Transient)
  SCRIPT_PROPERTY(SparkOpaqueValues, CPF_Transient)
  SCRIPT_PROPERTY(NumSegments, CPF_Transient)
  SCRIPT_PROPERTY(VerticesPerParticle, CPF_Transient)
  SCRIPT_PROPERTY(IndicesPerParticle, CPF_Transient)
  SCRIPT_PROPERTY(PrimitivesPerParticle, CPF_Transient)
END_SCRIPT_LAYOUT(USparkEmitter)

INT FSparkVertexStream::GetSize() { return NumVerts() * 24; }

INT FSparkVertexStream::NumVerts() { return Emitter ? NumParticles * Emitter->VerticesPerParticle : 0; }

void FSparkVertexStream::GetStreamData(void* Dest) {
  if (Emitter)
    Emitter->FillVertices((FSparkVertex*)Dest, NumVerts());
}

// For a range of 3 to 5.7 the larger end truncates to 5 segments, so 10 vertices and 5 lines a
// particle. With Max below 1 the counts and records stay as they were.
void USparkEmitter::Initialize(INT Max) {
  UParticleEmitter::Initialize(Max);
  if (Max >= 1) {
    const FLOAT Segments = LineSegmentsRange.GetMax();
    NumSegments = Segments >= 2.f ? appFastTruncate(Segments) : 2;  // NaN too
    if (NumSegments > MaxSegments) {
      GWarn->Logf(NAME_Warning, "%s: LineSegmentsRange %g is more than a spark's draw holds; %i segments are used",
                  *GetFullName(), Segments, MaxSegments);
      NumSegments = MaxSegments;
    }
    VerticesPerParticle = IndicesPerParticle = 2 * NumSegments;
    PrimitivesPerParticle = NumSegments;
    // AddZeroed appends, so a repeated Initialize needs CleanUp first, as PostEditChange does.
    SparkData.AddZeroed(Max);
  }
}

void USparkEmitter::CleanUp() {
  UParticleEmitter::CleanUp();
  SparkData.Empty();
}

void USparkEmitter::PostEditChange() {
  UParticleEmitter::PostEditChange();
  CleanUp();
  Initialize(MaxParticles);
}

void USparkEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) {
  // The spark records bound the slot as well as the setting: after
  // ResetMaxParticles below MaxParticles they are fewer.
  if (Index < 0 || Index >= MaxParticles || Index >= SparkData.Num() || Index >= Particles.Num())
    return;
  // The base call must come first: the location and velocity copied below are the ones it gives
  // the particle.
  UParticleEmitter::SpawnParticle(Index, SpawnTime, Flags, SpawnFlags, LocalOffset);
  FParticleSparkData& R = SparkData(Index);
  R.ExtraTime = ExtraTimeRange.GetRand();
  R.TimeBetweenSegments = TimeBetweenSegmentsRange.GetRand();
  R.StartLocation = Particles(Index).Location;
  R.StartVelocity = Particles(Index).Velocity;
}

INT USparkEmitter::UpdateParticles(FLOAT DeltaTime) {
  const INT Result = UParticleEmitter::UpdateParticles(DeltaTime);
  BoundingBox.Min -= FVector(MaxSizeScale, MaxSizeScale, MaxSizeScale);
  BoundingBox.Max += FVector(MaxSizeScale, MaxSizeScale, MaxSizeScale);
  return Result;
}

INT USparkEmitter::CountLiveParticles() const {
  INT N = 0;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++)
    N += (Particles(i).Flags & PTCL_Alive) ? 1 : 0;
  return N;
}

INT USparkEmitter::FillVertices(FSparkVertex* Dest, INT MaxVertices) {
  const FParticleZoneTint ZoneTint(this);
  const INT Live = Min(Min(ActiveParticles, Particles.Num()), SparkData.Num());
  INT Written = 0;
  // Whole sparks only: at 10 vertices each, room for 25 takes two.
  for (INT i = 0; i < Live && Written + VerticesPerParticle <= MaxVertices; i++) {
    const FParticle& P = Particles(i);
    if (!(P.Flags & PTCL_Alive))
      continue;
    const FParticleSparkData& R = SparkData(i);
    const FColor Color = ZoneTint.Apply(P.Color);
    // Along one axis, start 0, velocity 100 and acceleration -10 give 200 - 40 = 160 at T = 2.
    auto At = [&](FLOAT T) { return R.StartLocation + R.StartVelocity * T + Acceleration * (T * T); };
    for (INT j = 0; j < NumSegments; j++) {
      // Segment j reaches from j to j + 1 spacings before the present age. Ages stop at 0, so age
      // 0.3 with spacing 0.2 gives 0.3 to 0.1, 0.1 to 0, then 0 to 0: the spare segments shrink to
      // a point and the vertex count stays fixed.
      const FLOAT T0 = Max(0.f, P.Time - (FLOAT)j * R.TimeBetweenSegments);
      const FLOAT T1 = Max(0.f, P.Time - (FLOAT)(j + 1) * R.TimeBetweenSegments);
      // U runs 0 to 1 within a segment while V tells the segments apart: with four, 0, 0.25, 0.5
      // and 0.75 from the head back.
      const FLOAT V = (FLOAT)j / (FLOAT)NumSegments;
      Dest[Written++] = {At(T0), Color, 0.f, V};
      Dest[Written++] = {At(T1), Color, 1.f, V};
    }
  }
  return Written;
}

INT USparkEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                   FRenderInterface* RI) {
  UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI);
  // The inner Max keeps the division valid when VerticesPerParticle is 0; the test below then
  // returns.
  const INT N = Min(CountLiveParticles(), MaxDrawEntries / Max(VerticesPerParticle, 1));
  if (!Texture || N == 0 || VerticesPerParticle < 2)
    return 0;
  FSparkVertexStream Stream;
  Stream.Emitter = this;
  Stream.NumParticles = N;
  Stream.SceneNode = SceneNode;
  CalcAlphaFog(Stream, 0, DynActor, RI);
  UZulShaderMaterial* Material = SetUpParticleDraw(this, SceneNode, RI, 0, 0);
  if (!Material)
    return 0;
  const INT Base = RI->SetDynamicStream(&Stream);
  // No index buffer: the line list takes the vertices in the order written, two a line.
  RI->SetIndexBuffer(nullptr, Base);
  RI->SetMaterial(5, Material);
  RI->DrawPrimitive(0, PT_LineList, N * PrimitivesPerParticle);
  return N;
}
