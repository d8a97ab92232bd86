// The script machine beside Lua 5.4 in the same process: three programs, each
// assembled to bytecode and run through ProcessEvent, and the same program in
// Lua called through lua_pcall.
//   sum(n):    i, s = 0, 0; while i <= n: s += i; i += 1; return s
//   calls(n):  i, s = 0, 0; while i < n: s = add2(s, i); i += 1; return s
//              (add2(a, b) is a script function returning a + b)
//   concat(n): i, s = 0, ""; while i < n: s = s $ "ab"; i += 1; return len(s)
#include "BenchPairs.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

#include "Class.h"
#include "CoreGlobals.h"
#include "ScriptKit/ScriptAssembler.h"
#include "TestNativePackageScript.h"

// The operators the programs use are natives reached by number, as the
// program's own operators are: one-byte tokens, on numbers (0x70 to 0xFF) that
// nothing has registered, chosen when the programs are built.
struct FBenchNatives {
  INT LessEqual = 0;  // bool (int A, int B): A <= B
  INT Less = 0;       // bool (int A, int B): A < B
  INT AddEqual = 0;   // int (out int A, int B): A += B
  INT Add = 0;        // int (int A, int B): A + B
  INT Concat = 0;     // string (string A, string B): A $ B
  INT Len = 0;        // int (string S): its length
};
static FBenchNatives GBench;

// Holder of the natives; never instantiated (natives run on the calling object).
class UBenchNatives : public UObject {
public:
  DECLARE_FUNCTION(execLessEqual);
  DECLARE_FUNCTION(execLess);
  DECLARE_FUNCTION(execAddEqual);
  DECLARE_FUNCTION(execAdd);
  DECLARE_FUNCTION(execConcat);
  DECLARE_FUNCTION(execLen);
};

void UBenchNatives::execLessEqual(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_GET_INT(B);
  P_FINISH;
  *(UBOOL*)Result = A <= B;
}

void UBenchNatives::execLess(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_GET_INT(B);
  P_FINISH;
  *(UBOOL*)Result = A < B;
}

void UBenchNatives::execAddEqual(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(A);
  P_GET_INT(B);
  P_FINISH;
  *(INT*)Result = (*A += B);
}

void UBenchNatives::execAdd(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_GET_INT(B);
  P_FINISH;
  *(INT*)Result = A + B;
}

void UBenchNatives::execConcat(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(A);
  P_GET_STR(B);
  P_FINISH;
  *(FString*)Result = A + B;
}

void UBenchNatives::execLen(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  *(INT*)Result = S.Len();
}

namespace {

// Registers Func on the first free one-byte native number.
INT RegisterOnFreeNumber(Native Func) {
  const Native Undefined = static_cast<Native>(&UObject::execUndefined);
  for (INT Number = EX_FirstNative; Number < 0x100; Number++)
    if (GNatives[Number] == Undefined) {
      GRegisterNative(Number, Func);
      return Number;
    }
  fprintf(stderr, "No free one-byte native number for the benchmark's operators\n");
  exit(1);
}

void RegisterBenchNatives() {
  GBench.LessEqual = RegisterOnFreeNumber(static_cast<Native>(&UBenchNatives::execLessEqual));
  GBench.Less = RegisterOnFreeNumber(static_cast<Native>(&UBenchNatives::execLess));
  GBench.AddEqual = RegisterOnFreeNumber(static_cast<Native>(&UBenchNatives::execAddEqual));
  GBench.Add = RegisterOnFreeNumber(static_cast<Native>(&UBenchNatives::execAdd));
  GBench.Concat = RegisterOnFreeNumber(static_cast<Native>(&UBenchNatives::execConcat));
  GBench.Len = RegisterOnFreeNumber(static_cast<Native>(&UBenchNatives::execLen));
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
  A.Label("Loop").JumpIfNot("End").NativeCall(GBench.LessEqual).LocalVariable(Op(I)).LocalVariable(Op(N)).EndParms();
  A.NativeCall(GBench.AddEqual).LocalVariable(Op(S)).LocalVariable(Op(I)).EndParms();
  A.NativeCall(GBench.AddEqual).LocalVariable(Op(I)).IntOne().EndParms();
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
  AddCode.Return().NativeCall(GBench.Add).LocalVariable(Op(PA)).LocalVariable(Op(PB)).EndParms();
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
  A.Label("Loop").JumpIfNot("End").NativeCall(GBench.Less).LocalVariable(Op(I)).LocalVariable(Op(N)).EndParms();
  A.Let().LocalVariable(Op(S)).FinalFunction(Op(Add2)).LocalVariable(Op(S)).LocalVariable(Op(I)).EndParms();
  A.NativeCall(GBench.AddEqual).LocalVariable(Op(I)).IntOne().EndParms();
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
  A.Label("Loop").JumpIfNot("End").NativeCall(GBench.Less).LocalVariable(Op(I)).LocalVariable(Op(N)).EndParms();
  A.Let().LocalVariable(Op(S)).NativeCall(GBench.Concat).LocalVariable(Op(S)).StringConst("ab").EndParms();
  A.NativeCall(GBench.AddEqual).LocalVariable(Op(I)).IntOne().EndParms();
  A.Jump("Loop");
  A.Label("End").Return().NativeCall(GBench.Len).LocalVariable(Op(S)).EndParms();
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
    RegisterBenchNatives();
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

void AddProgram(const char* Case, UFunction* FScriptSet::*Function, const char* LuaName, INT N) {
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
      2.0);
}

}  // namespace

void RegisterScriptBenchmarks() {
  AddProgram("Script: integer loop sum 0..10,000", &FScriptSet::Sum, "sum", SUM_N);
  AddProgram("Script: 10,000 calls of add2(a, b)", &FScriptSet::Calls, "calls", CALLS_N);
  AddProgram("Script: 1,000 string concatenations", &FScriptSet::Concat, "concat", CONCAT_N);
}
