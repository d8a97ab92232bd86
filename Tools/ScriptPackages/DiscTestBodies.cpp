#include "Tools/ScriptPackages/DiscTestBodies.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// The natives the bodies call, by their fixed numbers.
constexpr INT NativeEqualEqualIntInt = 154;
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

// event Tick(float DeltaTime), of DiscTraveller and DiscGame:
//   if (Ticks == 0) Warn("<Class>: Tick");
//   Ticks += 1;
//   if (Ticks == TravelAtFrame) LevelInfo.NextTravelURL = TravelURL;
std::vector<BYTE> DiscTravellerTick(UFunction* Function) {
  UClass* Class = Function->GetOwnerClass();
  UProperty* Ticks = Property(Class, "Ticks");
  UProperty* TravelAtFrame = Property(Class, "TravelAtFrame");
  UProperty* TravelURL = Property(Class, "TravelURL");
  UObjectProperty* LevelInfo = Cast<UObjectProperty>(Property(Class, "LevelInfo"));
  UClass* Info = LevelInfo ? LevelInfo->PropertyClass : nullptr;
  if (Info)
    DeclareNativeClassChainProperties(Info);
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

}  // namespace

void AddDiscTestBodies(FScriptPackageComposer& Composer) { Composer.AddBody("DiscTravellerTick", DiscTravellerTick); }
