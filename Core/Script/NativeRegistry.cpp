// The native table, the conversion table, their registration, the handler of
// unassigned entries, the extended-native tokens, the list of by-name lookup
// functions and the root object's by-name native table.
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

// Fills and searches the tables through which script bytecode reaches C++ member functions.
// Registration, which may happen during static initialisation, first puts execUndefined in every
// slot of both tables and then stores handlers under their numbers. At run time the extended
// tokens read one more byte and index GNatives with no bounds check, so MAX_NATIVES has to be at
// least 4096, the highest index being 15 * 256 + 255. Binding by name is a separate path:
// FindNative asks the functions in GNativeLookupFuncs in turn, and FindCoreUObjectNative searches
// the root object's own tables.
Native GNatives[MAX_NATIVES];
// Numbered apart from GNatives, so a cast code may equal a native number without a clash.
Native GCasts[MAX_CASTS];
// Holds the last native number that was out of range or already taken; it is not a count. The
// constant initialiser takes effect before any dynamic one, so a number noted during static
// initialisation is not reset later.
INT GNativeDuplicate = 0;
INT GCastDuplicate = 0;

// The first registration of the program fills both tables, so they are whole
// before any bytecode runs whatever the order of the static initialisers.
static void InitNativeTables() {
  // The constant value is in place before any dynamic initialiser runs, so the first caller sees
  // false whichever source file it comes from.
  static bool Initialized = false;
  if (Initialized)
    return;
  Initialized = true;
  // Without this fill an unassigned slot would hold a null member pointer, and calling it would be
  // undefined. The value also marks a slot as free for the registration functions.
  for (INT i = 0; i < MAX_NATIVES; i++)
    GNatives[i] = &UObject::execUndefined;
  for (INT i = 0; i < MAX_CASTS; i++)
    GCasts[i] = &UObject::execUndefined;
}

// Stores Func under NativeNumber over whatever was there, so the last registration of a number
// wins. The return value is 0 on every path; a clash or a bad number shows only in
// GNativeDuplicate.
BYTE GRegisterNative(INT NativeNumber, const Native& Func) {
  InitNativeTables();
  // This test has to precede the range test, or a native registered without a number would be
  // noted as a bad one.
  if (NativeNumber == INDEX_NONE)
    return 0;
  // A number outside the table is noted in the same variable as a clash, and nothing is stored.
  // This keeps the write below inside the array.
  if (NativeNumber < 0 || NativeNumber >= MAX_NATIVES) {
    GNativeDuplicate = NativeNumber;
    return 0;
  }
  // Any other handler means the slot is taken. Registering 130 twice leaves 130 in
  // GNativeDuplicate and the second function in the slot.
  if (GNatives[NativeNumber] != &UObject::execUndefined)
    GNativeDuplicate = NativeNumber;
  GNatives[NativeNumber] = Func;
  return 0;
}

// Follows the same steps as GRegisterNative, on GCasts and GCastDuplicate. It also calls for the
// fill, since a cast may be the first thing registered.
BYTE GRegisterCast(INT CastCode, const Native& Func) {
  InitNativeTables();
  if (CastCode == INDEX_NONE)
    return 0;
  if (CastCode < 0 || CastCode >= MAX_CASTS) {
    GCastDuplicate = CastCode;
    return 0;
  }
  if (GCasts[CastCode] != &UObject::execUndefined)
    GCastDuplicate = CastCode;
  GCasts[CastCode] = Func;
  return 0;
}

// A byte without a handler: reported, and execution goes on with the next byte.
void UObject::execUndefined(FFrame& Stack, RESULT_DECL) {
  // Code already stands past the token, so the byte to report is the one behind it. After an
  // extended token that is the second byte: 0x61 0x05 selects native 261, and if that slot is
  // unassigned the log shows 05. Result is left unwritten.
  Stack.Logf(NAME_Critical, "Unknown code token %02X", Stack.Code[-1]);
}
// The handler needs no number of its own, because InitNativeTables places it in the slots
// directly.
IMPLEMENT_FUNCTION(UObject, -1, execUndefined)

// Extended native tokens 0x60 to 0x6F: the native (token - 0x60) * 256 + the
// next byte, called on the same object.
#define IMPLEMENT_HIGH_NATIVE(N)                                  \
  void UObject::execHighNative##N(FFrame& Stack, RESULT_DECL) {   \
    const BYTE Low = *Stack.Code++;                               \
    (this->*GNatives[N * 256 + Low])(Stack, Result);              \
  }                                                               \
  IMPLEMENT_FUNCTION(UObject, EX_ExtendedNative + N, execHighNative##N)
IMPLEMENT_HIGH_NATIVE(0)
IMPLEMENT_HIGH_NATIVE(1)
IMPLEMENT_HIGH_NATIVE(2)
IMPLEMENT_HIGH_NATIVE(3)
IMPLEMENT_HIGH_NATIVE(4)
IMPLEMENT_HIGH_NATIVE(5)
IMPLEMENT_HIGH_NATIVE(6)
IMPLEMENT_HIGH_NATIVE(7)
IMPLEMENT_HIGH_NATIVE(8)
IMPLEMENT_HIGH_NATIVE(9)
IMPLEMENT_HIGH_NATIVE(10)
IMPLEMENT_HIGH_NATIVE(11)
IMPLEMENT_HIGH_NATIVE(12)
IMPLEMENT_HIGH_NATIVE(13)
IMPLEMENT_HIGH_NATIVE(14)
IMPLEMENT_HIGH_NATIVE(15)
#undef IMPLEMENT_HIGH_NATIVE

FNativeLookupFunc GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];

// After this call FindNative returns null for every name until a lookup function is added again.
void ClearNativeLookups() {
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    GNativeLookupFuncs[i] = nullptr;
}

// Takes the first free slot and returns its index, or INDEX_NONE when the list is full. There is
// no check for repeats, so a function added twice uses two slots.
INT AddNativeLookup(FNativeLookupFunc Func) {
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    if (!GNativeLookupFuncs[i]) {
      GNativeLookupFuncs[i] = Func;
      return i;
    }
  return INDEX_NONE;
}

// Slot order is priority: the first function to return an entry hides later ones that know the
// same name. Empty slots are skipped and do not end the search.
Native* FindNative(const TCHAR* Name) {
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    if (GNativeLookupFuncs[i])
      if (Native* Found = GNativeLookupFuncs[i](Name))
        return Found;
  return nullptr;
}

// Returns the address of the Func field inside Table, not a copy, so the pointer is good as long
// as the table is. If a name occurs twice, the first entry is found.
Native* FindNativeEntry(FNativeEntry* Table, const TCHAR* Name) {
  if (!Name)
    return nullptr;
  // No length is passed, so the entry with a null Name is the only thing that stops the loop; each
  // table needs one at its end.
  for (FNativeEntry* Entry = Table; Entry->Name; Entry++)
    if (appStrcmp(Entry->Name, Name) == 0)
      return &Entry->Func;
  return nullptr;
}

// Every native of the root object that script may bind by name, numbered or not.
// Referencing each native here also keeps every file of the script machine (and
// its registrations) in the program.
FNativeEntry GCoreUObjectNatives[] = {
    MAP_NATIVE(UObject, execLocalVariable)
    MAP_NATIVE(UObject, execInstanceVariable)
    MAP_NATIVE(UObject, execDefaultVariable)
    MAP_NATIVE(UObject, execSwitch)
    MAP_NATIVE(UObject, execJump)
    MAP_NATIVE(UObject, execJumpIfNot)
    MAP_NATIVE(UObject, execStop)
    MAP_NATIVE(UObject, execAssert)
    MAP_NATIVE(UObject, execCase)
    MAP_NATIVE(UObject, execNothing)
    MAP_NATIVE(UObject, execGotoLabel)
    MAP_NATIVE(UObject, execEatString)
    MAP_NATIVE(UObject, execLet)
    MAP_NATIVE(UObject, execDynArrayElement)
    MAP_NATIVE(UObject, execNew)
    MAP_NATIVE(UObject, execClassContext)
    MAP_NATIVE(UObject, execMetaCast)
    MAP_NATIVE(UObject, execLetBool)
    MAP_NATIVE(UObject, execEndFunctionParms)
    MAP_NATIVE(UObject, execSelf)
    MAP_NATIVE(UObject, execContext)
    MAP_NATIVE(UObject, execArrayElement)
    MAP_NATIVE(UObject, execVirtualFunction)
    MAP_NATIVE(UObject, execFinalFunction)
    MAP_NATIVE(UObject, execIntConst)
    MAP_NATIVE(UObject, execFloatConst)
    MAP_NATIVE(UObject, execStringConst)
    MAP_NATIVE(UObject, execObjectConst)
    MAP_NATIVE(UObject, execNameConst)
    MAP_NATIVE(UObject, execRotationConst)
    MAP_NATIVE(UObject, execVectorConst)
    MAP_NATIVE(UObject, execByteConst)
    MAP_NATIVE(UObject, execIntZero)
    MAP_NATIVE(UObject, execIntOne)
    MAP_NATIVE(UObject, execTrue)
    MAP_NATIVE(UObject, execFalse)
    MAP_NATIVE(UObject, execNativeParm)
    MAP_NATIVE(UObject, execNoObject)
    MAP_NATIVE(UObject, execIntConstByte)
    MAP_NATIVE(UObject, execBoolVariable)
    MAP_NATIVE(UObject, execDynamicCast)
    MAP_NATIVE(UObject, execIterator)
    MAP_NATIVE(UObject, execStructCmpEq)
    MAP_NATIVE(UObject, execStructCmpNe)
    MAP_NATIVE(UObject, execUnicodeStringConst)
    MAP_NATIVE(UObject, execStructMember)
    MAP_NATIVE(UObject, execDynArrayLength)
    MAP_NATIVE(UObject, execGlobalFunction)
    MAP_NATIVE(UObject, execPrimitiveCast)
    MAP_NATIVE(UObject, execDynArrayInsert)
    MAP_NATIVE(UObject, execDynArrayRemove)
    MAP_NATIVE(UObject, execDebugInfo)
    MAP_NATIVE(UObject, execDelegateFunction)
    MAP_NATIVE(UObject, execDelegateProperty)
    MAP_NATIVE(UObject, execLetDelegate)
    MAP_NATIVE(UObject, execDynArrayRemoveKeepSlack)
    MAP_NATIVE(UObject, execNotForConsoleInstanceVariable)
    MAP_NATIVE(UObject, execNotForConsoleDefaultVariable)
    MAP_NATIVE(UObject, execHighNative0)
    MAP_NATIVE(UObject, execHighNative1)
    MAP_NATIVE(UObject, execHighNative2)
    MAP_NATIVE(UObject, execHighNative3)
    MAP_NATIVE(UObject, execHighNative4)
    MAP_NATIVE(UObject, execHighNative5)
    MAP_NATIVE(UObject, execHighNative6)
    MAP_NATIVE(UObject, execHighNative7)
    MAP_NATIVE(UObject, execHighNative8)
    MAP_NATIVE(UObject, execHighNative9)
    MAP_NATIVE(UObject, execHighNative10)
    MAP_NATIVE(UObject, execHighNative11)
    MAP_NATIVE(UObject, execHighNative12)
    MAP_NATIVE(UObject, execHighNative13)
    MAP_NATIVE(UObject, execHighNative14)
    MAP_NATIVE(UObject, execHighNative15)
    MAP_NATIVE(UObject, execGotoState)
    MAP_NATIVE(UObject, execEnable)
    MAP_NATIVE(UObject, execDisable)
    MAP_NATIVE(UObject, execIsInState)
    MAP_NATIVE(UObject, execGetStateName)
    MAP_NATIVE(UObject, execClassIsChildOf)
    MAP_NATIVE(UObject, execdelete)
    MAP_NATIVE(UObject, execPrintScriptStack)
    MAP_NATIVE(UObject, execSetUTracing)
    MAP_NATIVE(UObject, execIsUTracing)
    MAP_NATIVE(UObject, execRotatorToVector)
    MAP_NATIVE(UObject, execByteToInt)
    MAP_NATIVE(UObject, execByteToBool)
    MAP_NATIVE(UObject, execByteToFloat)
    MAP_NATIVE(UObject, execIntToByte)
    MAP_NATIVE(UObject, execIntToBool)
    MAP_NATIVE(UObject, execIntToFloat)
    MAP_NATIVE(UObject, execBoolToByte)
    MAP_NATIVE(UObject, execBoolToInt)
    MAP_NATIVE(UObject, execBoolToFloat)
    MAP_NATIVE(UObject, execFloatToByte)
    MAP_NATIVE(UObject, execFloatToInt)
    MAP_NATIVE(UObject, execFloatToBool)
    MAP_NATIVE(UObject, execObjectToBool)
    MAP_NATIVE(UObject, execNameToBool)
    MAP_NATIVE(UObject, execStringToByte)
    MAP_NATIVE(UObject, execStringToInt)
    MAP_NATIVE(UObject, execStringToBool)
    MAP_NATIVE(UObject, execStringToFloat)
    MAP_NATIVE(UObject, execStringToVector)
    MAP_NATIVE(UObject, execStringToRotator)
    MAP_NATIVE(UObject, execVectorToBool)
    MAP_NATIVE(UObject, execVectorToRotator)
    MAP_NATIVE(UObject, execRotatorToBool)
    MAP_NATIVE(UObject, execByteToString)
    MAP_NATIVE(UObject, execIntToString)
    MAP_NATIVE(UObject, execBoolToString)
    MAP_NATIVE(UObject, execFloatToString)
    MAP_NATIVE(UObject, execObjectToString)
    MAP_NATIVE(UObject, execNameToString)
    MAP_NATIVE(UObject, execVectorToString)
    MAP_NATIVE(UObject, execRotatorToString)
    {nullptr, nullptr},
};

// Has the parameter and result that FindNative expects of a lookup function. A null Name gives
// null from both searches.
Native* FindCoreUObjectNative(const TCHAR* Name) {
  Native* Found = FindNativeEntry(GCoreUObjectNatives, Name);
  // The second table is searched only when the first has no match, so an entry in
  // GCoreUObjectNatives hides one of the same name here.
  return Found ? Found : FindNativeEntry(GCoreUObjectBuiltinNatives, Name);
}
