#include "Tools/ScriptPackages/TestMap.h"

#include <filesystem>

#include "Core/Foundation/FileManagerHost.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/Projector.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/SVehicle.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/BeamEmitter.h"
#include "Engine/World/MeshEmitter.h"
#include "Engine/World/SparkEmitter.h"
#include "Engine/World/SpriteEmitter.h"
#include "Engine/World/TrailEmitter.h"
#include "Engine/World/StaticMeshActor.h"
#include "Engine/World/StaticMeshInstance.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptPackages/CharacterPackage.h"
#include "Tools/ScriptPackages/OutdoorMap.h"
#include "Tools/ScriptPackages/TexturePackage.h"
#include "Tools/ScriptPackages/WorldPackage.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/ImpactManager.h"
#include "zulBase/zulBeacons.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulWheeledCraft.h"
#include "zulInventory/InstantFire.h"

namespace {

constexpr DWORD MapObjectFlags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;

// A property of the test class, or null after naming it in Error.
template <class T>
T* Need(UClass* Class, const char* Name, FString* Error) {
  T* Property = FindField<T>(Class, Name);
  if (!Property)
    *Error = FString::Printf("DiscTest.DiscThing has no property %s of the expected type", Name);
  return Property;
}

// What a map holds besides its level info and brush.
struct FMapContent {
  const char* DefaultGameClass;  // empty: none of its own
  std::vector<UClass*> Actors;
  bool bRooms;                   // the two rooms' model; else an empty one
  bool bNoRigidBodyPhysics;      // the level has no physics world
  bool bOutdoor = false;         // the outdoor map's one room and terrain (OutdoorMap.h), not the two rooms
};

// The level "MyLevel" of Map: its level info at entry 0, the default brush at
// entry 1, then one actor of each further class, all at the origin (inside
// the first room); its model "Model0".
bool AddLevel(UPackage* Map, const FMapContent& Content, FString* Error) {
  ULevel* Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass(), Map, FName("MyLevel"), MapObjectFlags);
  ALevelInfo* Info =
      (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass(), Map, FName("LevelInfo0"), MapObjectFlags);
  ABrush* Brush = (ABrush*)UObject::StaticConstructObject(ABrush::StaticClass(), Map, FName("Brush0"), MapObjectFlags);
  if (!Level || !Info || !Brush) {
    *Error = FString::Printf("map %s: cannot make its level", Map->GetName());
    return false;
  }
  UModel* Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), Map, FName("Model0"), MapObjectFlags);
  if (!Model) {
    *Error = FString::Printf("map %s: cannot make its model", Map->GetName());
    return false;
  }
  if (Content.bRooms) {
    (Content.bOutdoor ? OutdoorRoom() : FModelBuilder::TwoRooms()).Build(Model);
    // Every surface but the doorways' portals names its room texture.
    for (INT i = 0; i < Model->Surfs.Num(); i++) {
      FBspSurf& Surf = Model->Surfs(i);
      if (Surf.PolyFlags & PF_Portal)
        continue;
      Surf.Material = RoomTextureFacing(Model->Vectors(Surf.vNormal).Z);
      if (!Surf.Material) {
        *Error = FString::Printf("map %s: the texture package t_disctest is not in memory", Map->GetName());
        return false;
      }
    }
  }
  Level->Model = Model;
  ABrush* Sheet = nullptr;
  if (Content.bRooms) {
    // The doorways' portals get their polygons from a sheet brush at the
    // origin, as a level builder's portal brush gives them: the level's view
    // sees through a portal only with its brush polygon.
    Sheet = (ABrush*)UObject::StaticConstructObject(ABrush::StaticClass(), Map, FName("PortalBrush0"), MapObjectFlags);
    UModel* SheetModel =
        (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), Map, FName("PortalModel0"), MapObjectFlags);
    UPolys* SheetPolys =
        (UPolys*)UObject::StaticConstructObject(UPolys::StaticClass(), Map, FName("PortalPolys0"), MapObjectFlags);
    if (!Sheet || !SheetModel || !SheetPolys) {
      *Error = FString::Printf("map %s: cannot make its portal brush", Map->GetName());
      return false;
    }
    Sheet->PolyFlags = PF_Portal;
    Sheet->Brush = SheetModel;
    SheetModel->Polys = SheetPolys;
    FModelBuilder::GivePortalsBrush(Model, Sheet, SheetPolys);
  }
  Info->DefaultGameClass = Content.DefaultGameClass;
  if (Content.bNoRigidBodyPhysics)
    Info->LevelFlags |= ALevelInfo::bNoRigidBodyPhysics;
  // The level info stands for the model in hits: what collides with the
  // world is blocked by it.
  Info->ActorFlags |= AActor::bLevelGeometry;
  Level->Actors.AddItem(Info);
  Level->Actors.AddItem(Brush);
  if (Sheet)
    Level->Actors.AddItem(Sheet);
  for (UClass* Class : Content.Actors) {
    AActor* Actor = (AActor*)UObject::StaticConstructObject(Class, Map, FName(*FString::Printf("%s0", Class->GetName())),
                                                            MapObjectFlags);
    if (!Actor) {
      *Error = FString::Printf("map %s: cannot make a %s", Map->GetName(), Class->GetName());
      return false;
    }
    Level->Actors.AddItem(Actor);
  }
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    Level->Actors(i)->LevelInfo = Info;
    Level->Actors(i)->XLevel = Level;
  }
  return true;
}

// Saves Map to Folder/Filename on the host.
bool SaveMap(UPackage* Map, const std::filesystem::path& Folder, const std::string& Filename, FString* Error) {
  std::error_code Ignored;
  std::filesystem::create_directories(Folder, Ignored);
  // "/<name>" is <folder>/<name>.
  FFileManagerHost Out(Folder.string().c_str());
  FFileManager* Saved = GFileManager;
  GFileManager = &Out;
  const UBOOL Ok = SavePackage(Map, nullptr, RF_Standalone, *FString::Printf("/%s", Filename.c_str()));
  GFileManager = Saved;
  if (!Ok)
    *Error = FString::Printf("test map: cannot save %s", (Folder / Filename).string().c_str());
  return Ok;
}

// Fills the test map's objects of DiscTest.DiscThing.
bool AddThings(UPackage* Map, UClass* Thing, FString* Error) {
  UIntProperty* Count = Need<UIntProperty>(Thing, "Count", Error);
  UFloatProperty* Scale = Need<UFloatProperty>(Thing, "Scale", Error);
  UStrProperty* Label = Need<UStrProperty>(Thing, "Label", Error);
  UNameProperty* Tag = Need<UNameProperty>(Thing, "Tag", Error);
  UBoolProperty* Enabled = Need<UBoolProperty>(Thing, "bEnabled", Error);
  UObjectProperty* Other = Need<UObjectProperty>(Thing, "Other", Error);
  if (!Count || !Scale || !Label || !Tag || !Enabled || !Other)
    return false;
  struct FThingValues {
    const char* Name;
    INT Count;
    FLOAT Scale;
    const char* Label;
    const char* Tag;
    bool Enabled;
  };
  const FThingValues Values[] = {
      {"First", 7, 1.5f, "first thing", "Alpha", true},
      {"Second", -3, 0.25f, "second thing", "Beta", false},
      {"Third", 0, 0.f, "", "None", false},  // keeps the defaults: no tags of its own
  };
  UObject* Made[3] = {};
  for (INT i = 0; i < 3; i++) {
    UObject* Object = UObject::StaticConstructObject(Thing, Map, FName(Values[i].Name), MapObjectFlags);
    if (!Object) {
      *Error = FString::Printf("test map: cannot make %s", Values[i].Name);
      return false;
    }
    BYTE* Data = reinterpret_cast<BYTE*>(Object);
    *reinterpret_cast<INT*>(Data + Count->Offset) = Values[i].Count;
    *reinterpret_cast<FLOAT*>(Data + Scale->Offset) = Values[i].Scale;
    *reinterpret_cast<FString*>(Data + Label->Offset) = FString(Values[i].Label);
    *reinterpret_cast<FName*>(Data + Tag->Offset) = FName(Values[i].Tag);
    DWORD& Bits = *reinterpret_cast<DWORD*>(Data + Enabled->Offset);
    Bits = Values[i].Enabled ? (Bits | Enabled->BitMask) : (Bits & ~Enabled->BitMask);
    Made[i] = Object;
  }
  // Second refers to First.
  *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Made[1]) + Other->Offset) = Made[0];
  return true;
}

// Gives the test map's sound maker its sounds from the package "Everything"
// (in memory: the map imports them).
bool AddSounds(UPackage* Map, UClass* Maker, FString* Error) {
  AActor* Actor = Cast<AActor>(UObject::StaticFindObject(Maker, Map, *FString::Printf("%s0", Maker->GetName()), 1));
  const char* Sounds[2][2] = {{"Heard", "Everything.OneShot"}, {"Damaged", "Everything.Damaged"}};
  for (const auto& S : Sounds) {
    UObjectProperty* Property = Cast<UObjectProperty>(FindField<UProperty>(Maker, S[0]));
    UObject* Sound = UObject::StaticFindObject(UObject::StaticClass(), nullptr, S[1]);
    if (!Actor || !Property || !Sound) {
      *Error = FString::Printf("test map: cannot give DiscTest.DiscSoundMaker's %s the sound %s", S[0], S[1]);
      return false;
    }
    *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Actor) + Property->Offset) = Sound;
  }
  return true;
}

// Places the test map's two ambient sounds (radius 5000): "Everything.Looping"
// in the first room, some 750 units from the player's start at
// (-440, -400, -110), and "Everything.FarHum" 5200 units from the origin,
// beyond its radius from anywhere in the rooms.
bool AddAmbientSounds(UPackage* Map, UClass* Ambient, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  const struct {
    const char* Name;
    const char* Sound;
    FVector Location;
  } Places[] = {{"AmbientNear", "Everything.Looping", FVector(0.f, 200.f, -200.f)},
                {"AmbientFar", "Everything.FarHum", FVector(5200.f, 0.f, 0.f)}};
  for (const auto& P : Places) {
    AActor* Actor = Level ? (AActor*)UObject::StaticConstructObject(Ambient, Map, FName(P.Name), MapObjectFlags) : nullptr;
    USound* Sound = Cast<USound>(UObject::StaticFindObject(UObject::StaticClass(), nullptr, P.Sound));
    if (!Actor || !Sound) {
      *Error = FString::Printf("test map: cannot place the ambient sound %s", P.Sound);
      return false;
    }
    Actor->Location = P.Location;
    Actor->AmbientSound = Sound;
    Actor->SoundVolume = 255;
    Actor->LevelInfo = Level->GetLevelInfo();
    Actor->XLevel = Level;
    Level->Actors.AddItem(Actor);
  }
  return true;
}

// Gives the test map's decoration, looker and dancer the character
// "DiscCharacter.Soldier" and its car, where the map has one, the mesh
// "DiscCharacter.Car" to draw (stand-ins in memory: the map imports them),
// and places the dancer in the first room.
bool AddCharacter(UPackage* Map, UClass* LookerClass, UClass* DancerClass, FString* Error) {
  AActor* Actor = Cast<AActor>(UObject::StaticFindObject(ADecoration::StaticClass(), Map, "Decoration0", 1));
  AActor* Looker = Cast<AActor>(UObject::StaticFindObject(LookerClass, Map, "DiscLooker0", 1));
  AActor* Dancer = Cast<AActor>(UObject::StaticFindObject(DancerClass, Map, "DiscDancer0", 1));
  AActor* Car = Cast<AActor>(UObject::StaticFindObject(UObject::StaticClass(), Map, "DiscZulCar0"));
  UMesh* Soldier = CharacterStandIn("Soldier");
  UMesh* CarMesh = CharacterStandIn("Car");
  if (!Actor || !Looker || !Dancer || !Soldier || !CarMesh) {
    *Error = "test map: cannot give its decoration, looker and dancer the character DiscCharacter.Soldier";
    return false;
  }
  for (AActor* Wearer : {Actor, Looker, Dancer, Car}) {
    if (!Wearer)
      continue;
    Wearer->Mesh = Wearer == Car ? CarMesh : Soldier;
    Wearer->DrawType = 2;  // a mesh
  }
  // On the floor some 220 units ahead of the player's start, a little left of
  // the way to the doorway, turned half toward the start and half toward the
  // lamp, which lights the side the first view sees; its walk carries it
  // further left, off the player's way.
  Dancer->Location = FVector(-224.f, -359.f, -256.f);
  Dancer->Rotation = FRotator(0, 40141, 0);
  // Drawn at the character's own size.
  Dancer->DrawScale = 1.f;
  Dancer->DrawScale3D = FVector(1.f, 1.f, 1.f);
  return true;
}

// Aims the test map's projector at the first room's floor from its origin:
// the floor texture at draw scale 4, 90 degrees, 400 deep, on the BSP and
// clipped to it.
// Places the test map's beacon in the second room, active and orange, with
// the path node at the doorway as its one waypoint.
bool AddBeacon(UPackage* Map, UClass* BeaconClass, FString* Error) {
  AzulBeacons* B = Cast<AzulBeacons>(
      UObject::StaticFindObject(BeaconClass, Map, *FString::Printf("%s0", BeaconClass->GetName()), 1));
  AActor* Waypoint = Cast<AActor>(UObject::StaticFindObject(APathNode::StaticClass(), Map, "PathNode3", 1));
  if (!B || !Waypoint) {
    *Error = "test map: cannot place DiscTest.DiscBeacon on its route";
    return false;
  }
  B->Location = FVector(1280.f, 0.f, -214.f);
  B->CollisionRadius = 100.f;
  B->MarkerColor = FColor(255, 128, 0, 255);
  B->BeaconFlags |= AzulBeacons::bBeaconActive;
  B->Waypoints.AddItem(Waypoint);
  return true;
}

bool AddProjector(UPackage* Map, UClass* ProjectorClass, FString* Error) {
  AProjector* P = Cast<AProjector>(
      UObject::StaticFindObject(ProjectorClass, Map, *FString::Printf("%s0", ProjectorClass->GetName()), 1));
  UTexture* Floor = RoomTextureFacing(1.f);
  if (!P || !Floor) {
    *Error = "test map: cannot aim DiscTest.DiscProjector at the floor";
    return false;
  }
  P->Location = FVector(0.f, 0.f, 0.f);
  P->Rotation = FRotator(-16384, 0, 0);
  P->DrawScale = 4.f;
  P->ProjectedMaterial = Floor;
  P->FieldOfView = 90;
  P->ProjectionDepth = 400;
  P->ProjectorFlags = AProjector::bOnBsp | AProjector::bClipBsp;
  return true;
}

// Hangs the test map's lamp in the first room, 156 units above its floor: a
// steady white light of radius 96 (2400 units, past the second room's far
// wall) showing a corona of the wall texture, which lights every floor and
// wall polygon of both rooms (not the ceilings) through a light map on the
// model's one light-map page, and the actors in both rooms.
bool AddLamp(UPackage* Map, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  ALight* Lamp = Cast<ALight>(UObject::StaticFindObject(ALight::StaticClass(), Map, "Light0", 1));
  UTexture* Wall = RoomTextureFacing(0.f);
  if (!Level || !Level->Model || !Lamp || !Wall) {
    *Error = "test map: cannot hang its lamp";
    return false;
  }
  Lamp->Location = FVector(0.f, 256.f, -100.f);
  Lamp->LightType = 1;
  Lamp->LightBrightness = 255.f;
  Lamp->LightRadius = 96.f;
  Lamp->CoronaFadeRate = 1.f;
  Lamp->ActorFlags |= AActor::bCorona;
  Lamp->Skins.Empty();
  Lamp->Skins.AddItem(Wall);
  // As a level builder's lighting pass does, the lamp permeates every leaf of
  // the rooms (one run of the model's light list, ended by null), so that it
  // lights the actors there as well as the surfaces.
  UModel* Model = Level->Model;
  Model->Lights.Empty();
  Model->Lights.AddItem(Lamp);
  Model->Lights.AddItem(nullptr);
  for (INT i = 0; i < Model->Leaves.Num(); i++)
    Model->Leaves(i).iPermeating = 0;
  if (!FModelBuilder::LightSurfaces(Level->Model, Level, Lamp, 16, -0.5f)) {
    *Error = "test map: its rooms have no floor to light";
    return false;
  }
  return true;
}

// Stands the crate (DiscWorld.Crate) and the pane (DiscWorld.Pane) on the
// first room's floor ahead of the player's start, left of the doorway in its
// view and clear of the player's walk and the map's routes and shots: the
// crate static and colliding, lit by the lamp through an instance that its
// first draw bakes (every vertex in the lamp's reach); the pane a sorted
// actor that collides with nothing, drawn back to front. Both take a white
// ambient light (halved by the renderer), as the rooms' zone has none.
bool AddWorldMeshes(UPackage* Map, FString* Error) {
  AStaticMeshActor* Crate =
      Cast<AStaticMeshActor>(UObject::StaticFindObject(AStaticMeshActor::StaticClass(), Map, "StaticMeshActor0", 1));
  AStaticMeshActorSorted* Pane = Cast<AStaticMeshActorSorted>(
      UObject::StaticFindObject(AStaticMeshActorSorted::StaticClass(), Map, "StaticMeshActorSorted0", 1));
  AActor* Lamp = Cast<AActor>(UObject::StaticFindObject(ALight::StaticClass(), Map, "Light0", 1));
  UStaticMesh* CrateMesh = WorldStandIn("Crate");
  UStaticMesh* PaneMesh = WorldStandIn("Pane");
  if (!Crate || !Pane || !Lamp || !CrateMesh || !PaneMesh) {
    *Error = "test map: cannot place DiscWorld.Crate and DiscWorld.Pane";
    return false;
  }
  Crate->StaticMesh = CrateMesh;
  Crate->DrawType = 8;
  Crate->Location = FVector(400.f, -320.f, -256.f);
  Crate->DrawScale = 1.f;
  Crate->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Crate->AmbientLightBrightness = 255;
  Crate->AmbientLightAlpha = 255;
  Crate->ActorFlags |= AActor::bNotMovable | AActor::bAcceptsProjectors;
  Crate->ActorFlags2 |= AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers;
  Crate->CollisionRadius = 34.f;
  Crate->CollisionHeight = 24.f;
  UStaticMeshInstance* Instance = (UStaticMeshInstance*)UObject::StaticConstructObject(
      UStaticMeshInstance::StaticClass(), Map, FName("StaticMeshInstance0"), MapObjectFlags);
  const INT NumVertices = CrateMesh->VertexStream.Vertices.Num();
  FStaticMeshInstanceColorStream* Colors = new FStaticMeshInstanceColorStream;
  Colors->Vertices.AddZeroed(NumVertices);
  Instance->ColorStream = Colors;
  FStaticMeshLightInfo Reach;
  Reach.LightActor = Lamp;
  for (INT b = 0; b < (NumVertices + 7) / 8; b++)
    Reach.VisibilityBits.AddItem(0xFF);
  Instance->LightInfos.AddItem(Reach);
  Crate->StaticMeshInstance = Instance;

  Pane->StaticMesh = PaneMesh;
  Pane->DrawType = 15;
  Pane->Location = FVector(400.f, -200.f, -256.f);
  Pane->DrawScale = 1.f;
  Pane->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Pane->AmbientLightBrightness = 255;
  Pane->AmbientLightAlpha = 255;
  Pane->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers);
  Pane->ActorFlags3 &= ~(AActor::bStopsLineTraces | AActor::bStopsBoxTraces);
  Pane->ResortDistance = 16.f;
  return true;
}

// Places the test map's pawn, its feet 200 units above the first room's floor
// (Z -256), falling, and gives it its controller.
bool AddWalker(UPackage* Map, UClass* PawnClass, UClass* ControllerClass, FString* Error) {
  APawn* Pawn = Cast<APawn>(UObject::StaticFindObject(PawnClass, Map, *FString::Printf("%s0", PawnClass->GetName()), 1));
  AController* Controller = Cast<AController>(
      UObject::StaticFindObject(ControllerClass, Map, *FString::Printf("%s0", ControllerClass->GetName()), 1));
  if (!Pawn || !Controller) {
    *Error = "test map: cannot place DiscTest.DiscTestPawn and its controller";
    return false;
  }
  Pawn->Location = FVector(-200.f, 0.f, -256.f + 200.f + Pawn->CollisionHeight);
  Pawn->PhysicsMode = PHYS_Falling;
  Controller->Location = Pawn->Location;
  Pawn->Controller = Controller;
  Controller->Pawn = Pawn;
  return true;
}

// Places the AI's soldiers in the first room: DiscMind0 possesses
// DiscSoldier0, whose enemies DiscSoldier1 and DiscSoldier2 stand 300 and 500
// units ahead of it.
bool AddMind(UPackage* Map, UClass* MindClass, UClass* SoldierClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  AController* Mind =
      Cast<AController>(UObject::StaticFindObject(MindClass, Map, *FString::Printf("%s0", MindClass->GetName()), 1));
  APawn* Soldiers[3] = {
      Cast<APawn>(UObject::StaticFindObject(SoldierClass, Map, *FString::Printf("%s0", SoldierClass->GetName()), 1))};
  for (INT i = 1; i < 3 && Level; i++) {
    Soldiers[i] = (APawn*)UObject::StaticConstructObject(SoldierClass, Map,
                                                         FName(*FString::Printf("%s%d", SoldierClass->GetName(), i)),
                                                         MapObjectFlags);
    if (Soldiers[i]) {
      Soldiers[i]->LevelInfo = Level->GetLevelInfo();
      Soldiers[i]->XLevel = Level;
      Level->Actors.AddItem(Soldiers[i]);
    }
  }
  UObjectProperty* Enemy0 = Cast<UObjectProperty>(FindField<UProperty>(MindClass, "Enemy0"));
  UObjectProperty* Enemy1 = Cast<UObjectProperty>(FindField<UProperty>(MindClass, "Enemy1"));
  UObjectProperty* SoldierPawn = Cast<UObjectProperty>(FindField<UProperty>(MindClass, "SoldierPawn"));
  if (!Level || !Mind || !Soldiers[0] || !Soldiers[1] || !Soldiers[2] || !Enemy0 || !Enemy1 || !SoldierPawn) {
    *Error = "test map: cannot place DiscTest.DiscMind and its soldiers";
    return false;
  }
  const FLOAT Z = -214.f;
  const FLOAT Ahead[3] = {0.f, 300.f, 500.f};
  for (INT i = 0; i < 3; i++) {
    Soldiers[i]->Location = FVector(-300.f + Ahead[i], -200.f, Z);
    Soldiers[i]->TeamIndex = i == 0 ? 1 : 2;
  }
  Mind->Location = Soldiers[0]->Location;
  Mind->Pawn = Soldiers[0];
  Soldiers[0]->Controller = Mind;
  auto Set = [Mind](UObjectProperty* Field, UObject* Value) {
    *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Mind) + Field->Offset) = Value;
  };
  Set(SoldierPawn, Soldiers[0]);
  Set(Enemy0, Soldiers[1]);
  Set(Enemy1, Soldiers[2]);
  return true;
}

// Gives the test map's DiscSpeaker0 the three soldiers AddMind placed as its
// speakers.
bool AddSpeaker(UPackage* Map, UClass* SpeakerClass, UClass* SoldierClass, FString* Error) {
  AActor* Speaker =
      Cast<AActor>(UObject::StaticFindObject(SpeakerClass, Map, *FString::Printf("%s0", SpeakerClass->GetName()), 1));
  for (INT i = 0; i < 3; i++) {
    UObject* Soldier =
        UObject::StaticFindObject(SoldierClass, Map, *FString::Printf("%s%d", SoldierClass->GetName(), i), 1);
    UObjectProperty* Field =
        Cast<UObjectProperty>(FindField<UProperty>(SpeakerClass, *FString::Printf("Speaker%d", i)));
    if (!Speaker || !Soldier || !Field) {
      *Error = "test map: cannot give DiscTest.DiscSpeaker its speakers";
      return false;
    }
    *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Speaker) + Field->Offset) = Soldier;
  }
  return true;
}

// A walking link of Map named Name from From to To, entered in From's list;
// 0 when it cannot be made.
UBOOL WalkLink(UPackage* Map, const TCHAR* Name, ANavigationPoint* From, ANavigationPoint* To) {
  UReachSpec* Reach =
      (UReachSpec*)UObject::StaticConstructObject(UReachSpec::StaticClass(), Map, FName(Name), MapObjectFlags);
  if (!Reach)
    return 0;
  Reach->Start = From;
  Reach->End = To;
  Reach->Distance = (SWORD)appRound((To->Location - From->Location).Size());
  // The doorway is 256 wide and high: room for a pawn of radius 100.
  Reach->CollisionRadius = 100;
  Reach->CollisionHeight = 100;
  Reach->ReachFlags = APawn::MoveFlagWalk;
  From->PathList.AddItem(Reach);
  return 1;
}

// Lays the test map's path network: nodes at the pawn's standing height from
// the first room through the doorway to the middle of the second, each linked
// both ways to the next by a walking link, and a side node in the first room
// off the way. The last node is the goal of the pawn's controller.
bool AddPaths(UPackage* Map, UClass* ControllerClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  AController* Controller = Cast<AController>(
      UObject::StaticFindObject(ControllerClass, Map, *FString::Printf("%s0", ControllerClass->GetName()), 1));
  UObjectProperty* Goal = Cast<UObjectProperty>(FindField<UProperty>(ControllerClass, "Goal"));
  if (!Level || !Controller || !Goal) {
    *Error = "test map: cannot lay its path network";
    return false;
  }
  ALevelInfo* Info = Level->GetLevelInfo();
  // The pawn stands with its centre some 40 above the floor at Z -256.
  const FLOAT Z = -214.f;
  const FVector Spots[] = {FVector(0, 0, Z), FVector(400, 0, Z), FVector(640, 0, Z), FVector(900, 0, Z),
                           FVector(1280, 0, Z), FVector(0, 400, Z)};
  constexpr INT NumSpots = sizeof(Spots) / sizeof(Spots[0]);
  APathNode* Nodes[NumSpots] = {};
  for (INT i = 0; i < NumSpots; i++) {
    Nodes[i] = (APathNode*)UObject::StaticConstructObject(APathNode::StaticClass(), Map,
                                                          FName(*FString::Printf("PathNode%d", i)), MapObjectFlags);
    if (!Nodes[i]) {
      *Error = "test map: cannot make its path nodes";
      return false;
    }
    Nodes[i]->Location = Spots[i];
    Nodes[i]->ActorFlags |= AActor::bNotMovable;  // static, as a map's navigation points are
    Nodes[i]->CollisionRadius = 40.f;
    Nodes[i]->CollisionHeight = 40.f;
    Nodes[i]->LevelInfo = Info;
    Nodes[i]->XLevel = Level;
    Level->Actors.AddItem(Nodes[i]);
  }
  // The level's node list, in order.
  Info->FirstNavigationPoint = Nodes[0];
  for (INT i = 0; i + 1 < NumSpots; i++)
    Nodes[i]->NextNavigationPoint = Nodes[i + 1];
  // Named apart from "ReachSpec<n>", which the object system makes transient.
  INT Made = 0;
  auto Link = [&](INT From, INT To) {
    return WalkLink(Map, *FString::Printf("PathLink%d", Made++), Nodes[From], Nodes[To]);
  };
  const INT Links[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 5}};
  for (const auto& L : Links)
    if (!Link(L[0], L[1]) || !Link(L[1], L[0])) {
      *Error = "test map: cannot link its path nodes";
      return false;
    }
  *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Controller) + Goal->Offset) = Nodes[4];
  return true;
}

// Gives the disc mind what its move into cover needs: a unit of its soldier
// whose AI controller floods the network from its formation point
// (PathNode3, in the second room) within 500 units, a covered point there off
// the way ("DiscCoverNode", covered from the nearer enemy's side), and its
// route follower. The soldier walks on the floor; it neither
// blocks nor is blocked by other pawns, so that it and the map's walking
// pawn keep out of each other's way.
bool AddCover(UPackage* Map, UClass* MindClass, UClass* NavigatorClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  AMind* Mind = Cast<AMind>(UObject::StaticFindObject(MindClass, Map, *FString::Printf("%s0", MindClass->GetName()), 1));
  ANavigationController* Navigator = Cast<ANavigationController>(
      UObject::StaticFindObject(NavigatorClass, Map, *FString::Printf("%s0", NavigatorClass->GetName()), 1));
  APathNode* Formation = Cast<APathNode>(UObject::StaticFindObject(APathNode::StaticClass(), Map, "PathNode3", 1));
  APathNode* Last = Cast<APathNode>(UObject::StaticFindObject(APathNode::StaticClass(), Map, "PathNode5", 1));
  UObjectProperty* Squad = Cast<UObjectProperty>(FindField<UProperty>(MindClass, "SquadController"));
  AzulPawn* Soldier = Mind ? Mind->SoldierPawn : nullptr;
  APawn* Enemy = Mind ? *reinterpret_cast<APawn**>(reinterpret_cast<BYTE*>(Mind) +
                                                   Cast<UObjectProperty>(FindField<UProperty>(MindClass, "Enemy0"))->Offset)
                      : nullptr;
  if (!Level || !Mind || !Navigator || !Formation || !Last || !Squad || !Soldier || !Enemy) {
    *Error = "test map: cannot give DiscTest.DiscMind its unit and route follower";
    return false;
  }
  auto Place = [&](UClass* Class, const char* Name) {
    AActor* Actor = (AActor*)UObject::StaticConstructObject(Class, Map, FName(Name), MapObjectFlags);
    if (Actor) {
      Actor->LevelInfo = Level->GetLevelInfo();
      Actor->XLevel = Level;
      Level->Actors.AddItem(Actor);
    }
    return Actor;
  };
  APathNode* Cover = (APathNode*)Place(APathNode::StaticClass(), "DiscCoverNode");
  AUnit* Unit = (AUnit*)Place(AUnit::StaticClass(), "DiscUnit");
  AUnitControllerAI* Controller = (AUnitControllerAI*)Place(AUnitControllerAI::StaticClass(), "DiscUnitController");
  if (!Cover || !Unit || !Controller) {
    *Error = "test map: cannot make the disc soldier's unit and cover point";
    return false;
  }
  Cover->Location = FVector(1100.f, -300.f, Formation->Location.Z);
  Cover->ActorFlags |= AActor::bNotMovable;
  Cover->CollisionRadius = 40.f;
  Cover->CollisionHeight = 40.f;
  Cover->CoverBits[2] = (BYTE)(1 << CoverSector(Enemy->Location - Cover->Location));
  Last->NextNavigationPoint = Cover;
  if (!WalkLink(Map, "CoverLink0", Formation, Cover) || !WalkLink(Map, "CoverLink1", Cover, Formation)) {
    *Error = "test map: cannot link its cover point";
    return false;
  }
  Unit->Leader = Soldier;
  Unit->Members[0] = Soldier;
  Unit->MemberCount = 1;
  Unit->InitialMemberCount = 1;
  Unit->UnitController = Controller;
  Unit->FormationNode = Formation;
  Unit->FormationRadius = 500.f;
  Controller->Unit = Unit;
  *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Mind) + Squad->Offset) = Controller;
  Mind->NavigationController = Navigator;
  Navigator->Mind = Mind;
  Navigator->PawnController = Mind;
  Navigator->Pawn = Soldier;
  Navigator->ToucherWaitUntil = -1.f;
  Soldier->Unit = Unit;
  Soldier->ActorFlags2 |= AActor::bCollidesWithWorld | AActor::bMoveAllowed;
  Soldier->PawnFlags |= APawn::bMayWalk;
  Soldier->PhysicsMode = PHYS_Walking;
  Soldier->LastRouteFailTime = -1.f;  // no failed search yet
  return true;
}

// Places the test map's impact handlers: DiscImpactHandler0 serves the walls'
// surface type (6), DiscImpactHandler1 the rest; both make holes of the
// ceiling texture. The marksman gives them to the level's impact manager,
// lends the player's controller the map's game pawn as its viewer and tells
// the rifleman to shoot.
bool AddImpacts(UPackage* Map, UClass* MarksmanClass, UClass* HandlerClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  AActor* Marksman = Cast<AActor>(
      UObject::StaticFindObject(MarksmanClass, Map, *FString::Printf("%s0", MarksmanClass->GetName()), 1));
  AMaterialImpact* Handlers[2] = {Cast<AMaterialImpact>(UObject::StaticFindObject(
      HandlerClass, Map, *FString::Printf("%s0", HandlerClass->GetName()), 1))};
  if (Level)
    Handlers[1] = (AMaterialImpact*)UObject::StaticConstructObject(
        HandlerClass, Map, FName(*FString::Printf("%s1", HandlerClass->GetName())), MapObjectFlags);
  UObject* Viewer = UObject::StaticFindObject(UObject::StaticClass(), Map, "DiscZulPawn0");
  UObject* Rifleman = UObject::StaticFindObject(UObject::StaticClass(), Map, "DiscRifleman0");
  UIntProperty* Served = Cast<UIntProperty>(FindField<UProperty>(HandlerClass, "ServedSurface"));
  UTexture* Hole = RoomTextureFacing(-1.f);
  if (!Level || !Marksman || !Handlers[0] || !Handlers[1] || !Viewer || !Rifleman || !Served || !Hole) {
    *Error = "test map: cannot place DiscTest.DiscMarksman and its impact handlers";
    return false;
  }
  Handlers[1]->LevelInfo = Level->GetLevelInfo();
  Handlers[1]->XLevel = Level;
  Level->Actors.AddItem(Handlers[1]);
  for (INT i = 0; i < 2; i++) {
    *reinterpret_cast<INT*>(reinterpret_cast<BYTE*>(Handlers[i]) + Served->Offset) = i == 0 ? 6 : 0;
    for (UMaterial*& M : Handlers[i]->DecalMaterials)
      M = Hole;
  }
  const char* Fields[4] = {"WallHandler", "OtherHandler", "Viewer", "Rifleman"};
  UObject* Values[4] = {Handlers[0], Handlers[1], Viewer, Rifleman};
  for (INT i = 0; i < 4; i++) {
    UObjectProperty* Field = Cast<UObjectProperty>(FindField<UProperty>(MarksmanClass, Fields[i]));
    if (!Field) {
      *Error = FString::Printf("test map: DiscTest.DiscMarksman has no %s", Fields[i]);
      return false;
    }
    *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Marksman) + Field->Offset) = Values[i];
  }
  return true;
}

// Gives Holder the rifle and the rifle's instant fire: the rifle is held by
// it, the fire is the rifle's first mode, and the holder's script fires
// through it (its RifleFire).
bool ArmWithRifle(APawn* Holder, AWeapon* Rifle, AInstantFire* Fire, FString* Error) {
  UObjectProperty* Field =
      Holder ? Cast<UObjectProperty>(FindField<UProperty>(Holder->GetClass(), "RifleFire")) : nullptr;
  if (!Holder || !Rifle || !Fire || !Field) {
    *Error = FString::Printf("test map: cannot arm DiscTest.%s", Holder ? Holder->GetClass()->GetName() : "DiscRifleman");
    return false;
  }
  Rifle->ResponsiblePawn = Holder;
  Rifle->FireModes[0] = Fire;
  Fire->Weapon = Rifle;
  Fire->ResponsiblePawn = Holder;
  *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Holder) + Field->Offset) = Fire;
  return true;
}

// Arms the test map's rifleman with the map's first rifle and fire.
bool AddRifleman(UPackage* Map, UClass* RiflemanClass, UClass* RifleClass, UClass* FireClass, FString* Error) {
  auto Find = [&](UClass* Class) {
    return Cast<AActor>(UObject::StaticFindObject(Class, Map, *FString::Printf("%s0", Class->GetName()), 1));
  };
  return ArmWithRifle(Cast<APawn>(Find(RiflemanClass)), Cast<AWeapon>(Find(RifleClass)),
                      Cast<AInstantFire>(Find(FireClass)), Error);
}

// Stands the player's soldier at the player's start in the first room, facing
// the start's way and resting on the floor as a walking pawn of its height
// lands there, holding a second rifle with its fire (DiscRifle1,
// DiscRifleFire1). The test map's game gives it to its player.
bool AddTrooper(UPackage* Map, UClass* TrooperClass, UClass* RifleClass, UClass* FireClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  APawn* Trooper = Cast<APawn>(
      UObject::StaticFindObject(TrooperClass, Map, *FString::Printf("%s0", TrooperClass->GetName()), 1));
  auto Place = [&](UClass* Class) {
    AActor* Actor = (AActor*)UObject::StaticConstructObject(
        Class, Map, FName(*FString::Printf("%s1", Class->GetName())), MapObjectFlags);
    if (Actor) {
      Actor->LevelInfo = Level->GetLevelInfo();
      Actor->XLevel = Level;
      Level->Actors.AddItem(Actor);
    }
    return Actor;
  };
  AWeapon* Rifle = Level ? Cast<AWeapon>(Place(RifleClass)) : nullptr;
  AInstantFire* Fire = Level ? Cast<AInstantFire>(Place(FireClass)) : nullptr;
  if (!Trooper || !ArmWithRifle(Trooper, Rifle, Fire, Error))
    return false;
  // Where the test map's walking pawn of the same height comes to rest.
  Trooper->Location = FVector(-440.f, -400.f, -210.15f);
  Trooper->Rotation = FRotator(0, 4150, 0);
  Trooper->PhysicsMode = PHYS_Walking;
  Trooper->Weapon = Rifle;
  Rifle->Location = Fire->Location = Trooper->Location;
  return true;
}

// The physics map's rigid bodies in the first room: a 64-unit cube blocking
// volume on the floor and, on top of it, DiscTest.DiscCrate0 in mode 13 with
// plain parameters and DiscWorld's crate mesh (only its name is needed here:
// the map imports it), both with bRigidBodyContacts; and
// DiscTest.DiscImpactCrate0 with the same mesh 200 units above the floor at
// (300, -120), colliding with actors, awake, reporting impacts above 5 and
// its speed dropping below 50 units a second.
bool AddRigidBodies(UPackage* Map, UClass* CrateClass, UClass* ImpactCrateClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  AActor* Crate =
      Cast<AActor>(UObject::StaticFindObject(CrateClass, Map, *FString::Printf("%s0", CrateClass->GetName()), 1));
  UPackage* World = UObject::CreatePackage(nullptr, "DiscWorld");
  UStaticMesh* Mesh = Cast<UStaticMesh>(UObject::StaticFindObject(UStaticMesh::StaticClass(), World, "Crate", 1));
  if (!Mesh && World)
    Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), World, FName("Crate"),
                                                        RF_Public | RF_Standalone);
  ABlockingVolume* Volume = (ABlockingVolume*)UObject::StaticConstructObject(
      ABlockingVolume::StaticClass(), Map, FName("BlockingVolume0"), MapObjectFlags);
  UModel* Cube =
      (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), Map, FName("BlockingModel0"), MapObjectFlags);
  UKineticParams* Params = (UKineticParams*)UObject::StaticConstructObject(
      UKineticParams::StaticClass(), Map, FName("KineticParams0"), MapObjectFlags);
  if (!Level || !Crate || !Mesh || !Volume || !Cube || !Params) {
    *Error = FString::Printf("map %s: cannot make its rigid bodies", Map->GetName());
    return false;
  }
  FModelBuilder::SolidBox(FBox(FVector(-32.f, -32.f, -32.f), FVector(32.f, 32.f, 32.f))).Build(Cube);
  Volume->Brush = Cube;
  Volume->Location = FVector(256.f, 256.f, -224.f);
  Volume->ActorFlags3 |= AActor::bRigidBodyContacts;
  Volume->LevelInfo = Level->GetLevelInfo();
  Volume->XLevel = Level;
  Level->Actors.AddItem(Volume);
  Crate->Location = FVector(256.f, 256.f, -192.f);
  Crate->DrawScale = 1.f;  // without it the crate's collision box would have no size
  Crate->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Crate->DrawType = 8;  // a static mesh
  Crate->StaticMesh = Mesh;
  Crate->PhysicsMode = PHYS_Kinetic;
  Crate->RigidBodyParams = Params;
  Crate->ActorFlags3 |= AActor::bRigidBodyContacts;

  AActor* Impact = Cast<AActor>(
      UObject::StaticFindObject(ImpactCrateClass, Map, *FString::Printf("%s0", ImpactCrateClass->GetName()), 1));
  UKineticParams* ImpactParams = (UKineticParams*)UObject::StaticConstructObject(
      UKineticParams::StaticClass(), Map, FName("KineticParams1"), MapObjectFlags);
  if (!Impact || !ImpactParams) {
    *Error = FString::Printf("map %s: cannot make its impact crate", Map->GetName());
    return false;
  }
  ImpactParams->StartFlags |= UKineticParams::bKStartAwake;
  ImpactParams->KImpactThreshold = 5.f;
  ImpactParams->KVelDropBelowThreshold = 50.f;
  Impact->Location = FVector(300.f, -120.f, -56.f);  // in the player's view
  Impact->DrawScale = 1.f;
  Impact->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Impact->DrawType = 8;
  Impact->StaticMesh = Mesh;
  Impact->PhysicsMode = PHYS_Kinetic;
  Impact->RigidBodyParams = ImpactParams;
  Impact->ActorFlags2 |= AActor::bCollidesWithActors;  // only actors that collide generate contacts
  Impact->ActorFlags3 |= AActor::bRigidBodyContacts;
  return true;
}

// Makes Car a vehicle body of mass 1 in mode 13 on Mesh with Params, awake,
// at Location turned by Rotation: its body meets the world and other bodies,
// its wheels hold it up.
void MakeCarBody(AActor* Car, UMesh* Mesh, UKineticParams* Params, const FVector& Location, const FRotator& Rotation) {
  Params->KMass = 1.f;
  Params->StartFlags |= UKineticParams::bKStartAwake;
  Car->Location = Location;
  Car->Rotation = Rotation;
  Car->DrawScale = 1.f;
  Car->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Car->DrawType = 2;  // a mesh
  Car->Mesh = Mesh;
  Car->PhysicsMode = PHYS_Kinetic;
  Car->RigidBodyParams = Params;
  Car->ActorFlags2 |= AActor::bCollidesWithActors | AActor::bCollidesWithWorld;
  Car->ActorFlags3 |= AActor::bRigidBodyContacts;
}

// The physics map's car: DiscTest.DiscDrivenCar0 on the mesh
// "DiscCharacter.Car" in mode 13, dropped onto its wheels ahead and right of
// the player's start, turned so that it drives down the room through the
// doorway with its side toward the view, with a hidden pawn as its driver and
// a DiscDrivenCarWheel on each of the mesh's four wheel bones (the front two
// steered).
bool AddDrivenCar(UPackage* Map, UClass* CarClass, UClass* WheelClass, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  AzulWheeledCraft* Car = Cast<AzulWheeledCraft>(
      UObject::StaticFindObject(CarClass, Map, *FString::Printf("%s0", CarClass->GetName()), 1));
  UKineticParams* Params = (UKineticParams*)UObject::StaticConstructObject(
      UKineticParams::StaticClass(), Map, FName("KineticParams2"), MapObjectFlags);
  APawn* Driver = (APawn*)UObject::StaticConstructObject(APawn::StaticClass(), Map, FName("Pawn0"), MapObjectFlags);
  UMesh* Mesh = CharacterStandIn("Car");
  if (!Level || !Car || !Params || !Driver || !Mesh) {
    *Error = FString::Printf("map %s: cannot make its car", Map->GetName());
    return false;
  }
  // 8 degrees left of straight down the room.
  MakeCarBody(Car, Mesh, Params, FVector(260.f, 100.f, -200.f), FRotator(0, 64080, 0));
  Car->Driver = Driver;
  Driver->Location = Car->Location;
  // The driver rides inside: hidden, still, touching nothing.
  Driver->ActorFlags |= AActor::bHidden;
  Driver->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bCollidesWithWorld | AActor::bBlocksActors |
                           AActor::bBlocksPlayers);
  Driver->PhysicsMode = PHYS_None;
  Driver->LevelInfo = Level->GetLevelInfo();
  Driver->XLevel = Level;
  Level->Actors.AddItem(Driver);
  const struct {
    const char* Bone;
    BYTE SteerType;
  } Wheels[] = {{"WheelFL", 1}, {"WheelFR", 1}, {"WheelRL", 0}, {"WheelRR", 0}};
  for (const auto& W : Wheels) {
    auto* Wheel = (USVehicleWheel*)UObject::StaticConstructObject(
        WheelClass, Map, FName(*FString::Printf("%s%d", WheelClass->GetName(), Car->Wheels.Num())), MapObjectFlags);
    if (!Wheel) {
      *Error = FString::Printf("map %s: cannot make its car's wheels", Map->GetName());
      return false;
    }
    Wheel->WheelBone = FName(W.Bone);
    Wheel->SteerType = W.SteerType;
    Car->Wheels.AddItem(Wheel);
  }
  return true;
}

// Puts a new actor of Class named Name into Map's level at Location; null
// when it cannot be made.
template <class T>
T* PlaceInLevel(UPackage* Map, UClass* Class, const char* Name, const FVector& Location) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  T* Actor = Level ? Cast<T>(UObject::StaticConstructObject(Class, Map, FName(Name), MapObjectFlags)) : nullptr;
  if (!Actor)
    return nullptr;
  Actor->Location = Location;
  Actor->LevelInfo = Level->GetLevelInfo();
  Actor->XLevel = Level;
  Level->Actors.AddItem(Actor);
  return Actor;
}

// A rigid body of Map: an actor of Class with the crate mesh of DiscWorld
// (imported) drawn at Scale, awake, in mode 13, meeting the world and other
// bodies, tagged Tag; its parameters named Params.
AActor* PlaceBody(UPackage* Map, UClass* Class, const char* Name, const char* Params, const char* Tag,
                  const FVector& Location, const FVector& Scale) {
  UStaticMesh* Mesh = WorldStandIn("Crate");
  AActor* Body = PlaceInLevel<AActor>(Map, Class, Name, Location);
  UKineticParams* P = (UKineticParams*)UObject::StaticConstructObject(UKineticParams::StaticClass(), Map,
                                                                       FName(Params), MapObjectFlags);
  if (!Mesh || !Body || !P)
    return nullptr;
  P->StartFlags |= UKineticParams::bKStartAwake;
  Body->DrawType = 8;  // a static mesh
  Body->StaticMesh = Mesh;
  Body->DrawScale = 1.f;
  Body->DrawScale3D = Scale;
  Body->PhysicsMode = PHYS_Kinetic;
  Body->RigidBodyParams = P;
  Body->Tag = FName(Tag);
  Body->ActorFlags2 |= AActor::bCollidesWithActors;
  Body->ActorFlags3 |= AActor::bRigidBodyContacts;
  return Body;
}

// A joint of Map of Class at Location, its frame turned by Rotation (the
// primary axis is the turned X axis), joining First to Second (none: the
// world), the two not colliding with each other; its frames come from where
// it stands when it is first made.
AKConstraint* PlaceJoint(UPackage* Map, UClass* Class, const char* Name, const FVector& Location,
                         const FRotator& Rotation, AActor* First, AActor* Second) {
  AKConstraint* Joint = PlaceInLevel<AKConstraint>(Map, Class, Name, Location);
  if (!Joint)
    return nullptr;
  Joint->Rotation = Rotation;
  Joint->JoinedActor1 = First;
  Joint->JoinedActor2 = Second;
  Joint->ConstraintFlags |= AKConstraint::bNoJoinedCollision;
  Joint->FrameFlags |= AKConstraint::bRecomputeFrames;
  Joint->PhysicsMode = PHYS_Kinetic;
  Joint->ActorFlags |= AActor::bHidden;
  Joint->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bCollidesWithWorld | AActor::bBlocksActors |
                          AActor::bBlocksPlayers);
  return Joint;
}

// The physics map's joints, in view of the player's start:
// - a sign (a small crate, tagged "Sign", its centre 40 units from the
//   hinge) on a free hinge along X high on the left, starting level and
//   swinging down and to and fro across the view; DiscHinge0 logs its angle.
//   (A body's collision box takes only a uniform draw scale, so the sign is
//   a block, not a plate.)
// - a chain of three small crates (tagged "ChainLink", the last
//   "ChainEnd") hanging from a ball-and-socket joint high on the right and
//   joined to each other by two more, starting level; a cone limit of 22.5
//   degrees about the first link's start direction holds that link up as
//   the others swing down.
bool AddJoints(UPackage* Map, UClass* BodyClass, UClass* HingeClass, FString* Error) {
  const FVector Hinge(300.f, -420.f, 120.f);
  AActor* Sign = PlaceBody(Map, BodyClass, "DiscWatchedBody0", "KineticParams3", "Sign",
                           Hinge + FVector(0.f, 40.f, 0.f), FVector(0.6f, 0.6f, 0.6f));
  AKHinge* Joint = Sign ? Cast<AKHinge>(PlaceJoint(Map, HingeClass, "DiscHinge0", Hinge, FRotator(0, 0, 0), Sign, nullptr))
                        : nullptr;
  if (!Joint) {
    *Error = FString::Printf("map %s: cannot hang its sign", Map->GetName());
    return false;
  }
  Joint->Tag = FName("Sign");
  Joint->HingeMode = AKHinge::HINGE_Free;

  const FVector Anchor(300.f, 430.f, 150.f);
  AActor* Links[3] = {};
  for (INT i = 0; i < 3; i++) {
    Links[i] = PlaceBody(Map, BodyClass, *FString::Printf("DiscWatchedBody%d", 1 + i),
                         *FString::Printf("KineticParams%d", 4 + i), i == 2 ? "ChainEnd" : "ChainLink",
                         Anchor - FVector(0.f, 32.f * (i + 1), 0.f), FVector(0.4f, 0.4f, 0.4f));
    AKConstraint* BS = Links[i] ? PlaceJoint(Map, AKBSJoint::StaticClass(), *FString::Printf("KBSJoint%d", i),
                                             Anchor - FVector(0.f, 32.f * i, 0.f), FRotator(0, 0, 0), Links[i],
                                             i == 0 ? nullptr : Links[i - 1])
                                : nullptr;
    if (!BS) {
      *Error = FString::Printf("map %s: cannot hang its chain", Map->GetName());
      return false;
    }
  }
  // The cone's axis (its primary axis, the turned X) lies along the first
  // link's start direction, -Y.
  AKConeLimit* Cone = Cast<AKConeLimit>(
      PlaceJoint(Map, AKConeLimit::StaticClass(), "KConeLimit0", Anchor, FRotator(0, -16384, 0), Links[0], nullptr));
  if (!Cone) {
    *Error = FString::Printf("map %s: cannot limit its chain", Map->GetName());
    return false;
  }
  Cone->HalfAngle = 4096.f;
  Cone->ConeStiffness = 1000.f;
  Cone->ConeDamping = 10.f;
  return true;
}

// Makes Figure a ragdoll of the character package's figure (imported) on the
// physics asset "DiscFigure", awake, in rigid-body contact with the world,
// standing at Location turned by Rotation; its skeletal parameters are named
// Params. Null when they cannot be made, else the parameters.
UKineticParamsSkel* MakeRagdollFigure(UPackage* Map, AActor* Figure, const char* Params, const FVector& Location,
                                      const FRotator& Rotation) {
  UMesh* Mesh = CharacterStandIn("Figure");
  UKineticParamsSkel* P = Figure ? (UKineticParamsSkel*)UObject::StaticConstructObject(
                                       UKineticParamsSkel::StaticClass(), Map, FName(Params), MapObjectFlags)
                                 : nullptr;
  if (!Mesh || !P)
    return nullptr;
  P->KSkeletonAsset = FString("DiscFigure");
  P->StartFlags |= UKineticParams::bKStartAwake;
  Figure->Location = Location;
  Figure->Rotation = Rotation;
  Figure->Mesh = Mesh;
  Figure->DrawType = 2;  // a mesh
  Figure->DrawScale = 1.f;
  Figure->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Figure->PhysicsMode = PHYS_KineticRagDoll;
  Figure->RigidBodyParams = P;
  Figure->ActorFlags3 |= AActor::bRigidBodyContacts;
  return P;
}

// The physics map's hanging figure (tagged "Hanging"): a second ragdoll of
// the character package's figure on the right, its feet 40 units above the
// floor, leaning, and held by a ball-and-socket joint at its head bone to the
// world, so that it swings from there, its feet off the floor.
bool AddHangingFigure(UPackage* Map, UClass* FigureClass, FString* Error) {
  const FVector Feet(450.f, 220.f, -216.f);
  AActor* Figure = PlaceInLevel<AActor>(Map, FigureClass, "DiscHangingFigure0", Feet);
  if (!MakeRagdollFigure(Map, Figure, "KineticParamsSkel1", Feet, FRotator(0, 0, 5000))) {
    *Error = FString::Printf("map %s: cannot make its hanging figure", Map->GetName());
    return false;
  }
  Figure->Tag = FName("Hanging");
  AKConstraint* Joint = PlaceJoint(Map, AKBSJoint::StaticClass(), "KBSJoint3", Feet + FVector(0.f, 0.f, 80.f),
                                   FRotator(0, 0, 0), Figure, nullptr);
  if (!Joint) {
    *Error = FString::Printf("map %s: cannot hang its figure", Map->GetName());
    return false;
  }
  Joint->JoinedBone1 = FName("head");
  return true;
}

// The physics map's hovering block (tagged "Hover"): a crate on the right,
// starting just above the floor, lifted and held some 80 units off it by
// four repulsors at its corners, each
// hard-attached to it (so it carries them) and casting its ray 150 units
// straight down.
bool AddHoverBlock(UPackage* Map, UClass* BodyClass, UClass* RepulsorClass, FString* Error) {
  const FVector Centre(120.f, 180.f, -210.f);
  AActor* Block = PlaceBody(Map, BodyClass, "DiscWatchedBody4", "KineticParams7", "Hover", Centre,
                            FVector(1.f, 1.f, 1.f));
  UKineticParams* Params = Block ? Cast<UKineticParams>(Block->RigidBodyParams) : nullptr;
  if (!Params) {
    *Error = FString::Printf("map %s: cannot make its hovering block", Map->GetName());
    return false;
  }
  Params->KLinearDamping = 0.5f;
  Params->KAngularDamping = 0.5f;
  const FVector Corners[4] = {FVector(28.f, 28.f, 0.f), FVector(28.f, -28.f, 0.f), FVector(-28.f, 28.f, 0.f),
                              FVector(-28.f, -28.f, 0.f)};
  for (INT i = 0; i < 4; i++) {
    AKRepulsor* R = PlaceInLevel<AKRepulsor>(Map, RepulsorClass, *FString::Printf("DiscRepulsor%d", i),
                                             Centre + Corners[i]);
    if (!R) {
      *Error = FString::Printf("map %s: cannot make its repulsors", Map->GetName());
      return false;
    }
    R->Tag = FName("Hover");
    R->RepelFlags |= AKRepulsor::bRepelActive;
    R->RepelDir = FVector(0.f, 0.f, -1.f);
    R->RepelRange = 150.f;
    R->RepelSoftness = 0.02f;
    R->RepelDepthScale = 0.1f;
    R->RepelDepthOffset = 0.f;
    // Hard-attached at play start (as an authority, so that it keeps its
    // place on the block), it goes where the block's body goes.
    R->StartBaseTag = Block->GetFName();
    R->ActorFlags2 |= AActor::bRigidAttach;
    R->LocalNetRole = 4;
    R->ActorFlags |= AActor::bHidden;
    R->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bCollidesWithWorld | AActor::bBlocksActors |
                        AActor::bBlocksPlayers);
    R->ActorFlags3 &= ~(AActor::bStopsLineTraces | AActor::bStopsBoxTraces);
    Params->RepulsorList.AddItem(R);
  }
  return true;
}

// A simple vehicle of Map: a DiscSimpleCar on the mesh "DiscCharacter.Car"
// (imported) in mode 13 with a DiscSimpleCarWheel on each of the mesh's
// four wheel bones (the front two first, as the car steers them), dropped a
// little onto its wheels.
ASVehicle* PlaceSimpleCar(UPackage* Map, UClass* CarClass, UClass* WheelClass, INT Index, const char* Tag,
                          const FVector& Location, INT Yaw) {
  UMesh* Mesh = CharacterStandIn("Car");
  ASVehicle* Car = PlaceInLevel<ASVehicle>(Map, CarClass, *FString::Printf("%s%d", CarClass->GetName(), Index), Location);
  UKineticParams* Params = (UKineticParams*)UObject::StaticConstructObject(
      UKineticParams::StaticClass(), Map, FName(*FString::Printf("KineticParamsCar%d", Index)), MapObjectFlags);
  if (!Mesh || !Car || !Params)
    return nullptr;
  MakeCarBody(Car, Mesh, Params, Location, FRotator(0, Yaw, 0));
  // No faster than a walk, so that it stays in view.
  Params->KSpeedLimit = 150.f;
  Car->Tag = FName(Tag);
  for (const char* Bone : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
    auto* Wheel = (USVehicleWheel*)UObject::StaticConstructObject(
        WheelClass, Map, FName(*FString::Printf("%s%d", WheelClass->GetName(), 4 * Index + Car->WheelList.Num())),
        MapObjectFlags);
    if (!Wheel)
      return nullptr;
    Wheel->WheelBone = FName(Bone);
    Car->WheelList.AddItem(Wheel);
  }
  return Car;
}

// The physics map's simple vehicles on the near floor:
// - DiscSimpleCar0 (tagged "Circling") on the left, its throttle held open
//   and its wheels turned fully right, drives round in a circle (a plain AI
//   controller, which gives it no moves, holds it);
// - DiscSimpleCar1 (tagged "Route") on the right, driven by
//   DiscRouteDriver0 between two path nodes along the right wall: forward
//   to the far one, back to the near one.
bool AddSimpleCars(UPackage* Map, UClass* CarClass, UClass* WheelClass, UClass* DriverClass, FString* Error) {
  ASVehicle* Circling = PlaceSimpleCar(Map, CarClass, WheelClass, 0, "Circling", FVector(80.f, -420.f, -215.f), 0);
  ASVehicle* Route = PlaceSimpleCar(Map, CarClass, WheelClass, 1, "Route", FVector(130.f, 340.f, -215.f), 0);
  AAIController* Driver = PlaceInLevel<AAIController>(Map, DriverClass, "DiscRouteDriver0", Route ? Route->Location : FVector(0, 0, 0));
  APathNode* Ends[2] = {PlaceInLevel<APathNode>(Map, APathNode::StaticClass(), "RoutePoint0", FVector(130.f, 340.f, -214.f)),
                        PlaceInLevel<APathNode>(Map, APathNode::StaticClass(), "RoutePoint1", FVector(420.f, 340.f, -214.f))};
  UObjectProperty* Fields[2] = {Cast<UObjectProperty>(FindField<UProperty>(DriverClass, "RouteA")),
                                Cast<UObjectProperty>(FindField<UProperty>(DriverClass, "RouteB"))};
  if (!Circling || !Route || !Driver || !Ends[0] || !Ends[1] || !Fields[0] || !Fields[1]) {
    *Error = FString::Printf("map %s: cannot make its simple vehicles", Map->GetName());
    return false;
  }
  // Full right: it circles toward the middle of the room and back.
  Circling->Throttle = 1.f;
  Circling->Steering = -1.f;
  AAIController* Holder = PlaceInLevel<AAIController>(Map, AAIController::StaticClass(), "AIController0", Circling->Location);
  if (!Holder) {
    *Error = FString::Printf("map %s: cannot make its circling car's controller", Map->GetName());
    return false;
  }
  Holder->Pawn = Circling;
  Circling->Controller = Holder;
  for (INT i = 0; i < 2; i++) {
    Ends[i]->ActorFlags |= AActor::bNotMovable;
    Ends[i]->CollisionRadius = 40.f;
    Ends[i]->CollisionHeight = 40.f;
    // The far point first: the car starts on the near one.
    *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Driver) + Fields[i]->Offset) = Ends[1 - i];
  }
  Driver->Pawn = Route;
  Route->Controller = Driver;
  return true;
}

// Lights the physics map as the test map is lit: its lamp (AddLamp), and a
// grey ambient light in the rooms' zone (halved by the renderer). The lamp
// alone leaves black what takes its light's strength from the colour of the
// floor under it (a pawn standing on the model, whose line checks report no
// colour), such as the wheeled craft; the ambient light shows it.
bool LightPhysicsMap(UPackage* Map, FString* Error) {
  ALevelInfo* Info = Cast<ALevelInfo>(UObject::StaticFindObject(ALevelInfo::StaticClass(), Map, "LevelInfo0", 1));
  if (!Info || !AddLamp(Map, Error)) {
    if (!Info)
      *Error = FString::Printf("map %s: has no level info to light", Map->GetName());
    return false;
  }
  Info->AmbientLightBrightness = 128;
  return true;
}

// The physics map's figure: DiscTest.DiscFigure0 with the character
// package's ten-bone figure, in the ragdoll mode with skeletal parameters
// naming the asset "DiscFigure", awake, in rigid-body contact with the world
// and destroyed should a joint come apart. It starts leaning, its feet a little above the first room's floor
// beside where the impact crate falls, and slumps onto the floor.
bool AddFigure(UPackage* Map, UClass* FigureClass, FString* Error) {
  AActor* Figure = Cast<AActor>(
      UObject::StaticFindObject(FigureClass, Map, *FString::Printf("%s0", FigureClass->GetName()), 1));
  UKineticParamsSkel* Params =
      MakeRagdollFigure(Map, Figure, "KineticParamsSkel0", FVector(300.f, -20.f, -250.f), FRotator(0, 0, 3000));
  if (!Params) {
    *Error = FString::Printf("map %s: cannot make its figure", Map->GetName());
    return false;
  }
  // A joint pulled apart by more than a kit unit would destroy it.
  Params->KineticFlags |= UKineticParams::bKDestroyOnSimError;
  return true;
}

// Gives the test map's smoke its sprite emitter and stands it on the first
// room's floor at (450, 250, -256), in the player's view and off every route
// and shot: up to 24 alpha-blended puffs of "t_disctest.Effects.Smoke"
// rising for 1.5 to 2 seconds, stepping through the texture's 2 x 2 sub-images
// as they age and fading out, spawned again as they die, warmed up to a full
// plume before the first frame.
bool AddSmoke(UPackage* Map, UClass* SmokeClass, UClass* PuffsClass, FString* Error) {
  AEmitter* Smoke =
      Cast<AEmitter>(UObject::StaticFindObject(SmokeClass, Map, *FString::Printf("%s0", SmokeClass->GetName()), 1));
  UTexture* Puffs = Cast<UTexture>(UObject::StaticFindObject(UTexture::StaticClass(), nullptr, "t_disctest.Effects.Smoke"));
  USpriteEmitter* E =
      Smoke ? Cast<USpriteEmitter>(UObject::StaticConstructObject(PuffsClass, Smoke, FName("SmokePuffs"), MapObjectFlags))
            : nullptr;
  if (!E || !Puffs) {
    *Error = "test map: cannot give DiscTest.DiscSmoke its smoke";
    return false;
  }
  Smoke->Location = FVector(450.f, 250.f, -256.f);
  Smoke->DrawType = 10;  // particles
  Smoke->Emitters.AddItem(E);
  E->MaxParticles = 24;
  E->DrawStyle = 1;
  E->Texture = Puffs;
  E->TextureUSubdivisions = E->TextureVSubdivisions = 2;
  E->EmitterFlags = UParticleEmitter::bRespawnDeadParticles | UParticleEmitter::bFadeOut | UParticleEmitter::bZTest |
                    UParticleEmitter::bSpinParticles;
  E->EmitterFlags2 = UParticleEmitter::bAutomaticInitialSpawning | UParticleEmitter::bUniformSize;
  E->ParticlesPerSecond = 10.f;
  E->LifetimeRange = FRange(1.5f, 2.f);
  E->StartLocationRange = FRangeVector(FRange(-16.f, 16.f), FRange(-16.f, 16.f), FRange(8.f, 16.f));
  E->StartVelocityRange = FRangeVector(FRange(-8.f, 8.f), FRange(-8.f, 8.f), FRange(50.f, 70.f));
  E->StartSizeRange = FRangeVector(FRange(24.f, 34.f), FRange(24.f, 34.f), FRange(24.f, 34.f));
  E->SpinsPerSecondRange = FRangeVector(FRange(0.05f, 0.15f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  E->StartSpinRange = FRangeVector(FRange(0.f, 1.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  E->ColorMultiplierRange = FRangeVector(FRange(1.f, 1.f), FRange(1.f, 1.f), FRange(1.f, 1.f));
  E->Opacity = 1.f;
  E->FadeOutStartTime = 1.f;
  E->FadeOutFactor = FPlane(0.f, 0.f, 0.f, 1.f);
  E->WarmupTicksPerSecond = 10.f;
  E->RelativeWarmupTime = 1.f;
  // None of the emitter's particles come from, or go into, another emitter.
  E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
  return true;
}


// Stands the test map's other particle effects in the first room, in the
// player's view and off every route and shot, each an Engine.Emitter with one
// emitter of its kind, drawn opaque in the white "t_disctest.Effects.Glow"
// tinted by its colour:
// - sparks: yellow sparks shot from the far wall left of the doorway, falling
//   as they fly, three segments each;
// - a trail: a cyan trail behind one particle circling half a turn a second
//   above the floor right of the doorway, on crossed sheets;
// - a beam: a magenta beam from the emitter tagged DiscBeamFrom, high on the
//   far wall right of the doorway, to the actor tagged DiscBeamTo, high on
//   the right wall, across the room's corner under the ceiling;
// - debris: small copies of DiscWorld.Crate falling from above the floor
//   right of the smoke, spinning, and coming to rest on the floor, warmed up
//   so that some lie there from the first frame.
bool AddParticleKinds(UPackage* Map, FString* Error) {
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  UTexture* Glow = Cast<UTexture>(UObject::StaticFindObject(UTexture::StaticClass(), nullptr, "t_disctest.Effects.Glow"));
  UStaticMesh* CrateMesh = WorldStandIn("Crate");
  if (!Level || !Glow || !CrateMesh) {
    *Error = "test map: cannot give the particle effects their level, texture and mesh";
    return false;
  }
  INT Made = 0;
  auto Place = [&](const FVector& Location, const char* Tag) {
    AEmitter* Actor = (AEmitter*)UObject::StaticConstructObject(
        AEmitter::StaticClass(), Map, FName(*FString::Printf("Emitter%d", Made++)), MapObjectFlags);
    if (Actor) {
      Actor->LevelInfo = Level->GetLevelInfo();
      Actor->XLevel = Level;
      Actor->Location = Location;
      Actor->DrawType = 10;  // particles
      if (Tag)
        Actor->Tag = FName(Tag);
      Level->Actors.AddItem(Actor);
    }
    return Actor;
  };
  auto Give = [&](AEmitter* Actor, UClass* Class, const char* Name, const FVector& Colour) {
    UParticleEmitter* E =
        Actor ? Cast<UParticleEmitter>(UObject::StaticConstructObject(Class, Actor, FName(Name), MapObjectFlags)) : nullptr;
    if (!E)
      return E;
    Actor->Emitters.AddItem(E);
    E->DrawStyle = 0;
    E->Texture = Glow;
    E->EmitterFlags = UParticleEmitter::bRespawnDeadParticles | UParticleEmitter::bZTest | UParticleEmitter::bZWrite;
    E->EmitterFlags2 = UParticleEmitter::bAutomaticInitialSpawning;
    E->ColorMultiplierRange =
        FRangeVector(FRange(Colour.X, Colour.X), FRange(Colour.Y, Colour.Y), FRange(Colour.Z, Colour.Z));
    E->Opacity = 1.f;
    // None of the emitter's particles come from, or go into, another emitter.
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    return E;
  };

  USparkEmitter* Sparks = Cast<USparkEmitter>(
      Give(Place(FVector(500.f, -300.f, -80.f), nullptr), USparkEmitter::StaticClass(), "Sparks", FVector(1.f, 1.f, 0.2f)));
  UTrailEmitter* Trail = Cast<UTrailEmitter>(
      Give(Place(FVector(300.f, 350.f, 40.f), nullptr), UTrailEmitter::StaticClass(), "Trail", FVector(0.2f, 1.f, 1.f)));
  // The beam's far end: a hidden decoration that only marks the place.
  ADecoration* BeamTo =
      (ADecoration*)UObject::StaticConstructObject(ADecoration::StaticClass(), Map, FName("Decoration1"), MapObjectFlags);
  if (BeamTo) {
    BeamTo->LevelInfo = Level->GetLevelInfo();
    BeamTo->XLevel = Level;
    BeamTo->Location = FVector(-100.f, 500.f, 220.f);
    BeamTo->Tag = FName("DiscBeamTo");
    BeamTo->DrawType = 0;
    BeamTo->ActorFlags |= AActor::bHidden;
    BeamTo->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers);
    BeamTo->ActorFlags3 &= ~(AActor::bStopsLineTraces | AActor::bStopsBoxTraces);
    Level->Actors.AddItem(BeamTo);
  }
  UBeamEmitter* Beam = Cast<UBeamEmitter>(Give(Place(FVector(500.f, 200.f, 220.f), "DiscBeamFrom"),
                                               UBeamEmitter::StaticClass(), "Beam", FVector(1.f, 0.2f, 1.f)));
  UMeshEmitter* Debris = Cast<UMeshEmitter>(
      Give(Place(FVector(200.f, 250.f, -60.f), nullptr), UMeshEmitter::StaticClass(), "Debris", FVector(1.f, 1.f, 1.f)));
  if (!Sparks || !Trail || !BeamTo || !Beam || !Debris) {
    *Error = "test map: cannot make its sparks, trail, beam and debris";
    return false;
  }
  AActor* DebrisActor = Debris->GetOuter() ? Cast<AActor>(Debris->GetOuter()) : nullptr;
  if (DebrisActor)
    DebrisActor->AmbientLightBrightness = DebrisActor->AmbientLightAlpha = 255;

  Sparks->MaxParticles = 60;
  Sparks->LifetimeRange = FRange(0.8f, 1.2f);
  Sparks->StartVelocityRange = FRangeVector(FRange(-280.f, -160.f), FRange(-90.f, 90.f), FRange(20.f, 120.f));
  Sparks->Acceleration = FVector(0.f, 0.f, -400.f);
  Sparks->LineSegmentsRange = FRange(3.f, 3.f);
  Sparks->TimeBetweenSegmentsRange = FRange(0.03f, 0.05f);

  // The trail's one particle and the beam are spawned at once and live on.
  Trail->MaxParticles = 1;
  Trail->EmitterFlags2 = 0;
  Trail->InitialParticlesPerSecond = 1000.f;
  Trail->LifetimeRange = FRange(1000.f, 1000.f);
  Trail->StartLocationRange = FRangeVector(FRange(70.f, 70.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  Trail->StartSizeRange = FRangeVector(FRange(12.f, 12.f), FRange(12.f, 12.f), FRange(12.f, 12.f));
  Trail->EmitterFlags |= UParticleEmitter::bUseRevolution;
  Trail->RevolutionsPerSecondRange = FRangeVector(FRange(0.f, 0.f), FRange(0.f, 0.f), FRange(0.75f, 0.75f));
  Trail->MaxPointsPerTrail = 30;
  Trail->DistanceThreshold = 8.f;
  Trail->TrailFlags = UTrailEmitter::bCrossedSheets;

  Beam->MaxParticles = 1;
  Beam->EmitterFlags2 = 0;
  Beam->InitialParticlesPerSecond = 1000.f;
  Beam->LifetimeRange = FRange(1000.f, 1000.f);
  Beam->StartSizeRange = FRangeVector(FRange(6.f, 6.f), FRange(6.f, 6.f), FRange(6.f, 6.f));
  Beam->DetermineEndPointBy = 3;  // the tagged actor
  FParticleBeamEndPoint End;
  End.ActorTag = FName("DiscBeamTo");
  End.OffsetRange = FRangeVector(FRange(0.f, 0.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  End.Weight = 1.f;
  Beam->BeamEndPoints.AddItem(End);
  Beam->LowFrequencyPoints = 3;
  Beam->HighFrequencyPoints = 12;
  Beam->LowFrequencyNoiseRange = FRangeVector(FRange(-6.f, 6.f), FRange(-6.f, 6.f), FRange(-12.f, 12.f));
  Beam->HighFrequencyNoiseRange = FRangeVector(FRange(-3.f, 3.f), FRange(-3.f, 3.f), FRange(-4.f, 4.f));
  Beam->BeamTextureUScale = Beam->BeamTextureVScale = 1.f;
  Beam->RowOfPlanes = 2;
  Beam->BranchEmitter = -1;

  Debris->StaticMesh = CrateMesh;
  Debris->MaxParticles = 8;
  Debris->LifetimeRange = FRange(3.f, 3.f);
  Debris->WarmupTicksPerSecond = 10.f;
  Debris->RelativeWarmupTime = 1.f;
  Debris->StartLocationRange = FRangeVector(FRange(-40.f, 40.f), FRange(-40.f, 40.f), FRange(0.f, 20.f));
  Debris->StartSizeRange = FRangeVector(FRange(0.5f, 0.7f), FRange(0.5f, 0.7f), FRange(0.5f, 0.7f));
  // Lit by the lamp over a white ambient light (halved by the renderer), as
  // the crate is.
  Debris->MeshFlags |= UMeshEmitter::bUseLighting;
  Debris->EmitterFlags2 |= UParticleEmitter::bUniformSize;
  Debris->EmitterFlags |= UParticleEmitter::bUseCollision | UParticleEmitter::bSpinParticles;
  Debris->SpinsPerSecondRange = FRangeVector(FRange(0.2f, 0.5f), FRange(0.1f, 0.3f), FRange(0.f, 0.2f));
  Debris->StartSpinRange = FRangeVector(FRange(0.f, 1.f), FRange(0.f, 1.f), FRange(0.f, 1.f));
  Debris->Acceleration = FVector(0.f, 0.f, -500.f);
  Debris->DampingFactorRange = FRangeVector(FRange(0.3f, 0.3f), FRange(0.3f, 0.3f), FRange(0.f, 0.f));
  return true;
}

}  // namespace

bool WriteTestMap(const char* HostPath, FScriptPackageComposer& Composer, FString* Error,
                  std::vector<std::string>* Written) {
  // The composer gives its package a name of its own; DiscTest.u's objects
  // are named after the file, so the map's class must be too.
  UPackage* Script = nullptr;
  for (const std::string& Name : Composer.PackageNames())
    if (Name == "DiscTest")
      Script = Composer.Compose("DiscTest", Error);
  if (Script && !UObject::StaticFindObject(UPackage::StaticClass(), nullptr, "DiscTest"))
    Script->Rename("DiscTest");
  auto DiscClass = [&](const char* Name) {
    return Script ? Cast<UClass>(UObject::StaticFindObject(UClass::StaticClass(), Script, Name)) : nullptr;
  };
  for (const char* Name :
       {"DiscThing", "DiscTraveller", "DiscGame", "DiscTestMapGame", "DiscKineticGame", "DiscOutdoorGame", "DiscCrate", "DiscImpactCrate", "DiscCheckpointed", "DiscSoundMaker",
        "DiscTracer", "DiscTestPawn", "DiscTestController", "DiscAmbientSound", "DiscSaver", "DiscZulPawn",
        "DiscZulCar", "DiscMind", "DiscSoldier", "DiscProjector", "DiscTank", "DiscBeacon", "DiscSpeaker", "DiscNavigator", "DiscSequence", "DiscMarksman", "DiscImpactHandler",
        "DiscRifleman", "DiscRifle", "DiscRifleFire", "DiscTrooper", "DiscSmoke", "DiscSmokePuffs",
        "DiscOutdoorTracer", "DiscDecoCounter", "DiscDrivenCar", "DiscDrivenCarWheel",
        "DiscFigure", "DiscWatchedBody", "DiscHinge", "DiscHangingFigure", "DiscSimpleCar", "DiscSimpleCarWheel",
        "DiscRouteDriver", "DiscRepulsor"})
    if (!DiscClass(Name)) {
      if (!Script || Error->Len() == 0)
        *Error = FString::Printf("test map: class DiscTest.%s was not composed", Name);
      return false;
    }
  UClass* Thing = DiscClass("DiscThing");
  UClass* Traveller = DiscClass("DiscTraveller");
  UClass* Checkpointed = DiscClass("DiscCheckpointed");
  UClass* SoundMaker = DiscClass("DiscSoundMaker");
  UClass* Tracer = DiscClass("DiscTracer");
  UClass* Saver = DiscClass("DiscSaver");
  UClass* Walker = DiscClass("DiscTestPawn");
  UClass* WalkerController = DiscClass("DiscTestController");
  UClass* Ambient = DiscClass("DiscAmbientSound");
  UClass* Looker = DiscClass("DiscLooker");
  UClass* GamePawn = DiscClass("DiscZulPawn");
  UClass* Dancer = DiscClass("DiscDancer");
  UClass* Car = DiscClass("DiscZulCar");
  UClass* Mind = DiscClass("DiscMind");
  UClass* Soldier = DiscClass("DiscSoldier");
  UClass* Projector = DiscClass("DiscProjector");
  UClass* Tank = DiscClass("DiscTank");
  UClass* Beacon = DiscClass("DiscBeacon");
  UClass* Speaker = DiscClass("DiscSpeaker");
  UClass* Navigator = DiscClass("DiscNavigator");
  UClass* Sequence = DiscClass("DiscSequence");
  UClass* Marksman = DiscClass("DiscMarksman");
  UClass* ImpactHandler = DiscClass("DiscImpactHandler");
  UClass* Rifleman = DiscClass("DiscRifleman");
  UClass* Rifle = DiscClass("DiscRifle");
  UClass* RifleFire = DiscClass("DiscRifleFire");
  UClass* Trooper = DiscClass("DiscTrooper");
  UClass* Crate = DiscClass("DiscCrate");
  UClass* ImpactCrate = DiscClass("DiscImpactCrate");
  UClass* Smoke = DiscClass("DiscSmoke");
  UClass* SmokePuffs = DiscClass("DiscSmokePuffs");
  UClass* OutdoorTracer = DiscClass("DiscOutdoorTracer");
  UClass* DecoCounter = DiscClass("DiscDecoCounter");
  UClass* DrivenCar = DiscClass("DiscDrivenCar");
  UClass* DrivenCarWheel = DiscClass("DiscDrivenCarWheel");
  UClass* Figure = DiscClass("DiscFigure");
  UClass* WatchedBody = DiscClass("DiscWatchedBody");
  UClass* Hinge = DiscClass("DiscHinge");
  UClass* SimpleCar = DiscClass("DiscSimpleCar");
  UClass* SimpleCarWheel = DiscClass("DiscSimpleCarWheel");
  UClass* RouteDriver = DiscClass("DiscRouteDriver");
  UClass* Repulsor = DiscClass("DiscRepulsor");
  UClass* HangingFigure = DiscClass("DiscHangingFigure");
  // The engine's native classes save their values through their tables.
  DeclareNativeClassChainProperties(ALevelInfo::StaticClass());
  DeclareNativeClassChainProperties(ABrush::StaticClass());
  DeclareNativeClassChainProperties(ADecoration::StaticClass());
  DeclareNativeClassChainProperties(APathNode::StaticClass());
  DeclareNativeClassChainProperties(UReachSpec::StaticClass());
  DeclareNativeClassChainProperties(AProjector::StaticClass());
  DeclareNativeClassChainProperties(AzulBeacons::StaticClass());
  DeclareNativeClassChainProperties(ALight::StaticClass());
  DeclareNativeClassChainProperties(AStaticMeshActorSorted::StaticClass());
  DeclareNativeClassChainProperties(UStaticMeshInstance::StaticClass());
  DeclareNativeClassChainProperties(AUnit::StaticClass());
  DeclareNativeClassChainProperties(AUnitControllerAI::StaticClass());
  DeclareNativeClassChainProperties(AMaterialImpact::StaticClass());
  DeclareNativeClassChainProperties(AzulWeapon::StaticClass());
  DeclareNativeClassChainProperties(AInstantFire::StaticClass());
  DeclareNativeClassChainProperties(AKActor::StaticClass());
  DeclareNativeClassChainProperties(ABlockingVolume::StaticClass());
  DeclareNativeClassChainProperties(UKineticParams::StaticClass());
  DeclareNativeClassChainProperties(AzulWheeledCraft::StaticClass());
  DeclareNativeClassChainProperties(USVehicleWheel::StaticClass());
  DeclareNativeClassChainProperties(UKineticParamsSkel::StaticClass());
  DeclareNativeClassChainProperties(AKHinge::StaticClass());
  DeclareNativeClassChainProperties(AKBSJoint::StaticClass());
  DeclareNativeClassChainProperties(AKConeLimit::StaticClass());
  DeclareNativeClassChainProperties(AKRepulsor::StaticClass());
  DeclareNativeClassChainProperties(ASVehicle::StaticClass());
  DeclareNativeClassChainProperties(AAIController::StaticClass());
  DeclareNativeClassChainProperties(AEmitter::StaticClass());
  DeclareNativeClassChainProperties(USparkEmitter::StaticClass());
  DeclareNativeClassChainProperties(UTrailEmitter::StaticClass());
  DeclareNativeClassChainProperties(UBeamEmitter::StaticClass());
  DeclareNativeClassChainProperties(UMeshEmitter::StaticClass());

  const std::filesystem::path Path(HostPath);
  const std::filesystem::path Folder = Path.parent_path().empty() ? std::filesystem::path(".") : Path.parent_path();
  struct FMap {
    std::string Name;
    FMapContent Content;
    bool bThings;
  };
  const FMap Maps[] = {
      {Path.stem().string(),
       {"DiscTest.DiscTestMapGame", {Traveller, Checkpointed, SoundMaker, Tracer, ADecoration::StaticClass(), Walker, WalkerController, Saver, Looker, GamePawn, Dancer, Car, Mind, Soldier, Projector, Tank, Beacon, ALight::StaticClass(), Speaker, Navigator, Sequence, Marksman, ImpactHandler, Rifleman, Rifle, RifleFire, Trooper, Smoke, AStaticMeshActor::StaticClass(), AStaticMeshActorSorted::StaticClass()}, true, false},
       true},
      {"Entry", {"", {}, false, false}, false},
      {"Menu_map", {"DiscTest.DiscGame", {Traveller}, true, true}, false},
      {"DiscKineticMap", {"DiscTest.DiscKineticGame", {Crate, ImpactCrate, DrivenCar, Figure, ALight::StaticClass()}, true, false}, false},
      {"DiscOutdoorMap", {"DiscTest.DiscOutdoorGame", {OutdoorTracer, DecoCounter, Trooper}, true, false, true}, false},
  };
  for (const FMap& M : Maps) {
    UPackage* Map = UObject::CreatePackage(nullptr, M.Name.c_str());
    if (!AddLevel(Map, M.Content, Error) || (M.Content.bOutdoor && (!AddOutdoorTerrain(Map, Error) || !AddOutdoorDressing(Map, Error) || !AddOutdoorStart(Map, Trooper, Error))) ||
        (M.bThings && (!AddThings(Map, Thing, Error) || !AddSounds(Map, SoundMaker, Error) ||
                       !AddCharacter(Map, Looker, Dancer, Error) || !AddWalker(Map, Walker, WalkerController, Error) || !AddPaths(Map, WalkerController, Error) ||
                       !AddMind(Map, Mind, Soldier, Error) || !AddSpeaker(Map, Speaker, Soldier, Error) ||
                       !AddCover(Map, Mind, Navigator, Error) ||
                       !AddAmbientSounds(Map, Ambient, Error) ||
                       (&M == Maps && (!AddProjector(Map, Projector, Error) || !AddBeacon(Map, Beacon, Error) ||
                                       !AddLamp(Map, Error) || !AddWorldMeshes(Map, Error) ||
                                       !AddImpacts(Map, Marksman, ImpactHandler, Error) ||
                                       !AddRifleman(Map, Rifleman, Rifle, RifleFire, Error) ||
                                       !AddTrooper(Map, Trooper, Rifle, RifleFire, Error) ||
                                       !AddSmoke(Map, Smoke, SmokePuffs, Error) ||
                                       !AddParticleKinds(Map, Error))))))
      return false;
    if (M.Name == "DiscKineticMap" &&
        (!AddRigidBodies(Map, Crate, ImpactCrate, Error) || !AddDrivenCar(Map, DrivenCar, DrivenCarWheel, Error)))
      return false;
    if (M.Name == "DiscKineticMap" &&
        (!AddFigure(Map, Figure, Error) || !LightPhysicsMap(Map, Error) || !AddJoints(Map, WatchedBody, Hinge, Error) ||
         !AddHangingFigure(Map, HangingFigure, Error) || !AddHoverBlock(Map, WatchedBody, Repulsor, Error) || !AddSimpleCars(Map, SimpleCar, SimpleCarWheel, RouteDriver, Error)))
      return false;
    const std::string Filename = &M == Maps ? Path.filename().string() : M.Name + ".zulmap";
    if (!SaveMap(Map, Folder, Filename, Error))
      return false;
    if (Written)
      Written->push_back(Filename);
  }
  return true;
}
