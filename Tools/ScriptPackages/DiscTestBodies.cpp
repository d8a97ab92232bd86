// Bodies of the sample disc's test package, assembled in the in-memory form.
#include "Tools/ScriptPackages/DiscTestBodies.h"

#include "Core/Object/Class.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// Natives the bodies call, by number.
constexpr INT NATIVE_Len = 125;
constexpr INT NATIVE_Add_IntInt = 146;

// The parameter Name of a function as an object operand, or null.
UProperty* Parameter(UFunction* Function, const char* Name) {
  UProperty* Property = FindField<UProperty>(Function, Name);
  return Property && (Property->PropertyFlags & CPF_Parm) ? Property : nullptr;
}

// DiscTestCommandlet.Main(string Parms): return 100 + Len(Parms). No code (a
// compose error) when the function has no such parameter.
std::vector<BYTE> DiscTestMain(UFunction* Function) {
  UProperty* Parms = Parameter(Function, "Parms");
  if (!Parms || !Function->GetReturnProperty())
    return {};
  FScriptAssembler A;
  A.Return()
      .NativeCall(NATIVE_Add_IntInt)
      .IntConst(100)
      .NativeCall(NATIVE_Len)
      .LocalVariable(FScriptObject(UObject::GetObjectHandle(Parms)))
      .EndParms()
      .EndParms();
  return A.MemoryForm();
}

}  // namespace

void AddDiscTestBodies(FScriptPackageComposer& Composer) { Composer.AddBody("DiscTestMain", DiscTestMain); }
