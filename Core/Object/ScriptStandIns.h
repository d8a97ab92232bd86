// What the object system needs of the script machine: frames, the native table
// and the shape of a native function. The script machine owns these types; the
// root versions here do only what the object system relies on until it lands.
#pragma once

#include "CoreTypes.h"
#include "Malloc.h"
#include "Name.h"

class UObject;
class UStruct;
class UState;

#define RESULT_DECL void* const Result

struct FFrame;

// A native function or the interpreter entry: a member function of the root
// object taking the frame and a result pointer.
typedef void (UObject::*Native)(FFrame& TheStack, RESULT_DECL);

// Number of entries of the native table (indexed by native number).
enum { MAX_NATIVES = 4096 };
extern Native GNatives[MAX_NATIVES];
// Stores a native at its fixed number; returns 0 (the value kept by static
// initialisers). Numbers outside the table are ignored.
BYTE GRegisterNative(INT NativeNumber, const Native& Func);

// One entry of a class's by-name native table; a table ends with a null name.
struct FNativeEntry {
  const TCHAR* Name;
  Native Func;
};
// Finds the native of an entry name ("int<Class>exec<Function>") in one table;
// null when absent. Names compare case-sensitively.
Native* FindNativeEntry(FNativeEntry* Table, const TCHAR* Name);
// An entry of a by-name table.
#define MAP_NATIVE(cls, func) {"int" #cls #func, static_cast<Native>(&cls::func)},

// Result of entering a state.
enum EGotoState { GOTOSTATE_NotFound = 0, GOTOSTATE_Success = 1, GOTOSTATE_Preempted = 2 };

// A script execution frame: the struct whose bytecode runs, the object it runs
// on, the code position, the locals and the previous frame.
struct FFrame : public FEngineAllocated {
  UStruct* Node;
  UObject* Object;
  BYTE* Code;
  BYTE* Locals;
  FFrame* PreviousFrame;

  // Node = the object's class (null for a null object), the rest null.
  explicit FFrame(UObject* InObject);

  // Evaluates the next expression of the bytecode in the context of the object
  // and stores its value at Result (nothing when Result is null).
  void Step(UObject* Context, RESULT_DECL);
};

// The frame of an object's state machine: the frame, the state, the probe mask
// and the latent action (set by the state machine before use).
struct FStateFrame : public FFrame {
  UState* StateNode;
  QWORD ProbeMask;
  INT LatentAction;

  // The frame as above, state node = the object's class, every probe bit set.
  explicit FStateFrame(UObject* InObject);
};

// A delegate value: the bound object, then the function name.
struct FScriptDelegate {
  UObject* Object;
  FName FunctionName;
};
