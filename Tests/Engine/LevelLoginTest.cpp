// Logging a player in: the game info's login, the online identity, and the
// items carried over from the previous level in the travel text that the game
// engine exports; the view camera of a viewport and its settings across a
// reload of the same level.
#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TravelTestDoubles.h"

namespace {

using Log = std::vector<std::string>;

// Logs players into a level through SpawnPlayActor and checks what reaches the controller, its
// pawn and its items. SetUp compiles a small script package with a pawn and an item class, spawns
// a test game info and makes a viewport. A test stores travel text in the level under the player's
// name, chooses through static members of ATestLoginGame what the login answers, then logs in and
// compares properties and the order of events in GTravelEvents. That log and the static members
// outlive a test, so SetUp resets them. Further tests cover view cameras and the online identity
// sent to the client.
class LevelLoginTest : public FEngineLevelTest {
public:
  UClass* TravelPawn = nullptr;
  UClass* TravelItem = nullptr;
  ATestLoginGame* Game = nullptr;
  UViewport* Viewport = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GTravelEvents.clear();
    ATestLoginGame::ControllerClass = ATestTravelController::StaticClass();
    ATestLoginGame::PawnClass = nullptr;
    ATestLoginGame::Existing = nullptr;
    ATestTravelNatives::StaticClass();  // its native's number
    // Both script classes get the same two recording events, so pawn and items show up in one log
    // and their order can be compared.
    const std::string Recorded = TravelRecordingEvent("TravelPreAccept") + TravelRecordingEvent("TravelPostAccept");
    // Stays is declared without travel as a counterexample to Health. Charges is an array and Held
    // and Partner are references, so the text has to carry indices and object names as well as
    // plain values. A null result means the script did not compile, and the collected warnings are
    // printed.
    ASSERT_NE(ComposeScriptPackage("EngineTestTravel", "package EngineTestTravel\n"
                                                       "class TravelPawn extends Engine.Pawn\n"
                                                       "  var travel int Health\n"
                                                       "  var travel object(Engine.Inventory) Held\n"
                                                       "  var int Stays\n" +
                                                           Recorded +
                                                           "class TravelItem extends Engine.Inventory\n"
                                                           "  var travel int Charges[2]\n"
                                                           "  var travel object(Engine.Actor) Partner\n"
                                                           "  var travel string Label\n" +
                                                           Recorded),
              nullptr)
        << Warn.All();
    TravelPawn = LoadClass<APawn>(nullptr, "EngineTestTravel.TravelPawn");
    TravelItem = LoadClass<AInventory>(nullptr, "EngineTestTravel.TravelItem");
    ASSERT_TRUE(TravelPawn && TravelItem);
    Game = (ATestLoginGame*)Level->SpawnActor(ATestLoginGame::StaticClass(), FName("Game"), FVector(0, 0, 0),
                                              FRotator(0, 0, 0), nullptr, 1);
    ASSERT_NE(Game, nullptr);
    Info->GameInfo = Game;
    Viewport = (UViewport*)Make(UViewport::StaticClass(), "Viewport0");
    // Drops what the setup itself recorded, so a test's log starts empty.
    GTravelEvents.clear();
  }

  template <class T>
  static T& Value(UObject* Object, const char* Name, INT Index = 0) {
    // The classes come from script and have no C++ struct, so the value is reached through its
    // property: the object's address plus the offset, plus Index times the element size. T must
    // match the property's type, as nothing here checks it.
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    return *(T*)((BYTE*)Object + Property->Offset + Index * Property->ElementSize);
  }

  // The travel events and the acceptance, in order.
  static Log TravelEvents() {
    Log Out;
    // Login, InitInputSystem and PostLogin are recorded too but are dropped here; tests that need
    // their place look into GTravelEvents directly.
    for (const std::string& E : GTravelEvents)
      if (E.find(".Travel") != std::string::npos || E.find(".AcceptInventory") != std::string::npos)
        Out.push_back(E);
    return Out;
  }

  // The spawned item of Class whose Label is Text.
  AActor* FindItem(const char* Text) {
    for (INT i = 0; i < Level->Actors.Num(); i++) {
      AActor* A = Level->Actors(i);
      // The actor list can hold null slots, and Label exists only on TravelItem, so both checks
      // must come before the value is read. Items are found by label because a spawned item need
      // not keep its old name.
      if (A && A->IsA(TravelItem) && Value<FString>(A, "Label") == Text)
        return A;
    }
    return nullptr;
  }
};

TEST_F(LevelLoginTest, APawnWithTwoItemsExportedInOneLevelIsAcceptedInTheNext) {
  // The previous level: a pawn holding two items that refer to each other.
  APawn* OldPawn = (APawn*)Make(TravelPawn, "OldHero");
  // The old pawn and items are made as plain objects and not spawned into the level, so FindItem
  // can later find only what the login created.
  AActor* Knife = (AActor*)Make(TravelItem, "Knife");
  AActor* Rope = (AActor*)Make(TravelItem, "Rope");
  for (AActor* A : {(AActor*)OldPawn, Knife, Rope})
    A->ActorFlags2 |= AActor::bTravels;
  Value<INT>(OldPawn, "Health") = 77;
  Value<INT>(OldPawn, "Stays") = 5;  // not a travel property
  Value<AActor*>(OldPawn, "Held") = Rope;
  Value<INT>(Knife, "Charges", 1) = 4;
  Value<FString>(Knife, "Label") = "sharp knife";
  // Knife and Rope point at each other, so whichever is read first refers to an item whose record
  // is still to come. References can be resolved only once both exist.
  Value<AActor*>(Knife, "Partner") = Rope;
  Value<INT>(Rope, "Charges", 0) = 9;
  Value<FString>(Rope, "Label") = "long rope";
  Value<AActor*>(Rope, "Partner") = Knife;
  FStringOutputDevice Text;
  // The order of export, pawn, knife, rope, decides the order of the acceptance events checked
  // below.
  for (AActor* A : {(AActor*)OldPawn, Knife, Rope})
    ExportTravel(Text, A);
  // The key must equal the Name option in the URL, which is how the login finds this text.
  Level->TravelData.Set(FString("Tester"), Text);

  ATestLoginGame::PawnClass = TravelPawn;
  // Starts with text in it to show that a successful login clears the error.
  FString Error = "stale";
  APlayerController* Player =
      Level->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, FURL(nullptr, "Map?Name=Tester?Team=1", TRAVEL_Absolute),
                            Error);
  ASSERT_NE(Player, nullptr) << *Text;
  EXPECT_EQ(Error, "");
  EXPECT_EQ(ATestLoginGame::LastOptions, "?Name=Tester?Team=1");
  APawn* Pawn = Player->Pawn;
  ASSERT_NE(Pawn, nullptr);
  AActor* NewKnife = FindItem("sharp knife");
  AActor* NewRope = FindItem("long rope");
  ASSERT_TRUE(NewKnife && NewRope) << *Text;

  // Travel properties restored; references matched by the old names.
  EXPECT_EQ(Value<INT>(Pawn, "Health"), 77);
  EXPECT_EQ(Value<INT>(Pawn, "Stays"), 0);
  EXPECT_EQ(Value<AActor*>(Pawn, "Held"), NewRope);
  EXPECT_EQ(Value<INT>(NewKnife, "Charges", 1), 4);
  EXPECT_EQ(Value<AActor*>(NewKnife, "Partner"), NewRope);
  EXPECT_EQ(Value<INT>(NewRope, "Charges", 0), 9);
  EXPECT_EQ(Value<AActor*>(NewRope, "Partner"), NewKnife);
  EXPECT_EQ(NewKnife->Owner, Pawn);
  EXPECT_EQ(NewKnife->Location, Pawn->Location);

  // The player is attached; "TravelPreAccept" before "TravelPostAccept", the
  // records last first.
  EXPECT_EQ(Player->Player, Viewport);
  EXPECT_EQ(Viewport->PlayerActor, Player);
  EXPECT_EQ(Player->LocalNetRole, ROLE_Authority);
  EXPECT_EQ(Player->PeerNetRole, ROLE_SimulatedProxy);
  // The new actors' names are read back because the events are recorded under them.
  const std::string K = NewKnife->GetName(), R = NewRope->GetName(), P = Pawn->GetName();
  // The pawn gets TravelPreAccept twice: once right after the player, as the player's pawn, and
  // once for its own record. The records run rope, knife, pawn, the reverse of the export, both
  // before and after AcceptInventory. The pawn's single TravelPostAccept comes from its record.
  EXPECT_EQ(TravelEvents(), (Log{"Player.TravelPreAccept", P + ".TravelPreAccept", R + ".TravelPreAccept",
                                 K + ".TravelPreAccept", P + ".TravelPreAccept", "Game.AcceptInventory",
                                 R + ".TravelPostAccept", K + ".TravelPostAccept", P + ".TravelPostAccept",
                                 "Player.TravelPostAccept"}));
  // Gives an event's position in the full log. A missing event gives the log's size, so a check
  // that wants it before another one fails.
  const auto At = [](const std::string& E) {
    return std::find(GTravelEvents.begin(), GTravelEvents.end(), E) - GTravelEvents.begin();
  };
  EXPECT_LT(At("Game.Login"), At("Player.InitInputSystem"));
  EXPECT_LT(At("Player.InitInputSystem"), At("Game.PostLogin"));
  EXPECT_LT(At("Game.PostLogin"), At("Player.TravelPreAccept"));
}

TEST_F(LevelLoginTest, ABlockWhoseClassDoesNotLoadContributesNothingAndTheNextIsRead) {
  // The first block names a class that cannot be loaded. The second mixes good lines with bad
  // ones: index 7 lies outside the two Charges, and one line has no equals sign. Label comes after
  // the bad index and is indented, so finding the item by it shows that reading went on.
  Level->TravelData.Set(FString("Tester"),
                        "Class=Nowhere.Missing Name=Ghost\r\n{\r\nCharges[0]=1\r\n}\r\n"
                        "Class=EngineTestTravel.TravelItem Name=Found\r\n{\r\nCharges[1]=3\r\n"
                        "Charges[7]=8\r\n  Label=kept\r\nbroken line\r\n}\r\n");
  ATestLoginGame::PawnClass = TravelPawn;
  FString Error;
  APlayerController* Player =
      Level->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, FURL(nullptr, "Map?Name=Tester", TRAVEL_Absolute), Error);
  ASSERT_TRUE(Player && Player->Pawn);
  AActor* Found = FindItem("kept");
  ASSERT_NE(Found, nullptr);
  // Stays 0, so neither the skipped block's Charges[0]=1 nor the entry with index 7 ended up here.
  EXPECT_EQ(Value<INT>(Found, "Charges", 0), 0);
  EXPECT_EQ(Value<INT>(Found, "Charges", 1), 3);
  INT Items = 0;
  // Counts the items, skipping null slots: exactly one may exist, as the unloadable block must not
  // leave an item behind.
  for (INT i = 0; i < Level->Actors.Num(); i++)
    Items += Level->Actors(i) && Level->Actors(i)->IsA(TravelItem);
  EXPECT_EQ(Items, 1);
}

TEST_F(LevelLoginTest, NoTravelTextIsReadWhenTheLoginAddedNoActors) {
  // A login that answers an existing controller adds no actors: the travel
  // data stays unread.
  Level->TravelData.Set(FString("Tester"), "Class=EngineTestTravel.TravelItem Name=X\r\n{\r\nLabel=x\r\n}\r\n");
  // The controller and its pawn are spawned before the login, so the login itself adds nothing to
  // the actor list.
  APlayerController* Existing = (APlayerController*)Level->SpawnActor(
      ATestTravelController::StaticClass(), FName("Existing"), FVector(0, 0, 0), FRotator(0, 0, 0), nullptr, 1);
  Existing->Pawn = (APawn*)Level->SpawnActor(TravelPawn, FName("Walker"), FVector(0, 0, 0), FRotator(0, 0, 0),
                                             nullptr, 1);
  ATestLoginGame::Existing = Existing;
  // Spawning may have recorded events of its own; the comparison below is about the login alone.
  GTravelEvents.clear();
  FString Error;
  EXPECT_EQ(Level->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, FURL(nullptr, "Map?Name=Tester", TRAVEL_Absolute),
                                  Error),
            Existing);
  EXPECT_EQ(FindItem("x"), nullptr);
  // The acceptance events still run without any records. Walker gets its TravelPreAccept as the
  // player's pawn, but no TravelPostAccept, since that goes to the actors of records and to the
  // player.
  EXPECT_EQ(TravelEvents(), (Log{"Existing.TravelPreAccept", "Walker.TravelPreAccept", "Game.AcceptInventory",
                                 "Existing.TravelPostAccept"}));
}

TEST_F(LevelLoginTest, WithoutAGameInfoNobodyLogsIn) {
  Info->GameInfo = nullptr;
  // The old text must be gone afterwards even though the login returns null.
  FString Error = "old";
  EXPECT_EQ(Level->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, FURL(nullptr, "Map", TRAVEL_Absolute), Error),
            nullptr);
  EXPECT_EQ(Error, "");
}

TEST_F(LevelLoginTest, AViewportGetsTheCameraTaggedWithItsNameOrANewOne) {
  ACamera* Placed = (ACamera*)Level->SpawnActor(ACamera::StaticClass(), FName("Placed"), FVector(1, 2, 3),
                                               FRotator(0, 0, 0), nullptr, 1);
  ASSERT_NE(Placed, nullptr);
  // The tag equals the viewport's object name, and that match is what ties a placed camera to a
  // viewport.
  Placed->Tag = FName("Viewport0");
  Level->SpawnViewActor(Viewport);
  EXPECT_EQ(Viewport->PlayerActor, Placed);
  EXPECT_EQ(Placed->Player, Viewport);
  EXPECT_EQ(Placed->ShowFlags, 0x33C6844Du);
  EXPECT_EQ(Placed->ViewMode, 5);
  EXPECT_NE(Placed->PlayerInput, nullptr);
  // Of the three masked object flags the two high ones must be set and the lowest clear.
  EXPECT_EQ(Placed->GetFlags() & 0x300001u, 0x300000u);

  // No camera is tagged Viewport1, and Placed already belongs to the first viewport, so a new
  // camera is made. It takes the viewport's name as its tag, views from itself and starts at a
  // fixed place.
  UViewport* Other = (UViewport*)Make(UViewport::StaticClass(), "Viewport1");
  Level->SpawnViewActor(Other);
  ACamera* Made = Cast<ACamera>(Other->PlayerActor);
  ASSERT_NE(Made, nullptr);
  EXPECT_NE(Made, Placed);
  EXPECT_EQ(Made->Tag, FName("Viewport1"));
  EXPECT_EQ(Made->ViewTarget, Made);
  EXPECT_EQ(Made->Location, FVector(-500.f, -300.f, 300.f));
}

TEST_F(LevelLoginTest, TheOnlineUserIdReachesTheClientAsOneQuotedToken) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  // This client records the commands it is given and replies with Answer. Both are static, so they
  // are set afresh before each login here.
  Engine->Client = (UClient*)Make(UTestAnsweringClient::StaticClass());
  Level->Engine = Engine;
  UTestAnsweringClient::Commands.clear();
  UTestAnsweringClient::Answer = "true";
  FString Error;
  APlayerController* Player = Level->SpawnPlayActor(
      Viewport, ROLE_SimulatedProxy,
      FURL(nullptr, "Map?XGAMERTAG=Big_Sky_7?XUID=\"12 EXIT\"?SKILL=42", TRAVEL_Absolute), Error);
  ASSERT_NE(Player, nullptr);
  // Underscores in the tag option become spaces. The quotes around the id are gone from the stored
  // value.
  EXPECT_EQ(Player->GamerTag, "Big Sky 7");
  EXPECT_EQ(Player->OnlineUserId, "12 EXIT");
  EXPECT_EQ(Player->SkillRating, 42);
  // The id contains a space and a word that could be read as a command, so it is quoted again when
  // sent and stays one argument.
  EXPECT_EQ(UTestAnsweringClient::Commands, (Log{"XLIVE IS_GUEST \"12 EXIT\""}));
  EXPECT_TRUE(Player->PlayerControllerFlags & APlayerController::bGuestPlayer);

  // A quote inside the id cannot end the token early.
  UTestAnsweringClient::Commands.clear();
  UTestAnsweringClient::Answer = "FALSE";
  APlayerController* Second = Level->SpawnPlayActor(
      (UViewport*)Make(UViewport::StaticClass(), "Viewport1"), ROLE_SimulatedProxy,
      FURL(nullptr, "Map?XGAMERTAG=x?XUID=9\"|EXIT", TRAVEL_Absolute), Error);
  ASSERT_NE(Second, nullptr);
  ASSERT_EQ(UTestAnsweringClient::Commands.size(), 1u);
  const std::string& Command = UTestAnsweringClient::Commands[0];
  EXPECT_EQ(Command.rfind("XLIVE IS_GUEST \"", 0), 0u) << Command;
  // With one quote ending the prefix and one as the last character, a count of two leaves none
  // inside the id.
  EXPECT_EQ(std::count(Command.begin(), Command.end(), '"'), 2) << Command;
  EXPECT_EQ(Command.back(), '"') << Command;
  EXPECT_FALSE(Second->PlayerControllerFlags & APlayerController::bGuestPlayer);
}

TEST_F(LevelLoginTest, WithoutAGamerTagTheClientIsNotAsked) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Engine->Client = (UClient*)Make(UTestAnsweringClient::StaticClass());
  Level->Engine = Engine;
  UTestAnsweringClient::Commands.clear();
  FString Error;
  // An id without a tag does not stop the login, which still returns a player; it just sends no
  // guest query.
  ASSERT_NE(Level->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, FURL(nullptr, "Map?XUID=5", TRAVEL_Absolute), Error),
            nullptr);
  EXPECT_TRUE(UTestAnsweringClient::Commands.empty());
}

}  // namespace
