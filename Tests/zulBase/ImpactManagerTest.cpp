// Bullet impacts: the handler by surface type, what the view cone and the
// distances let through, the bullet-hole ring and the shooter's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Texture.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/ImpactManager.h"
#include "zulBase/zulBaseNames.h"

// A handler that keeps what it was told: "effect" or "sound" with its own
// number, in one list shared by every handler.
class ATestImpactHandler : public AMaterialImpact {
  DECLARE_CLASS(ATestImpactHandler, AMaterialImpact, 0, "zulBaseImpactTest")

public:
  // Static, so it outlives a single test; SetUp empties it, or the lines of one test would show up
  // in the next.
  static std::vector<std::string> Told;
  INT Number;
  virtual ~ATestImpactHandler() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    // Any event other than HandleBulletImpact is told as "sound", so an unexpected third event
    // would also appear in the list under that word.
    const std::string What = Function->GetFName() == ZULBASE_HandleBulletImpact ? "effect" : "sound";
    Told.push_back(What + " " + std::to_string(Number));
  }
};
IMPLEMENT_CLASS(ATestImpactHandler)
std::vector<std::string> ATestImpactHandler::Told;

// A shooter that keeps the messages posted to it.
class ATestImpactShooter : public AActor {
  DECLARE_CLASS(ATestImpactShooter, AActor, 0, "zulBaseImpactTest")

public:
  static std::vector<UObject*> Messages;
  virtual ~ATestImpactShooter() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    // Parms has this struct's layout only for PostZULMessage, so the name is checked before the
    // cast and other events are dropped.
    if (Function->GetFName() == FName("PostZULMessage"))
      Messages.push_back(((AActor_eventPostZULMessage_Parms*)Parms)->Message);
  }
};
IMPLEMENT_CLASS(ATestImpactShooter)
std::vector<UObject*> ATestImpactShooter::Messages;

namespace {

// Wires a manager to twelve recording handlers, a ring of three empty decal slots, a recording
// shooter and a viewer. A test raises an impact with Impact and then reads what the handlers told,
// the shooter's messages and the ring.
class ImpactManagerTest : public FzulBaseTest {
public:
  UImpactManager* Manager = nullptr;
  AActor* Shooter = nullptr;
  AActor* Wall = nullptr;
  APlayerController* Player = nullptr;
  UEngine* SavedEngine = nullptr;
  // Handler i serves slot i + 1 (Handler1 .. Handler11), the last one is
  // the default handler.
  ATestImpactHandler* Handlers[12] = {};

  void SetUp() override {
    FzulBaseTest::SetUp();
    // Without a client the level's local player is the viewer.
    SavedEngine = GEngine;
    // GEngine is global, so the old pointer waits in SavedEngine until TearDown; without that it
    // would stay null for the tests that follow.
    GEngine = nullptr;
    ATestImpactHandler::Told.clear();
    ATestImpactShooter::Messages.clear();
    Manager = (UImpactManager*)Make(UImpactManager::StaticClass());
    UTexture* Hole = (UTexture*)Make(UTexture::StaticClass());
    Hole->Format = TEXF_RGBA8;
    Hole->Init(16, 16);
    // The addresses of the manager's own fields, in the order of Handlers, so that one loop can
    // fill both. Index 5, for example, puts the handler numbered 6 into Handler6.
    AMaterialImpact** Slots[12] = {&Manager->Handler1, &Manager->Handler2, &Manager->Handler3, &Manager->Handler4,
                                   &Manager->Handler5, &Manager->Handler6, &Manager->Handler7, &Manager->Handler8,
                                   &Manager->Handler9, &Manager->Handler10, &Manager->Handler11,
                                   &Manager->DefaultHandler};
    for (INT i = 0; i < 12; i++) {
      Handlers[i] = (ATestImpactHandler*)Place(ATestImpactHandler::StaticClass(),
                                               *FString::Printf("Handler%d", i + 1), FVector(0, 0, 0));
      Handlers[i]->Number = i == 11 ? 0 : i + 1;  // 0: the default handler
      // Every material slot gets the same texture, so the random choice of a material cannot
      // change a result.
      for (UMaterial*& M : Handlers[i]->DecalMaterials)
        M = Hole;
      *Slots[i] = Handlers[i];
    }
    // Any test that expects a hole relies on this being nonzero.
    Manager->DecalSetting = 1;
    // Distances are compared as squares: 1000000 is 1000 squared, and an impact 500 away gives
    // 250000, well inside both limits.
    Manager->DecalDistanceSq = 1000000;
    Manager->SoundDistanceSq = 1000000;
    // Three null slots: the ring's size is fixed here, and the decals themselves come with the
    // first impacts.
    Manager->Decals.AddZeroed(3);
    Shooter = Place(ATestImpactShooter::StaticClass(), "Shooter", FVector(0, 0, 0));
    Wall = Place(AActor::StaticClass(), "Wall", FVector(500, 0, 0));
    // The viewer stands at the origin looking along X.
    Player = (APlayerController*)MakePlayerViewport()->PlayerActor;
    Player->Pawn = (APawn*)Place(APawn::StaticClass(), "ViewerPawn", FVector(0, 0, 0));
    Info->CachedLocalPlayerController = Player;
  }
  void TearDown() override {
    // Put back before the base class tears down, so that its clean-up sees the same engine pointer
    // its own SetUp left.
    GEngine = SavedEngine;
    FzulBaseTest::TearDown();
  }

  // A material of a surface type.
  UMaterial* Surface(BYTE Type) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->SurfaceType = Type;
    return T;
  }
  // An impact at Where with a material of Type (none: -1), through the
  // engine's event as hit-scan fire raises it.
  void Impact(const FVector& Where, INT Type = 0, UBOOL bFlesh = 0) {
    // A yaw of 32768 is half of the 65536 units in a turn, so the impact's rotation points back
    // along -X, from the wall towards the shooter. The ring test expects the hole at yaw 0, the
    // opposite way.
    Manager->eventHandleBulletImpact(Wall, Shooter, Type >= 0 ? Surface((BYTE)Type) : nullptr, bFlesh, 3, Where,
                                     FRotator(0, 32768, 0));
  }
  // Builds an expected list in the type of the handlers' record, so the two compare directly. It
  // is not the static list of the same name.
  std::vector<std::string> Told(std::initializer_list<const char*> Lines) {
    return std::vector<std::string>(Lines.begin(), Lines.end());
  }
};

TEST_F(ImpactManagerTest, EverySurfaceTypeReachesItsHandlerThroughTheEnginesEvent) {
  // Handler number per surface type 0..20 (0 the default handler, -1 none).
  const INT Expected[21] = {0, 3, 4, 4, 6, 5, 5, 0, 10, 10, 2, 1, 1, 0, 8, 11, 0, 7, -1, 0, 0};
  // Type 4, for example, expects handler 6 and so the lines "effect 6" and "sound 6", in that
  // order. Type 18 is the one entry without a handler, where the list must stay empty.
  for (INT Type = 0; Type < 21; Type++) {
    ATestImpactHandler::Told.clear();
    Impact(FVector(500, 0, 0), Type);
    const std::string N = std::to_string(Expected[Type]);
    if (Expected[Type] < 0)
      EXPECT_TRUE(ATestImpactHandler::Told.empty()) << Type;
    else
      EXPECT_EQ(ATestImpactHandler::Told, std::vector<std::string>({"effect " + N, "sound " + N})) << Type;
    // The direct call must agree with the path through the event, with a null handler standing for
    // -1.
    AMaterialImpact* Handler = Manager->GetCorrectHandler((BYTE)Type);
    EXPECT_EQ(Handler ? ((ATestImpactHandler*)Handler)->Number : -1, Expected[Type]) << Type;
  }
  // The native answers script by name too.
  UFunction* Get = FindField<UFunction>(UImpactManager::StaticClass(), "GetCorrectHandler");
  ASSERT_NE(Get, nullptr);
  // The parameter block holds the surface type first and the return value after it. Type 17
  // belongs to handler 7, which is Handlers[6].
  UImpactManager_execGetCorrectHandler_Parms Parms{17, nullptr};
  Manager->ProcessEvent(Get, &Parms);
  EXPECT_EQ(Parms.ReturnValue, Handlers[6]);
}

TEST_F(ImpactManagerTest, WithoutAMaterialFleshGoesToHandler10AndAnythingElseToTheDefault) {
  // With no material there is no surface type to go by, and the flesh flag decides. Handler 10 is
  // also the one that types 8 and 9 reach.
  Impact(FVector(500, 0, 0), -1, 1);
  Impact(FVector(500, 0, 0), -1, 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 10", "sound 10", "effect 0", "sound 0"}));
}

TEST_F(ImpactManagerTest, SurfaceType18GivesOnlyTheShootersMessageAtTheHit) {
  // Before takes up room ahead of Location, so the position lands in the right place only if it is
  // written at the property's real offset.
  ASSERT_NE(ComposeScriptPackage("zulImpactTest", R"(
package zulImpactTest
class TestImpactMessage extends Object
  var int Before
  var struct(Vector) Location
)"),
            nullptr);
  UClass* MessageClass = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulImpactTest.TestImpactMessage");
  ASSERT_NE(MessageClass, nullptr);
  Manager->ImpactMessageClass = MessageClass;
  // Three different coordinates, so a swapped or dropped one would show in the message.
  Impact(FVector(500, 7, 9), 18);
  EXPECT_TRUE(ATestImpactHandler::Told.empty());
  for (INT i = 0; i < Manager->Decals.Num(); i++)
    EXPECT_EQ(Manager->Decals(i), nullptr) << i;
  ASSERT_EQ(ATestImpactShooter::Messages.size(), 1u);
  UObject* Message = ATestImpactShooter::Messages[0];
  EXPECT_EQ(Message->GetClass(), MessageClass);
  EXPECT_EQ(Message->GetOuter(), UObject::GetTransientPackage());
  EXPECT_EQ(Field<FVector>(Message, "Location"), FVector(500, 7, 9));
  // Surface type 7 is the default handler's, and still messages.
  Impact(FVector(500, 0, 0), 7);
  // The list was still empty after type 18, so these two lines come from the second impact alone,
  // while the message count adds up both.
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 0", "sound 0"}));
  EXPECT_EQ(ATestImpactShooter::Messages.size(), 2u);
}

TEST_F(ImpactManagerTest, FiftyDegreesOffTheViewWithTheConeCheckMakesOnlyTheSound) {
  Manager->ImpactFlags |= UImpactManager::bViewConeCheck;
  const FLOAT Angle = 50.f * 3.14159265f / 180.f;
  // The point stays 500 from the viewer, at about (321, 383, 0), so only the angle differs from a
  // plain hit on the wall.
  Impact(FVector(500.f * appCos(Angle), 500.f * appSin(Angle), 0), 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"sound 0"}));
  EXPECT_EQ(Manager->Decals(0), nullptr);
  // An impact out of view uses up no slot, so the ring does not advance.
  EXPECT_EQ(Manager->NextDecal, 0);
  // 40 degrees off is in view.
  const FLOAT Near = 40.f * 3.14159265f / 180.f;
  Impact(FVector(500.f * appCos(Near), 500.f * appSin(Near), 0), 0);
  // The list was not cleared, so the first "sound 0" is still the one from 50 degrees.
  EXPECT_EQ(ATestImpactHandler::Told, Told({"sound 0", "effect 0", "sound 0"}));
  EXPECT_NE(Manager->Decals(0), nullptr);
  // Without the check the same 50 degrees is in view.
  Manager->ImpactFlags &= ~UImpactManager::bViewConeCheck;
  ATestImpactHandler::Told.clear();
  Impact(FVector(500.f * appCos(Angle), 500.f * appSin(Angle), 0), 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 0", "sound 0"}));
}

TEST_F(ImpactManagerTest, AViewerWithoutAPawnSeesNothingAndFarSoundsAreSkipped) {
  Player->Pawn = nullptr;
  Impact(FVector(500, 0, 0), 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"sound 0"}));
  // The manager has remembered the controller although it has no pawn, so the missing pawn is what
  // stops the effect and the hole.
  EXPECT_EQ(Manager->LocalController, Player);
  EXPECT_EQ(Manager->Decals(0), nullptr);
  Player->Pawn = (APawn*)Place(APawn::StaticClass(), "Back", FVector(0, 0, 0));
  Manager->ImpactFlags |= UImpactManager::bSoundDistanceCheck;
  // The limit is 160000; at 500 away the square is 250000, so the sound is skipped.
  Manager->SoundDistanceSq = 400 * 400;
  // Holes only nearer than their distance.
  Manager->DecalDistanceSq = 500 * 500;
  ATestImpactHandler::Told.clear();
  Impact(FVector(500, 0, 0), 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 0"}));
  EXPECT_EQ(Manager->Decals(0), nullptr) << "500 away is not nearer than 500";
  // At exactly 400 the sound is still heard, so its limit includes the boundary, whereas the
  // hole's limit above leaves its own boundary out.
  Impact(FVector(400, 0, 0), 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 0", "effect 0", "sound 0"}));
  EXPECT_NE(Manager->Decals(0), nullptr);
}

TEST_F(ImpactManagerTest, WithARingOfThreeTheFourthImpactMovesTheFirstDecal) {
  const FVector Hits[4] = {FVector(500, 0, 0), FVector(500, 50, 0), FVector(500, -50, 0), FVector(500, 0, 60)};
  for (INT i = 0; i < 3; i++)
    Impact(Hits[i], 0);
  AzulBulletImpactDecal* First = Manager->Decals(0);
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Manager->Decals(1), nullptr);
  ASSERT_NE(Manager->Decals(2), nullptr);
  EXPECT_NE(Manager->Decals(1), First);
  EXPECT_EQ(First->Location, Hits[0]);
  // Three impacts moved the index from 0 through 1 and 2 and then back to 0, so the next one
  // reuses the oldest decal.
  EXPECT_EQ(Manager->NextDecal, 0);
  Impact(Hits[3], 0);
  EXPECT_EQ(Manager->Decals(0), First) << "moved, not spawned anew";
  EXPECT_EQ(First->Location, Hits[3]);
  EXPECT_EQ(Manager->NextDecal, 1);
  // The hole faces back along the bullet, owned by the shooter, at about
  // its scale, attached.
  EXPECT_EQ(First->Rotation.Yaw & 65535, 0);
  EXPECT_EQ(First->Rotation.Pitch, 0);
  EXPECT_EQ(First->Owner, Shooter);
  EXPECT_GE(First->DrawScale, First->DecalScale * 0.9f);
  EXPECT_LE(First->DrawScale, First->DecalScale * 1.5f);
  EXPECT_NE(First->DecalStateFlags & AzulBulletImpactDecal::bDecalAttached, 0u);
}

TEST_F(ImpactManagerTest, DecalSettingZeroStopsHolesWhileEffectsAndSoundsGoOn) {
  Manager->DecalSetting = 0;
  Impact(FVector(500, 0, 0), 0);
  // Type 4 belongs to handler 6, which shows that the setting holds back holes whatever handler is
  // chosen.
  Impact(FVector(500, 0, 0), 4);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 0", "sound 0", "effect 6", "sound 6"}));
  for (INT i = 0; i < Manager->Decals.Num(); i++)
    EXPECT_EQ(Manager->Decals(i), nullptr) << i;
  EXPECT_EQ(Manager->NextDecal, 0);
}

TEST_F(ImpactManagerTest, AnEmptyRingMakesNoHoleAndAStrayIndexIsWrappedIntoTheRing) {
  // With no slots there is nothing to wrap the index into, and a remainder by zero is undefined,
  // so the empty ring has to be caught first.
  Manager->Decals.Empty();
  Impact(FVector(500, 0, 0), 0);
  EXPECT_EQ(ATestImpactHandler::Told, Told({"effect 0", "sound 0"}));
  EXPECT_EQ(Manager->NextDecal, 0);
  Manager->Decals.AddZeroed(3);
  for (const INT Stray : {7, -2}) {
    // Emptied on each round, so a decal found afterwards can only come from this impact.
    Manager->Decals(0) = Manager->Decals(1) = Manager->Decals(2) = nullptr;
    Manager->NextDecal = Stray;
    Impact(FVector(500, 0, 0), 0);
    // In C++ 7 % 3 is 1 but -2 % 3 is -2, so a negative index needs another 3 added to reach 1.
    const INT Slot = 1;  // 7 mod 3, and -2 wrapped
    EXPECT_NE(Manager->Decals(Slot), nullptr) << Stray;
    EXPECT_EQ(Manager->NextDecal, Slot + 1) << Stray;
  }
}

TEST_F(ImpactManagerTest, TheDecalIndexOfAFullRandomValueIsHeldToTheLastMaterial) {
  // The expected values fit four materials: 0.49 times 4 is 1.96 and gives 1, 0.999 times 4 is
  // 3.996 and gives 3. A full 1 would give 4, one past the end, and is held to 3.
  EXPECT_EQ(DecalMaterialIndex(0.f), 0);
  EXPECT_EQ(DecalMaterialIndex(0.49f), 1);
  EXPECT_EQ(DecalMaterialIndex(0.999f), 3);
  EXPECT_EQ(DecalMaterialIndex(1.f), 3);
}

TEST_F(ImpactManagerTest, ARefreshedHoleDetachesFirstAndTakesARandomRollOnlyWhenAsked) {
  AzulBulletImpactDecal* Decal =
      (AzulBulletImpactDecal*)Level->SpawnActor(AzulBulletImpactDecal::StaticClass(), NAME_None, FVector(0, 0, 0),
                                               FRotator(0, 0, 0));
  ASSERT_NE(Decal, nullptr);
  EXPECT_NE(Decal->DecalFlags & AzulBulletImpactDecal::bRandomRoll, 0u) << "the class's default";
  UMaterial* Hole = Handlers[0]->DecalMaterials[0];
  FRotator Facing(100, 200, 0);
  // A fixed seed makes the roll repeatable; with a free one, a roll of zero could now and then
  // fail the check below.
  appRandInit(1);
  Decal->RefreshImpactDecal(Wall, Hole, FVector(10, 20, 30), Facing);
  EXPECT_NE(Facing.Roll, 0) << "the caller's rotator takes the roll";
  EXPECT_EQ(Decal->Rotation, Facing);
  EXPECT_EQ(Decal->Location, FVector(10, 20, 30));
  EXPECT_EQ(Decal->ProjectedMaterial, Hole);
  Decal->DecalFlags &= ~AzulBulletImpactDecal::bRandomRoll;
  FRotator Plain(0, 300, 0);
  // With the flag cleared the caller's rotator comes back unchanged, and the decal takes it as it
  // is.
  Decal->RefreshImpactDecal(Wall, Hole, FVector(40, 0, 0), Plain);
  EXPECT_EQ(Plain.Roll, 0);
  EXPECT_EQ(Decal->Rotation, FRotator(0, 300, 0));
  EXPECT_NE(Decal->DecalStateFlags & AzulBulletImpactDecal::bDecalAttached, 0u);
}

}  // namespace
