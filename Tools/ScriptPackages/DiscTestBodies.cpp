#include "Tools/ScriptPackages/DiscTestBodies.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Foundation/Name.h"
#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Script/ScriptTokens.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// The natives the bodies call, by their fixed numbers.
constexpr INT NativeConcatStringString = 112;
constexpr INT NativeEqualEqualIntInt = 154;
constexpr INT NativeNotEqualIntInt = 155;
constexpr INT NativeAddEqualIntInt = 161;
constexpr INT NativeWarn = 232;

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

// The start of Tick in DiscTraveller and DiscGame, jumping to "Done" when no
// travel falls due:
//   if (Ticks == 0) Warn("<Class>: Tick");
//   Ticks += 1;
//   if (Ticks == TravelAtFrame) LevelInfo.NextTravelURL = TravelURL;
void AssembleTravel(FScriptAssembler& A, UClass* Class) {
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* TravelAtFrame = Property(Class, "TravelAtFrame");
  UProperty* TravelURL = Property(Class, "TravelURL");
  UObjectProperty* LevelInfo = Cast<UObjectProperty>(Property(Class, "LevelInfo"));
  UClass* Info = LevelInfo ? LevelInfo->PropertyClass : nullptr;
  if (Info)
    DeclareNativeClassChainProperties(Info);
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

// event Tick(float DeltaTime) of DiscGame: the travel, then for each slot i
//   if (Ticks == CommandAt[i]) Warn("<Class>: " $ Command[i] $ ": " $ ConsoleCommand(Command[i]));
// (a command that logs its reply to the log gives an empty reply here)
std::vector<BYTE> DiscGameTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* Command = Property(Class, "Command");
  UProperty* CommandAt = Property(Class, "CommandAt");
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
    A.NativeCall(NativeWarn).NativeCall(NativeConcatStringString).NativeCall(NativeConcatStringString);
    A.StringConst(Prefix.c_str()).ArrayElement().IntConst(i).InstanceVariable(Handle(Command)).EndParms();
    A.NativeCall(NativeConcatStringString).StringConst(": ");
    // Actor's native ConsoleCommand, found by name when the code runs (its
    // function comes with the disc's Engine.u).
    A.VirtualFunction(FScriptName("ConsoleCommand", FName("ConsoleCommand").GetIndex())).ArrayElement().IntConst(i).InstanceVariable(Handle(Command)).EndParms();
    A.EndParms().EndParms().EndParms();
    A.Label(Next.c_str());
  }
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

}  // namespace

void AddDiscTestBodies(FScriptPackageComposer& Composer) {
  Composer.AddBody("DiscTravellerTick", DiscTravellerTick);
  Composer.AddBody("DiscGameTick", DiscGameTick);
  Composer.AddBody("DiscCheckpointedTick", DiscCheckpointedTick);
}
