// Properties whose values point elsewhere: object and class references, names,
// strings and delegates.
#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/TextTokens.h"
#include "Core/Script/Frame.h"

// Fields of the property objects themselves that name other objects: a
// reference of the wrong kind (damaged data) is dropped and the archive fails.
template <class T>
static void SerializeFieldReference(FArchive& Ar, T*& Field, UClass* Kind) {
  // The field's storage is read as a plain UObject*, so one code path serves every T. Nothing
  // limits the kind of object during the read itself, which is why the test has to follow it.
  Ar << *reinterpret_cast<UObject**>(&Field);
  if (Ar.IsLoading() && Field && !((UObject*)Field)->IsA(Kind)) {
    Field = nullptr;
    Ar.ArIsError = 1;
  }
}

// UObjectProperty

void UObjectProperty::Serialize(FArchive& Ar) {
  // Objects of an inline-created class are instanced with their owner.
  if (Ar.IsSaving() && PropertyClass && (PropertyClass->ClassFlags & CLASS_EditInlineNew))
    PropertyFlags |= CPF_EditInline | CPF_ExportObject;
  // The base writes PropertyFlags, so the two flags above must be set before this call to reach
  // the archive.
  UProperty::Serialize(Ar);
  SerializeFieldReference(Ar, PropertyClass, UClass::StaticClass());
}

void UObjectProperty::CleanupDestroyed(BYTE* Data) const {
  for (INT i = 0; i < ArrayCount; i++) {
    // A reference to the slot itself, so that clearing it below changes the value in Data and not
    // a local copy.
    UObject*& Object = *(UObject**)(Data + i * ElementSize);
    if (Object && Object->IsPendingKill()) {
      Object->Modify();
      Object = nullptr;
    }
  }
}

void UObjectProperty::Link(FArchive& Ar, UProperty* Prev) {
  LinkAligned(sizeof(UObject*), alignof(UObject*));
  // CPF_NeedCtorLink is what CopyCompleteValue tests to decide between sharing the object and
  // constructing a copy. CPF_EditInline or CPF_ExportObject alone is not enough; the pair is
  // needed, or CPF_EditInlineUse.
  if (((PropertyFlags & CPF_EditInline) && (PropertyFlags & CPF_ExportObject)) || (PropertyFlags & CPF_EditInlineUse))
    PropertyFlags |= CPF_NeedCtorLink;
}

UBOOL UObjectProperty::Identical(const void* A, const void* B) const {
  // References are compared by identity, not by the contents of the objects. A null B stands for
  // the default value, here a null reference.
  return *(UObject* const*)A == (B ? *(UObject* const*)B : nullptr);
}

void UObjectProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const {
  Out.Logf("class %s*", PropertyClass ? *PropertyClass->GetNameCPP() : "UObject");
}

void UObjectProperty::SerializeItem(FArchive& Ar, void* Value, INT) const {
  UObject*& Object = *(UObject**)Value;
  Ar << Object;
  // Native code trusts the class of a reference: a stored reference to an
  // object of another class (a damaged or foreign file) is dropped.
  if (Ar.IsLoading() && Object && PropertyClass && !Object->IsA(PropertyClass))
    Object = nullptr;
}

void UObjectProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD) const {
  UObject* Object = *(UObject**)PropertyValue;
  // The class is written by its bare name and the object by its path, as in Texture'Pkg.Wall'.
  // ImportObject reads this form and "None" back.
  if (Object)
    ValueStr += FString::Printf("%s'%s'", Object->GetClass()->GetName(), *Object->GetPathName());
  else
    ValueStr += "None";
}

// Accepts "None", a bare object name or Class'Path' and returns the position after the text, or
// null on failure. Data is written only once everything has passed, so a failed import keeps the
// old value. ImportText passes CheckClass as 1; UClassProperty passes 0 and applies its own test
// afterwards.
const TCHAR* UObjectProperty::ImportObject(const TCHAR* Buffer, BYTE* Data, UBOOL CheckClass) const {
  TCHAR Temp[1024];
  const TCHAR* Start = Buffer;
  Buffer = ReadToken(Buffer, Temp, ARRAY_COUNT(Temp), 1);
  // A token that did not advance or came out empty counts as a failure, so blank text does not
  // clear the reference.
  if (!Buffer || Buffer == Start || !Temp[0])
    return nullptr;
  UObject*& Result = *(UObject**)Data;
  // "None" is a successful import of null, which callers can tell from failure by the non-null
  // return.
  if (appStricmp(Temp, "None") == 0) {
    Result = nullptr;
    return Buffer;
  }
  // Spaces may stand between the class name and the quote. After a bare name they are consumed as
  // well.
  while (*Buffer == ' ')
    Buffer++;
  if (*Buffer != '\'') {
    // A bare name: an object of the property's class.
    UObject* Found = StaticFindObject(PropertyClass, ANY_PACKAGE, Temp);
    if (!Found)
      return nullptr;
    // CheckClass plays no part on this path, because the search was already given PropertyClass.
    Result = Found;
    return Buffer;
  }
  // Class'Path'.
  Buffer++;
  TCHAR Path[1024];
  const TCHAR* PathStart = Buffer;
  Buffer = ReadToken(Buffer, Path, ARRAY_COUNT(Path), 1);
  // The closing quote is required: Texture'Pkg.Wall without it is refused rather than accepted as
  // a shorter path.
  if (!Buffer || Buffer == PathStart || !Path[0] || *Buffer != '\'')
    return nullptr;
  Buffer++;
  // The class comes from the text and not from the property, so an object of a derived class can
  // be named by its own class. An unknown class name fails the import.
  UClass* ObjectClass = FindObject<UClass>(ANY_PACKAGE, Temp);
  if (!ObjectClass)
    return nullptr;
  // Objects not in memory are not loaded here: loading packages by path
  // arrives with the package loader.
  UObject* Found = StaticFindObject(ObjectClass, ANY_PACKAGE, Path);
  if (!Found)
    return nullptr;
  // An object of another class than the property's is refused.
  if (CheckClass && PropertyClass && !Found->IsA(PropertyClass))
    return nullptr;
  Result = Found;
  return Buffer;
}

const TCHAR* UObjectProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  return ImportObject(Buffer, Data, 1);
}

// Only the pointer is copied, so both values refer to the same object afterwards.
void UObjectProperty::CopySingleValue(void* Dest, void* Src, UObject*) const { *(UObject**)Dest = *(UObject**)Src; }

void UObjectProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  // Objects are duplicated only when the flag from Link is set and a subobject root is given. In
  // any other case the base copies the references element by element through CopySingleValue.
  if (!(PropertyFlags & CPF_NeedCtorLink) || !SubobjectRoot) {
    UProperty::CopyCompleteValue(Dest, Src, SubobjectRoot);
    return;
  }
  for (INT i = 0; i < ArrayCount; i++) {
    // Each non-null element becomes a new object of the source's own class, built with Source as
    // its template. It is placed in the root's outer, next to the root and not inside it. Null
    // elements stay null.
    UObject* Source = *(UObject**)((BYTE*)Src + i * ElementSize);
    *(UObject**)((BYTE*)Dest + i * ElementSize) =
        Source ? StaticConstructObject(Source->GetClass(), SubobjectRoot->GetOuter(), NAME_None, 0, Source, GError,
                                       SubobjectRoot)
               : nullptr;
  }
}

// UClassProperty

UClassProperty::UClassProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags,
                               UClass* InMetaClass)
    : UObjectProperty(EC_CppProperty, InOffset, InCategory, InFlags, UClass::StaticClass()), MetaClass(InMetaClass) {}

void UClassProperty::Serialize(FArchive& Ar) {
  UObjectProperty::Serialize(Ar);
  // MetaClass follows the inherited fields in the archive; loading and saving share this order.
  SerializeFieldReference(Ar, MetaClass, UClass::StaticClass());
}

// A class that is not MetaClass or derived from it is no value of the property.
static UBOOL IsClassOfMeta(UObject* Object, UClass* MetaClass) {
  // The exact class test comes first because it makes the cast to UClass valid. A null MetaClass
  // accepts every class.
  return Object->GetClass() == UClass::StaticClass() && (!MetaClass || ((UClass*)Object)->IsChildOf(MetaClass));
}

void UClassProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const {
  // The base reads the reference and applies the PropertyClass test. The MetaClass test below
  // narrows that result, so it has to run second.
  UObjectProperty::SerializeItem(Ar, Value, MaxReadBytes);
  UObject*& Object = *(UObject**)Value;
  if (Ar.IsLoading() && Object && !IsClassOfMeta(Object, MetaClass))
    Object = nullptr;
}

const TCHAR* UClassProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  // Any object is imported; one that is no fitting class leaves null, and the
  // import still succeeds.
  const TCHAR* Result = ImportObject(Buffer, Data, 0);
  UObject*& Object = *(UObject**)Data;
  // Result is tested first because a failed import leaves the previous value in Data, and that
  // value must not be touched here.
  if (Result && Object && !IsClassOfMeta(Object, MetaClass))
    Object = nullptr;
  return Result;
}

// UNameProperty

void UNameProperty::Link(FArchive& Ar, UProperty* Prev) { LinkAligned(sizeof(FName), alignof(FName)); }

UBOOL UNameProperty::Identical(const void* A, const void* B) const {
  // A null B stands for the default value, the name None.
  return *(const FName*)A == (B ? *(const FName*)B : FName(NAME_None));
}

void UNameProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("FName"); }

void UNameProperty::SerializeItem(FArchive& Ar, void* Value, INT) const { Ar << *(FName*)Value; }

void UNameProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD PortFlags) const {
  // The text of a name can be null, which is replaced before it is formatted or appended.
  const TCHAR* Text = **(FName*)PropertyValue;
  if (!Text)
    Text = "None";
  if (PortFlags & PPF_Delimited)
    ValueStr += FString::Printf("\"%s\"", Text);
  else
    ValueStr += Text;
}

const TCHAR* UNameProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  TCHAR Temp[1024];
  Buffer = ReadToken(Buffer, Temp, ARRAY_COUNT(Temp));
  // On failure the old name stays in Data. On success NameFindOrAdd registers text that is not yet
  // a name, unlike the enumeration lookup in UByteProperty, which only finds.
  if (!Buffer)
    return nullptr;
  *(FName*)Data = FName(Temp, NameFindOrAdd);
  return Buffer;
}

void UNameProperty::CopySingleValue(void* Dest, void* Src, UObject*) const { *(FName*)Dest = *(FName*)Src; }

// UStrProperty

void UStrProperty::Link(FArchive& Ar, UProperty* Prev) {
  LinkAligned(sizeof(FString), alignof(FString));
  // A string owns a buffer, so its value needs construction and destruction. Native properties are
  // not given the flag here.
  if (!(PropertyFlags & CPF_Native))
    PropertyFlags |= CPF_NeedCtorLink;
}

UBOOL UStrProperty::Identical(const void* A, const void* B) const {
  const FString& S = *(const FString*)A;
  // A null B stands for the default value, the empty string.
  return B ? S == *(const FString*)B : S.Len() == 0;
}

void UStrProperty::ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL IsEvent, UBOOL IsStruct) const {
  const FString ArrayStr = ArrayCount != 1 ? FString::Printf("[%i]", ArrayCount) : FString();
  // Strings are passed by reference, which sets this apart from the base version. An input
  // parameter becomes "const FString& Name", an out parameter "FString& Name", and an input array
  // "const FString* Name".
  if (IsParm && !(PropertyFlags & CPF_OutParm))
    Out.Log("const ");
  ExportCppItem(Out, IsEvent || IsStruct);
  if (IsParm && ArrayCount > 1)
    Out.Logf("* %s", GetName());
  else if (IsParm)
    Out.Logf("& %s", GetName());
  else if (IsLocal)
    Out.Logf(" %s", GetName());
  else if (IsStruct)
    Out.Logf(" %s%s", GetName(), *ArrayStr);
  else
    Out.Logf("NoInit %s%s", GetName(), *ArrayStr);
}

void UStrProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("FString"); }

void UStrProperty::SerializeItem(FArchive& Ar, void* Value, INT) const { Ar << *(FString*)Value; }

void UStrProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD PortFlags) const {
  const FString& S = *(const FString*)PropertyValue;
  if (PortFlags & PPF_Delimited)
    ValueStr += FString::Printf("\"%s\"", *S);
  else
    ValueStr += S;
}

const TCHAR* UStrProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const {
  if (!(PortFlags & PPF_Delimited)) {
    // The whole text is the value; nothing is consumed.
    *(FString*)Data = Buffer;
    return Buffer;
  }
  // A token of any length: the buffer has room for the whole remaining text.
  const INT Room = appStrlen(Buffer) + 2;
  TArray<TCHAR, INT, 2147483616> Temp;
  Temp.Add(Room, SLACK_None);
  const TCHAR* End = ReadToken(Buffer, Temp.GetData(), Room);
  // The token is read into Temp first, so a failure here leaves the old string in Data.
  if (!End)
    return nullptr;
  *(FString*)Data = Temp.GetData();
  return End;
}

// Assignment gives Dest its own copy of the text. The base's byte copy would leave two strings
// owning one buffer. Dest must already hold a valid FString, since assignment works on its
// existing contents.
void UStrProperty::CopySingleValue(void* Dest, void* Src, UObject*) const {
  *(FString*)Dest = *(const FString*)Src;
}

// Empties each element in place and leaves it a valid, empty string. The stride is ElementSize, so
// the property must have been linked.
void UStrProperty::DestroyValue(void* Dest) const {
  for (INT i = 0; i < ArrayCount; i++)
    ((FString*)((BYTE*)Dest + i * ElementSize))->Empty();
}

// UDelegateProperty

void UDelegateProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  SerializeFieldReference(Ar, Function, UFunction::StaticClass());
}

void UDelegateProperty::CleanupDestroyed(BYTE* Data) const {
  for (INT i = 0; i < ArrayCount; i++) {
    FScriptDelegate& Delegate = *(FScriptDelegate*)(Data + i * ElementSize);
    if (Delegate.Object && Delegate.Object->IsPendingKill()) {
      // Both halves are cleared together, so no function name outlives its object and the value
      // equals one that was never bound.
      Delegate.Object = nullptr;
      Delegate.FunctionName = NAME_None;
    }
  }
}

void UDelegateProperty::Link(FArchive& Ar, UProperty* Prev) {
  LinkAligned(sizeof(FScriptDelegate), alignof(FScriptDelegate));
  PropertyFlags |= CPF_NeedCtorLink;
}

UBOOL UDelegateProperty::Identical(const void* A, const void* B) const {
  const FScriptDelegate& DA = *(const FScriptDelegate*)A;
  // Without a B the question is whether the delegate is unbound. Object alone decides that, and a
  // leftover FunctionName does not count.
  if (!B)
    return DA.Object == nullptr;
  const FScriptDelegate& DB = *(const FScriptDelegate*)B;
  return DA.Object == DB.Object && DA.FunctionName == DB.FunctionName;
}

void UDelegateProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("FScriptDelegate"); }

void UDelegateProperty::SerializeItem(FArchive& Ar, void* Value, INT) const {
  FScriptDelegate& Delegate = *(FScriptDelegate*)Value;
  // The object comes before the name in the archive; changing the order would make stored values
  // unreadable.
  Ar << Delegate.Object << Delegate.FunctionName;
}

void UDelegateProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD) const {
  const FScriptDelegate& Delegate = *(const FScriptDelegate*)PropertyValue;
  // An unbound delegate exports as "None", which imports back unbound.
  if (!Delegate.Object) {
    ValueStr += "None";
    return;
  }
  // Only the object's own name is written, without its path, as in Door0.OnOpen. ImportText
  // therefore searches all packages for it.
  const TCHAR* Function = *Delegate.FunctionName;
  ValueStr += FString::Printf("%s.%s", Delegate.Object->GetName(), Function ? Function : "None");
}

// True when Candidate has the signature of the function the delegate property
// was declared for: the function named after the property ("__" + name +
// "__Delegate") in the class that declares the property.
static UBOOL MatchesDelegateSignature(const UDelegateProperty* Property, UFunction* Candidate) {
  const FString PropertyName(Property->GetName());
  // The prefix and suffix take 2 + 10 = 12 characters, so a name of that length or less holds no
  // function name. For "__OnTimer__Delegate", 19 characters long, Mid(2, 7) gives "OnTimer".
  if (PropertyName.Len() <= 12)
    return 0;
  const FString FunctionName = PropertyName.Mid(2, PropertyName.Len() - 12);
  UClass* OwnerClass = const_cast<UDelegateProperty*>(Property)->GetOwnerClass();
  UFunction* Declared = OwnerClass ? FindField<UFunction>(OwnerClass, *FunctionName) : nullptr;
  // Equal counts let one loop bound serve both functions below.
  if (!Declared || Declared->ParmCount != Candidate->ParmCount)
    return 0;
  // The iterators advance in step over the first ParmCount properties of each function, so
  // parameters are compared by position. Their names do not matter.
  TFieldIterator<UProperty, CLASS_IsAUProperty> A(Declared), B(Candidate);
  for (INT i = 0; i < Declared->ParmCount; i++, ++A, ++B) {
    // A function with fewer properties than its ParmCount ends the comparison here, before an
    // exhausted iterator is dereferenced.
    if (!A || !B)
      return 0;
    // The kind of property and the out flag must agree. Other flags, such as those set by Link,
    // are ignored.
    if (A->GetClass() != B->GetClass() || (A->PropertyFlags & CPF_OutParm) != (B->PropertyFlags & CPF_OutParm))
      return 0;
  }
  return 1;
}

const TCHAR* UDelegateProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  // "Object.Function": the object name has room for 75 characters and the
  // function name for 63; longer texts bind nothing.
  TCHAR ObjectName[76];
  TCHAR FunctionName[64];
  const TCHAR* End = Buffer + appStrlen(Buffer);
  const TCHAR* Dot = appStrchr(Buffer, '.');
  // The split is at the first dot: "Door0.OnOpen" gives an ObjectLen of 5 and a FunctionLen of 6.
  // Without a dot the whole text is the object name and the function name is empty.
  const INT ObjectLen = (INT)((Dot ? Dot : End) - Buffer);
  const INT FunctionLen = Dot ? (INT)(End - (Dot + 1)) : 0;

  UObject* Found = nullptr;
  UFunction* Function = nullptr;
  // The strict comparison keeps one element of each array for the terminating zero.
  if (ObjectLen < (INT)ARRAY_COUNT(ObjectName) && FunctionLen < (INT)ARRAY_COUNT(FunctionName)) {
    appMemcpy(ObjectName, Buffer, ObjectLen);
    ObjectName[ObjectLen] = 0;
    // FunctionLen is 0 when there is no dot, and Dot is then null, so the copy must be skipped.
    if (FunctionLen)
      appMemcpy(FunctionName, Dot + 1, FunctionLen);
    FunctionName[FunctionLen] = 0;
    Found = StaticFindObject(nullptr, ANY_PACKAGE, ObjectName);
    if (Found) {
      // A class named in the text is searched itself; for any other object the search runs on its
      // class. The delegate can thus be bound to a class, a case that CopyCompleteValue handles.
      UClass* SearchClass = Found->GetClass() == UClass::StaticClass() ? (UClass*)Found : Found->GetClass();
      Function = FindField<UFunction>(SearchClass, FunctionName);
    }
  }
  FScriptDelegate& Delegate = *(FScriptDelegate*)Data;
  // Text that names no matching function is not an error: the delegate is left unbound and the
  // import still returns the end of the text. The null test on Function must precede the signature
  // test, which dereferences it.
  if (Function && MatchesDelegateSignature(this, Function)) {
    Delegate.Object = Found;
    Delegate.FunctionName = Function->GetFName();
  } else {
    Delegate.Object = nullptr;
    Delegate.FunctionName = NAME_None;
  }
  return End;
}

void UDelegateProperty::CopySingleValue(void* Dest, void* Src, UObject*) const {
  *(FScriptDelegate*)Dest = *(const FScriptDelegate*)Src;
}

void UDelegateProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  // Without a root there is nothing to redirect to, so the base copies the elements unchanged.
  if (!SubobjectRoot) {
    UProperty::CopyCompleteValue(Dest, Src, SubobjectRoot);
    return;
  }
  for (INT i = 0; i < ArrayCount; i++) {
    const FScriptDelegate& From = *(const FScriptDelegate*)((BYTE*)Src + i * ElementSize);
    FScriptDelegate& To = *(FScriptDelegate*)((BYTE*)Dest + i * ElementSize);
    To.FunctionName = From.FunctionName;
    // Tests whether the delegate is bound to a class that the root is an instance of. The exact
    // class test guards the cast. Such a binding is redirected to the root, so the copy calls that
    // instance; bindings to other objects are kept.
    const UBOOL BoundToOwnersClass = From.Object && From.Object->GetClass() == UClass::StaticClass() &&
                                     SubobjectRoot->IsA((UClass*)From.Object);
    To.Object = BoundToOwnersClass ? SubobjectRoot : From.Object;
  }
}
