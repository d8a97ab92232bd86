// Doubles of the sight, hearing and aim tests: a box-room model that records
// where each line check ends, a pawn and a controller that record their
// events (the pawn answers the draw-offset events with set values, the
// controller sees every pawn), and a weapon carrying an accuracy record the
// way the game declares one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

// The end point of every line check of the recording model, in order.
extern std::vector<FVector> GTracedEnds;
// "<Name>.<Event>" for every event raised on a recording pawn or controller.
extern std::vector<std::string> GSensesEvents;
// When set, called after each event a recording pawn or controller records,
// with the object and the event's name (after the pawn's answer is filled
// in): the script of a test, which may act where real script could.
extern std::function<void(UObject* Object, const std::string& Event)> GSensesHook;

class UTestTraceRecordingModel : public UTestBoxRoomModel {
  DECLARE_CLASS(UTestTraceRecordingModel, UTestBoxRoomModel, 0, "EngineTest")

public:
  virtual ~UTestTraceRecordingModel() { ConditionalDestroy(); }
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
};

// Answers ModifiedPlayerViewOffset, GetViewRotation, WeaponBob and
// CameraShake with the values below (WeaponBob: BobAnswer scaled by the
// damping it is given).
class ATestViewPawn : public APawn {
  DECLARE_CLASS(ATestViewPawn, APawn, 0, "EngineTest")

public:
  static FVector OffsetAnswer;
  static FRotator ViewRotationAnswer;
  static FVector BobAnswer;
  static FVector ShakeAnswer;
  virtual ~ATestViewPawn() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// Sees every pawn it is asked about.
class ATestSeeingController : public AController {
  DECLARE_CLASS(ATestSeeingController, AController, 0, "EngineTest")

public:
  virtual ~ATestSeeingController() { ConditionalDestroy(); }
  UBOOL CanSeePawn(APawn* Other) override { return 1; }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// The game weapon's accuracy record: one table for single play, one for
// network play.
struct FTestAccuracyTable {
  INT MinError;
  INT MaxErrorCrouchedStill;
  INT MaxErrorStill;
  INT MaxErrorMoving;
  FLOAT ErrorScale;
};
struct FTestWeaponAccuracy {
  FTestAccuracyTable SinglePlay;
  FTestAccuracyTable NetworkPlay;
};

// A weapon of its own package "SensesTest" (compose it with
// ComposeScriptPackage("SensesTest", "") so that its record has properties);
// remembers the last fatigue it was given.
class ATestAccurateWeapon : public AWeapon {
  DECLARE_CLASS(ATestAccurateWeapon, AWeapon, 0, "SensesTest")

public:
  FTestWeaponAccuracy Accuracy;
  FLOAT LastFatigue;

  virtual ~ATestAccurateWeapon() { ConditionalDestroy(); }
  void SetFatigue(FLOAT Fatigue) override { LastFatigue = Fatigue; }
};

// A level whose model records its traces, with pawns, controllers and walls
// to place.
class FSensesTest : public FEngineLevelTest {
public:
  UTestTraceRecordingModel* Traces = nullptr;

  void SetUp() override;
  // A pawn of Class at Location that can be seen and targeted: 100 hit
  // points, sight range 10000, traced by targeting.
  APawn* PlacePawn(const TCHAR* Name, const FVector& Location, UClass* Class = nullptr);
  // A controller of Class possessing Pawn (may be null), at the pawn's
  // place, entered at the head of the level's controller list.
  AController* Possess(UClass* Class, APawn* Pawn, const TCHAR* Name);
  // A solid slab across the X axis at X, 20 thick, up to Top.
  void WallAtX(FLOAT X, FLOAT Top = 1000.f);

  // A function of Class found by name (natives bound by name among them).
  static UFunction* FunctionOf(UClass* Class, const char* Name) {
    return Class->GetDefaultObject()->FindFunction(FName(Name));
  }
};
