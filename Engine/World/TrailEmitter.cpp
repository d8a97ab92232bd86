/*
 * Records where each particle has been in a fixed ring per pool slot, and turns the rings into one
 * triangle list when drawn. A spawn seeds the ring, updates drag or advance its newest point, and
 * RenderParticles counts the output before handing over a stream and an index buffer that call
 * back into FillVertices and FillIndices. CountDraw and both fills walk the particles with the
 * same tests and must be changed together, since the indices assume the exact order of the
 * vertices. The ring size is read from MaxPointsPerTrail on every use, so changing it without a
 * rebuild shifts where each slot's ring begins.
 */
#include "Engine/World/TrailEmitter.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/World/ParticleDraw.h"

BEGIN_SCRIPT_STRUCT(FParticleTrailInfo, "ParticleTrailInfo")
  SCRIPT_PROPERTY(TrailIndex, 0)
  SCRIPT_PROPERTY(NumPoints, 0)
  SCRIPT_PROPERTY(LastLocation, 0)
END_SCRIPT_STRUCT(FParticleTrailInfo)

IMPLEMENT_CLASS(UTrailEmitter)
SCRIPT_STRUCT_HOME(FParticleTrailInfo, UTrailEmitter)
BEGIN_SCRIPT_LAYOUT(UTrailEmitter)
  SCRIPT_PROPERTY(MaxPointsPerTrail, 0)
  SCRIPT_PROPERTY(DistanceThreshold, 0)
  SCRIPT_BOOL(TrailFlags, bCrossedSheets, UTrailEmitter::bCrossedSheets, 0)
  SCRIPT_PROPERTY(SheetTwist, 0)
  // Script has no 64-bit float for a point's Time: the rings stay native.
  SCRIPT_NATIVE(TrailData)
  SCRIPT_PROPERTY(TrailInfo, CPF_Transient)
  SCRIPT_PROPERTY(TrailOpaqueValues, CPF_Transient)
END_SCRIPT_LAYOUT(UTrailEmitter)

void FTrailVertexStream::GetStreamData(void* Dest) {
  // Without an emitter Dest is left untouched. Passing NumVertices as the cap makes the fill stop
  // at the trail where the count stopped.
  if (Emitter)
    Emitter->FillVertices((FTrailVertex*)Dest, NumVertices, SceneNode ? SceneNode->ViewOrigin : FVector(0.f, 0.f, 0.f));
}

void FTrailIndexBuffer::GetContents(void* Dest) {
  if (Emitter)
    Emitter->FillIndices((_WORD*)Dest, NumIndices);
}

// Counts 32 bytes per ring point and 20 for the ring record. A setting of 30 adds 980 bytes to the
// base figure.
INT UTrailEmitter::GetMaxParticleMemory() {
  // A ring larger than a pool's records hold is counted at that bound.
  return UParticleEmitter::GetMaxParticleMemory() + 32 * Clamp(MaxPointsPerTrail, 0, MaxPoolRecords) + 20;
}

void UTrailEmitter::Initialize(INT Max) {
  UParticleEmitter::Initialize(Max);
  if (Max >= 1) {
    // Every slot's ring fits the points' array: the ring size is cut so.
    MaxPointsPerTrail = BoundCount("MaxPointsPerTrail", MaxPointsPerTrail, MaxPointsPerTrail, MostPerSlot(Max),
                                   *FString::Printf("a pool of %i trails", Max));
    // MaxPointsPerTrail must be cut before RingSize is read here. Zeroed records have no points in
    // use, so a slot draws nothing until it spawns.
    TrailData.AddZeroed(Max * RingSize());
    TrailInfo.AddZeroed(Max);
  }
}

// Afterwards Ring and Info return null for every slot, so spawns, updates and fills do nothing
// until Initialize runs again.
void UTrailEmitter::CleanUp() {
  UParticleEmitter::CleanUp();
  TrailData.Empty();
  TrailInfo.Empty();
}

void UTrailEmitter::PostEditChange() {
  UParticleEmitter::PostEditChange();
  MaxPointsPerTrail = ::Max(3, MaxPointsPerTrail);
  // Initialize appends to the arrays, so they must be emptied first. An edit therefore drops the
  // current trails.
  CleanUp();
  Initialize(MaxParticles);
}

FParticleTrailData* UTrailEmitter::Ring(INT Index) {
  // In 64 bits: a ring size set after the rings were built may be any
  // number.
  const INT R = RingSize();
  // The slot's whole ring has to fit. With 300 points stored and a ring size of 30, slot 9 ends
  // exactly at 300 and passes; if the size were then set to 40, it would need 400 and gets null.
  if (Index < 0 || (SQWORD)(Index + 1) * R > TrailData.Num())
    return nullptr;
  return &TrailData(Index * R);
}

FParticleTrailInfo* UTrailEmitter::Info(INT Index) {
  if (Index < 0 || Index >= TrailInfo.Num())
    return nullptr;
  return &TrailInfo(Index);
}

void UTrailEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) {
  // The rings bound the slot as well as the setting: after ResetMaxParticles
  // or a changed ring size they may hold fewer slots.
  FParticleTrailData* Points = Ring(Index);
  FParticleTrailInfo* Record = Info(Index);
  if (Index >= MaxParticles || Index >= Particles.Num() || !Points || !Record)
    return;
  // The base spawn runs first because the ring is seeded from the location, colour and size it
  // leaves. A slot without a ring has already returned and is not spawned at all.
  UParticleEmitter::SpawnParticle(Index, SpawnTime, Flags, SpawnFlags, LocalOffset);
  const FParticle& P = Particles(Index);
  // Point 1 is the newest and follows the particle, while point 0 stays at the spawn position.
  // That gives the trail a segment from its first movement.
  Record->TrailIndex = 1;
  Record->NumPoints = 2;
  Record->LastLocation = P.Location;
  Points[0] = Points[1] = FParticleTrailData{P.Location, P.Color, P.Size.X, (DOUBLE)P.Time};
}

INT UTrailEmitter::UpdateParticles(FLOAT DeltaTime) {
  const INT Result = UParticleEmitter::UpdateParticles(DeltaTime);
  BoundingBox.Min -= FVector(MaxSizeScale, MaxSizeScale, MaxSizeScale);
  BoundingBox.Max += FVector(MaxSizeScale, MaxSizeScale, MaxSizeScale);
  return Result;
}

void UTrailEmitter::UpdateParticle(FLOAT DeltaTime, INT Index) {
  FParticleTrailData* Points = Ring(Index);
  FParticleTrailInfo* Record = Info(Index);
  if (!Points || !Record || Index >= Particles.Num())
    return;
  const FParticle& P = Particles(Index);
  const INT R = RingSize();
  // Compares squares to avoid a root. A threshold of 0 passes on every update, so each one starts
  // a new point.
  if ((P.Location - Record->LastLocation).SizeSquared() >= DistanceThreshold * DistanceThreshold) {
    // Past the end the index wraps to 0 and the oldest point is overwritten, while NumPoints stops
    // at R.
    Record->TrailIndex = Record->TrailIndex + 1 >= R ? 0 : Record->TrailIndex + 1;
    Record->NumPoints = ::Min(Record->NumPoints + 1, R);
    Record->LastLocation = P.Location;
  }
  const DOUBLE Now = Owner && Owner->XLevel ? Owner->XLevel->ElapsedTime : 0.0;
  // Written on every update, whether or not the index moved. With a threshold of 10 and steps of
  // 4, the updates at 4 and 8 move one point; at 12 a new one starts and the old one stays at 8.
  // The clamp covers a stored index beyond a ring size that was reduced later.
  Points[Clamp(Record->TrailIndex, 0, R - 1)] = FParticleTrailData{P.Location, P.Color, P.Size.X, Now};
}

namespace {

// A ring record's points in use, within the ring (0 when it holds nothing drawable).
INT DrawnPoints(const FParticleTrailInfo& Record, INT RingSize) {
  if (Record.TrailIndex < 0 || Record.TrailIndex >= RingSize)
    return 0;
  return Clamp(Record.NumPoints, 0, RingSize);
}

}  // namespace

UTrailEmitter::FDrawCounts UTrailEmitter::CountDraw() {
  FDrawCounts Counts;
  const INT Sheets = (TrailFlags & bCrossedSheets) ? 2 : 1;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++) {
    if (!(Particles(i).Flags & PTCL_Alive) || !Ring(i) || !Info(i))
      continue;
    const INT N = DrawnPoints(*Info(i), RingSize());
    if (N <= 1)
      continue;
    // Stopping, rather than skipping to a shorter trail, keeps the drawn trails an unbroken run in
    // slot order, which both fills can reproduce from the totals alone.
    if (Counts.Vertices + Sheets * 2 * N > MaxDrawVertices)
      break;
    Counts.Trails++;
    Counts.Vertices += Sheets * 2 * N;
    // Five points on one sheet make 10 vertices, 8 triangles and 24 indices; crossed sheets double
    // each.
    Counts.Triangles += Sheets * (2 * N - 2);
    Counts.Indices += Sheets * (6 * N - 6);
  }
  return Counts;
}

INT UTrailEmitter::FillVertices(FTrailVertex* Dest, INT MaxVertices, const FVector& Viewer) {
  const INT R = RingSize();
  const INT Sheets = (TrailFlags & bCrossedSheets) ? 2 : 1;
  INT Written = 0;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++) {
    if (!(Particles(i).Flags & PTCL_Alive) || !Ring(i) || !Info(i))
      continue;
    const FParticleTrailInfo& Record = *Info(i);
    const INT N = DrawnPoints(Record, R);
    if (N <= 1)
      continue;
    if (Written + Sheets * 2 * N > MaxVertices)
      break;
    const FParticleTrailData* Points = Ring(i);
    for (INT Sheet = 0; Sheet < Sheets; Sheet++) {
      INT CurIndex = Record.TrailIndex;
      // The ring is walked backwards from newest to oldest. In a ring of 4, the point before index
      // 0 is index 3.
      INT NextIndex = CurIndex == 0 ? R - 1 : CurIndex - 1;
      FVector Prev(0.f, 0.f, 0.f);
      for (INT k = 0; k < N; k++) {
        const FParticleTrailData& Cur = Points[CurIndex];
        const FVector& Next = Points[NextIndex].Location;
        // Each end uses its single neighbour and inner points average both sides. At the last
        // point Next may be unused or the newest point again, so only Prev is used there.
        const FVector T = k == 0       ? (Next - Cur.Location).SafeNormal()
                          : k == N - 1 ? (Cur.Location - Prev).SafeNormal()
                                       : (((Cur.Location - Prev) + (Next - Cur.Location)) * 0.5f).SafeNormal();
        const FVector B = (FVector(0.f, 0.f, 1.f) ^ T).SafeNormal();
        FVector S = B;
        if (TrailFlags & bCrossedSheets) {
          // 16384 rotation units are a quarter turn, so the second sheet stands at right angles to
          // the first.
          if (Sheet == 1)
            S = B.RotateAngleAxis(16384, T).SafeNormal();
        } else {
          const FVector V = (Cur.Location - Viewer).SafeNormal();
          // The nearer the side vector lies to the line of sight, the more the sheet turns about
          // its path. With a SheetTwist of 16384 it turns a quarter when they coincide and not at
          // all when they are perpendicular.
          S = B.RotateAngleAxis(appFastTruncate((FLOAT)SheetTwist * (B | V)), T).SafeNormal();
        }
        // Size is applied to both sides, so the ribbon is twice Size wide.
        S *= Cur.Size;
        // Dividing by N keeps U below 1: four points get 0, 0.25, 0.5 and 0.75, counted from the
        // newest.
        const FLOAT U = (FLOAT)k / (FLOAT)N;
        Dest[Written++] = {Cur.Location + S, Cur.Color, U, 1.f};
        Dest[Written++] = {Cur.Location - S, Cur.Color, U, 0.f};
        Prev = Cur.Location;
        CurIndex = NextIndex;
        NextIndex = NextIndex == 0 ? R - 1 : NextIndex - 1;
      }
    }
  }
  return Written;
}

INT UTrailEmitter::FillIndices(_WORD* Dest, INT MaxIndices) {
  const INT R = RingSize();
  const INT Sheets = (TrailFlags & bCrossedSheets) ? 2 : 1;
  INT Written = 0, Point = 0;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++) {
    if (!(Particles(i).Flags & PTCL_Alive) || !Ring(i) || !Info(i))
      continue;
    const INT N = DrawnPoints(*Info(i), R);
    if (N <= 1)
      continue;
    if (Written + Sheets * (6 * N - 6) > MaxIndices)
      break;
    for (INT Sheet = 0; Sheet < Sheets; Sheet++) {
      for (INT s = 0; s < N - 1; s++, Point++) {
        // Point runs on across sheets and trails, and each point owns two vertices. Segment 0
        // gives 0, 1, 2, 2, 1, 3 and segment 1 gives 2, 3, 4, 4, 3, 5.
        const _WORD V = (_WORD)(2 * Point);
        const _WORD Quad[6] = {V, (_WORD)(V + 1), (_WORD)(V + 2), (_WORD)(V + 2), (_WORD)(V + 1), (_WORD)(V + 3)};
        for (INT q = 0; q < 6; q++)
          Dest[Written++] = Quad[q];
      }
      // A sheet of N points has N - 1 segments, so without this step the next sheet would begin on
      // this one's last pair. After three points it begins at vertex 6.
      Point++;  // the sheet's last point
    }
  }
  return Written;
}

INT UTrailEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                   FRenderInterface* RI) {
  UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI);
  const FDrawCounts Counts = CountDraw();
  if (!Texture || Counts.Trails == 0 || Counts.Vertices == 0 || Counts.Indices == 0)
    return 0;
  FTrailVertexStream Stream;
  Stream.Emitter = this;
  Stream.NumVertices = Counts.Vertices;
  Stream.SceneNode = SceneNode;
  FTrailIndexBuffer Indices;
  Indices.Emitter = this;
  Indices.NumIndices = Counts.Indices;
  CalcAlphaFog(Stream, 0, DynActor, RI);
  UZulShaderMaterial* Material = SetUpParticleDraw(this, SceneNode, RI, 0, 1);
  if (!Material)
    return 0;
  // The vertices go first because their base is needed to place the indices, which count from 0
  // within this draw.
  const INT Base = RI->SetDynamicStream(&Stream);
  const INT First = RI->SetDynamicIndexBuffer(&Indices, Base);
  RI->SetMaterial(5, Material);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, Counts.Triangles, First, 0, Counts.Vertices - 1);
  return Counts.Trails;
}
