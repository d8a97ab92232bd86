// The script machine beside Lua 5.4 in the same process: three programs, each
// assembled to bytecode and run through ProcessEvent, and the same program in
// Lua called through lua_pcall.
//   sum(n):    i, s = 0, 0; while i <= n: s += i; i += 1; return s
//   calls(n):  i, s = 0, 0; while i < n: s = add2(s, i); i += 1; return s
//              (add2(a, b) is a script function returning a + b)
//   concat(n): i, s = 0, ""; while i < n: s = s $ "ab"; i += 1; return len(s)
#include "Bench/BenchPairs.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

#include "Core/Object/Class.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Script/Frame.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tests/Support/TestNativePackageScript.h"

namespace {

// The operators the programs use are the root object's built-in natives,
// reached by their fixed one-byte numbers as compiled script reaches them.
constexpr INT NATIVE_Concat_StringString = 112;  // string (string A, string B): A $ B
constexpr INT NATIVE_Len = 125;                  // int (string S): its length
constexpr INT NATIVE_Add_IntInt = 146;           // int (int A, int B): A + B
constexpr INT NATIVE_Less_IntInt = 150;          // bool (int A, int B): A < B
constexpr INT NATIVE_LessEqual_IntInt = 152;     // bool (int A, int B): A <= B
constexpr INT NATIVE_AddEqual_IntInt = 161;      // int (out int A, int B): A += B

// Stops the run unless each number holds the native the programs expect there.
void CheckBuiltinNatives() {
  const struct {
    INT Number;
    Native Func;
    const char* Name;
  } Expected[] = {
      {NATIVE_Concat_StringString, static_cast<Native>(&UObject::execConcat_StringString), "Concat_StringString"},
      {NATIVE_Len, static_cast<Native>(&UObject::execLen), "Len"},
      {NATIVE_Add_IntInt, static_cast<Native>(&UObject::execAdd_IntInt), "Add_IntInt"},
      {NATIVE_Less_IntInt, static_cast<Native>(&UObject::execLess_IntInt), "Less_IntInt"},
      {NATIVE_LessEqual_IntInt, static_cast<Native>(&UObject::execLessEqual_IntInt), "LessEqual_IntInt"},
      {NATIVE_AddEqual_IntInt, static_cast<Native>(&UObject::execAddEqual_IntInt), "AddEqual_IntInt"},
  };
  for (const auto& E : Expected)
    if (!(GNatives[E.Number] == E.Func)) {
      fprintf(stderr, "Native %d is not %s\n", E.Number, E.Name);
      exit(1);
    }
}

constexpr int SUM_N = 10000;
constexpr int CALLS_N = 10000;
constexpr int CONCAT_N = 1000;

const char* const LuaPrograms = R"(
function sum(n)
  local i, s = 0, 0
  while i <= n do s = s + i; i = i + 1 end
  return s
end
local function add2(a, b) return a + b end
function calls(n)
  local i, s = 0, 0
  while i < n do s = add2(s, i); i = i + 1 end
  return s
end
function concat(n)
  local i, s = 0, ""
  while i < n do s = s .. "ab"; i = i + 1 end
  return #s
end
)";

FScriptObject Op(const UObject* Object) { return FScriptObject(UObject::GetObjectHandle(Object)); }

struct FScriptSet {
  UTestScriptObject* Object = nullptr;
  UFunction* Sum = nullptr;
  UFunction* Calls = nullptr;
  UFunction* Concat = nullptr;
  lua_State* L = nullptr;
};

void SetCode(UFunction* Function, const FScriptAssembler& A) { SetScript(Function, A.MemoryForm()); }

// i = 0; s = <Init>; while (<Cond>(i, n)) { <Body>; i += 1; } return <Result>
UFunction* BuildSum(UClass* Class) {
  FTestScriptFunction F(Class, "BenchSum");
  UProperty* N = F.Param<UIntProperty>("N");
  F.Return<UIntProperty>();
  UProperty* I = F.Local<UIntProperty>("I");
  UProperty* S = F.Local<UIntProperty>("S");
  UFunction* Function = F.Finish();
  FScriptAssembler A;
  A.Let().LocalVariable(Op(I)).IntZero();
  A.Let().LocalVariable(Op(S)).IntZero();
  A.Label("Loop").JumpIfNot("End").NativeCall(NATIVE_LessEqual_IntInt).LocalVariable(Op(I)).LocalVariable(Op(N)).EndParms();
  A.NativeCall(NATIVE_AddEqual_IntInt).LocalVariable(Op(S)).LocalVariable(Op(I)).EndParms();
  A.NativeCall(NATIVE_AddEqual_IntInt).LocalVariable(Op(I)).IntOne().EndParms();
  A.Jump("Loop");
  A.Label("End").Return().LocalVariable(Op(S));
  A.Return().Nothing();
  SetCode(Function, A);
  return Function;
}

UFunction* BuildCalls(UClass* Class) {
  FTestScriptFunction Add(Class, "BenchAdd2");
  UProperty* PA = Add.Param<UIntProperty>("A");
  UProperty* PB = Add.Param<UIntProperty>("B");
  Add.Return<UIntProperty>();
  UFunction* Add2 = Add.Finish();
  FScriptAssembler AddCode;
  AddCode.Return().NativeCall(NATIVE_Add_IntInt).LocalVariable(Op(PA)).LocalVariable(Op(PB)).EndParms();
  AddCode.Return().Nothing();
  SetCode(Add2, AddCode);

  FTestScriptFunction F(Class, "BenchCalls");
  UProperty* N = F.Param<UIntProperty>("N");
  F.Return<UIntProperty>();
  UProperty* I = F.Local<UIntProperty>("I");
  UProperty* S = F.Local<UIntProperty>("S");
  UFunction* Function = F.Finish();
  FScriptAssembler A;
  A.Let().LocalVariable(Op(I)).IntZero();
  A.Let().LocalVariable(Op(S)).IntZero();
  A.Label("Loop").JumpIfNot("End").NativeCall(NATIVE_Less_IntInt).LocalVariable(Op(I)).LocalVariable(Op(N)).EndParms();
  A.Let().LocalVariable(Op(S)).FinalFunction(Op(Add2)).LocalVariable(Op(S)).LocalVariable(Op(I)).EndParms();
  A.NativeCall(NATIVE_AddEqual_IntInt).LocalVariable(Op(I)).IntOne().EndParms();
  A.Jump("Loop");
  A.Label("End").Return().LocalVariable(Op(S));
  A.Return().Nothing();
  SetCode(Function, A);
  return Function;
}

UFunction* BuildConcat(UClass* Class) {
  FTestScriptFunction F(Class, "BenchConcat");
  UProperty* N = F.Param<UIntProperty>("N");
  F.Return<UIntProperty>();
  UProperty* I = F.Local<UIntProperty>("I");
  UProperty* S = F.Local<UStrProperty>("S");
  UFunction* Function = F.Finish();
  FScriptAssembler A;
  A.Let().LocalVariable(Op(I)).IntZero();
  A.Let().LocalVariable(Op(S)).StringConst("");
  A.Label("Loop").JumpIfNot("End").NativeCall(NATIVE_Less_IntInt).LocalVariable(Op(I)).LocalVariable(Op(N)).EndParms();
  A.Let().LocalVariable(Op(S)).NativeCall(NATIVE_Concat_StringString).LocalVariable(Op(S)).StringConst("ab").EndParms();
  A.NativeCall(NATIVE_AddEqual_IntInt).LocalVariable(Op(I)).IntOne().EndParms();
  A.Jump("Loop");
  A.Label("End").Return().NativeCall(NATIVE_Len).LocalVariable(Op(S)).EndParms();
  A.Return().Nothing();
  SetCode(Function, A);
  return Function;
}

struct FIntParms {
  INT N;
  INT ReturnValue;
};

INT RunOurs(FScriptSet& Set, UFunction* Function, INT N) {
  FIntParms Parms = {N, 0};
  Set.Object->ProcessEvent(Function, &Parms);
  return Parms.ReturnValue;
}

lua_Integer RunLua(FScriptSet& Set, const char* Function, lua_Integer N) {
  lua_getglobal(Set.L, Function);
  lua_pushinteger(Set.L, N);
  if (lua_pcall(Set.L, 1, 1, 0) != LUA_OK) {
    fprintf(stderr, "Lua: %s\n", lua_tostring(Set.L, -1));
    exit(1);
  }
  const lua_Integer Result = lua_tointeger(Set.L, -1);
  lua_pop(Set.L, 1);
  return Result;
}

FScriptSet& ScriptSet() {
  static FScriptSet Set;
  if (!Set.Object) {
    GIsScriptable = 1;
    CheckBuiltinNatives();
    UClass* Class = MakeTestScriptClass("BenchScriptClass");
    Class->AddToRoot();
    Set.Sum = BuildSum(Class);
    Set.Calls = BuildCalls(Class);
    Set.Concat = BuildConcat(Class);
    Set.Object = NewTestScriptObject(Class, "BenchScriptObject");
    Set.Object->AddToRoot();
    Set.L = luaL_newstate();
    luaL_openlibs(Set.L);
    if (luaL_dostring(Set.L, LuaPrograms) != LUA_OK) {
      fprintf(stderr, "Lua: %s\n", lua_tostring(Set.L, -1));
      exit(1);
    }
    // Both machines must compute the same results.
    const struct {
      UFunction* Ours;
      const char* Lua;
      INT N;
    } Checks[] = {{Set.Sum, "sum", 100}, {Set.Calls, "calls", 100}, {Set.Concat, "concat", 100}};
    for (const auto& C : Checks) {
      const INT Ours = RunOurs(Set, C.Ours, C.N);
      const lua_Integer Lua = RunLua(Set, C.Lua, C.N);
      if (Ours != Lua) {
        fprintf(stderr, "%s: the script machine gives %d, Lua %lld\n", C.Lua, Ours, (long long)Lua);
        exit(1);
      }
    }
  }
  return Set;
}

void AddProgram(const char* Case, UFunction* FScriptSet::*Function, const char* LuaName, INT N, double Target) {
  AddBenchPair(
      Case, "Lua 5.4", N,
      [Function, N](benchmark::State& State) {
        FScriptSet& Set = ScriptSet();
        for (auto _ : State) benchmark::DoNotOptimize(RunOurs(Set, Set.*Function, N));
      },
      [LuaName, N](benchmark::State& State) {
        FScriptSet& Set = ScriptSet();
        for (auto _ : State) benchmark::DoNotOptimize(RunLua(Set, LuaName, N));
      },
      Target);
}

}  // namespace

void RegisterScriptBenchmarks() {
  AddProgram("Script: integer loop sum 0..10,000", &FScriptSet::Sum, "sum", SUM_N, 2.0);
  AddProgram("Script: 10,000 calls of add2(a, b)", &FScriptSet::Calls, "calls", CALLS_N, 2.0);
  AddProgram("Script: 1,000 string concatenations", &FScriptSet::Concat, "concat", CONCAT_N, 1.5);
}
