// Collision doubles: a BSP model made of solid boxes and zone boxes, an
// actor that records its touch events, and a recorder of the physics-kit
// calls.
#pragma once

#include <string>
#include <vector>

#include "Engine/Actors/Actor.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/World/TerrainInfo.h"

// One shared, ordered record of the events and calls a test watches.
extern std::vector<std::string> GCollisionLog;
// An object's name in the log ("None" for no object).
std::string LogNameOf(const UObject* Object);

// A level model of solid boxes, each its own BSP node and surface, and zone
// boxes, each its own leaf. Brush owners keep the brush-box checks.
class UTestBoxRoomModel : public UModel {
  DECLARE_CLASS(UTestBoxRoomModel, UModel, 0, "EngineTest")

public:
  struct FSolid {
    FBox Box;
    BYTE Zone;
  };
  struct FZoneBox {
    FBox Box;
    BYTE Zone;
  };
  // Engine arrays: objects that are never collected go with the heaps.
  TArrayNoInit<FSolid> Solids;
  TArrayNoInit<FZoneBox> ZoneBoxes;

  virtual ~UTestBoxRoomModel() { ConditionalDestroy(); }

  // A solid box in zone Zone whose surface has PolyFlags; its node index is
  // the number of solids before it.
  INT AddSolid(const FBox& Box, BYTE Zone = 0, DWORD PolyFlags = 0);
  // Points inside Box lie in zone Zone (first added wins), with ZoneActor.
  void AddZone(const FBox& Box, BYTE Zone, AZoneInfo* ZoneActor);

  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  FPointRegion PointRegion(AZoneInfo* LevelZone, FVector Location) const override;
};

// A real terrain that is the plane Z = 0 from -1000 to 875 in X and Y (17 x
// 17 points 125 units apart, 2 x 2 sectors), every point coloured (1, 2, 3).
// It generates its data on the first trace.
class ATestFlatTerrain : public ATerrainInfo {
  DECLARE_CLASS(ATestFlatTerrain, ATerrainInfo, 0, "EngineTest")

public:
  ATestFlatTerrain();
  virtual ~ATestFlatTerrain() { ConditionalDestroy(); }
};

// An actor that logs "<Name>.Touch(<Other>)" and "<Name>.UnTouch(<Other>)".
// With EndTouchOnTouch set, its Touch ends the touch again at once.
class ATestToucher : public AActor {
  DECLARE_CLASS(ATestToucher, AActor, 0, "EngineTest")

public:
  UBOOL bEndTouchOnTouch;
  // Its Touch destroys the actor touched, or itself (through the level).
  UBOOL bDestroyOtherOnTouch;
  UBOOL bDestroySelfOnTouch;
  // A trace this actor's filter and its TraceTouch handler run before they
  // answer (a nested query).
  UBOOL bTraceInFilter;

  virtual ~ATestToucher() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
  UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
};

// An engine that does nothing; a level holds it for its cylinder.
class UTestEngine : public UEngine {
  DECLARE_CLASS(UTestEngine, UEngine, 0, "EngineTest")

public:
  virtual ~UTestEngine() { ConditionalDestroy(); }
  // A test engine was never started: collecting it leaves the engine-wide
  // state (URL defaults, engine memory, caches) to the engines that set it up.
  void Destroy() override { USubsystem::Destroy(); }
  void Draw(UViewport* Viewport, INT Blit, BYTE* HitData, INT* HitSize) override {}
  void MouseDelta(UViewport* Viewport, DWORD Buttons, FLOAT DX, FLOAT DY) override {}
  void MousePosition(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) override {}
  void MouseWheel(UViewport* Viewport, DWORD Buttons, INT Delta) override {}
  void Click(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) override {}
  void UnClick(UViewport* Viewport, DWORD Buttons, INT MouseX, INT MouseY) override {}
  void SetClientTravel(UPlayer* Player, const TCHAR* NextURL, INT bItems, ETravelType TravelType) override {}
  void Tick(FLOAT DeltaSeconds) override {}
};

// While it lives, the physics-kit calls are logged as "<Call>(<Actor>, <Arg>)".
class FKineticCallRecorder {
public:
  FKineticCallRecorder();
  ~FKineticCallRecorder();
};
