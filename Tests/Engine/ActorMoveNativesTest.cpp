// The move, spawn, destroy and owner natives reached from assembled script
// bytecode, and the warp zone's natives.
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"

namespace {

// A script actor whose functions call the natives by number.
constexpr const char* ScriptedDeclarations = R"(package EngineTestNatives
class Scripted extends Engine.Actor
  function DoSpawn returns object(Engine.Actor)
    code
      return
      native 278
      objectconst Scripted
      self
      nameconst Tagged
      endparms
    end
  function DoDestroy returns bool
    code
      return
      native 279
      endparms
    end
  function DoMove returns bool
    code
      return
      native 266
      vectorconst 30 0 0
      endparms
    end
  function DoSetLocation returns bool
    code
      return
      native 267
      vectorconst 100 0 50
      endparms
    end
  function DoSetRotation returns bool
    code
      return
      native 299
      rotationconst 0 8192 0
      endparms
    end
  function DoSetOwner object(Engine.Actor) NewOwner
    code
      native 272
      local NewOwner
      endparms
      return
      nothing
    end
  function DoSetRelativeLocation returns bool
    code
      return
      finalfunction SetRelativeLocation
      vectorconst 10 0 0
      endparms
    end
  function DoSetRelativeRotation returns bool
    code
      return
      finalfunction SetRelativeRotation
      rotationconst 0 4096 0
      endparms
    end
class ScriptedWarp extends Engine.WarpZoneInfo
  function DoWarp out struct(Vector) L out struct(Vector) V out struct(Rotator) R
    code
      native 314
      local L
      local V
      local R
      endparms
      return
      nothing
    end
  function DoUnWarp out struct(Vector) L out struct(Vector) V out struct(Rotator) R
    code
      native 315
      local L
      local V
      local R
      endparms
      return
      nothing
    end
)";

// Base of the native tests: it turns the script text above into a package and loads the actor
// class from it. Parameters and results travel as raw bytes in the block given to ProcessEvent, so
// the tests depend on the order in which the script functions declare them.
class ActorMoveNativesTest : public FEngineLevelTest {
public:
  UClass* Scripted = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Info->ActorFlags |= AActor::bLevelGeometry;
    // The package must exist before its class can be loaded by name. A fatal failure in SetUp
    // keeps the test body from running, so the tests can rely on Scripted being set.
    ASSERT_NE(ComposeScriptPackage("EngineTestNatives", ScriptedDeclarations), nullptr) << Warn.All();
    Scripted = LoadClass<AActor>(nullptr, "EngineTestNatives.Scripted");
    ASSERT_NE(Scripted, nullptr) << Warn.All();
    // Spawned actors start from the class's default object, so the flag set here reaches every
    // scripted actor a test spawns afterwards. Without it the moves would be refused.
    AActor* Default = (AActor*)Scripted->GetDefaultObject();
    Default->ActorFlags2 |= AActor::bMoveAllowed;
  }

  // The result can be null when the spawn fails. The name matters in the first map's test, which
  // depends on what the actor is called.
  AActor* SpawnScripted(const TCHAR* Name, const FVector& Location = FVector(0, 0, 0)) {
    return Level->SpawnActor(Scripted, FName(Name), Location, FRotator(0, 0, 0));
  }

  // Runs the named function of Actor with Parms (at least its parameter
  // block) and answers the block.
  static std::vector<BYTE> Call(AActor* Actor, const char* Function, std::vector<BYTE> Parms = {}) {
    UFunction* F = Actor->FindFunction(FName(Function));
    EXPECT_NE(F, nullptr) << Function;
    // The expectation above only records the failure and does not leave the function, so a missing
    // function is answered with an empty block, which the callers check for.
    if (!F)
      return {};
    // The block can only grow: bytes handed in stay at the front and the rest is zero. An owner
    // pointer passed in thus remains the first parameter, with room behind it for the whole block.
    Parms.resize(Max<size_t>(Parms.size(), (size_t)F->ParmsSize + 16), 0);
    Actor->ProcessEvent(F, Parms.data());
    return Parms;
  }
  static DWORD BoolResult(AActor* Actor, const char* Function) {
    const std::vector<BYTE> Parms = Call(Actor, Function);
    // Reads the start of the block, so it suits functions whose return value is their only
    // parameter. An empty block counts as false, after Call has already recorded the failure.
    return Parms.empty() ? 0 : *(const DWORD*)Parms.data();
  }
};

TEST_F(ActorMoveNativesTest, SpawnAndDestroyRunThroughTheLevel) {
  AActor* Spawner = SpawnScripted("Spawner");
  ASSERT_NE(Spawner, nullptr);
  APawn* Responsible = (APawn*)Make(ATestEventPawn::StaticClass(), "Responsible");
  Spawner->ResponsiblePawn = Responsible;
  const std::vector<BYTE> Parms = Call(Spawner, "DoSpawn");
  ASSERT_FALSE(Parms.empty());
  // DoSpawn declares no parameters, so its result is at the start of the block.
  AActor* Child = *(AActor* const*)Parms.data();
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(Child->GetClass(), Scripted);
  EXPECT_EQ(Child->Owner, Spawner);
  EXPECT_EQ(Child->Tag, FName("Tagged"));
  // The script passes a class, an owner and a tag, and nothing more. The responsible pawn and the
  // location therefore have to come from the spawner.
  EXPECT_EQ(Child->ResponsiblePawn, Responsible);
  EXPECT_EQ(Child->Location, Spawner->Location);
  EXPECT_NE(Level->GetActorIndex(Child), INDEX_NONE);

  EXPECT_TRUE(BoolResult(Child, "DoDestroy"));
  // The destroyed actor can still be read: it is flagged and heads the level's list of destroyed
  // actors instead of being freed at once.
  EXPECT_TRUE(Child->ActorFlags & AActor::bDestroyed);
  EXPECT_EQ(Level->DestroyedActors, Child);
  // An actor that may not be destroyed answers false.
  Spawner->ActorFlags |= AActor::bNotDestroyable;
  EXPECT_FALSE(BoolResult(Spawner, "DoDestroy"));
}

TEST_F(ActorMoveNativesTest, MoveSetLocationAndSetRotationMoveTheActor) {
  AActor* A = SpawnScripted("Walker");
  ASSERT_NE(A, nullptr);
  EXPECT_TRUE(BoolResult(A, "DoMove"));
  // Move adds its offset to where the actor stands, here the origin, while SetLocation below takes
  // an absolute place: (100, 0, 50), not (130, 0, 50).
  EXPECT_EQ(A->Location, FVector(30, 0, 0));
  EXPECT_TRUE(BoolResult(A, "DoSetLocation"));
  EXPECT_EQ(A->Location, FVector(100, 0, 50));
  EXPECT_TRUE(A->ActorFlags3 & AActor::bTeleported);
  EXPECT_TRUE(BoolResult(A, "DoSetRotation"));
  EXPECT_EQ(A->Rotation, FRotator(0, 8192, 0));
  // Refused without bMoveAllowed.
  A->ActorFlags2 &= ~AActor::bMoveAllowed;
  EXPECT_FALSE(BoolResult(A, "DoMove"));
  // Had the move been carried out, x would be 130 now.
  EXPECT_EQ(A->Location, FVector(100, 0, 50));
}

TEST_F(ActorMoveNativesTest, OnTheFirstMapThePlayerPawnIsPlacedOnceAtItsHeight) {
  GCurrentMapID = 1;
  AActor* Other = SpawnScripted("SomeoneElse");
  // The special placement goes by the actor's name: the same class under another name is placed as
  // asked.
  AActor* Player = SpawnScripted("ZULPLAYERPAWN0");
  ASSERT_NE(Player, nullptr);
  // The other actor goes first, which shows that its call does not use up the single special
  // placement.
  EXPECT_TRUE(BoolResult(Other, "DoSetLocation"));
  EXPECT_EQ(Other->Location, FVector(100, 0, 50));
  EXPECT_TRUE(BoolResult(Player, "DoSetLocation"));
  // The script asks for a height of 50. The first call keeps x and y but puts the pawn at 163.38;
  // the second call gives the 50 that was asked for.
  EXPECT_EQ(Player->Location, FVector(100, 0, 163.38f));
  EXPECT_TRUE(BoolResult(Player, "DoSetLocation"));
  EXPECT_EQ(Player->Location, FVector(100, 0, 50));
}

TEST_F(ActorMoveNativesTest, SetOwnerToTheSameOwnerRaisesLostThenGained) {
  AActor* A = SpawnScripted("Child");
  AActor* Owner = Place(ATestEventActor::StaticClass(), "Parent", FVector(500, 0, 0));
  // The new owner is the function's only parameter, so its pointer is the front of the block.
  std::vector<BYTE> Parms(sizeof(AActor*));
  *(AActor**)Parms.data() = Owner;
  Call(A, "DoSetOwner", Parms);
  EXPECT_EQ(A->Owner, Owner);
  GCollisionLog.clear();
  // Cleared along with the log, so that both the events and the flag checked below come from the
  // second call, in which the owner does not change.
  A->RuntimeFlags &= ~AActor::bTransformChanged;
  Call(A, "DoSetOwner", Parms);
  EXPECT_EQ(GCollisionLog, (std::vector<std::string>{"Parent.LostChild(Child)", "Parent.GainedChild(Child)"}));
  EXPECT_TRUE(A->RuntimeFlags & AActor::bTransformChanged);
  // And directly.
  GCollisionLog.clear();
  A->SetOwner(Owner);
  EXPECT_EQ(GCollisionLog, (std::vector<std::string>{"Parent.LostChild(Child)", "Parent.GainedChild(Child)"}));
}

TEST_F(ActorMoveNativesTest, RelativePlacementFollowsTheBasesAxes) {
  AActor* Base = SpawnScripted("Base", FVector(100, 0, 0));
  AActor* A = SpawnScripted("Rider", FVector(100, 0, 0));
  ASSERT_NE(A, nullptr);
  // Without a base nothing happens.
  EXPECT_FALSE(BoolResult(A, "DoSetRelativeLocation"));
  EXPECT_EQ(A->Location, FVector(100, 0, 0));
  // 16384 is a quarter turn, 65536 being a full one. The base's forward axis then points along Y,
  // so the relative (10, 0, 0) becomes (0, 10, 0) and the rider ends at (100, 10, 0).
  Base->Rotation = FRotator(0, 16384, 0);
  A->SetBase(Base);
  EXPECT_TRUE(BoolResult(A, "DoSetRelativeLocation"));
  EXPECT_NEAR(A->Location.X, 100.f, 1e-3f);
  EXPECT_NEAR(A->Location.Y, 10.f, 1e-3f);
  EXPECT_EQ(A->Base, Base);
  // The stored offset is in world axes, (0, 10, 0), and not the (10, 0, 0) that the script passed
  // in.
  EXPECT_EQ(A->RelativeLocation, A->Location - Base->Location);
  EXPECT_TRUE(BoolResult(A, "DoSetRelativeRotation"));
  // The yaws add up to 20480. The mask brings the angle into a single turn, and a few units are
  // allowed for rounding.
  EXPECT_NEAR(A->Rotation.Yaw & 0xFFFF, 16384 + 4096, 4);
  // On a bone only the relative values are set.
  A->AttachBoneName = FName("Hand");
  const FVector Before = A->Location;
  EXPECT_TRUE(BoolResult(A, "DoSetRelativeLocation"));
  // With a bone name the value is kept just as the script gave it, without turning it by the base.
  EXPECT_EQ(A->RelativeLocation, FVector(10, 0, 0));
  EXPECT_EQ(A->Location, Before);
  EXPECT_TRUE(BoolResult(A, "DoSetRelativeRotation"));
  EXPECT_EQ(A->RelativeRotation, FRotator(0, 4096, 0));
}

TEST_F(ActorMoveNativesTest, WarpAndUnWarpMapThroughTheWarpFrame) {
  UClass* WarpClass = LoadClass<AWarpZoneInfo>(nullptr, "EngineTestNatives.ScriptedWarp");
  ASSERT_NE(WarpClass, nullptr) << Warn.All();
  AWarpZoneInfo* Warp = (AWarpZoneInfo*)Make(WarpClass);
  Warp->LevelInfo = Info;
  // Mirrors the parameters of DoWarp and DoUnWarp in order and layout, because it is copied byte
  // for byte over the front of the block. A change to the script's parameters has to be made here
  // too.
  struct FWarpParms {
    FVector Loc, Vel;
    FRotator R;
  };
  auto Run = [&](const char* Function, FWarpParms P) {
    UFunction* F = Warp->FindFunction(FName(Function));
    EXPECT_NE(F, nullptr);
    std::vector<BYTE> Block(F ? F->ParmsSize + 16 : 0, 0);
    if (F) {
      appMemcpy(Block.data(), &P, sizeof(P));
      Warp->ProcessEvent(F, Block.data());
      // The parameters are out parameters, so the natives' results are back in the block after the
      // call. If the function was not found, P is returned unchanged.
      appMemcpy(&P, Block.data(), sizeof(P));
    }
    return P;
  };
  // The identity frame at the origin changes nothing.
  Warp->WarpCoords = GMath.UnitCoords;
  const FWarpParms Same = Run("DoWarp", FWarpParms{FVector(3, 4, 5), FVector(0, 2, 0), FRotator(0, 4096, 0)});
  EXPECT_EQ(Same.Loc, FVector(3, 4, 5));
  EXPECT_EQ(Same.Vel, FVector(0, 2, 0));
  EXPECT_NEAR(Same.R.Yaw, 4096, 2);

  // A quarter turn about Z with the origin at (10, 0, 0): a point is moved to
  // the frame, a direction only turned, and Warp undoes UnWarp.
  Warp->WarpCoords = FCoords(FVector(10, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
  // UnWarp first takes off the origin, giving (10, 5, 1), and then measures along the axes: 5
  // along X, which is (0, 1, 0), and -10 along Y, which is (-1, 0, 0). The velocity skips the
  // origin step and becomes (0, -1, 0).
  const FWarpParms Out = Run("DoUnWarp", FWarpParms{FVector(20, 5, 1), FVector(1, 0, 0), FRotator(0, 0, 0)});
  EXPECT_NEAR(Out.Loc.X, 5.f, 1e-4f);
  EXPECT_NEAR(Out.Loc.Y, -10.f, 1e-4f);
  EXPECT_NEAR(Out.Vel.X, 0.f, 1e-4f);
  EXPECT_NEAR(Out.Vel.Y, -1.f, 1e-4f);
  // The way back multiplies by the axes and then adds the origin: (10, 5, 1) plus (10, 0, 0) is
  // the starting point (20, 5, 1).
  const FWarpParms Back = Run("DoWarp", Out);
  EXPECT_NEAR(Back.Loc.X, 20.f, 1e-3f);
  EXPECT_NEAR(Back.Loc.Y, 5.f, 1e-3f);
  EXPECT_NEAR(Back.Loc.Z, 1.f, 1e-3f);
  EXPECT_NEAR(Back.Vel.X, 1.f, 1e-4f);
  EXPECT_NEAR(Back.Vel.Y, 0.f, 1e-4f);
}

}  // namespace
