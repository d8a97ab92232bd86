#include "Tools/ScriptPackages/DiscTestBodies.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Core/Foundation/Name.h"
#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/ScriptTokens.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/World/DecorationList.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptPackages/OutdoorMap.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/AISpeech.h"
#include "zulBase/ImpactManager.h"
#include "zulBase/zulPawn.h"

namespace {

// The natives the bodies call, by their fixed numbers.
constexpr INT NativeNotEqualObjectObject = 119;
constexpr INT NativeConcatStringString = 112;
constexpr INT NativeEqualEqualIntInt = 154;
constexpr INT NativeNotEqualIntInt = 155;
constexpr INT NativeLen = 125;
constexpr INT NativeAddEqualIntInt = 161;
constexpr INT NativeLog = 231;
constexpr INT NativeWarn = 232;
constexpr INT NativeNotPreBool = 129;
constexpr INT NativeDrawText = 465;
constexpr INT NativeSpawn = 278;
constexpr INT NativeSetLocation = 267;
constexpr INT NativeTrace = 277;
constexpr INT NativeAllActors = 304;
constexpr INT NativeLoopAnim = 260;
constexpr INT NativeMultiplyFloatFloat = 171;

FScriptObject Handle(UObject* Object) { return FScriptObject(UObject::GetObjectHandle(Object)); }

UProperty* Property(UStruct* Struct, const char* Name) {
  UProperty* Found = Struct ? FindField<UProperty>(Struct, Name) : nullptr;
  if (!Found) {
    // The declarations and the bodies disagree: the tool cannot go on.
    fprintf(stderr, "DiscTest: no property %s in %s\n", Name, Struct ? Struct->GetName() : "(none)");
    std::exit(1);
  }
  return Found;
}

// The actor class's LevelInfo property and the level info's class, which
// shows its table's members.
UObjectProperty* LevelInfoOf(UClass* Class, UClass*& Info) {
  UObjectProperty* LevelInfo = Cast<UObjectProperty>(Property(Class, "LevelInfo"));
  Info = LevelInfo ? LevelInfo->PropertyClass : nullptr;
  if (Info)
    DeclareNativeClassChainProperties(Info);
  return LevelInfo;
}

// The start of Tick in DiscTraveller and DiscGame, jumping to "Done" when no
// travel falls due:
//   if (Ticks == 0) Warn("<Class>: Tick");
//   Ticks += 1;
//   if (Ticks == TravelAtFrame) LevelInfo.NextTravelURL = TravelURL;
void AssembleTravel(FScriptAssembler& A, UClass* Class) {
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* TravelAtFrame = Property(Class, "TravelAtFrame");
  UProperty* TravelURL = Property(Class, "TravelURL");
  UClass* Info = nullptr;
  UObjectProperty* LevelInfo = LevelInfoOf(Class, Info);
  UProperty* NextTravelURL = Property(Info, "NextTravelURL");

  A.JumpIfNot("Counted").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntZero().EndParms();
  const std::string Text = std::string(Class->GetName()) + ": Tick";
  A.NativeCall(NativeWarn).StringConst(Text.c_str()).EndParms();
  A.Label("Counted");
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.JumpIfNot("Done")
      .NativeCall(NativeEqualEqualIntInt)
      .InstanceVariable(Handle(Ticks))
      .InstanceVariable(Handle(TravelAtFrame))
      .EndParms();
  A.Let()
      .Context()
      .InstanceVariable(Handle(LevelInfo))
      .ContextSkip("Member", (BYTE)sizeof(FString))
      .InstanceVariable(Handle(NextTravelURL))
      .Label("Member")
      .InstanceVariable(Handle(TravelURL));
}

// event Tick(float DeltaTime) of DiscTraveller: the travel above.
std::vector<BYTE> DiscTravellerTick(UFunction* Function) {
  FScriptAssembler A;
  AssembleTravel(A, Function->GetOwnerClass());
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime) of DiscDrivenCar: Throttle = 1.0;
std::vector<BYTE> DiscDrivenCarTick(UFunction* Function) {
  FScriptAssembler A;
  A.Let().InstanceVariable(Handle(Property(Function->GetOwnerClass(), "Throttle"))).FloatConst(1.f);
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime) of DiscGame: the travel, then for each slot i
//   if (Ticks == CommandAt[i]) { Reply = ConsoleCommand(Command[i]); Said(Command[i]); }
// and the player's command the same way through its console, where Said(C)
// is Warn("<Class>: " $ C $ ": " $ Reply), or Warn("<Class>: " $ C) for an
// empty reply (a command that logs its reply to the log gives none here).
void AssembleCommandSaid(FScriptAssembler& A, const std::string& Prefix, UProperty* Reply,
                         const std::function<void(FScriptAssembler&)>& Said, const std::string& Label) {
  A.JumpIfNot(("Quiet" + Label).c_str())
      .NativeCall(NativeNotEqualIntInt)
      .NativeCall(NativeLen)
      .InstanceVariable(Handle(Reply))
      .EndParms()
      .IntZero()
      .EndParms();
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).NativeCall(NativeConcatStringString);
  A.NativeCall(NativeConcatStringString).StringConst(Prefix.c_str());
  Said(A);
  A.EndParms().StringConst(": ").EndParms().InstanceVariable(Handle(Reply)).EndParms().EndParms();
  A.Jump(("Said" + Label).c_str());
  A.Label(("Quiet" + Label).c_str());
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst(Prefix.c_str());
  Said(A);
  A.EndParms().EndParms();
  A.Label(("Said" + Label).c_str());
}

std::vector<BYTE> DiscGameTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Command = Property(Class, "Command");
  UProperty* CommandAt = Property(Class, "CommandAt");
  UProperty* Reply = Property(Class, "Reply");
  const FScriptName ConsoleCommand("ConsoleCommand", FName("ConsoleCommand").GetIndex());
  FScriptAssembler A;
  AssembleTravel(A, Class);
  A.Label("Done");
  const std::string Prefix = std::string(Class->GetName()) + ": ";
  for (INT i = 0; i < Command->ArrayCount; i++) {
    const std::string Next = "Slot" + std::to_string(i);
    A.JumpIfNot(Next.c_str())
        .NativeCall(NativeEqualEqualIntInt)
        .InstanceVariable(Handle(Ticks))
        .ArrayElement()
        .IntConst(i)
        .InstanceVariable(Handle(CommandAt))
        .EndParms();
    // Actor's native ConsoleCommand, found by name when the code runs (its
    // function comes with the disc's Engine.u).
    A.Let().InstanceVariable(Handle(Reply));
    A.VirtualFunction(ConsoleCommand).ArrayElement().IntConst(i).InstanceVariable(Handle(Command)).EndParms();
    AssembleCommandSaid(
        A, Prefix, Reply,
        [&](FScriptAssembler& A) { A.ArrayElement().IntConst(i).InstanceVariable(Handle(Command)); }, Next);
    A.Label(Next.c_str());
  }
  // The player's console line: Player.ConsoleCommand(PlayerCommand), logged
  // the same way (an empty reply without a player).
  UProperty* Player = Property(Class, "Player");
  UProperty* PlayerCommand = Property(Class, "PlayerCommand");
  A.JumpIfNot("PlayerDone")
      .NativeCall(NativeEqualEqualIntInt)
      .InstanceVariable(Handle(Ticks))
      .InstanceVariable(Handle(Property(Class, "PlayerCommandAt")))
      .EndParms();
  A.Let().InstanceVariable(Handle(Reply)).StringConst("");
  A.Let().InstanceVariable(Handle(Reply));
  A.Context()
      .InstanceVariable(Handle(Player))
      .ContextSkip("PlayerReplied", 0)
      .VirtualFunction(ConsoleCommand)
      .InstanceVariable(Handle(PlayerCommand))
      .EndParms()
      .Label("PlayerReplied");
  AssembleCommandSaid(A, Prefix, Reply, [&](FScriptAssembler& A) { A.InstanceVariable(Handle(PlayerCommand)); },
                      "Player");
  A.Label("PlayerDone");
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime) of DiscCheckpointed:
//   Count += 1; Ticks += 1;
//   if (Count != Ticks) Warn("DiscCheckpointed: Count " $ string(Count));
std::vector<BYTE> DiscCheckpointedTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Count = Property(Class, "Count");
  UProperty* Ticks = Property(Class, "Ticks");
  FScriptAssembler A;
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Count)).IntOne().EndParms();
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.JumpIfNot("Done")
      .NativeCall(NativeNotEqualIntInt)
      .InstanceVariable(Handle(Count))
      .InstanceVariable(Handle(Ticks))
      .EndParms();
  const std::string Text = std::string(Class->GetName()) + ": Count ";
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst(Text.c_str());
  A.PrimitiveCast(CST_IntToString).InstanceVariable(Handle(Count)).EndParms().EndParms();
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// The function Name of a registered native class, made from its table when the
// class is not bound to its script package (the call refers to it by path).
UFunction* NativeFunction(UClass* Native, const char* Name) {
  if (UFunction* Found = FindField<UFunction>(Native, Name))
    return Found;
  const TArray<const FScriptEventLayout*> Layouts =
      FindScriptEventLayouts(Native->GetOuter()->GetName(), Native->GetName());
  for (INT i = 0; i < Layouts.Num(); i++)
    if (appStricmp(Layouts(i)->EventName, Name) == 0) {
      UFunction* Function = BuildScriptEvent(*Layouts(i), Native);
      Native->Link(GArchiveDummySave, 0);
      return Function;
    }
  fprintf(stderr, "DiscTest: no function %s in %s\n", Name, Native->GetName());
  std::exit(1);
}

// event Login(Portal, Options, out Error), of DiscGame:
//   Player = Spawn(class'DiscPlayer');
//   Player.FieldOfView = 90;
//   Player.DefaultFieldOfView = 90;
//   Player.PlayerInput = new(Player) class'PlayerInput';  // so its tick reads the controllers
//   Player.HudObject = Spawn(class'DiscTestHUD');
// and in the test and outdoor maps
//   Player.Pawn = Pawn(DynamicLoadObject("<map>.DiscTrooper0", class'Pawn', true));
//   Player.Pawn.Controller = Player;
//   return Player;
std::vector<BYTE> DiscGameLogin(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Player = Property(Class, "Player");
  DeclareNativeClassChainProperties(APlayerController::StaticClass());
  UProperty* PlayerInput = Property(APlayerController::StaticClass(), "PlayerInput");
  // The test map's player starts in a back corner of the first room, 146 above
  // its floor, looking at the doorway a little downwards: the walking pawn, the
  // dancer and the bullet hole beside the doorway are in view, the characters'
  // quads (which face -Y) seen from their front. The menu map's player stands
  // at the game's place (the origin) looking at the doorway 12 degrees down, so
  // that the HUD's white text line lies over the wall, not the pale ceiling.
  // The physics map's player stands back in the first room, at its middle,
  // looking down the room to the doorway so that the whole floor ahead of it,
  // where the map's bodies, joints and vehicles are, is in view. The outdoor
  // map's player stands where the menu map's does and possesses the soldier
  // whose eyes are there.
  const bool bTestMap = appStricmp(Class->GetName(), "DiscTestMapGame") == 0;
  const bool bKineticMap = appStricmp(Class->GetName(), "DiscKineticGame") == 0;
  const char* PawnPath = bTestMap                                                ? "DiscTestMap.DiscTrooper0"
                         : appStricmp(Class->GetName(), "DiscOutdoorGame") == 0 ? "DiscOutdoorMap.DiscTrooper0"
                                                                                 : nullptr;
  UClass* PlayerClass = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), "DiscPlayer");
  if (!PlayerClass) {
    fprintf(stderr, "DiscTest: no class DiscPlayer\n");
    std::exit(1);
  }
  FScriptAssembler A;
  A.Let().InstanceVariable(Handle(Player)).NativeCall(NativeSpawn).ObjectConst(Handle(PlayerClass));
  A.Nothing().Nothing();
  if (bTestMap)
    A.VectorConst(-440.f, -400.f, -110.f).RotationConst(0, 4150, 0);
  else if (bKineticMap)
    A.VectorConst(-420.f, 0.f, -40.f).RotationConst(-2730, 0, 0);
  else
    A.VectorConst(0.f, 0.f, 0.f).RotationConst(-2200, 0, 0);
  A.EndParms();
  // The engine's player controller has no field of view of its own (a game's
  // player class gives it): 90 degrees, unzoomed.
  const char* Views[][2] = {{"FieldOfView", "FovSet"}, {"DefaultFieldOfView", "DefaultFovSet"}};
  for (const auto& View : Views)
    A.Let()
        .Context()
        .InstanceVariable(Handle(Player))
        .ContextSkip(View[1], 0)
        .InstanceVariable(Handle(Property(APlayerController::StaticClass(), View[0])))
        .Label(View[1])
        .FloatConst(90.f);
  A.Let()
      .Context()
      .InstanceVariable(Handle(Player))
      .ContextSkip("InputSet", (BYTE)sizeof(UObject*))
      .InstanceVariable(Handle(PlayerInput))
      .Label("InputSet")
      .New()
      .InstanceVariable(Handle(Player))
      .StringConst("")
      .IntZero()
      .ObjectConst(Handle(UPlayerInput::StaticClass()));
  // Player.HudObject = Spawn(class'DiscTestHUD');
  UProperty* HudObject = Property(APlayerController::StaticClass(), "HudObject");
  // The test map's game gives its own HUD, which draws the game's HUD.
  const char* HudName = bTestMap ? "DiscTestMapHUD" : "DiscTestHUD";
  UClass* Hud = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), HudName);
  if (!Hud) {
    fprintf(stderr, "DiscTest: no class %s\n", HudName);
    std::exit(1);
  }
  A.Let()
      .Context()
      .InstanceVariable(Handle(Player))
      .ContextSkip("HudSet", (BYTE)sizeof(UObject*))
      .InstanceVariable(Handle(HudObject))
      .Label("HudSet")
      .NativeCall(NativeSpawn)
      .ObjectConst(Handle(Hud))
      .Nothing()
      .Nothing()
      .Nothing()
      .Nothing()
      .EndParms();
  if (PawnPath) {
    // The player possesses the soldier the map stands at its start.
    DeclareNativeClassChainProperties(APawn::StaticClass());
    UProperty* Pawn = Property(APlayerController::StaticClass(), "Pawn");
    UProperty* Controller = Property(APawn::StaticClass(), "Controller");
    UFunction* Load = NativeFunction(UObject::StaticClass(), "DynamicLoadObject");
    A.Let().Context().InstanceVariable(Handle(Player)).ContextSkip("PawnSet", (BYTE)sizeof(UObject*));
    A.InstanceVariable(Handle(Pawn)).Label("PawnSet").DynamicCast(Handle(APawn::StaticClass()));
    A.FinalFunction(Handle(Load)).StringConst(PawnPath).ObjectConst(Handle(APawn::StaticClass()));
    A.True().EndParms();
    A.Let().Context().Context().InstanceVariable(Handle(Player)).ContextSkip("PawnGot", (BYTE)sizeof(UObject*));
    A.InstanceVariable(Handle(Pawn)).Label("PawnGot").ContextSkip("Possessed", (BYTE)sizeof(UObject*));
    A.InstanceVariable(Handle(Controller)).Label("Possessed").InstanceVariable(Handle(Player));
  }
  A.Return().InstanceVariable(Handle(Player));
  return A.MemoryForm();
}

// event PostRender(Canvas Canvas), of DiscTestHUD:
//   if (!bPostRendered) { Warn("DiscTestHUD: PostRender"); bPostRendered = true; }
//   Canvas.Font = Canvas.PresetFont2;
//   Canvas.SetDrawColor(255, 255, 255);
//   Canvas.SetPos(32, 32);
//   Canvas.DrawText("DiscTestHUD: the sample disc");
std::vector<BYTE> DiscTestHUDPostRender(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Logged = Property(Class, "bPostRendered");
  UProperty* Canvas = Property(Function, "Canvas");
  DeclareNativeClassChainProperties(UCanvas::StaticClass());
  UProperty* Font = Property(UCanvas::StaticClass(), "Font");
  UProperty* Preset = Property(UCanvas::StaticClass(), "PresetFont2");
  UFunction* SetDrawColor = NativeFunction(UCanvas::StaticClass(), "SetDrawColor");
  UFunction* SetPos = NativeFunction(UCanvas::StaticClass(), "SetPos");
  FScriptAssembler A;
  A.JumpIfNot("Draw").NativeCall(NativeNotPreBool).BoolVariable().InstanceVariable(Handle(Logged)).EndParms();
  A.NativeCall(NativeWarn).StringConst("DiscTestHUD: PostRender").EndParms();
  A.LetBool().BoolVariable().InstanceVariable(Handle(Logged)).True();
  A.Label("Draw");
  A.Let().Context().LocalVariable(Handle(Canvas)).ContextSkip("FontSet", 0).InstanceVariable(Handle(Font));
  A.Label("FontSet");
  A.Context().LocalVariable(Handle(Canvas)).ContextSkip("FontRead", (BYTE)sizeof(UObject*)).InstanceVariable(Handle(Preset));
  A.Label("FontRead");
  A.Context().LocalVariable(Handle(Canvas)).ContextSkip("Coloured", 0).FinalFunction(Handle(SetDrawColor));
  A.ByteConst(255).ByteConst(255).ByteConst(255).EndParms();
  A.Label("Coloured");
  A.Context().LocalVariable(Handle(Canvas)).ContextSkip("Placed", 0).FinalFunction(Handle(SetPos));
  A.FloatConst(32.f).FloatConst(32.f).EndParms();
  A.Label("Placed");
  A.Context().LocalVariable(Handle(Canvas)).ContextSkip("Drawn", 0).NativeCall(NativeDrawText);
  A.StringConst("DiscTestHUD: the sample disc").EndParms();
  A.Label("Drawn").Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscSoundMaker:
//   Ticks += 1;
//   if (Ticks == PlayAtFrame) HearSound(Heard);
//   if (Ticks == DamagedAtFrame) HearSound(Damaged);
//   if (Ticks == MusicAtFrame) PlayMusic("Theme",, MusicDuration);
// where HearSound(S) is
//   DiscTestMapGame(LevelInfo.GameInfo).Player.ClientHearSound(self, 0, S,
//       Location, vect(1000, 0, 1000), false, false, 0, 'None');
// (volume 1.0, the sound's own radius, pitch 1.0).
std::vector<BYTE> DiscSoundMakerTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Location = Property(Class, "Location");
  UClass* Info = nullptr;
  UObjectProperty* LevelInfo = LevelInfoOf(Class, Info);
  UProperty* GameInfo = Property(Info, "GameInfo");
  UClass* Game = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), "DiscTestMapGame");
  UProperty* Player = Property(Game, "Player");
  UFunction* Hear = NativeFunction(APlayerController::StaticClass(), "ClientHearSound");

  FScriptAssembler A;
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  const char* Frames[2][3] = {{"PlayAtFrame", "Heard", "Next"}, {"DamagedAtFrame", "Damaged", "Done"}};
  for (const auto& F : Frames) {
    A.JumpIfNot(F[2])
        .NativeCall(NativeEqualEqualIntInt)
        .InstanceVariable(Handle(Ticks))
        .InstanceVariable(Handle(Property(Class, F[0])))
        .EndParms();
    const std::string Got = std::string(F[2]) + "Game", Called = std::string(F[2]) + "Called",
                      Member = std::string(F[2]) + "Player";
    // The map's game may be another class (a map that names a game the disc
    // lacks gets the fallback game): Player is reached through a cast.
    A.Context()
        .Context()
        .DynamicCast(Handle(Game))
        .Context()
        .InstanceVariable(Handle(LevelInfo))
        .ContextSkip(Got.c_str(), (BYTE)sizeof(UObject*))
        .InstanceVariable(Handle(GameInfo))
        .Label(Got.c_str())
        .ContextSkip(Member.c_str(), (BYTE)sizeof(UObject*))
        .InstanceVariable(Handle(Player))
        .Label(Member.c_str())
        .ContextSkip(Called.c_str(), 0)
        .FinalFunction(Handle(Hear))
        .Self()
        .IntZero()
        .InstanceVariable(Handle(Property(Class, F[1])))
        .InstanceVariable(Handle(Location))
        .VectorConst(1000.f, 0.f, 1000.f)
        .False()
        .False()
        .IntZero()
        .NameConst(FScriptName("None", NAME_None))
        .EndParms()
        .Label(Called.c_str());
    A.Label(F[2]);
  }
  // Actor's native PlayMusic, found by name when the code runs (the disc's
  // Engine.u has its function).
  A.JumpIfNot("Played")
      .NativeCall(NativeEqualEqualIntInt)
      .InstanceVariable(Handle(Ticks))
      .InstanceVariable(Handle(Property(Class, "MusicAtFrame")))
      .EndParms();
  A.VirtualFunction(FScriptName("PlayMusic", FName("PlayMusic").GetIndex()))
      .StringConst("Theme")
      .Nothing()
      .InstanceVariable(Handle(Property(Class, "MusicDuration")))
      .Nothing()
      .EndParms();
  A.Label("Played");
  A.Return().Nothing();
  return A.MemoryForm();
}

// One piece of a logged line: a text, or an expression that gives a string.
struct FSaid {
  const char* Text = nullptr;
  std::function<void(FScriptAssembler&)> Expression;
  FSaid(const char* InText) : Text(InText) {}
  FSaid(std::function<void(FScriptAssembler&)> InExpression) : Expression(std::move(InExpression)) {}
};

// The line Pieces[0] $ Pieces[1] $ ... as the first operand of the native
// call already emitted.
void AssembleLine(FScriptAssembler& A, const std::vector<FSaid>& Pieces) {
  for (size_t i = 1; i < Pieces.size(); i++)
    A.NativeCall(NativeConcatStringString);
  for (size_t i = 0; i < Pieces.size(); i++) {
    if (Pieces[i].Text)
      A.StringConst(Pieces[i].Text);
    else
      Pieces[i].Expression(A);
    if (i > 0)
      A.EndParms();
  }
}

// Warn(Pieces[0] $ Pieces[1] $ ...).
void AssembleWarn(FScriptAssembler& A, const std::vector<FSaid>& Pieces) {
  A.NativeCall(NativeWarn);
  AssembleLine(A, Pieces);
  A.EndParms();
}

// Log(Pieces[0] $ Pieces[1] $ ..., 'Dev'): lines written every frame go to the
// detail category, which the sample disc suppresses and --verbose shows.
void AssembleDetail(FScriptAssembler& A, const std::vector<FSaid>& Pieces) {
  A.NativeCall(NativeLog);
  AssembleLine(A, Pieces);
  A.NameConst(FScriptName("Dev", FName("Dev").GetIndex()));
  A.EndParms();
}

// event Tick(float DeltaTime), of DiscTracer: at the first tick
//   Hit = Trace(HitLocation, HitNormal, vect(0, 0, -1000), vect(0, 0, 0), false);
//   Warn("DiscTracer: floor " $ HitLocation $ " normal " $ HitNormal $ " hit " $ Hit);
// the same for a box of 32 from (0, 0, -200) to (1280, 0, -200) ("doorway
// box"), through the doorway into the second room, and from (0, 300, -200)
// to (1280, 300, -200) ("wall box"), beside it; then
//   Warn("DiscTracer: at " $ Location $ " zone " $ Region.ZoneNumber $ " " $ Region.Zone);
//   SetLocation(vect(1280, 0, 0));
// and the zone again.
// event Tick(float DeltaTime) of DiscLooker:
//   Log("DiscLooker: HeadRotation " $ string(HeadRotation), 'Dev');
// (the head turns in the pawn's tick before its script's).
std::vector<BYTE> DiscLookerTick(UFunction* Function) {
  UProperty* HeadRotation = Property(Function->GetOwnerClass(), "HeadRotation");
  FScriptAssembler A;
  AssembleDetail(A, {"DiscLooker: HeadRotation ", std::function<void(FScriptAssembler&)>([HeadRotation](FScriptAssembler& A) {
                     A.PrimitiveCast(CST_RotatorToString).InstanceVariable(Handle(HeadRotation));
                   })});
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime) of DiscDancer:
//   Ticks += 1;
//   if (Ticks == 1) LoopAnim('Walk', 2.0);
//   GetAnimParams(0, Sequence, Frame, Rate);
//   Log("DiscDancer: frame " $ Frame $ " Spine " $ GetBoneCoords('Spine').Origin, 'Dev');
std::vector<BYTE> DiscDancerTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Sequence = Property(Class, "Sequence");
  UProperty* Frame = Property(Class, "Frame");
  UProperty* Rate = Property(Class, "Rate");
  UFunction* GetAnimParams = NativeFunction(AActor::StaticClass(), "GetAnimParams");
  UFunction* GetBoneCoords = NativeFunction(AActor::StaticClass(), "GetBoneCoords");
  UStructProperty* Coords = Cast<UStructProperty>(Property(GetBoneCoords, "ReturnValue"));
  UProperty* Origin = Property(Coords ? Coords->Struct : nullptr, "Origin");

  FScriptAssembler A;
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.JumpIfNot("Playing").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.NativeCall(NativeLoopAnim).NameConst(FScriptName("Walk", FName("Walk").GetIndex())).FloatConst(2.f).EndParms();
  A.Label("Playing");
  A.FinalFunction(Handle(GetAnimParams))
      .IntZero()
      .InstanceVariable(Handle(Sequence))
      .InstanceVariable(Handle(Frame))
      .InstanceVariable(Handle(Rate))
      .EndParms();
  using FExpression = std::function<void(FScriptAssembler&)>;
  AssembleDetail(A, {"DiscDancer: frame ", FExpression([Frame](FScriptAssembler& A) {
                     A.PrimitiveCast(CST_FloatToString).InstanceVariable(Handle(Frame));
                   }),
                   " Spine ", FExpression([GetBoneCoords, Origin](FScriptAssembler& A) {
                     A.PrimitiveCast(CST_VectorToString)
                         .StructMember(Handle(Origin))
                         .FinalFunction(Handle(GetBoneCoords))
                         .NameConst(FScriptName("Spine", FName("Spine").GetIndex()))
                         .EndParms();
                   })});
  A.Return().Nothing();
  return A.MemoryForm();
}

// The instance variable Of cast to a string by the cast token Code.
FSaid SaidAsString(BYTE Code, UProperty* Of) {
  return FSaid(std::function<void(FScriptAssembler&)>(
      [Code, Of](FScriptAssembler& A) { A.PrimitiveCast(Code).InstanceVariable(Handle(Of)); }));
}

// One trace of a tracer's first tick: what it logs before the hit, its ends
// and the half-size of its box (0: a line).
struct FTracerTrace {
  const char* Said;
  FVector Start, End;
  FLOAT Extent;
  bool bTraceActors = false;
};

// The start of a tracer's Tick, jumping to "Done" after the first tick:
//   Ticks += 1;
//   if (Ticks == 1) { for each trace:
//     Hit = Trace(HitLocation, HitNormal, End, Start, bTraceActors[, Extent]);
//     Warn(Said $ string(HitLocation) $ " normal " $ string(HitNormal) $ " hit " $ string(Hit)); }
void AssembleTraces(FScriptAssembler& A, UClass* Class, const std::vector<FTracerTrace>& Traces) {
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* HitLocation = Property(Class, "HitLocation");
  UProperty* HitNormal = Property(Class, "HitNormal");
  UProperty* Hit = Property(Class, "Hit");
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.JumpIfNot("Done").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  for (const FTracerTrace& T : Traces) {
    A.Let().InstanceVariable(Handle(Hit)).NativeCall(NativeTrace);
    A.InstanceVariable(Handle(HitLocation)).InstanceVariable(Handle(HitNormal));
    A.VectorConst(T.End.X, T.End.Y, T.End.Z).VectorConst(T.Start.X, T.Start.Y, T.Start.Z);
    if (T.bTraceActors)
      A.True();
    else
      A.False();
    if (T.Extent > 0.f)
      A.VectorConst(T.Extent, T.Extent, T.Extent);
    A.EndParms();
    AssembleWarn(A, {T.Said, SaidAsString(CST_VectorToString, HitLocation), " normal ",
                     SaidAsString(CST_VectorToString, HitNormal), " hit ", SaidAsString(CST_ObjectToString, Hit)});
  }
}

std::vector<BYTE> DiscTracerTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UStructProperty* Region = Cast<UStructProperty>(Property(Class, "Region"));
  UProperty* ZoneNumber = Property(Region ? Region->Struct : nullptr, "ZoneNumber");
  UProperty* Zone = Property(Region ? Region->Struct : nullptr, "Zone");
  using FExpression = std::function<void(FScriptAssembler&)>;
  auto Member = [Region](BYTE Code, UProperty* Of) -> FSaid {
    return FExpression([Code, Of, Region](FScriptAssembler& A) {
      A.PrimitiveCast(Code).StructMember(Handle(Of)).InstanceVariable(Handle(Region));
    });
  };

  FScriptAssembler A;
  AssembleTraces(A, Class,
                 {
                     {"DiscTracer: floor ", FVector(0.f, 0.f, 0.f), FVector(0.f, 0.f, -1000.f), 0.f},
                     {"DiscTracer: doorway box ", FVector(0.f, 0.f, -200.f), FVector(1280.f, 0.f, -200.f), 32.f},
                     {"DiscTracer: wall box ", FVector(0.f, 300.f, -200.f), FVector(1280.f, 300.f, -200.f), 32.f},
                     {"DiscTracer: crate ", FVector(410.f, -320.f, 0.f), FVector(410.f, -320.f, -1000.f), 0.f, true},
                 });
  const std::vector<FSaid> Zoned = {"DiscTracer: at ", SaidAsString(CST_VectorToString, Property(Class, "Location")),
                                    " zone ", Member(CST_ByteToString, ZoneNumber), " ",
                                    Member(CST_ObjectToString, Zone)};
  AssembleWarn(A, Zoned);
  A.NativeCall(NativeSetLocation).VectorConst(1280.f, 0.f, 0.f).EndParms();
  AssembleWarn(A, Zoned);
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscOutdoorTracer: at its first tick, a line
// straight down onto the outdoor map's flat grass (OutdoorMap.h).
std::vector<BYTE> DiscOutdoorTracerTick(UFunction* Function) {
  FScriptAssembler A;
  AssembleTraces(A, Function->GetOwnerClass(),
                 {{"DiscOutdoorTracer: terrain ", FVector(kOutdoorTraceX, kOutdoorTraceY, 200.f),
                   FVector(kOutdoorTraceX, kOutdoorTraceY, -1000.f), 0.f}});
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscDecoCounter:
//   if (Ticks == 0) {
//     foreach AllActors(class'DecoVolumeObject', Found) Count += 1;
//     Warn("DiscDecoCounter: " $ string(Count) $ " DecoVolumeObject");
//   }
//   Ticks += 1;
std::vector<BYTE> DiscDecoCounterTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Count = Property(Class, "Count");
  UProperty* Found = Property(Class, "Found");
  FScriptAssembler A;
  A.JumpIfNot("Counted").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntZero().EndParms();
  A.Iterator()
      .NativeCall(NativeAllActors)
      .ObjectConst(Handle(ADecoVolumeObject::StaticClass()))
      .InstanceVariable(Handle(Found))
      .EndParms()
      .IteratorEnd("Walked");
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Count)).IntOne().EndParms();
  A.IteratorNext();
  A.Label("Walked").IteratorExit();
  const std::string Text = std::string(Class->GetName()) + ": ";
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).NativeCall(NativeConcatStringString);
  A.StringConst(Text.c_str()).PrimitiveCast(CST_IntToString).InstanceVariable(Handle(Count)).EndParms();
  A.StringConst(" DecoVolumeObject").EndParms().EndParms();
  A.Label("Counted");
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscSaver:
//   Ticks += 1;
//   if (Ticks == SaveAtFrame) {
//     Profile = DiscProfile(LevelInfo.SaveGameCreateObject(class'DiscProfile', SaveName, 0));
//     Profile.Label = Label;
//     Warn("DiscSaver: saved " $ string(LevelInfo.SaveGameSavePackage(SaveName, false, 0)));
//   }
//   if (Ticks == LoadAtFrame) {
//     Profile = DiscProfile(LevelInfo.SaveGameLoadPackage(SaveName));
//     if (Profile) Warn("DiscSaver: loaded " $ Profile.Label);
//     else Warn("DiscSaver: loaded nothing");
//   }
std::vector<BYTE> DiscSaverTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* SaveName = Property(Class, "SaveName");
  UProperty* Label = Property(Class, "Label");
  UProperty* Profile = Property(Class, "Profile");
  UClass* ProfileClass = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), "DiscProfile");
  UProperty* ProfileLabel = Property(ProfileClass, "Label");
  UClass* Info = nullptr;
  UObjectProperty* LevelInfo = LevelInfoOf(Class, Info);
  UFunction* Create = NativeFunction(Info, "SaveGameCreateObject");
  UFunction* Save = NativeFunction(Info, "SaveGameSavePackage");
  UFunction* Load = NativeFunction(Info, "SaveGameLoadPackage");

  FScriptAssembler A;
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.JumpIfNot("LoadCheck")
      .NativeCall(NativeEqualEqualIntInt)
      .InstanceVariable(Handle(Ticks))
      .InstanceVariable(Handle(Property(Class, "SaveAtFrame")))
      .EndParms();
  A.Let()
      .InstanceVariable(Handle(Profile))
      .DynamicCast(Handle(ProfileClass))
      .Context()
      .InstanceVariable(Handle(LevelInfo))
      .ContextSkip("Created", (BYTE)sizeof(UObject*))
      .FinalFunction(Handle(Create))
      .ObjectConst(Handle(ProfileClass))
      .InstanceVariable(Handle(SaveName))
      .IntZero()
      .EndParms()
      .Label("Created");
  A.Let()
      .Context()
      .InstanceVariable(Handle(Profile))
      .ContextSkip("Labelled", (BYTE)sizeof(FString))
      .InstanceVariable(Handle(ProfileLabel))
      .Label("Labelled")
      .InstanceVariable(Handle(Label));
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst("DiscSaver: saved ");
  A.PrimitiveCast(CST_BoolToString)
      .Context()
      .InstanceVariable(Handle(LevelInfo))
      .ContextSkip("Saved", 4)
      .FinalFunction(Handle(Save))
      .InstanceVariable(Handle(SaveName))
      .False()
      .IntZero()
      .EndParms()
      .Label("Saved");
  A.EndParms().EndParms();
  A.Label("LoadCheck");
  A.JumpIfNot("Done")
      .NativeCall(NativeEqualEqualIntInt)
      .InstanceVariable(Handle(Ticks))
      .InstanceVariable(Handle(Property(Class, "LoadAtFrame")))
      .EndParms();
  A.Let()
      .InstanceVariable(Handle(Profile))
      .DynamicCast(Handle(ProfileClass))
      .Context()
      .InstanceVariable(Handle(LevelInfo))
      .ContextSkip("Loaded", (BYTE)sizeof(UObject*))
      .FinalFunction(Handle(Load))
      .InstanceVariable(Handle(SaveName))
      .EndParms()
      .Label("Loaded");
  A.JumpIfNot("Nothing").PrimitiveCast(CST_ObjectToBool).InstanceVariable(Handle(Profile));
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst("DiscSaver: loaded ");
  A.Context()
      .InstanceVariable(Handle(Profile))
      .ContextSkip("Read", (BYTE)sizeof(FString))
      .InstanceVariable(Handle(ProfileLabel))
      .Label("Read");
  A.EndParms().EndParms();
  A.Jump("Done");
  A.Label("Nothing");
  A.NativeCall(NativeWarn).StringConst("DiscSaver: loaded nothing").EndParms();
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// The disc mind's move into cover (see DiscMindTick).
void AssembleTakeCover(FScriptAssembler& A, UClass* Class) {
  DeclareNativeClassChainProperties(ANavigationController::StaticClass());
  DeclareNativeClassChainProperties(AzulPawn::StaticClass());
  UProperty* Squad = Property(Class, "SquadController");
  UProperty* CoverNode = Property(Class, "CoverNode");
  UProperty* Threats = Property(Class, "ThreatLocations");
  UProperty* Enemy0 = Property(Class, "Enemy0");
  UProperty* Location = Property(Class, "Location");
  UProperty* Navigator = Property(Class, "NavigationController");
  UProperty* Soldier = Property(Class, "SoldierPawn");
  UProperty* Claimed = Property(AzulPawn::StaticClass(), "ClaimedNavPoint");
  UProperty* Destination = Property(ANavigationController::StaticClass(), "DestinationPoint");
  UProperty* Navigating = Property(ANavigationController::StaticClass(), "bNavigating");
  UFunction* Build = NativeFunction(AUnitControllerAI::StaticClass(), "BuildFormationNavPointCache");
  UFunction* FindBest = NativeFunction(AMind::StaticClass(), "FindBestDestination");
  A.Context().InstanceVariable(Handle(Squad)).ContextSkip("Built", 0);
  A.FinalFunction(Handle(Build)).IntZero().EndParms().Label("Built");
  A.DynArrayInsert().InstanceVariable(Handle(Threats)).IntZero().IntOne();
  A.Let().DynArrayElement().IntZero().InstanceVariable(Handle(Threats));
  A.Context().InstanceVariable(Handle(Enemy0)).ContextSkip("Threat", 12).InstanceVariable(Handle(Location)).Label("Threat");
  A.FinalFunction(Handle(FindBest)).InstanceVariable(Handle(CoverNode)).False().False().False();
  A.InstanceVariable(Handle(Threats)).False().NoObject().True().VectorConst(0.f, 0.f, 0.f).FloatConst(0.f);
  for (const char* Out : {"Excluded", "PerfectCover", "PartialCover", "FarPoint"})
    A.InstanceVariable(Handle(Property(Class, Out)));
  A.EndParms();
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst("DiscMind: FindBestDestination ");
  A.NativeCall(NativeConcatStringString).PrimitiveCast(CST_ObjectToString).InstanceVariable(Handle(CoverNode));
  A.NativeCall(NativeConcatStringString).StringConst(" perfect cover ");
  A.PrimitiveCast(CST_ByteToString).InstanceVariable(Handle(Property(Class, "PerfectCover")));
  A.EndParms().EndParms().EndParms().EndParms();
  A.JumpIfNot("Done").NativeCall(NativeNotEqualObjectObject).InstanceVariable(Handle(CoverNode)).NoObject().EndParms();
  A.Let().Context().InstanceVariable(Handle(Soldier)).ContextSkip("Claimed", 4);
  A.InstanceVariable(Handle(Claimed)).Label("Claimed").InstanceVariable(Handle(CoverNode));
  A.Let().Context().InstanceVariable(Handle(Navigator)).ContextSkip("Destination", 4);
  A.InstanceVariable(Handle(Destination)).Label("Destination").InstanceVariable(Handle(CoverNode));
  A.LetBool().Context().InstanceVariable(Handle(Navigator)).ContextSkip("Navigating", 4);
  A.BoolVariable().InstanceVariable(Handle(Navigating)).Label("Navigating").True();
}

// event Tick(float DeltaTime) of DiscMind: on the first tick only,
//   TargetQueue.Insert(0, 2);
//   TargetQueue[i].Pawn = Enemy<i>; InitTargetInfo(TargetQueue[i]);  (i = 0, 1)
//   PrioritizeTargets();
//   Warn("DiscMind: BestTargetIndex " $ string(BestTargetIndex));
//   Warn("DiscMind: Priority <i> " $ string(TargetQueue[i].Priority));  (i = 0, 1)
// and then takes cover from the nearer enemy:
//   SquadController.BuildFormationNavPointCache(0);
//   ThreatLocations.Insert(0, 1); ThreatLocations[0] = Enemy0.Location;
//   FindBestDestination(CoverNode, false, false, false, ThreatLocations, false, None, true,
//                       vect(0,0,0), 0, Excluded, PerfectCover, PartialCover, FarPoint);
//   Warn("DiscMind: FindBestDestination " $ string(CoverNode) $ " perfect cover " $ string(PerfectCover));
//   if (CoverNode != None) {
//     SoldierPawn.ClaimedNavPoint = CoverNode;
//     NavigationController.DestinationPoint = CoverNode;
//     NavigationController.bNavigating = true;
//   }
std::vector<BYTE> DiscMindTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Queue = Property(Class, "TargetQueue");
  UProperty* Best = Property(Class, "BestTargetIndex");
  UArrayProperty* QueueArray = Cast<UArrayProperty>(Queue);
  UStructProperty* Entry = QueueArray ? Cast<UStructProperty>(QueueArray->Inner) : nullptr;
  if (!Entry) {
    fprintf(stderr, "DiscTest: DiscMind's TargetQueue is no array of structs\n");
    std::exit(1);
  }
  UProperty* EntryPawn = Property(Entry->Struct, "Pawn");
  UProperty* EntryPriority = Property(Entry->Struct, "Priority");
  UFunction* InitTargetInfo = NativeFunction(AMind::StaticClass(), "InitTargetInfo");
  UFunction* PrioritizeTargets = NativeFunction(AMind::StaticClass(), "PrioritizeTargets");
  if (!InitTargetInfo || !PrioritizeTargets) {
    fprintf(stderr, "DiscTest: DiscMind lacks the mind's natives\n");
    std::exit(1);
  }
  FScriptAssembler A;
  A.JumpIfNot("Done").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntConst(0).EndParms();
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntConst(1).EndParms();
  A.DynArrayInsert().InstanceVariable(Handle(Queue)).IntConst(0).IntConst(2);
  for (INT i = 0; i < 2; i++) {
    UProperty* Enemy = Property(Class, i == 0 ? "Enemy0" : "Enemy1");
    A.Let().StructMember(Handle(EntryPawn)).DynArrayElement().IntConst(i).InstanceVariable(Handle(Queue));
    A.InstanceVariable(Handle(Enemy));
    A.FinalFunction(Handle(InitTargetInfo)).DynArrayElement().IntConst(i).InstanceVariable(Handle(Queue)).EndParms();
  }
  A.FinalFunction(Handle(PrioritizeTargets)).EndParms();
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst("DiscMind: BestTargetIndex ");
  A.PrimitiveCast(CST_IntToString).InstanceVariable(Handle(Best)).EndParms().EndParms();
  for (INT i = 0; i < 2; i++) {
    A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst(i == 0 ? "DiscMind: Priority 0 " : "DiscMind: Priority 1 ");
    A.PrimitiveCast(CST_FloatToString).StructMember(Handle(EntryPriority)).DynArrayElement().IntConst(i);
    A.InstanceVariable(Handle(Queue)).EndParms().EndParms();
  }
  AssembleTakeCover(A, Class);
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// event ReallyPlaySpeech(int Index), of DiscSpeechManager:
//   Warn("ReallyPlaySpeech " $ string(SpeechQueue[Index].GroupName));
//   SpeechQueue.Remove(Index, 1);
std::vector<BYTE> DiscSpeechManagerPlay(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Index = Property(Function, "Index");
  UProperty* Queue = Property(Class, "SpeechQueue");
  UArrayProperty* QueueArray = Cast<UArrayProperty>(Queue);
  UStructProperty* Entry = QueueArray ? Cast<UStructProperty>(QueueArray->Inner) : nullptr;
  if (!Entry) {
    fprintf(stderr, "DiscTest: DiscSpeechManager's SpeechQueue is no array of structs\n");
    std::exit(1);
  }
  UProperty* Group = Property(Entry->Struct, "GroupName");
  FScriptAssembler A;
  A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).StringConst("ReallyPlaySpeech ");
  A.PrimitiveCast(CST_NameToString).StructMember(Handle(Group)).DynArrayElement().LocalVariable(Handle(Index));
  A.InstanceVariable(Handle(Queue)).EndParms().EndParms();
  A.DynArrayRemove().InstanceVariable(Handle(Queue)).LocalVariable(Handle(Index)).IntOne();
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscSpeaker:
//   if (Ticks == 0) {
//     Manager = Spawn(class'DiscSpeechManager');
//     Manager.PlaySpeech(Speaker0, None, 'Commentary', 0, "", 0, None, 0, 0);
//     Manager.PlaySpeech(Speaker1, None, 'EnemySighted', ...);
//     Manager.PlaySpeech(Speaker2, None, 'NearMiss', ...);
//   } else if (Ticks == 1)
//     Manager.UpdateSpeech();
//   Ticks += 1;
std::vector<BYTE> DiscSpeakerTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Manager = Property(Class, "Manager");
  UClass* ManagerClass =
      Cast<UClass>(UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), "DiscSpeechManager"));
  UFunction* PlaySpeech = NativeFunction(AAISpeechManager::StaticClass(), "PlaySpeech");
  UFunction* UpdateSpeech = NativeFunction(AAISpeechManager::StaticClass(), "UpdateSpeech");
  if (!ManagerClass) {
    fprintf(stderr, "DiscTest: DiscSpeaker finds no DiscSpeechManager\n");
    std::exit(1);
  }
  FScriptAssembler A;
  A.JumpIfNot("Second").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntZero().EndParms();
  A.Let().InstanceVariable(Handle(Manager)).NativeCall(NativeSpawn).ObjectConst(Handle(ManagerClass));
  A.Nothing().Nothing().Nothing().Nothing().EndParms();
  const char* const Groups[3] = {"Commentary", "EnemySighted", "NearMiss"};
  for (INT i = 0; i < 3; i++) {
    const std::string Label = "Requested" + std::to_string(i);
    A.Context().InstanceVariable(Handle(Manager)).ContextSkip(Label.c_str(), 0);
    A.FinalFunction(Handle(PlaySpeech)).InstanceVariable(Handle(Property(Class, ("Speaker" + std::to_string(i)).c_str())));
    A.NoObject().NameConst(FScriptName(Groups[i], FName(Groups[i]).GetIndex())).IntZero().StringConst("");
    A.FloatConst(0.f).NoObject().FloatConst(0.f).FloatConst(0.f).EndParms();
    A.Label(Label.c_str());
  }
  A.Jump("Count");
  A.Label("Second");
  A.JumpIfNot("Count").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.Context().InstanceVariable(Handle(Manager)).ContextSkip("Updated", 0).FinalFunction(Handle(UpdateSpeech)).EndParms();
  A.Label("Updated");
  A.Label("Count").NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscMarksman: Ticks += 1, and at the first tick
//   Manager = new(LevelInfo) class'DiscImpactManager';
//   LevelInfo.ImpactManager = Manager;
//   Manager.Handler5 = WallHandler;  // the walls' surface type, 6
//   Manager.DefaultHandler = OtherHandler;
//   Manager.Decals.Insert(0, 2);
//   Kept = DiscTestMapGame(LevelInfo.GameInfo).Player.Pawn;
//   DiscTestMapGame(LevelInfo.GameInfo).Player.Pawn = Viewer;
//   Rifleman.Shoot();
//   DiscTestMapGame(LevelInfo.GameInfo).Player.Pawn = Kept;
// and at the fourth tick
//   Warn("DiscMarksman: hole at " $ string(Manager.Decals[0].Location) $ " attached "
//        $ string(Manager.Decals[0].bDecalAttached));
std::vector<BYTE> DiscMarksmanTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Manager = Property(Class, "Manager");
  UProperty* Rifleman = Property(Class, "Rifleman");
  UClass* Info = nullptr;
  UObjectProperty* LevelInfo = LevelInfoOf(Class, Info);
  UProperty* ImpactManager = Property(Info, "ImpactManager");
  UProperty* GameInfo = Property(Info, "GameInfo");
  UClass* Game = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), "DiscTestMapGame");
  UClass* ManagerClass = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Class->GetOuter(), "DiscImpactManager");
  if (!Game || !ManagerClass) {
    fprintf(stderr, "DiscTest: DiscMarksman finds no DiscTestMapGame or DiscImpactManager\n");
    std::exit(1);
  }
  UProperty* Player = Property(Game, "Player");
  DeclareNativeClassChainProperties(APlayerController::StaticClass());
  UProperty* Pawn = Property(APlayerController::StaticClass(), "Pawn");
  const BYTE Pointer = (BYTE)sizeof(UObject*);

  FScriptAssembler A;
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.JumpIfNot("Shown").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntOne().EndParms();
  A.Let().InstanceVariable(Handle(Manager)).New().InstanceVariable(Handle(LevelInfo)).StringConst("").IntZero();
  A.ObjectConst(Handle(ManagerClass));
  A.Let().Context().InstanceVariable(Handle(LevelInfo)).ContextSkip("Given", Pointer);
  A.InstanceVariable(Handle(ImpactManager)).Label("Given").InstanceVariable(Handle(Manager));
  const char* Slots[][3] = {{"Handler5", "WallHandler", "WallSet"}, {"DefaultHandler", "OtherHandler", "OtherSet"}};
  for (const auto& S : Slots) {
    A.Let().Context().InstanceVariable(Handle(Manager)).ContextSkip(S[2], Pointer);
    A.InstanceVariable(Handle(Property(ManagerClass, S[0]))).Label(S[2]).InstanceVariable(Handle(Property(Class, S[1])));
  }
  A.DynArrayInsert().Context().InstanceVariable(Handle(Manager)).ContextSkip("Ring", 0);
  A.InstanceVariable(Handle(Property(ManagerClass, "Decals"))).Label("Ring").IntZero().IntConst(2);
  // The player's pawn for the rifleman's shot only; then its own again.
  UProperty* Kept = Property(Class, "Kept");
  auto PlayerPawn = [&](const std::string& Step) {
    const std::string Got = Step + "Game", Member = Step + "Player";
    A.Context().Context().DynamicCast(Handle(Game)).Context().InstanceVariable(Handle(LevelInfo));
    A.ContextSkip(Got.c_str(), Pointer);
    A.InstanceVariable(Handle(GameInfo)).Label(Got.c_str()).ContextSkip(Member.c_str(), Pointer);
    A.InstanceVariable(Handle(Player)).Label(Member.c_str()).ContextSkip(Step.c_str(), Pointer);
    A.InstanceVariable(Handle(Pawn)).Label(Step.c_str());
  };
  A.Let().InstanceVariable(Handle(Kept));
  PlayerPawn("Kept");
  A.Let();
  PlayerPawn("Lent");
  A.InstanceVariable(Handle(Property(Class, "Viewer")));
  A.Context().InstanceVariable(Handle(Rifleman)).ContextSkip("Shot", 0);
  A.VirtualFunction(FScriptName("Shoot", FName("Shoot").GetIndex())).EndParms().Label("Shot");
  A.Let();
  PlayerPawn("Returned");
  A.InstanceVariable(Handle(Kept));
  A.Label("Shown");
  // Where the first hole is some ticks later.
  DeclareNativeClassChainProperties(AzulBulletImpactDecal::StaticClass());
  UProperty* Attached = Property(AzulBulletImpactDecal::StaticClass(), "bDecalAttached");
  UProperty* Decals = Property(ManagerClass, "Decals");
  auto FirstHole = [Manager, Decals](FScriptAssembler& A, const char* Label, BYTE Skip) {
    A.Context().DynArrayElement().IntZero().Context().InstanceVariable(Handle(Manager));
    A.ContextSkip((std::string(Label) + "Ring").c_str(), 0).InstanceVariable(Handle(Decals));
    A.Label((std::string(Label) + "Ring").c_str()).ContextSkip(Label, Skip);
  };
  A.JumpIfNot("Done").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntConst(4).EndParms();
  using FExpression = std::function<void(FScriptAssembler&)>;
  AssembleWarn(A, {"DiscMarksman: hole at ", FExpression([&](FScriptAssembler& A) {
                     A.PrimitiveCast(CST_VectorToString);
                     FirstHole(A, "Where", (BYTE)sizeof(FVector));
                     A.InstanceVariable(Handle(Property(Class, "Location"))).Label("Where");
                   }),
                   " attached ", FExpression([&](FScriptAssembler& A) {
                     A.PrimitiveCast(CST_BoolToString);
                     FirstHole(A, "Held", 4);
                     A.BoolVariable().InstanceVariable(Handle(Attached)).Label("Held");
                   })});
  A.Label("Done").Return().Nothing();
  return A.MemoryForm();
}

// event KImpact(Actor Other, vector Pos, vector ImpactVel, vector ImpactNorm),
// of DiscImpactCrate:
//   Warn("DiscImpactCrate: KImpact velocity " $ ImpactVel);
std::vector<BYTE> DiscImpactCrateKImpact(UFunction* Function) {
  UProperty* ImpactVel = Property(Function, "ImpactVel");
  FScriptAssembler A;
  AssembleWarn(A, {"DiscImpactCrate: KImpact velocity ",
                   FSaid(std::function<void(FScriptAssembler&)>([ImpactVel](FScriptAssembler& B) {
                     B.PrimitiveCast(CST_VectorToString).LocalVariable(Handle(ImpactVel));
                   }))});
  A.Return().Nothing();
  return A.MemoryForm();
}

// event KVelDropBelow(), of DiscImpactCrate:
//   Warn("DiscImpactCrate: KVelDropBelow");
std::vector<BYTE> DiscImpactCrateKVelDropBelow(UFunction* Function) {
  FScriptAssembler A;
  AssembleWarn(A, {"DiscImpactCrate: KVelDropBelow"});
  A.Return().Nothing();
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of the physics map's watched actors: every
// 30th tick, starting with the first,
//   Warn("<Class> " $ string(Tag) $ ": " $ string(<Shown>));
// Shown is a hinge's MeasuredAngle, else the actor's Location.
std::vector<BYTE> DiscWatchedTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Tag = Property(Class, "Tag");
  UProperty* Shown = FindField<UProperty>(Class, "MeasuredAngle");
  const BYTE Code = Shown ? CST_FloatToString : CST_VectorToString;
  if (!Shown)
    Shown = Property(Class, "Location");
  FScriptAssembler A;
  A.JumpIfNot("Counted").NativeCall(NativeEqualEqualIntInt).InstanceVariable(Handle(Ticks)).IntZero().EndParms();
  const std::string Text = std::string(Class->GetName()) + " ";
  AssembleWarn(A, {Text.c_str(), SaidAsString(CST_NameToString, Tag), ": ", SaidAsString(Code, Shown)});
  A.Let().InstanceVariable(Handle(Ticks)).IntConst(30);
  A.Label("Counted");
  A.NativeCall(NativeAddEqualIntInt).InstanceVariable(Handle(Ticks)).IntConst(-1).EndParms();
  A.Return().Nothing();
  return A.MemoryForm();
}

// event UpdateVehicle(float DeltaTime), of DiscSimpleCar: the first two
// wheels of WheelList steer, every wheel drives:
//   WheelList[i].WheelDriveForce = Throttle * DriveForce;
//   WheelList[i].SpinRate = Throttle * WheelSpin;
//   WheelList[i].SteerDegrees = Steering * SteerAngle;  (i < 2)
std::vector<BYTE> DiscSimpleCarUpdateVehicle(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Wheels = Property(Class, "WheelList");
  UProperty* Throttle = Property(Class, "Throttle");
  UProperty* Steering = Property(Class, "Steering");
  UProperty* DriveForce = Property(Class, "DriveForce");
  UProperty* WheelSpin = Property(Class, "WheelSpin");
  UProperty* SteerAngle = Property(Class, "SteerAngle");
  UClass* Wheel = USVehicleWheel::StaticClass();
  DeclareNativeClassChainProperties(Wheel);
  UProperty* Drive = Property(Wheel, "WheelDriveForce");
  UProperty* Spin = Property(Wheel, "SpinRate");
  UProperty* Steer = Property(Wheel, "SteerDegrees");
  FScriptAssembler A;
  INT Made = 0;
  auto Set = [&](INT i, UProperty* Member, UProperty* Input, UProperty* Scale) {
    const std::string End = "Wheel" + std::to_string(Made++);
    A.Let().Context().DynArrayElement().IntConst(i).InstanceVariable(Handle(Wheels));
    A.ContextSkip(End.c_str(), 0).InstanceVariable(Handle(Member)).Label(End.c_str());
    A.NativeCall(NativeMultiplyFloatFloat).InstanceVariable(Handle(Input)).InstanceVariable(Handle(Scale)).EndParms();
  };
  for (INT i = 0; i < 4; i++) {
    Set(i, Drive, Throttle, DriveForce);
    Set(i, Spin, Throttle, WheelSpin);
    if (i < 2)
      Set(i, Steer, Steering, SteerAngle);
  }
  A.Return().Nothing();
  return A.MemoryForm();
}

}  // namespace

void AddDiscTestBodies(FScriptPackageComposer& Composer) {
  Composer.AddBody("DiscImpactCrateKImpact", DiscImpactCrateKImpact);
  Composer.AddBody("DiscImpactCrateKVelDropBelow", DiscImpactCrateKVelDropBelow);
  Composer.AddBody("DiscTravellerTick", DiscTravellerTick);
  Composer.AddBody("DiscDrivenCarTick", DiscDrivenCarTick);
  Composer.AddBody("DiscWatchedTick", DiscWatchedTick);
  Composer.AddBody("DiscSimpleCarUpdateVehicle", DiscSimpleCarUpdateVehicle);
  Composer.AddBody("DiscGameTick", DiscGameTick);
  Composer.AddBody("DiscCheckpointedTick", DiscCheckpointedTick);
  Composer.AddBody("DiscGameLogin", DiscGameLogin);
  Composer.AddBody("DiscTestMapGameLogin", DiscGameLogin);
  Composer.AddBody("DiscKineticGameLogin", DiscGameLogin);
  Composer.AddBody("DiscOutdoorGameLogin", DiscGameLogin);
  Composer.AddBody("DiscTestHUDPostRender", DiscTestHUDPostRender);
  Composer.AddBody("DiscSoundMakerTick", DiscSoundMakerTick);
  Composer.AddBody("DiscTracerTick", DiscTracerTick);
  Composer.AddBody("DiscOutdoorTracerTick", DiscOutdoorTracerTick);
  Composer.AddBody("DiscDecoCounterTick", DiscDecoCounterTick);
  Composer.AddBody("DiscLookerTick", DiscLookerTick);
  Composer.AddBody("DiscDancerTick", DiscDancerTick);
  Composer.AddBody("DiscSaverTick", DiscSaverTick);
  Composer.AddBody("DiscMindTick", DiscMindTick);
  Composer.AddBody("DiscSpeechManagerPlay", DiscSpeechManagerPlay);
  Composer.AddBody("DiscSpeakerTick", DiscSpeakerTick);
  Composer.AddBody("DiscMarksmanTick", DiscMarksmanTick);
}
