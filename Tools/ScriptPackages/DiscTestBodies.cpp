#include "Tools/ScriptPackages/DiscTestBodies.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// The natives the bodies call, by their fixed numbers.
constexpr INT NativeEqualEqualIntInt = 154;
constexpr INT NativeAddEqualIntInt = 161;
constexpr INT NativeWarn = 232;
constexpr INT NativeSpawn = 278;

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

// event Tick(float DeltaTime), of DiscTraveller and DiscGame:
//   if (Ticks == 0) Warn("<Class>: Tick");
//   Ticks += 1;
//   if (Ticks == TravelAtFrame) LevelInfo.NextTravelURL = TravelURL;
std::vector<BYTE> DiscTravellerTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* TravelAtFrame = Property(Class, "TravelAtFrame");
  UProperty* TravelURL = Property(Class, "TravelURL");
  UClass* Info = nullptr;
  UObjectProperty* LevelInfo = LevelInfoOf(Class, Info);
  UProperty* NextTravelURL = Property(Info, "NextTravelURL");

  FScriptAssembler A;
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

// event Login(Portal, Options, out Error), of DiscTestMapGame:
//   Player = Spawn(class'PlayerController');
//   return Player;
std::vector<BYTE> DiscGameLogin(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Player = Property(Class, "Player");
  FScriptAssembler A;
  A.Let()
      .InstanceVariable(Handle(Player))
      .NativeCall(NativeSpawn)
      .ObjectConst(Handle(APlayerController::StaticClass()))
      .Nothing()
      .Nothing()
      .Nothing()
      .Nothing()
      .EndParms();
  A.Return().InstanceVariable(Handle(Player));
  return A.MemoryForm();
}

// event Tick(float DeltaTime), of DiscSoundMaker:
//   Ticks += 1;
//   if (Ticks == PlayAtFrame) HearSound(Heard);
//   if (Ticks == DamagedAtFrame) HearSound(Damaged);
// where HearSound(S) is
//   LevelInfo.GameInfo.Player.ClientHearSound(self, 0, S, Location,
//       vect(1000, 0, 1000), false, false, 0, 'None');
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
    A.Context()
        .Context()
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
  A.Return().Nothing();
  return A.MemoryForm();
}

}  // namespace

void AddDiscTestBodies(FScriptPackageComposer& Composer) {
  Composer.AddBody("DiscTravellerTick", DiscTravellerTick);
  Composer.AddBody("DiscGameLogin", DiscGameLogin);
  Composer.AddBody("DiscSoundMakerTick", DiscSoundMakerTick);
}
