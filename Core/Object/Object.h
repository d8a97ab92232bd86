// UObject, the root of every engine object: header fields, flags, the per-object
// operations and the static operations over the whole object population (table,
// lookup, creation, registration and start-up).
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/NativeFunction.h"
#include "Core/Object/ObjectFlags.h"
#include "Core/Object/Registration.h"
#include "Core/Foundation/String.h"

class FArchive;
class FArchiveTagUsed;
class FOutputDevice;
class UClass;
class UField;
class UStruct;
class UState;
class UFunction;
class UProperty;
class UPackage;
class ULinkerLoad;
class UPackageMap;
struct FGuid;
struct FRegistryObjectInfo;

// Result of entering a state.
enum EGotoState { GOTOSTATE_NotFound = 0, GOTOSTATE_Success = 1, GOTOSTATE_Preempted = 2 };

// Marker of the constructor of native class objects built before the object
// system exists.
enum EStaticConstructor { EC_StaticConstructor };
// Marker of the in-place constructor (InternalConstructor).
enum EInternal { EC_Internal };

// Functions that fill the header of raw memory before it holds a constructed
// object (the sanitizer's dynamic-type check cannot apply there).
#define NO_SANITIZE_VPTR __attribute__((no_sanitize("vptr")))

// Lookups accept this outer to mean "in any package".
#define ANY_PACKAGE ((UObject*)-1)

// Handles of object operands in script bytecode: index in the object table + 1,
// 0 for null.
typedef DWORD FObjectHandle;

class FUnknown {
public:
  virtual DWORD _ForceVirtual() { return 0; }
};

class UObject : public FUnknown {
  DECLARE_CLASS(UObject, UObject, CLASS_Abstract, "Core")
  DECLARE_WITHIN(UObject)

public:
  // In-place construction: sets only the virtual table. The header and the
  // property values are already in place (filled by StaticAllocateObject).
  UObject() {}
  // Native class objects built before registration. Index -1, links null,
  // flags | RF_Native; the name and package texts are kept until Register. If
  // the object system is not yet initialised, the object joins GAutoRegister.
  UObject(EStaticConstructor, const TCHAR* InName, const TCHAR* InPackageName, DWORD InFlags);
  // Removes the object from the table and the hash (when it has a slot) and
  // frees its state frame. Leaves Class in place for operator delete.
  virtual ~UObject();

  // Gives a destroyed object's memory back: to the object pool when its class
  // is pooled and no purge is running, else to GMalloc.
  static void FreeObjectMemory(void* Object);

  // Virtual operations, in slot order.
  virtual void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr);
  virtual void ProcessDelegate(FName DelegateName, FScriptDelegate* Delegate, void* Parms, void* Result = nullptr);
  virtual void ProcessState(FLOAT DeltaSeconds) {}
  virtual UBOOL ProcessRemoteFunction(UFunction* Function, void* Parms, FFrame* Stack) { return 0; }
  virtual void Modify() {}
  // Inline: a class's own PostLoad calls it first, for every loaded object.
  virtual void PostLoad() {
    ObjectFlags |= RF_DebugPostLoad;
    if (ObjectFlags & RF_PerObjectLocalized)
      LoadLocalized();
  }
  virtual void Destroy();
  virtual void Serialize(FArchive& Ar);
  virtual UBOOL IsPendingKill() { return 0; }
  virtual EGotoState GotoState(FName State);
  virtual UBOOL GotoLabel(FName Label);
  virtual void InitExecution();
  virtual void ShutdownAfterError() {}
  virtual void PostEditChange() { Modify(); }
  virtual void PreEditUndo() {}
  virtual void PostEditUndo() {}
  virtual void CallFunction(FFrame& TheStack, RESULT_DECL, UFunction* Function);
  virtual UBOOL ScriptConsoleExec(const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor);
  virtual void Register();
  virtual void LanguageChange();
  virtual void Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr);
  virtual void NetDirty(UProperty* Property) {}
  virtual void FixOuterReferences() {}

  // Serialize's work for an archive of type TArchive: FArchive, or the
  // collection's marking archive (GarbageCollect.h), whose calls are then
  // direct. Object.cpp alone makes it.
  template <class TArchive>
  void SerializeWith(TArchive& Ar);

  // The interpreter entry of script functions (their NativeEntry).
  void ProcessInternal(FFrame& TheStack, RESULT_DECL);

  // Script state: whether the object reacts to an event of that name now.
  UBOOL IsProbing(FName ProbeName);
  // The script call stack from a frame through its callers, one line a frame
  // with the parameters of each function.
  static FString PrintScriptStack(FFrame& Frame);

  // Natives of the root object: the expression tokens, the extended-native
  // tokens, the conversions and the script machine's own natives.
  DECLARE_FUNCTION(execUndefined);
  DECLARE_FUNCTION(execLocalVariable);
  DECLARE_FUNCTION(execInstanceVariable);
  DECLARE_FUNCTION(execDefaultVariable);
  DECLARE_FUNCTION(execNativeParm);
  DECLARE_FUNCTION(execNotForConsoleInstanceVariable);
  DECLARE_FUNCTION(execNotForConsoleDefaultVariable);
  DECLARE_FUNCTION(execBoolVariable);
  DECLARE_FUNCTION(execArrayElement);
  DECLARE_FUNCTION(execDynArrayElement);
  DECLARE_FUNCTION(execDynArrayLength);
  DECLARE_FUNCTION(execDynArrayInsert);
  DECLARE_FUNCTION(execDynArrayRemove);
  DECLARE_FUNCTION(execDynArrayRemoveKeepSlack);
  DECLARE_FUNCTION(execStructMember);
  DECLARE_FUNCTION(execLet);
  DECLARE_FUNCTION(execLetBool);
  DECLARE_FUNCTION(execLetDelegate);
  DECLARE_FUNCTION(execJump);
  DECLARE_FUNCTION(execJumpIfNot);
  DECLARE_FUNCTION(execSwitch);
  DECLARE_FUNCTION(execCase);
  DECLARE_FUNCTION(execStop);
  DECLARE_FUNCTION(execAssert);
  DECLARE_FUNCTION(execNothing);
  DECLARE_FUNCTION(execEatString);
  DECLARE_FUNCTION(execEndFunctionParms);
  DECLARE_FUNCTION(execSelf);
  DECLARE_FUNCTION(execContext);
  DECLARE_FUNCTION(execClassContext);
  DECLARE_FUNCTION(execVirtualFunction);
  DECLARE_FUNCTION(execFinalFunction);
  DECLARE_FUNCTION(execGlobalFunction);
  DECLARE_FUNCTION(execDelegateFunction);
  DECLARE_FUNCTION(execDebugInfo);
  DECLARE_FUNCTION(execGotoLabel);
  DECLARE_FUNCTION(execIntConst);
  DECLARE_FUNCTION(execFloatConst);
  DECLARE_FUNCTION(execStringConst);
  DECLARE_FUNCTION(execUnicodeStringConst);
  DECLARE_FUNCTION(execObjectConst);
  DECLARE_FUNCTION(execNameConst);
  DECLARE_FUNCTION(execRotationConst);
  DECLARE_FUNCTION(execVectorConst);
  DECLARE_FUNCTION(execByteConst);
  DECLARE_FUNCTION(execIntZero);
  DECLARE_FUNCTION(execIntOne);
  DECLARE_FUNCTION(execTrue);
  DECLARE_FUNCTION(execFalse);
  DECLARE_FUNCTION(execNoObject);
  DECLARE_FUNCTION(execIntConstByte);
  DECLARE_FUNCTION(execDelegateProperty);
  DECLARE_FUNCTION(execDynamicCast);
  DECLARE_FUNCTION(execMetaCast);
  DECLARE_FUNCTION(execPrimitiveCast);
  DECLARE_FUNCTION(execNew);
  DECLARE_FUNCTION(execStructCmpEq);
  DECLARE_FUNCTION(execStructCmpNe);
  DECLARE_FUNCTION(execIterator);
  DECLARE_FUNCTION(execHighNative0);
  DECLARE_FUNCTION(execHighNative1);
  DECLARE_FUNCTION(execHighNative2);
  DECLARE_FUNCTION(execHighNative3);
  DECLARE_FUNCTION(execHighNative4);
  DECLARE_FUNCTION(execHighNative5);
  DECLARE_FUNCTION(execHighNative6);
  DECLARE_FUNCTION(execHighNative7);
  DECLARE_FUNCTION(execHighNative8);
  DECLARE_FUNCTION(execHighNative9);
  DECLARE_FUNCTION(execHighNative10);
  DECLARE_FUNCTION(execHighNative11);
  DECLARE_FUNCTION(execHighNative12);
  DECLARE_FUNCTION(execHighNative13);
  DECLARE_FUNCTION(execHighNative14);
  DECLARE_FUNCTION(execHighNative15);
  DECLARE_FUNCTION(execRotatorToVector);
  DECLARE_FUNCTION(execByteToInt);
  DECLARE_FUNCTION(execByteToBool);
  DECLARE_FUNCTION(execByteToFloat);
  DECLARE_FUNCTION(execIntToByte);
  DECLARE_FUNCTION(execIntToBool);
  DECLARE_FUNCTION(execIntToFloat);
  DECLARE_FUNCTION(execBoolToByte);
  DECLARE_FUNCTION(execBoolToInt);
  DECLARE_FUNCTION(execBoolToFloat);
  DECLARE_FUNCTION(execFloatToByte);
  DECLARE_FUNCTION(execFloatToInt);
  DECLARE_FUNCTION(execFloatToBool);
  DECLARE_FUNCTION(execObjectToBool);
  DECLARE_FUNCTION(execNameToBool);
  DECLARE_FUNCTION(execStringToByte);
  DECLARE_FUNCTION(execStringToInt);
  DECLARE_FUNCTION(execStringToBool);
  DECLARE_FUNCTION(execStringToFloat);
  DECLARE_FUNCTION(execStringToVector);
  DECLARE_FUNCTION(execStringToRotator);
  DECLARE_FUNCTION(execVectorToBool);
  DECLARE_FUNCTION(execVectorToRotator);
  DECLARE_FUNCTION(execRotatorToBool);
  DECLARE_FUNCTION(execByteToString);
  DECLARE_FUNCTION(execIntToString);
  DECLARE_FUNCTION(execBoolToString);
  DECLARE_FUNCTION(execFloatToString);
  DECLARE_FUNCTION(execObjectToString);
  DECLARE_FUNCTION(execNameToString);
  DECLARE_FUNCTION(execVectorToString);
  DECLARE_FUNCTION(execRotatorToString);
  DECLARE_FUNCTION(execGotoState);
  DECLARE_FUNCTION(execEnable);
  DECLARE_FUNCTION(execDisable);
  DECLARE_FUNCTION(execIsInState);
  DECLARE_FUNCTION(execGetStateName);
  DECLARE_FUNCTION(execClassIsChildOf);
  DECLARE_FUNCTION(execdelete);
  DECLARE_FUNCTION(execPrintScriptStack);
  DECLARE_FUNCTION(execSetUTracing);
  DECLARE_FUNCTION(execIsUTracing);
  // Built-in operators and functions of the script language.
  // On bools, bytes and ints.
  DECLARE_FUNCTION(execNot_PreBool);
  DECLARE_FUNCTION(execEqualEqual_BoolBool);
  DECLARE_FUNCTION(execNotEqual_BoolBool);
  DECLARE_FUNCTION(execAndAnd_BoolBool);
  DECLARE_FUNCTION(execOrOr_BoolBool);
  DECLARE_FUNCTION(execXorXor_BoolBool);
  DECLARE_FUNCTION(execMultiplyEqual_ByteByte);
  DECLARE_FUNCTION(execDivideEqual_ByteByte);
  DECLARE_FUNCTION(execAddEqual_ByteByte);
  DECLARE_FUNCTION(execSubtractEqual_ByteByte);
  DECLARE_FUNCTION(execAddAdd_PreByte);
  DECLARE_FUNCTION(execSubtractSubtract_PreByte);
  DECLARE_FUNCTION(execAddAdd_Byte);
  DECLARE_FUNCTION(execSubtractSubtract_Byte);
  DECLARE_FUNCTION(execComplement_PreInt);
  DECLARE_FUNCTION(execSubtract_PreInt);
  DECLARE_FUNCTION(execMultiplyEqual_IntFloat);
  DECLARE_FUNCTION(execDivideEqual_IntFloat);
  DECLARE_FUNCTION(execAddEqual_IntInt);
  DECLARE_FUNCTION(execSubtractEqual_IntInt);
  DECLARE_FUNCTION(execAddAdd_PreInt);
  DECLARE_FUNCTION(execSubtractSubtract_PreInt);
  DECLARE_FUNCTION(execAddAdd_Int);
  DECLARE_FUNCTION(execSubtractSubtract_Int);
  DECLARE_FUNCTION(execRand);
  DECLARE_FUNCTION(execClamp);
  DECLARE_FUNCTION(execClockwiseFrom_IntInt);
  DECLARE_FUNCTION(execMultiply_IntInt);
  DECLARE_FUNCTION(execDivide_IntInt);
  DECLARE_FUNCTION(execAdd_IntInt);
  DECLARE_FUNCTION(execSubtract_IntInt);
  DECLARE_FUNCTION(execLessLess_IntInt);
  DECLARE_FUNCTION(execGreaterGreater_IntInt);
  DECLARE_FUNCTION(execGreaterGreaterGreater_IntInt);
  DECLARE_FUNCTION(execAnd_IntInt);
  DECLARE_FUNCTION(execXor_IntInt);
  DECLARE_FUNCTION(execOr_IntInt);
  DECLARE_FUNCTION(execMin);
  DECLARE_FUNCTION(execMax);
  DECLARE_FUNCTION(execAngleDiff);
  DECLARE_FUNCTION(execLess_IntInt);
  DECLARE_FUNCTION(execGreater_IntInt);
  DECLARE_FUNCTION(execLessEqual_IntInt);
  DECLARE_FUNCTION(execGreaterEqual_IntInt);
  DECLARE_FUNCTION(execEqualEqual_IntInt);
  DECLARE_FUNCTION(execNotEqual_IntInt);
  // On floats and colours.
  DECLARE_FUNCTION(execFRand);
  DECLARE_FUNCTION(execFClamp);
  DECLARE_FUNCTION(execLerp);
  DECLARE_FUNCTION(execSmerp);
  DECLARE_FUNCTION(execInterpolateColor);
  DECLARE_FUNCTION(execSubtract_PreFloat);
  DECLARE_FUNCTION(execAbs);
  DECLARE_FUNCTION(execSin);
  DECLARE_FUNCTION(execCos);
  DECLARE_FUNCTION(execTan);
  DECLARE_FUNCTION(execAsin);
  DECLARE_FUNCTION(execAcos);
  DECLARE_FUNCTION(execExp);
  DECLARE_FUNCTION(execLoge);
  DECLARE_FUNCTION(execSqrt);
  DECLARE_FUNCTION(execSquare);
  DECLARE_FUNCTION(execCeil);
  DECLARE_FUNCTION(execRound);
  DECLARE_FUNCTION(execMultiplyMultiply_FloatFloat);
  DECLARE_FUNCTION(execMultiply_FloatFloat);
  DECLARE_FUNCTION(execDivide_FloatFloat);
  DECLARE_FUNCTION(execPercent_FloatFloat);
  DECLARE_FUNCTION(execAdd_FloatFloat);
  DECLARE_FUNCTION(execSubtract_FloatFloat);
  DECLARE_FUNCTION(execAtan);
  DECLARE_FUNCTION(execFMin);
  DECLARE_FUNCTION(execFMax);
  DECLARE_FUNCTION(execLess_FloatFloat);
  DECLARE_FUNCTION(execGreater_FloatFloat);
  DECLARE_FUNCTION(execLessEqual_FloatFloat);
  DECLARE_FUNCTION(execGreaterEqual_FloatFloat);
  DECLARE_FUNCTION(execEqualEqual_FloatFloat);
  DECLARE_FUNCTION(execNotEqual_FloatFloat);
  DECLARE_FUNCTION(execComplementEqual_FloatFloat);
  DECLARE_FUNCTION(execMultiplyEqual_FloatFloat);
  DECLARE_FUNCTION(execDivideEqual_FloatFloat);
  DECLARE_FUNCTION(execAddEqual_FloatFloat);
  DECLARE_FUNCTION(execSubtractEqual_FloatFloat);
  // On vectors and rotators.
  DECLARE_FUNCTION(execLessLess_VectorRotator);
  DECLARE_FUNCTION(execGreaterGreater_VectorRotator);
  DECLARE_FUNCTION(execInvert);
  DECLARE_FUNCTION(execVRand);
  DECLARE_FUNCTION(execDivideEqual_RotatorFloat);
  DECLARE_FUNCTION(execGetAxes);
  DECLARE_FUNCTION(execGetUnAxes);
  DECLARE_FUNCTION(execRotRand);
  DECLARE_FUNCTION(execOrthoRotation);
  DECLARE_FUNCTION(execNormalize);
  DECLARE_FUNCTION(execMultiply_VectorFloat);
  DECLARE_FUNCTION(execMultiply_FloatVector);
  DECLARE_FUNCTION(execMultiply_VectorVector);
  DECLARE_FUNCTION(execDivide_VectorFloat);
  DECLARE_FUNCTION(execAdd_VectorVector);
  DECLARE_FUNCTION(execSubtract_VectorVector);
  DECLARE_FUNCTION(execEqualEqual_VectorVector);
  DECLARE_FUNCTION(execNotEqual_VectorVector);
  DECLARE_FUNCTION(execDot_VectorVector);
  DECLARE_FUNCTION(execCross_VectorVector);
  DECLARE_FUNCTION(execMirrorVectorByNormal);
  DECLARE_FUNCTION(execMultiplyEqual_VectorFloat);
  DECLARE_FUNCTION(execMultiplyEqual_VectorVector);
  DECLARE_FUNCTION(execDivideEqual_VectorFloat);
  DECLARE_FUNCTION(execAddEqual_VectorVector);
  DECLARE_FUNCTION(execSubtractEqual_VectorVector);
  DECLARE_FUNCTION(execSubtract_PreVector);
  DECLARE_FUNCTION(execVSize);
  DECLARE_FUNCTION(execVSizeIgnoreZ);
  DECLARE_FUNCTION(execVSizeSquared);
  DECLARE_FUNCTION(execVSizeSquared2D);
  DECLARE_FUNCTION(execNormal);
  DECLARE_FUNCTION(execEqualEqual_RotatorRotator);
  DECLARE_FUNCTION(execNotEqual_RotatorRotator);
  DECLARE_FUNCTION(execMultiply_RotatorFloat);
  DECLARE_FUNCTION(execMultiply_FloatRotator);
  DECLARE_FUNCTION(execDivide_RotatorFloat);
  DECLARE_FUNCTION(execAdd_RotatorRotator);
  DECLARE_FUNCTION(execSubtract_RotatorRotator);
  DECLARE_FUNCTION(execMultiplyEqual_RotatorFloat);
  DECLARE_FUNCTION(execAddEqual_RotatorRotator);
  DECLARE_FUNCTION(execSubtractEqual_RotatorRotator);
  // On quaternions and curves.
  DECLARE_FUNCTION(execQuatProduct);
  DECLARE_FUNCTION(execQuatInvert);
  DECLARE_FUNCTION(execQuatRotateVector);
  DECLARE_FUNCTION(execQuatFindBetween);
  DECLARE_FUNCTION(execQuatFromAxisAndAngle);
  DECLARE_FUNCTION(execQuatFromRotator);
  DECLARE_FUNCTION(execQuatToRotator);
  DECLARE_FUNCTION(execQuatSlerp);
  DECLARE_FUNCTION(execInterpCurveEval);
  DECLARE_FUNCTION(execInterpCurveGetInputDomain);
  DECLARE_FUNCTION(execInterpCurveGetOutputRange);
  // On strings, names, objects, log calls and localised text.
  DECLARE_FUNCTION(execConcat_StringString);
  DECLARE_FUNCTION(execAt_StringString);
  DECLARE_FUNCTION(execLen);
  DECLARE_FUNCTION(execInStr);
  DECLARE_FUNCTION(execMid);
  DECLARE_FUNCTION(execLeft);
  DECLARE_FUNCTION(execRight);
  DECLARE_FUNCTION(execCaps);
  DECLARE_FUNCTION(execCapsL);
  DECLARE_FUNCTION(execChr);
  DECLARE_FUNCTION(execAsc);
  DECLARE_FUNCTION(execEqualEqual_NameName);
  DECLARE_FUNCTION(execNotEqual_NameName);
  DECLARE_FUNCTION(execEqualEqual_ObjectObject);
  DECLARE_FUNCTION(execNotEqual_ObjectObject);
  DECLARE_FUNCTION(execLog);
  DECLARE_FUNCTION(execModLog);
  DECLARE_FUNCTION(execWarn);
  DECLARE_FUNCTION(execLocalize);
  DECLARE_FUNCTION(execLess_StringString);
  DECLARE_FUNCTION(execGreater_StringString);
  DECLARE_FUNCTION(execLessEqual_StringString);
  DECLARE_FUNCTION(execGreaterEqual_StringString);
  DECLARE_FUNCTION(execEqualEqual_StringString);
  DECLARE_FUNCTION(execNotEqual_StringString);
  DECLARE_FUNCTION(execComplementEqual_StringString);
  // On properties, configuration, enumerations and lookups.
  DECLARE_FUNCTION(execGetPropertyText);
  DECLARE_FUNCTION(execSetPropertyText);
  DECLARE_FUNCTION(execSaveConfig);
  DECLARE_FUNCTION(execStaticSaveConfig);
  DECLARE_FUNCTION(execResetConfig);
  DECLARE_FUNCTION(execGetEnum);
  DECLARE_FUNCTION(execDynamicLoadObject);
  DECLARE_FUNCTION(execFindObject);
  DECLARE_FUNCTION(execFindNameFromString);
  DECLARE_FUNCTION(execIsA);
  DECLARE_FUNCTION(execGetPixelAspect);
  DECLARE_FUNCTION(execShouldSpawnObject);

  // (B - A) in 65536-unit angles, signed: -32768..32767.
  INT AngleDiff(INT A, INT B);

  // Registration of the root class (does nothing for the root object).
  void StaticConstructor() {}
  static const TCHAR* StaticConfigName() { return "System"; }

  // Accessors.
  INT GetIndex() const { return Index; }
  UObject* GetOuter() const { return Outer; }
  FName GetFName() const { return Name; }
  const TCHAR* GetName() const { return *Name; }
  UClass* GetClass() const { return Class; }
  void SetClass(UClass* NewClass) { Class = NewClass; }
  DWORD GetFlags() const { return ObjectFlags; }
  void SetFlags(DWORD NewFlags) { ObjectFlags |= NewFlags; }
  void ClearFlags(DWORD OldFlags) { ObjectFlags &= ~OldFlags; }
  ULinkerLoad* GetLinker() const { return Linker; }
  INT GetLinkerIndex() const { return LinkerIndex; }
  FStateFrame* GetStateFrame() const { return StateFrame; }

  // Walks the class chain; true when it meets SomeBase (always for null).
  UBOOL IsA(UClass* SomeBase) const;
  // Walks the outer chain from the outer; true when it meets SomeOuter (always for null).
  UBOOL IsIn(UObject* SomeOuter) const;
  // True when the object holds its own slot of the object table.
  UBOOL IsValid() const;
  // IsValid that also takes null (false).
  static UBOOL IsValidObject(const UObject* Object);
  // Names of the outer chain below StopOuter down to the object, joined by ".".
  const TCHAR* GetPathName(FString& Out, UObject* StopOuter = nullptr) const;
  FString GetPathName(UObject* StopOuter = nullptr) const;
  // The class name, a space and the path name; "None" for a null object.
  const TCHAR* GetFullName(FString& Out) const;
  FString GetFullName() const;
  // GetFullName that also takes null ("None").
  static FString GetFullNameOf(const UObject* Object);
  // The function or state named Name for script dispatch: the current state's
  // first unless Global is set, then the class's.
  UStruct* FindObjectField(FName InName, UBOOL Global = 0);
  UFunction* FindFunction(FName InName, UBOOL Global = 0);
  UState* FindState(FName InName);
  // Moves the object to another loader; the old loader forgets it. Inline:
  // the loader sets it on every object it makes, which has no loader yet.
  void SetLinker(ULinkerLoad* InLinker, INT InLinkerIndex) {
    if (Linker)
      ForgetLinkerExport();
    Linker = InLinker;
    LinkerIndex = InLinkerIndex;
  }
  void ConditionalPostLoad();
  void ConditionalRegister();
  void ConditionalShutdownAfterError();
  // Runs Destroy once; true when it did (inline: the purge calls it for every
  // object it destroys).
  UBOOL ConditionalDestroy() {
    if (Index == INDEX_NONE || (ObjectFlags & RF_Destroyed))
      return 0;
    ObjectFlags |= RF_Destroyed;
    ObjectFlags &= ~RF_DebugDestroy;
    Destroy();
    return 1;
  }
  // Property values as text lines "<spaces><name>=<value>\r\n".
  static void ExportProperties(FOutputDevice& Out, UClass* ObjectClass, BYTE* Object, INT Indent, UClass* DiffClass,
                               BYTE* Diff);

  // Configuration and localized text of the object.
  // Reads the configuration properties seen through InClass (null: the
  // object's class) from Filename (null: the outer's name for per-object
  // configuration, else the class's ConfigName); with Propagate, the parents'
  // sections first. Missing keys leave values as they are.
  void LoadConfig(UBOOL Propagate = 0, UClass* InClass = nullptr, const TCHAR* Filename = nullptr);
  // Writes every property whose flags hold all of Flags, flushes the cache and
  // reloads the defaults of every class of the object's configuration family.
  void SaveConfig(DWORD Flags = CPF_Config, const TCHAR* Filename = nullptr);
  // Restores a "System" or "User" class's section from "Default.ini" or
  // "DefUser.ini" and reloads the class's (and its children's) defaults and
  // objects; other classes are left alone.
  static void ResetConfig(UClass* InClass);
  // Reads the localized properties from the package's localisation file.
  void LoadLocalized();

  // The object table (slot numbers, hash, root set). Adding and hashing are
  // inline (below): every object made takes them.
  inline void AddObject(INT InIndex);
  inline void HashObject();
  void UnhashObject();
  void AddToRoot();
  void RemoveFromRoot();
  static UObject* GetIndexedObject(INT i);
  static ULinkerLoad* GetLoader(INT i);
  static UPackage* GetTransientPackage();
  // The transient package as an outer.
  static UObject* GetTransientOuter();
  static UBOOL GetInitialized();
  // Bytecode object handles: index + 1, 0 for null or an object without a slot.
  static FObjectHandle GetObjectHandle(const UObject* Object);
  // The object of a handle, or null when the handle names no live object.
  static UObject* GetHandleObject(FObjectHandle Handle);

  // Lookup and naming.
  static UObject* StaticFindObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, UBOOL ExactClass = 0);
  // The same answer as StaticFindObject with the text of Name, without
  // composing that text and looking it up again (a name holding a '.' still
  // goes through the text, as a path).
  static UObject* StaticFindObject(UClass* ObjectClass, UObject* InOuter, FName Name, UBOOL ExactClass = 0);
  static UObject* StaticFindObjectChecked(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name,
                                          UBOOL ExactClass = 0);
  static FName MakeUniqueObjectName(UObject* Outer, UClass* Class);
  static UPackage* CreatePackage(UObject* InOuter, const TCHAR* PkgName);
  static UBOOL ResolveName(UObject*& InPackage, const TCHAR*& InName, UBOOL Create, UBOOL Throw);

  // Loading from package files (load flags: ELoadFlags in Linker.h). Failure
  // gives null; a damaged file is refused with a warning naming it.
  static ULinkerLoad* GetPackageLinker(UObject* InOuter, const TCHAR* Filename, DWORD LoadFlags,
                                       UPackageMap* Sandbox, FGuid* CompatibleGuid);
  static UObject* StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename,
                                   DWORD LoadFlags, UPackageMap* Sandbox);
  static UClass* StaticLoadClass(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename,
                                 DWORD LoadFlags, UPackageMap* Sandbox);
  static UObject* LoadPackage(UObject* InOuter, const TCHAR* Filename, DWORD LoadFlags);
  // Loads nest: objects created inside are preloaded and post-loaded when the
  // outermost EndLoad runs.
  static void BeginLoad();
  static void EndLoad();
  static void ResetLoaders(UObject* Package, UBOOL DynamicOnly, UBOOL ForceLazyLoad);
  static void DestroyLinkers();

  // Creation.
  // Unfound: the caller has just looked for an object of this class, outer and
  // name (neither None nor the transient name) and found none, so there is
  // nothing to replace and the look-up is not made again. It has also checked
  // that the class is given and not abstract, and that the outer is given and
  // of the class's within class: those checks are not made again either.
  static UObject* StaticAllocateObject(UClass* Class, UObject* InOuter,
                                       FName Name = NAME_None, DWORD SetFlags = 0, UObject* Template = nullptr,
                                       FOutputDevice* Error = nullptr, UObject* Ptr = nullptr,
                                       UObject* SubobjectRoot = nullptr, UBOOL Unfound = 0);
  static UObject* StaticConstructObject(UClass* Class, UObject* InOuter,
                                        FName Name = NAME_None, DWORD SetFlags = 0, UObject* Template = nullptr,
                                        FOutputDevice* Error = nullptr, UObject* SubobjectRoot = nullptr);
  // StaticConstructObject of an object the caller has just looked for and not
  // found (see StaticAllocateObject's Unfound).
  static UObject* StaticConstructUnfoundObject(UClass* Class, UObject* InOuter, FName Name, DWORD SetFlags,
                                               FOutputDevice* Error);
  static void InitProperties(BYTE* Data, INT DataCount, UClass* DefaultsClass, BYTE* Defaults, INT DefaultsCount,
                             UObject* DestObject = nullptr, UObject* SubobjectRoot = nullptr);
  static void ExitProperties(BYTE* Data, UClass* Class);
  // Makes a raw block of the class's property size (the class's Defaults when
  // Block is null) the class's default object, starting from the parent's defaults.
  static void InitClassDefaultObject(UClass* InClass, UBOOL SetOuter = 0, BYTE* Block = nullptr);

  // Garbage collection (GarbageCollect.h). One full collection: everything
  // that neither the root set nor an object carrying one of KeepFlags reaches
  // is destroyed and deleted, and names nothing uses are deleted.
  static void CollectGarbage(DWORD KeepFlags);
  // Passes GObjRoot and every object carrying one of KeepFlags and all of
  // RequiredFlags through Ar as object references.
  static void SerializeRootSet(FArchive& Ar, DWORD KeepFlags, DWORD RequiredFlags);
  // Destroys and deletes every object that carries RF_Unreachable (natives
  // are destroyed only at exit and never deleted), then deletes unreachable
  // names that are not native.
  static void PurgeGarbage();

  // Registration and start-up.
  static void ProcessRegistrants();
  // Binds a top-level package once: a package without handle, outer or earlier
  // attempt gets its native handle, and the native classes waiting for
  // registration register now. Groups (packages inside packages) are never bound.
  static void BindPackage(UPackage* Package);
  static void StaticInit();
  static void StaticExit();
  static void StaticTick() {}
  static void StaticShutdownAfterError();

  // The current language code, and changing it (every object is told).
  static const TCHAR* GetLanguage();
  static void SetLanguage(const TCHAR* LangExt);

  // Console commands of the object system (GET, SET, OBJ GARBAGE, LOGSUP, ...);
  // true when Cmd was one of them. Replies and warnings go to Ar.
  static UBOOL StaticExec(const TCHAR* Cmd, FOutputDevice& Ar);
  // Sets element 0 of Property (at Offset) from the text Value in the class's
  // defaults, and first in every live object of the class when Immediate, then
  // saves the class's configuration.
  static void GlobalSetProperty(const TCHAR* Value, UClass* Class, UProperty* Property, INT Offset,
                                UBOOL Immediate);

  // Dangling reference checks (report nothing).
  static void CheckDanglingRefs(UObject* Object);
  static void CheckDanglingOuter(UObject* Object);

  // The registry of drivers, preferences and languages that localisation files
  // advertise (DriverRegistry.h): rebuilt when Force is set or the language
  // changed since the last build.
  static void CacheDrivers(UBOOL Force);
  // Appends the registry entries of class InClass and meta class MetaClass
  // (none: entries without meta class), in registry order.
  static void GetRegistryObjects(TArray<FRegistryObjectInfo>& Results, UClass* InClass, UClass* MetaClass,
                                 UBOOL ForceRefresh);
  // Sets properties from "Name=Value" pairs of Parms (nothing for null); the
  // root object's own properties are left alone.
  void ParseParms(const TCHAR* Parms);

  // Registration helpers: the texts a static-constructed object keeps until Register.
  const TCHAR* GetStaticNameText() const { return reinterpret_cast<const TCHAR*>(ObjectHashNext); }
  const TCHAR* GetStaticPackageText() const { return reinterpret_cast<const TCHAR*>(Outer); }

protected:
  // The walk of Name's hash chain behind both look-ups: Outer as resolved, any
  // package (inside Outer when one is given) when AnyPackage.
  static UObject* FindInHashChain(UClass* ObjectClass, UObject* Outer, UBOOL AnyPackage, FName Name, UBOOL ExactClass);
  // SetLinker's step for an object that has a loader: that loader forgets it.
  void ForgetLinkerExport();

  // Header, in this order after the virtual table. On this host the texts of a
  // static-constructed object and its auto-registration link are pointers, so
  // until Register they ride in ObjectHashNext (name text), Outer (package text)
  // and Linker (next object of GAutoRegister) instead of Name and LinkerIndex.
  INT Index;
  UObject* ObjectHashNext;
  FStateFrame* StateFrame;
  ULinkerLoad* Linker;
  INT LinkerIndex;
  UObject* Outer;
  DWORD ObjectFlags;
  FName Name;
  UClass* Class;

  friend class UClass;
};

// Object-pointer keys of hash maps.
inline DWORD GetTypeHash(const UObject* Object) { return Object ? (DWORD)Object->GetIndex() : 0; }

// Globals of the object table and of registration.
extern TArray<UObject*, INT, 2147483616> GObjObjects;
// Counts the object slots freed so far (a freed slot's handle may come to name
// another object).
extern DWORD GObjectSlotsFreed;
extern TArray<INT, INT, 2147483616> GObjAvailable;  // as wide as the object table it indexes
// Chains of objects by name: one bucket per name index below OBJECT_HASH_COUNT,
// so a chain holds objects of one name while the name table stays below it.
enum { OBJECT_HASH_COUNT = 65536 };
extern UObject* GObjHash[OBJECT_HASH_COUNT];
inline INT ObjectHashBucket(FName Name) { return Name.GetIndex() & (OBJECT_HASH_COUNT - 1); }
extern TArray<UObject*> GObjRoot;
extern UPackage* GObjTransientPkg;
extern TArray<UObject*> GObjLoaders;
extern TArray<UObject*> GObjLoaded;
extern INT GObjBeginLoadCount;
extern TArray<UObject*> GObjRegistrants;
extern UBOOL GObjInitialized;
extern INT GObjRegisterCount;
extern UObject* GAutoRegister;
extern UBOOL GTransientNaming;
extern UBOOL GNoGC;
extern UBOOL GExitPurge;
// The engine's audio and render devices at the object system's exit, which
// purges them with the loaders: called with 0 to mark them for the purge, and
// with 1 after it, to forget them. Set by the engine; null without one.
extern void (*GExitPurgeDevices)(UBOOL bForget);

// Enters the object in the object table at InIndex, or at a free slot (a new
// one when none is free) for INDEX_NONE, and in the hash.
NO_SANITIZE_VPTR inline void UObject::AddObject(INT InIndex) {
  if (InIndex == INDEX_NONE) {
    if (GObjAvailable.Num()) {
      // Taken from the end without the shrink test of a pop: the list is
      // refilled by every collection, and keeping its store spares each
      // object's test and the list's shrinking and regrowing.
      InIndex = GObjAvailable.Last();
      GObjAvailable.Remove(GObjAvailable.Num() - 1, 1, 0);
    } else {
      // Grows by a share of its size: tens of thousands of objects are entered at a boot,
      // and a few slots more each time would copy the table over and over.
      InIndex = GObjObjects.Add(1, SLACK_Geometric);
    }
  }
  GObjObjects(InIndex) = this;
  Index = InIndex;
  HashObject();
}

NO_SANITIZE_VPTR inline void UObject::HashObject() {
  FName::NoteObjectNamed(Name.GetIndex());
  const INT Bucket = ObjectHashBucket(Name);
  ObjectHashNext = GObjHash[Bucket];
  GObjHash[Bucket] = this;
}
