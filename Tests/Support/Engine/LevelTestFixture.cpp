/*
 * Builds a small level by hand for each case and places actors in it. SetUp links level, info,
 * model, engine and collision hash; Place then relies on those links, so it can run only after
 * SetUp.
 */
#include "Tests/Support/Engine/LevelTestFixture.h"

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "Tests/Support/Engine/TestClient.h"

void FEngineLevelTest::SetUp() {
  FEngineTest::SetUp();
  GCollisionLog.clear();
  Level = (ULevel*)Make(ULevel::StaticClass());
  Info = MakeLevelInfo();
  Info->XLevel = Level;
  Model = (UTestBoxRoomModel*)Make(UTestBoxRoomModel::StaticClass());
  Level->Model = Model;
  Level->Actors.AddItem(Info);
  // An engine for its cylinder: what actors without mesh or brush collide as.
  UTestEngine* Engine = (UTestEngine*)Make(UTestEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)Make(UPrimitive::StaticClass());
  Level->Engine = Engine;
  // The fixture owns this hash and deletes it in TearDown.
  Level->CollisionHash = GNewCollisionHash();
}

void FEngineLevelTest::TearDown() {
  // Done before the base tear-down, while Level is still usable; clearing the pointer keeps later
  // code off the freed hash.
  delete Level->CollisionHash;
  Level->CollisionHash = nullptr;
  FEngineTest::TearDown();
}

AActor* FEngineLevelTest::Place(UClass* Class, const TCHAR* Name, const FVector& Location, FLOAT Radius,
                                FLOAT Height, UBOOL bBlockActors, UBOOL bBlockPlayers) {
  AActor* Actor = (AActor*)Make(Class, Name);
  Actor->XLevel = Level;
  Actor->LevelInfo = Info;
  Actor->Location = Location;
  Actor->CollisionRadius = Radius;
  Actor->CollisionHeight = Height;
  Actor->ActorFlags3 |= AActor::bCanOverlap;
  // Collision is switched on last, once level, location and cylinder size are set. The actor is
  // not added to Level->Actors here.
  Actor->SetCollision(1, bBlockActors, bBlockPlayers);
  return Actor;
}

UViewport* FEngineLevelTest::MakePlayerViewport() {
  UViewport* Viewport = (UViewport*)Make(UTestViewport::StaticClass());
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  Viewport->ProjectionScaleX = Viewport->ProjectionScaleY = Viewport->AspectScale = 1.f;
  // The player gets Place's default cylinder, radius and height 10, and blocks both actors and
  // players.
  APlayerController* Player = (APlayerController*)Place(APlayerController::StaticClass(), "Player", FVector(0, 0, 0));
  Viewport->PlayerActor = Player;
  Player->Player = Viewport;
  return Viewport;
}
