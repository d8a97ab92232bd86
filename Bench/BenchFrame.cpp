// The level render pass: one frame of a builder level of 64 rooms (an 8 x 8
// grid, each room joined to its neighbours by a doorway whose middle is a
// portal) with 200 actors, 16 dynamic lights and 32 projectors, drawn on the
// null render device from a room that sees four (itself and the three beyond
// it along its row), beside the same frame with visibility culling bypassed
// (every zone visible, every surface facing the viewer drawn).
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "Core/Object/Object.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace FrameBench {

constexpr INT GRID = 8;
constexpr FLOAT ROOM = 1024.f, GAP = 256.f, PITCH = ROOM + GAP;
constexpr INT ACTORS = 200, LIGHTS = 16, PROJECTORS = 32;

// The box of the room in row R and column C.
FBox RoomBox(INT R, INT C) {
  const FVector Min(C * PITCH, R * PITCH, 0.f);
  return FBox(Min, Min + FVector(ROOM, ROOM, ROOM));
}

FVector RoomCentre(INT R, INT C) { return RoomBox(R, C).Min + FVector(ROOM, ROOM, ROOM) * 0.5f; }

// The null interface, counting the triangles of indexed draws.
class FCountingInterface : public FNullRenderInterface {
public:
  using FNullRenderInterface::FNullRenderInterface;
  INT Triangles = 0;
  void DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives, INT FirstIndex, INT MinIndex,
                            INT MaxIndex) override {
    Triangles += NumPrimitives;
  }
};

// Gives every node the zones and the render bound of its whole subtree
// (children and coplanar nodes), as the walk expects of a built level: it
// skips a subtree whose node's zones are not visible or whose bound is not
// seen, and the model builder gives a node only its own zones and polygon's
// box.
void SpreadToSubtree(UModel* Model, INT iNode, QWORD& Zones, FBox& Bound) {
  if (iNode == INDEX_NONE)
    return;
  FBspNode& Node = Model->Nodes(iNode);
  QWORD Below = 0;
  FBox BelowBound(0);
  SpreadToSubtree(Model, Node.iFront, Below, BelowBound);
  SpreadToSubtree(Model, Node.iBack, Below, BelowBound);
  SpreadToSubtree(Model, Node.iPlane, Below, BelowBound);
  Node.ZoneMask |= Below;
  Zones |= Node.ZoneMask;
  if (Node.iRenderBound != INDEX_NONE) {
    FBox& Own = Model->Bounds(Node.iRenderBound);
    if (BelowBound.IsValid)
      Own += BelowBound;
    Bound += Own;
  } else if (BelowBound.IsValid) {
    Bound += BelowBound;
  }
}

struct FScene {
  UViewport* Viewport = nullptr;
  UNullRenderDevice* Device = nullptr;
  FVector Eye;
};

// An actor of the level at Location, drawn at unit scale.
AActor* AddActor(ULevel* Level, ALevelInfo* Info, const FVector& Location) {
  AActor* Actor = (AActor*)MakeRootedObject(AActor::StaticClass());
  Actor->XLevel = Level;
  Actor->LevelInfo = Info;
  Actor->Location = Location;
  Actor->DrawScale = 1.f;
  Actor->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Actor->CollisionRadius = Actor->CollisionHeight = 24.f;
  Actor->DrawType = 1;
  Level->Actors.AddItem(Actor);
  return Actor;
}

// Kept for the life of the process: its objects go with the object system at
// exit.
FScene& Scene() {
  static FScene S;
  if (S.Viewport)
    return S;
  GMath.InitSinCosTable();
  RegisterEngineClasses();
  ULevel* Level = nullptr;
  ALevelInfo* Info = MakeRootedLevel(Level);

  // The rooms, zone 1 + (index mod 63); a doorway 256 wide and high in the
  // middle of every shared wall.
  FModelBuilder Builder;
  INT Rooms[GRID][GRID];
  for (INT R = 0; R < GRID; R++)
    for (INT C = 0; C < GRID; C++)
      Rooms[R][C] = Builder.AddRoom(RoomBox(R, C), 1 + (R * GRID + C) % 63);
  for (INT R = 0; R < GRID; R++)
    for (INT C = 0; C < GRID; C++) {
      const FVector Mid = RoomCentre(R, C);
      if (C + 1 < GRID)
        Builder.AddPortal(Rooms[R][C], Rooms[R][C + 1],
                          FBox(FVector(0.f, Mid.Y - 128.f, 0.f), FVector(0.f, Mid.Y + 128.f, 256.f)));
      if (R + 1 < GRID)
        Builder.AddPortal(Rooms[R][C], Rooms[R + 1][C],
                          FBox(FVector(Mid.X - 128.f, 0.f, 0.f), FVector(Mid.X + 128.f, 0.f, 256.f)));
    }
  UModel* Model = (UModel*)MakeRootedObject(UModel::StaticClass());
  Builder.Build(Model);
  QWORD AllZones = 0;
  FBox AllBound(0);
  SpreadToSubtree(Model, 0, AllZones, AllBound);
  Model->BuildRenderData();
  AActor* PortalBrush = AddActor(Level, Info, FVector(0.f, 0.f, 0.f));
  PortalBrush->DrawType = 0;
  PortalBrush->Brush = (UModel*)MakeRootedObject(UModel::StaticClass());
  PortalBrush->Brush->Polys = (UPolys*)MakeRootedObject(UPolys::StaticClass());
  FModelBuilder::GivePortalsBrush(Model, PortalBrush, PortalBrush->Brush->Polys);
  PortalBrush->ActorFlags |= AActor::bNotMovable | AActor::bHidden;
  Level->Model = Model;

  // Actors, lights and projectors spread over the rooms.
  std::mt19937 Rng(64);
  std::uniform_int_distribution<INT> Cell(0, GRID - 1);
  std::uniform_real_distribution<FLOAT> Inside(64.f, ROOM - 64.f);
  auto Somewhere = [&] {
    const FBox Box = RoomBox(Cell(Rng), Cell(Rng));
    return Box.Min + FVector(Inside(Rng), Inside(Rng), Inside(Rng) * 0.25f);
  };
  for (INT i = 0; i < ACTORS; i++)
    AddActor(Level, Info, Somewhere());
  for (INT i = 0; i < LIGHTS; i++) {
    AActor* Lamp = AddActor(Level, Info, Somewhere());
    Lamp->DrawType = 0;
    Lamp->LightType = 1;
    Lamp->LightBrightness = 255.f;
    Lamp->LightRadius = 32;
    Lamp->ActorFlags |= AActor::bDynamicLight;
  }
  for (INT i = 0; i < PROJECTORS; i++) {
    // A box 256 wide reaching from the floor below a point up to it; its
    // planes face inwards.
    const FVector At = Somewhere();
    const FBox Box(FVector(At.X - 128.f, At.Y - 128.f, -16.f), FVector(At.X + 128.f, At.Y + 128.f, At.Z));
    FProjectorRenderInfo* P = FProjectorRenderInfo::Allocate()->AddReference();
    for (INT Axis = 0; Axis < 3; Axis++) {
      FVector N(0.f, 0.f, 0.f);
      N[Axis] = 1.f;
      P->FrustumPlanes[Axis * 2] = FPlane(N, Box.Min[Axis]);
      P->FrustumPlanes[Axis * 2 + 1] = FPlane(-N, -Box.Max[Axis]);
    }
    Box.GetCenterAndExtents(P->BoxCenter, P->BoxExtent);
    Level->ProjectorRenderData.AddItem(P);
  }
  Level->BuildRenderData();

  // The viewer: in row 0, column 4, looking along the row through the
  // doorways into columns 5 to 7.
  APlayerController* Player = (APlayerController*)MakeRootedObject(APlayerController::StaticClass());
  Player->XLevel = Level;
  Player->LevelInfo = Info;
  Player->ShowFlags = SHOW_Actors | SHOW_StaticMeshes | SHOW_Bsp;
  Player->ViewMode = 5;
  Player->FieldOfView = 90.f;
  S.Eye = RoomCentre(0, 4) - FVector(ROOM * 0.25f, 0.f, ROOM * 0.5f - 128.f);
  Player->Location = S.Eye;
  UViewport* Viewport = (UViewport*)MakeRootedObject(UViewport::StaticClass());
  Viewport->SizeX = 640;
  Viewport->SizeY = 448;
  Viewport->ProjectionScaleX = Viewport->ProjectionScaleY = Viewport->AspectScale = 1.f;
  Viewport->PlayerActor = Player;
  Player->Player = Viewport;
  S.Device = (UNullRenderDevice*)MakeRootedObject(UNullRenderDevice::StaticClass());
  S.Device->Init();
  S.Viewport = Viewport;

  // The culled frame must draw the four rooms' walls and fewer than the
  // bypassed one.
  INT Drawn[2];
  for (INT Bypass = 0; Bypass < 2; Bypass++) {
    FCountingInterface Counter(S.Device);
    Viewport->bBypassVisibility = Bypass;
    FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, S.Eye, FRotator(0, 0, 0), 90.f,
                          NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
    RenderLevel(&Node, &Counter);
    Drawn[Bypass] = Counter.Triangles;
  }
  Viewport->bBypassVisibility = 0;
  fprintf(stderr, "BenchFrame: the culled frame draws %d triangles, the bypassed one %d\n", Drawn[0], Drawn[1]);
  if (Drawn[0] == 0 || Drawn[0] >= Drawn[1]) {
    fprintf(stderr, "BenchFrame: the scene is not culled as it should be\n");
    exit(1);
  }
  return S;
}

// Frames of the scene, culled or with culling bypassed.
void Frames(benchmark::State& State, bool bBypass) {
  FScene& S = Scene();
  S.Viewport->bBypassVisibility = bBypass;
  for (auto _ : State) {
    FCameraSceneNode Node(S.Viewport, &S.Viewport->RenderTarget, nullptr, S.Eye, FRotator(0, 0, 0), 90.f,
                          NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
    RenderLevel(&Node, S.Device->GetRenderInterface());
  }
  S.Viewport->bBypassVisibility = 0;
}

}  // namespace FrameBench

void RegisterFrameBenchmarks() {
  AddBenchPair(
      "Level frame (64 rooms, 200 actors, 16 lights, 32 projectors)", "culling bypassed", 1,
      [](benchmark::State& State) { FrameBench::Frames(State, false); },
      [](benchmark::State& State) { FrameBench::Frames(State, true); }, 0.5);
}
