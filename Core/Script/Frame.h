// Script execution frames and the conventions of native functions.
//
// The script machine walks prefix bytecode: every expression starts with a
// token byte that indexes the native table, so expression tokens and native
// functions share one signature (a member function of the root object taking
// the frame and a result pointer) and one dispatch (`FFrame::Step`). A native
// reads its own arguments from the caller's code stream with the P_GET_ macros
// below, then finishes the list with P_FINISH.
//
// Values in result buffers and locals blocks have the host's representation: an
// object reference is a pointer, a string an `FString`, a bool a 32-bit word
// whose true value the machine writes as 0x80000000.
#pragma once

#include <cstring>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/NativeFunction.h"
#include "Core/Object/Class.h"
#include "Core/Script/ScriptTokens.h"

class UObject;
class UStruct;
class UState;
class UClass;
class UFunction;
class UProperty;


// The native table (indexed by native number and token byte) and the table of
// primitive conversions (indexed by the conversion code).
enum { MAX_NATIVES = 4096 };
enum { MAX_CASTS = 255 };
extern Native GNatives[MAX_NATIVES];
extern Native GCasts[MAX_CASTS];
// The last registration that hit a taken or invalid slot (diagnosis only).
extern INT GNativeDuplicate;
extern INT GCastDuplicate;
// Stores a native at its number (-1: known by name only). The first call of the
// program fills both tables with execUndefined. Returns 0, the value kept by the
// static registration bytes.
BYTE GRegisterNative(INT NativeNumber, const Native& Func);
BYTE GRegisterCast(INT CastCode, const Native& Func);

// Finds the native of an entry name ("int<Class>exec<Function>") in one table;
// null when absent. Names compare case-sensitively.
Native* FindNativeEntry(FNativeEntry* Table, const TCHAR* Name);

// The process-wide list of lookup functions: each answers for one class's
// by-name table G<Package><Class>Natives (Find<Package><Class>Native) with the
// address of the native of the entry of that name, or null. Start-up empties
// the list and installs the finders; every package answers a lookup by name
// from it (UPackage::GetDllExport).
typedef Native* (*FNativeLookupFunc)(const TCHAR* Name);
enum { MAX_NATIVE_LOOKUPS = 128 };
extern FNativeLookupFunc GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];
// Empties every slot of the list.
void ClearNativeLookups();
// Puts Func into the first empty slot; returns the slot, or -1 when the list
// is full (nothing is stored then).
INT AddNativeLookup(FNativeLookupFunc Func);
// The first non-null answer of the installed lookup functions, in slot order;
// null when none knows the name.
Native* FindNative(const TCHAR* Name);

// Defines the finder of a class's by-name table (DECLARE_NATIVE_LOOKUP, NativeFunction.h).
#define IMPLEMENT_NATIVE_LOOKUP(TPackage, TClass) \
  Native* Find##TPackage##TClass##Native(const TCHAR* Name) { return FindNativeEntry(G##TPackage##TClass##Natives, Name); }

// The by-name table and finder of the root object's natives.
extern FNativeEntry GCoreUObjectNatives[];
DECLARE_NATIVE_LOOKUP(Core, UObject)
// The by-name table of the root object's built-in operators and functions;
// the root object's finder answers from both tables.
extern FNativeEntry GCoreUObjectBuiltinNatives[];

// Defines a native of a class (DECLARE_FUNCTION, NativeFunction.h) at a fixed number (-1 for natives
// known by name only) with its registration variable int<Class><Function>.
#define IMPLEMENT_FUNCTION(cls, num, func)                           \
  extern const Native int##cls##func = static_cast<Native>(&cls::func); \
  static BYTE cls##func##Temp = GRegisterNative(num, int##cls##func);
// A primitive conversion: registered by name and in the conversion table.
#define IMPLEMENT_CAST_FUNCTION(cls, num, func)                      \
  extern const Native int##cls##func = static_cast<Native>(&cls::func); \
  static BYTE cls##func##Temp = GRegisterNative(-1, int##cls##func);  \
  static BYTE cls##func##CastTemp = GRegisterCast(num, int##cls##func);
// An entry of a by-name table.
#define MAP_NATIVE(cls, func) {"int" #cls #func, static_cast<Native>(&cls::func)},

// The place that the last place expression denoted (the variable tokens write
// them; assignment, out arguments and member access read them).
extern BYTE* GPropAddr;
extern UObject* GPropObject;
extern UProperty* GProperty;
// Bit 0x1: the last place expression was a dynamic array's length, so the next
// assignment resizes the array.
extern DWORD GRuntimeUCFlags;
enum { RUNTIMEUC_DynArrayLength = 0x1 };
// The line of the most recent debug-information record; -1 until one ran.
extern INT GLineNo;
// True (the default): argument readers, calls and assignments read the common
// operands in place instead of dispatching them; the outcome is the same. Tests
// turn it off to run the same code both ways.
extern UBOOL GScriptInPlaceDecoding;

// The value a script bool takes for true.
constexpr DWORD SCRIPT_TRUE = 0x80000000u;
// Statement and switch buffers: their size and the prefix that is zeroed (a
// string or delegate fits in it, so it reads as empty).
enum { SCRIPT_BUFFER_SIZE = 1024, SCRIPT_BUFFER_ZEROED = 64 };

// The device that receives every report of the script machine, with the frame
// that reports. Reports go on to Forward (the log device unless a caller, for
// example a test, points it elsewhere); none stops the program.
class FFrameLogDevice : public FOutputDevice {
public:
  FFrame* Frame = nullptr;
  FOutputDevice* Forward = nullptr;
  // Number of reports of the fatal class (Critical, or any in strict mode).
  INT FatalCount = 0;
  void Serialize(const TCHAR* Text, EName Event) override;
};

// A script execution frame: the struct whose bytecode runs, the object it runs
// on, the code position, the locals block and the calling script frame.
struct FFrame : public FEngineAllocated {
  UStruct* Node;
  UObject* Object;
  BYTE* Code;
  BYTE* Locals;
  FFrame* PreviousFrame;
  // The end of Node's code, kept by the frame of a call (its node and code do
  // not change while it runs); null in other frames (state code changes its
  // node), whose end is looked up each time.
  const BYTE* KnownCodeEnd;

  // Node = the object's class (null for a null object), the rest null.
  explicit FFrame(UObject* InObject);
  // Code at CodeOffset in Node's bytecode; PreviousFrame is the caller's script
  // frame, null when native code enters.
  FFrame(UObject* InObject, UStruct* InNode, INT CodeOffset, void* InLocals, FFrame* InPreviousFrame = nullptr)
      : Node(InNode), Object(InObject), Code(nullptr), Locals((BYTE*)InLocals), PreviousFrame(InPreviousFrame),
        KnownCodeEnd(nullptr) {
    if (BYTE* Data = InNode->Script.GetData()) {
      Code = Data + CodeOffset;
      KnownCodeEnd = Data + InNode->Script.Num();
    }
  }

  // Executes one expression at Code with Context as the object; its value goes
  // to Result (a null Result asks for the expression as a place).
  void Step(UObject* Context, RESULT_DECL) {
    const BYTE B = *Code++;
    (Context->*GNatives[B])(*this, Result);
  }
  // Step for an operand whose value takes at most MaxSize bytes: a local or
  // instance variable of a plain kind, or a scalar constant, is read in place
  // (publishing the same place as its token); anything else is stepped.
  void StepOperand(UObject* Context, RESULT_DECL, INT MaxSize) {
    if (!GScriptInPlaceDecoding || !ReadPlainOperand(Context, Result, MaxSize))
      Step(Context, Result);
  }
  // The in-place read of StepOperand; false (Code unchanged) when the operand
  // is not one it reads.
  inline bool ReadPlainOperand(UObject* Context, RESULT_DECL, INT MaxSize);

  // Operands read in place (the stream gives no alignment) and advanced past.
  BYTE ReadByte() { return *Code++; }
  _WORD ReadWord();
  INT ReadInt();
  FLOAT ReadFloat();
  FName ReadName();
  // An object operand: a 4-byte handle. 0 is null; a handle that names no live
  // object is reported and read as null.
  UObject* ReadObject();
  // Object operands of a required kind: null (reported) when the handle does
  // not resolve to an object of that kind.
  inline UProperty* ReadProperty();
  inline UFunction* ReadFunction();
  UClass* ReadClass();
  UStruct* ReadStruct();

  // Ends a native's argument list: steps over the end-of-parameters token and
  // executes a following debug-information record.
  void Finish() {
    Code++;
    if (AtDebugInfo())
      Step(Object, nullptr);
  }
  // Passes over one expression without running it; returns false (and leaves
  // Code at the end of the bytecode) when the code ends first.
  bool SkipExpr();
  // Passes over argument expressions up to the end-of-parameters token, then a
  // following debug-information record.
  void SkipParms();

  // The host size of the value of the expression at ExprCode: from the property
  // it denotes or the return value of the function it calls (Context, when
  // given, resolves calls by name). -1 when it cannot be told.
  INT ExprValueSize(const BYTE* ExprCode, UObject* Context) const;

  // Reports of the frame (through LogDevice).
  void Log(const TCHAR* Text);
  void Logf(const TCHAR* Format, ...) __attribute__((format(printf, 2, 3)));
  void Logf(EName Event, const TCHAR* Format, ...) __attribute__((format(printf, 3, 4)));

  // Code bounds of the running struct.
  const BYTE* CodeStart() const { return Node ? Node->Script.GetData() : nullptr; }
  const BYTE* CodeEnd() const {
    if (KnownCodeEnd)
      return KnownCodeEnd;
    return Node && Node->Script.GetData() ? Node->Script.GetData() + Node->Script.Num() : nullptr;
  }
  // True when a debug-information record starts at Code (the code may end
  // right after a call, so the end is checked first).
  bool AtDebugInfo() const { return Code < CodeEnd() && *Code == EX_DebugInfo; }

  static FFrameLogDevice LogDevice;
};

// The object a handle operand at P names when it is live and its class carries
// KindFlag; else null (the cases a reader reports are left to the reader).
inline UObject* PeekOperandOfKind(const BYTE* P, DWORD KindFlag) {
  FObjectHandle Handle;
  memcpy(&Handle, P, sizeof(Handle));
  if (Handle - 1 >= (FObjectHandle)GObjObjects.Num())
    return nullptr;
  UObject* Found = GObjObjects.GetData()[Handle - 1];
  return Found && (Found->GetClass()->ClassFlags & KindFlag) ? Found : nullptr;
}

// The property a variable token at Code names, or null (as PeekOperandOfKind).
inline UProperty* PeekVariableProperty(const BYTE* Code) {
  return (UProperty*)PeekOperandOfKind(Code + 1, CLASS_IsAUProperty);
}

// The common case read inline; everything else (null, unresolved, another
// kind) goes the reporting way.
UProperty* ReadPropertyReported(FFrame& Stack);
UFunction* ReadFunctionReported(FFrame& Stack);
inline UProperty* FFrame::ReadProperty() {
  if (UObject* Found = PeekOperandOfKind(Code, CLASS_IsAUProperty)) {
    Code += sizeof(FObjectHandle);
    return (UProperty*)Found;
  }
  return ReadPropertyReported(*this);
}
inline UFunction* FFrame::ReadFunction() {
  if (UObject* Found = PeekOperandOfKind(Code, CLASS_IsAUFunction)) {
    Code += sizeof(FObjectHandle);
    return (UFunction*)Found;
  }
  return ReadFunctionReported(*this);
}

// MaxSize bounds every copy below; the compiler cannot see that through the
// property's size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
inline bool FFrame::ReadPlainOperand(UObject* Context, RESULT_DECL, INT MaxSize) {
  const BYTE Token = *Code;
  if (Token <= EX_InstanceVariable) {
    UProperty* Property = PeekVariableProperty(Code);
    BYTE* Base = Token == EX_LocalVariable ? Locals : (BYTE*)Context;
    if (!Property || !Base)
      return false;
    const INT Size = Property->PlainCopySize;
    if (Result && (Size == 0 || Size > MaxSize))
      return false;
    GProperty = Property;
    GPropObject = Token == EX_LocalVariable ? nullptr : Context;
    GPropAddr = Base + Property->Offset;
    if (Result) {
      switch (Size) {
        case 1: memcpy(Result, GPropAddr, 1); break;
        case 2: memcpy(Result, GPropAddr, 2); break;
        case 4: memcpy(Result, GPropAddr, 4); break;
        default: memcpy(Result, GPropAddr, 8); break;
      }
    }
    Code += 1 + sizeof(FObjectHandle);
    return true;
  }
  if (!Result)
    return false;
  switch (Token) {
    case EX_IntConst:
    case EX_FloatConst:
      if (MaxSize < 4)
        return false;
      memcpy(Result, Code + 1, 4);
      Code += 5;
      return true;
    case EX_IntConstByte:
      if (MaxSize < 4)
        return false;
      *(INT*)Result = Code[1];
      Code += 2;
      return true;
    case EX_ByteConst:
      *(BYTE*)Result = Code[1];
      Code += 2;
      return true;
    case EX_IntZero:
    case EX_False:
      if (MaxSize < 4)
        return false;
      *(INT*)Result = 0;
      Code++;
      return true;
    case EX_IntOne:
      if (MaxSize < 4)
        return false;
      *(INT*)Result = 1;
      Code++;
      return true;
    case EX_True:
      if (MaxSize < 4)
        return false;
      *(DWORD*)Result = SCRIPT_TRUE;
      Code++;
      return true;
    default:
      return false;
  }
}
#pragma GCC diagnostic pop

// The frame of an object's state machine: the frame, the active state, the
// enabled probe events (bit n = the name with index 300 + n) and the number of
// the poll native of a pending latent action (0 = none).
struct FStateFrame : public FFrame {
  UState* StateNode;
  QWORD ProbeMask;
  INT LatentAction;

  // The frame of the object, state = the object's class, every probe bit set.
  explicit FStateFrame(UObject* InObject);
};

// A delegate value: the bound object (null = unbound), then the function name.

// The first and last hard-coded probe names.
enum { NAME_PROBEMIN = 300, NAME_PROBEMAX = 364 };

// Runs an object's state code for one tick (the part of the actors' state tick
// that every state-running object shares): polls a pending latent action, then
// steps state code until it stops, waits, the object dies or the state has
// changed five times.
void RunStateCode(UObject* Object, FLOAT DeltaSeconds);

// Raises the script event Name on Object with a parameter record laid out as
// the function's parameter block: a probe event the object does not probe, or
// a function that the object's class lacks, is skipped.
void CallScriptEvent(UObject* Object, FName EventName, void* Parms);

// Does nothing: script work has no run-time limit.
inline void GInitRunaway() {}

// Drives the loop of an iterator native. After reading its arguments the native
// constructs it (it reads the loop's end offset), stores each item in its out
// variable and runs the body; when RunBody returns false the body left the loop
// and the native returns at once; after the last item it calls End.
class FScriptIterator {
public:
  explicit FScriptIterator(FFrame& InStack);
  bool RunBody();
  void End();

private:
  FFrame& Stack;
  _WORD EndOffset;
  BYTE* StartCode;
};

// Argument readers of natives (Stack is the native's frame parameter). A
// reference argument (_REF) is the variable the argument denotes, or a local
// copy when it denotes none; its holder is told it changes. An argument that
// denotes no variable sets neither the address nor the holder, so both are
// cleared first: a holder left by earlier code may have been freed since.
#define P_GET_SIMPLE(typ, var, init) \
  typ var = init;                    \
  Stack.StepOperand(Stack.Object, &var, sizeof(typ));
#define P_GET_SIMPLE_REF(typ, var, init)                      \
  typ var##T = init;                                          \
  GPropAddr = nullptr;                                        \
  GPropObject = nullptr;                                      \
  Stack.StepOperand(Stack.Object, &var##T, sizeof(typ));      \
  if (GPropObject)                                            \
    GPropObject->NetDirty(GProperty);                         \
  typ* var = GPropAddr ? (typ*)GPropAddr : &var##T;

#define P_GET_UBOOL(var) P_GET_SIMPLE(DWORD, var, 0)
#define P_GET_UBOOL_OPTX(var, def) P_GET_SIMPLE(DWORD, var, def)
#define P_GET_UBOOL_REF(var) P_GET_SIMPLE_REF(DWORD, var, 0)
#define P_GET_BYTE(var) P_GET_SIMPLE(BYTE, var, 0)
#define P_GET_BYTE_OPTX(var, def) P_GET_SIMPLE(BYTE, var, def)
#define P_GET_BYTE_REF(var) P_GET_SIMPLE_REF(BYTE, var, 0)
#define P_GET_INT(var) P_GET_SIMPLE(INT, var, 0)
#define P_GET_INT_OPTX(var, def) P_GET_SIMPLE(INT, var, def)
#define P_GET_INT_REF(var) P_GET_SIMPLE_REF(INT, var, 0)
#define P_GET_FLOAT(var) P_GET_SIMPLE(FLOAT, var, 0.f)
#define P_GET_FLOAT_OPTX(var, def) P_GET_SIMPLE(FLOAT, var, def)
#define P_GET_FLOAT_REF(var) P_GET_SIMPLE_REF(FLOAT, var, 0.f)
#define P_GET_NAME(var) P_GET_SIMPLE(FName, var, NAME_None)
#define P_GET_NAME_OPTX(var, def) P_GET_SIMPLE(FName, var, def)
#define P_GET_NAME_REF(var) P_GET_SIMPLE_REF(FName, var, NAME_None)
#define P_GET_STR(var) P_GET_SIMPLE(FString, var, FString())
#define P_GET_STR_OPTX(var, def) P_GET_SIMPLE(FString, var, FString(def))
#define P_GET_STR_REF(var) P_GET_SIMPLE_REF(FString, var, FString())
#define P_GET_OBJECT(cls, var) P_GET_SIMPLE(cls*, var, nullptr)
#define P_GET_OBJECT_OPTX(cls, var, def) P_GET_SIMPLE(cls*, var, def)
#define P_GET_OBJECT_REF(cls, var) P_GET_SIMPLE_REF(cls*, var, nullptr)
// A struct argument starts zeroed (struct types leave their members unset).
#define P_GET_STRUCT(typ, var) \
  typ var;                     \
  appMemzero(&var, sizeof(var)); \
  Stack.Step(Stack.Object, &var);
#define P_GET_STRUCT_OPTX(typ, var, def) \
  typ var = def;                         \
  Stack.Step(Stack.Object, &var);
#define P_GET_STRUCT_REF(typ, var)   \
  typ var##T;                        \
  appMemzero(&var##T, sizeof(var##T)); \
  GPropAddr = nullptr;               \
  GPropObject = nullptr;             \
  Stack.Step(Stack.Object, &var##T); \
  if (GPropObject)                   \
    GPropObject->NetDirty(GProperty); \
  typ* var = GPropAddr ? (typ*)GPropAddr : &var##T;
#define P_FINISH Stack.Finish();
