// Properties that hold other values: dynamic arrays, fixed arrays, maps and
// structs. Every operation goes through the inner property or the struct's own
// properties, so nesting works to any depth.
#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Foundation/Map.h"
#include "Core/Foundation/OutputDevice.h"

// Every dynamic array with a 16-bit count has this layout, whatever its
// element type.
typedef FArrayBase<unsigned short, 65504> FScriptArray;
// The methods below cast raw value memory to FScriptArray, whatever the element type. If the size
// or alignment differed from a native TArray, casts and the offsets worked out in Link would no
// longer agree with native members.
static_assert(sizeof(FScriptArray) == sizeof(TArray<INT>) && alignof(FScriptArray) == alignof(TArray<INT>),
              "a dynamic array value has one layout");
// Every hash map has this layout, whatever its key and value types.
typedef TMap<INT, INT> FScriptMap;
static_assert(sizeof(FScriptMap) == sizeof(TMap<FName, UObject*>), "a map value has one layout");

// A null property counts as needing nothing. The flag is set by Link, so the answer means
// something only once the property has been linked.
static inline UBOOL NeedsConstruction(const UProperty* Property) {
  return Property && (Property->PropertyFlags & CPF_NeedCtorLink);
}

// Inner properties of containers are referenced from the container's own
// serialization; one that is not a property (damaged data) is dropped.
static void SerializeInnerProperty(FArchive& Ar, UProperty*& Inner) {
  Ar << *reinterpret_cast<UObject**>(&Inner);
  // The reference is read as a plain UObject pointer, so a file can name an object of another
  // class. Nulling it here keeps that object from being used as a property, since the container
  // methods test for a null inner property.
  if (Ar.IsLoading() && Inner && !(Inner->GetClass()->ClassFlags & CLASS_IsAUProperty)) {
    Inner = nullptr;
    Ar.ArIsError = 1;
  }
}

static void LinkInnerProperty(FArchive& Ar, UProperty* Inner) {
  if (!Inner)
    return;
  // The inner property must be loaded and linked before its container goes on: the container's
  // Link reads the inner ElementSize and CPF_NeedCtorLink, which are settled by then.
  Ar.Preload(Inner);
  Inner->Link(Ar, nullptr);
}

// Destroys the elements that need it, then empties the array keeping room for
// Slack elements.
static void EmptyScriptArray(const UProperty* Inner, FScriptArray* Array, INT Slack = 0) {
  // FScriptArray does not know its element type, so the byte size has to be passed in with each
  // call. Without an inner property it is 0 and no element is destroyed.
  const INT Size = Inner ? Inner->ElementSize : 0;
  if (NeedsConstruction(Inner))
    for (INT i = 0; i < Array->Num(); i++)
      Inner->DestroyValue((BYTE*)Array->GetData() + i * Size);
  Array->Empty(Size, Slack);
}

// UArrayProperty

void UArrayProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  SerializeInnerProperty(Ar, Inner);
}

void UArrayProperty::CleanupDestroyed(BYTE* Data) const {
  if (!Inner)
    return;
  // Two strides are at work here: ElementSize steps between the array headers of a property
  // declared with ArrayCount slots, while the inner ElementSize steps through the elements one
  // header points to.
  for (INT k = 0; k < ArrayCount; k++) {
    FScriptArray* Array = (FScriptArray*)(Data + k * ElementSize);
    for (INT i = 0; i < Array->Num(); i++)
      Inner->CleanupDestroyed((BYTE*)Array->GetData() + i * Inner->ElementSize);
  }
}

void UArrayProperty::Link(FArchive& Ar, UProperty* Prev) {
  // The array's own size is that of its header and does not depend on the element type, but the
  // later element loops need a linked inner property.
  LinkInnerProperty(Ar, Inner);
  LinkAligned(sizeof(FScriptArray), alignof(FScriptArray));
  if (!(PropertyFlags & CPF_Native))
    PropertyFlags |= CPF_NeedCtorLink;
}

INT UArrayProperty::GetMinAlignment() const { return alignof(FScriptArray); }

UBOOL UArrayProperty::Identical(const void* A, const void* B) const {
  const FScriptArray* ArrayA = (const FScriptArray*)A;
  const FScriptArray* ArrayB = (const FScriptArray*)B;
  // A null B stands for an empty array. It therefore matches an A with no elements, and differs
  // from an A with one or more.
  const INT Num = ArrayA->Num();
  if (Num != (ArrayB ? ArrayB->Num() : 0))
    return 0;
  if (!Inner)
    return 1;
  const BYTE* DataA = (const BYTE*)ArrayA->GetData();
  // Reading ArrayB is sound here because a nonzero Num has already been matched against its count,
  // which rules out a null B.
  const BYTE* DataB = Num ? (const BYTE*)ArrayB->GetData() : nullptr;
  for (INT i = 0; i < Num; i++)
    if (!Inner->Identical(DataA + i * Inner->ElementSize, DataB + i * Inner->ElementSize))
      return 0;
  return 1;
}

void UArrayProperty::ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct) const {
  Out.Log(IsEventOrStruct ? "TArray<" : "TArrayNoInit<");
  if (Inner)
    Inner->ExportCppItem(Out, IsEventOrStruct);
  Out.Log(">");
}

void UArrayProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const {
  FScriptArray* Array = (FScriptArray*)Value;
  const INT Size = Inner ? Inner->ElementSize : 0;
  INT Count = Array->Num();
  // When saving, this writes the current count; when loading, it replaces Count with the stored
  // one while the array still holds its old elements.
  Ar << AR_INDEX(Count);
  if (Ar.IsLoading()) {
    // A count past the array's limit, or (for elements that take at least one
    // byte) past the bytes left, is damaged data: the array stays empty.
    const SQWORD Left = appArchiveBytesLeft(Ar);
    // Maps are exempt because a map element may take no bytes, so the bytes left say nothing about
    // how many there can be. For other elements, a count of 500 with 20 bytes left is refused. A
    // negative Left means the limit is not checked.
    const UBOOL ElementsTakeBytes = Inner && !Inner->IsA(UMapProperty::StaticClass());
    // An array without an inner property can only load a count of 0. Any other count is an error,
    // because its elements could not be read.
    if (!Inner || Count < 0 || Count > FScriptArray::Limit || (ElementsTakeBytes && Left >= 0 && Count > Left)) {
      if (Count != 0)
        Ar.ArIsError = 1;
      EmptyScriptArray(Inner, Array);
      return;
    }
    // Old elements are destroyed first and room for Count new ones is reserved at once. The new
    // ones start as zeros, so an inner SerializeItem that empties an old value finds an empty one.
    EmptyScriptArray(Inner, Array, Count);
    if (Count)
      Array->AddZeroed(Size, Count);
  }
  if (!Inner)
    return;
  // The byte budget is shared evenly: 100 bytes for 4 elements gives 25 each. The test for a Count
  // of 0 also prevents a division by zero.
  const INT ElementLimit = (MaxReadBytes < 1 || Count == 0) ? 0 : MaxReadBytes / Count;
  BYTE* Elements = (BYTE*)Array->GetData();
  for (INT i = 0; i < Count; i++) {
    Inner->SerializeItem(Ar, Elements + i * Size, ElementLimit);
    // After a read error the array keeps its full Count, and the elements not reached stay zero.
    if (Ar.IsLoading() && Ar.GetError())
      break;
  }
  // Reports the bytes in use and the bytes reserved. The cast comes before the multiplication so
  // that large arrays are counted in SIZE_T rather than INT.
  Ar.CountBytes((SIZE_T)Count * Size, (SIZE_T)Array->ArrayMaxForMemoryTracking() * Size);
}

void UArrayProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const {
  const FScriptArray* Array = (const FScriptArray*)PropertyValue;
  const FScriptArray* Default = (const FScriptArray*)DefaultValue;
  ValueStr += "(";
  if (Inner) {
    const INT Size = Inner->ElementSize;
    BYTE* Elements = (BYTE*)Array->GetData();
    BYTE* DefaultElements = Default ? (BYTE*)Default->GetData() : nullptr;
    for (INT i = 0; i < Array->Num(); i++) {
      if (i)
        ValueStr += ",";
      // Elements are compared with the default by index. With three elements against a default of
      // two, the third gets a null default.
      BYTE* DefaultElement = (Default && i < Default->Num()) ? DefaultElements + i * Size : nullptr;
      const INT Before = ValueStr.Len();
      Inner->ExportTextItem(ValueStr, Elements + i * Size, DefaultElement, PortFlags | PPF_Delimited);
      // A struct element equal to its default writes nothing; an empty item
      // would read back as no element at all, so it is written "()".
      if (ValueStr.Len() == Before && Inner->IsA(UStructProperty::StaticClass()))
        ValueStr += "()";
    }
  }
  ValueStr += ")";
}

const TCHAR* UArrayProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const {
  // Returns the position just past the closing ')', or null on bad text. After a failure the array
  // may hold the elements read so far.
  if (!Inner || *Buffer != '(')
    return nullptr;
  Buffer++;
  FScriptArray* Array = (FScriptArray*)Data;
  EmptyScriptArray(Inner, Array);
  const INT Size = Inner->ElementSize;
  // The test at the top accepts "()" as an empty array and also a trailing comma: "(1,2,)" gives
  // two elements.
  while (*Buffer != ')') {
    // A text with more elements than an array holds is refused.
    if (Array->Num() >= FScriptArray::Limit)
      return nullptr;
    // Geometric growth: a long list does not reallocate at every element.
    const INT Index = Array->Add(1, Size, SLACK_Geometric);
    // The address is worked out anew after each Add, because growth can move the storage.
    BYTE* Element = (BYTE*)Array->GetData() + Index * Size;
    // Add leaves the new bytes unset. An inner ImportText may first free the old value, as the one
    // for arrays does, and would otherwise take garbage for a live pointer.
    appMemzero(Element, Size);
    Buffer = Inner->ImportText(Buffer, Element, PortFlags | PPF_Delimited);
    if (!Buffer)
      return nullptr;
    if (*Buffer != ',')
      break;
    Buffer++;
  }
  if (*Buffer != ')')
    return nullptr;
  return Buffer + 1;
}

void UArrayProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  if (!Inner)
    return;
  const INT Size = Inner->ElementSize;
  for (INT k = 0; k < ArrayCount; k++) {
    FScriptArray* To = (FScriptArray*)((BYTE*)Dest + k * ElementSize);
    const FScriptArray* From = (const FScriptArray*)((BYTE*)Src + k * ElementSize);
    // Copying an array onto itself has to be skipped, since emptying To would destroy the source
    // elements before they were read.
    if (To == From)
      continue;
    const INT Num = From->Num();
    EmptyScriptArray(Inner, To, Num);
    if (!Num)
      continue;
    BYTE* FromElements = (BYTE*)From->GetData();
    // Elements that own memory are copied one by one so that each gets its own storage. They start
    // zeroed because the inner copy may empty its destination first. Other elements are plain
    // bytes and go over in one block.
    if (NeedsConstruction(Inner)) {
      To->AddZeroed(Size, Num);
      BYTE* ToElements = (BYTE*)To->GetData();
      for (INT i = 0; i < Num; i++)
        Inner->CopyCompleteValue(ToElements + i * Size, FromElements + i * Size, SubobjectRoot);
    } else {
      To->Add(Num, Size, SLACK_None);
      appMemcpy(To->GetData(), FromElements, (SIZE_T)Num * Size);
    }
  }
}

void UArrayProperty::DestroyValue(void* Dest) const {
  // This applies only when the outer object is itself a UClass. An array that is the first member
  // of a struct also has offset 0, but its outer is not a UClass, so it is still destroyed.
  if (Offset == 0 && GetOuter() && GetOuter()->GetClass() == UClass::StaticClass())
    return;
  for (INT k = 0; k < ArrayCount; k++)
    EmptyScriptArray(Inner, (FScriptArray*)((BYTE*)Dest + k * ElementSize));
}

// UFixedArrayProperty

void UFixedArrayProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  SerializeInnerProperty(Ar, Inner);
  Ar << Count;
  // Keeping Count between 0 and 0xFFFF lets Link compute with it and keeps the element loops from
  // running on a damaged value.
  if (Ar.IsLoading() && (Count < 0 || Count > 0xFFFF)) {
    Count = 0;
    Ar.ArIsError = 1;
  }
}

void UFixedArrayProperty::CleanupDestroyed(BYTE* Data) const {
  if (!Inner)
    return;
  // The outer loop steps over the ArrayCount slots of the property, the inner one over the Count
  // elements stored inline in each slot.
  for (INT k = 0; k < ArrayCount; k++)
    for (INT i = 0; i < Count; i++)
      Inner->CleanupDestroyed(Data + k * ElementSize + i * Inner->ElementSize);
}

void UFixedArrayProperty::Link(FArchive& Ar, UProperty* Prev) {
  LinkInnerProperty(Ar, Inner);
  // Link must run before any element loop, since it may lower Count. A size of 0 skips the
  // division below.
  const INT InnerSize = Inner ? Inner->ElementSize : 0;
  // The element size is 16 bits: a count whose elements would not fit is cut,
  // so no operation reaches past the value.
  if (InnerSize && Count > 0xFFFF / InnerSize)
    Count = 0xFFFF / InnerSize;
  // With 12-byte elements, a loaded Count of 6000 has been cut to 5461 by now, which gives 65532
  // bytes.
  LinkAligned(InnerSize * Count, GetMinAlignment());
  // Unlike a dynamic array, the value has no storage of its own to free, so it needs construction
  // only if its elements do.
  if (NeedsConstruction(Inner) && !(PropertyFlags & CPF_Native))
    PropertyFlags |= CPF_NeedCtorLink;
}

UBOOL UFixedArrayProperty::Identical(const void* A, const void* B) const {
  if (!Inner)
    return 1;
  for (INT i = 0; i < Count; i++) {
    const INT Ofs = i * Inner->ElementSize;
    // A null B is passed on as null for each element, leaving the inner property to decide what
    // equals a missing value.
    if (!Inner->Identical((const BYTE*)A + Ofs, B ? (const BYTE*)B + Ofs : nullptr))
      return 0;
  }
  return 1;
}

void UFixedArrayProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const {
  if (Inner)
    Inner->ExportCppItem(Out, 0);
  Out.Logf("[%i]", Count);
}

void UFixedArrayProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const {
  // This return also guards the division by Count below, which shares the byte budget among the
  // elements.
  if (!Inner || Count <= 0)
    return;
  for (INT i = 0; i < Count; i++)
    Inner->SerializeItem(Ar, (BYTE*)Value + i * Inner->ElementSize, MaxReadBytes / Count);
}

void UFixedArrayProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue,
                                         DWORD PortFlags) const {
  ValueStr += "(";
  for (INT i = 0; Inner && i < Count; i++) {
    if (i)
      ValueStr += ",";
    const INT Ofs = i * Inner->ElementSize;
    Inner->ExportTextItem(ValueStr, PropertyValue + Ofs, DefaultValue ? DefaultValue + Ofs : nullptr,
                          PortFlags | PPF_Delimited);
  }
  ValueStr += ")";
}

const TCHAR* UFixedArrayProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const {
  if (!Inner || *Buffer != '(')
    return nullptr;
  Buffer++;
  // The whole value starts from zeros (values that own memory are freed first).
  if (NeedsConstruction(Inner))
    for (INT i = 0; i < Count; i++)
      Inner->DestroyValue(Data + i * Inner->ElementSize);
  // Data is one slot, and its ElementSize spans all Count elements. Zeroing comes after the
  // destruction above, because it would otherwise wipe the pointers still to be freed.
  appMemzero(Data, ElementSize);
  for (INT i = 0; i < Count; i++) {
    Buffer = Inner->ImportText(Buffer, Data + i * Inner->ElementSize, PortFlags | PPF_Delimited);
    if (!Buffer)
      return nullptr;
    // Exactly Count items are required. For a Count of 3, "(1,2)" fails because a ')' stands where
    // the second comma must be, and a trailing comma fails as well.
    if (i < Count - 1) {
      if (*Buffer != ',')
        return nullptr;
      Buffer++;
    }
  }
  if (*Buffer != ')')
    return nullptr;
  return Buffer + 1;
}

void UFixedArrayProperty::CopySingleValue(void* Dest, void* Src, UObject*) const {
  for (INT i = 0; Inner && i < Count; i++) {
    const INT Ofs = i * Inner->ElementSize;
    // Going through the inner CopyCompleteValue gives nested arrays their own storage, where a
    // byte copy would leave two values owning the same memory.
    Inner->CopyCompleteValue((BYTE*)Dest + Ofs, (BYTE*)Src + Ofs, nullptr);
  }
}

void UFixedArrayProperty::DestroyValue(void* Dest) const {
  if (!Inner)
    return;
  for (INT k = 0; k < ArrayCount; k++)
    for (INT i = 0; i < Count; i++)
      Inner->DestroyValue((BYTE*)Dest + k * ElementSize + i * Inner->ElementSize);
}

// UMapProperty

void UMapProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  SerializeInnerProperty(Ar, Key);
  SerializeInnerProperty(Ar, Value);
}

void UMapProperty::Link(FArchive& Ar, UProperty* Prev) {
  // The map's size is that of FScriptMap whatever it holds, yet the key and value properties still
  // have to be loaded and linked for their own use.
  LinkInnerProperty(Ar, Key);
  LinkInnerProperty(Ar, Value);
  LinkAligned(sizeof(FScriptMap), alignof(FScriptMap));
  if (!(PropertyFlags & CPF_Native))
    PropertyFlags |= CPF_NeedCtorLink;
}

INT UMapProperty::GetMinAlignment() const { return alignof(FScriptMap); }

void UMapProperty::ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct) const {
  Out.Log("TMap<");
  if (Key)
    Key->ExportCppItem(Out, IsEventOrStruct);
  Out.Log(",");
  if (Value)
    Value->ExportCppItem(Out, IsEventOrStruct);
  Out.Log(">");
}

// UStructProperty

void UStructProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  Ar << *reinterpret_cast<UObject**>(&Struct);
  if (Ar.IsLoading() && Struct && !Struct->IsA(UStruct::StaticClass())) {
    Struct = nullptr;
    Ar.ArIsError = 1;
  }
}

void UStructProperty::CleanupDestroyed(BYTE* Data) const {
  if (!Struct)
    return;
  for (INT k = 0; k < ArrayCount; k++)
    Struct->CleanupDestroyed(Data + k * ElementSize);
}

void UStructProperty::Link(FArchive& Ar, UProperty* Prev) {
  // The struct must be loaded first, because its size, alignment and constructor links are read
  // from it just below.
  if (Struct)
    Ar.Preload(Struct);
  LinkAligned(Struct ? Struct->GetPropertiesSize() : 0, GetMinAlignment());
  // The walk includes the parent structs, so one inherited member that needs construction is
  // enough to flag the whole value. It stops at the first one found.
  if (!(PropertyFlags & CPF_Native))
    for (UStruct* S = Struct; S; S = S->GetInheritanceSuper())
      if (S->ConstructorLink) {
        PropertyFlags |= CPF_NeedCtorLink;
        break;
      }
}

// On this host a struct value is aligned as its members need (as the compiler
// places a native struct), not by its size.
INT UStructProperty::GetMinAlignment() const { return Struct && Struct->MinAlignment > 1 ? Struct->MinAlignment : 1; }

UBOOL UStructProperty::Identical(const void* A, const void* B) const {
  // Matches takes the start of the struct and an index, not a member address, so A and B are
  // passed on without adding an offset.
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It)
    for (INT i = 0; i < It->ArrayCount; i++)
      if (!It->Matches(A, B, i))
        return 0;
  return 1;
}

void UStructProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const {
  Out.Log(Struct ? *Struct->GetNameCPP() : "FStruct");
}

void UStructProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const {
  if (!Struct)
    return;
  const FName StructName = Struct->GetFName();
  // Two formats are chosen here. Archives that neither load nor save, and the three structs named,
  // take the plain binary form; other structs are written as tagged properties. Adding or removing
  // a name in this test changes how existing files are read.
  if ((!Ar.IsLoading() && !Ar.IsSaving()) || StructName == NAME_Vector || StructName == NAME_Rotator ||
      StructName == NAME_Color) {
    Ar.Preload(Struct);
    Struct->SerializeBin(Ar, (BYTE*)Value, MaxReadBytes);
  } else {
    Struct->SerializeTaggedProperties(Ar, (BYTE*)Value, nullptr);
  }
}

void UStructProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD) const {
  // Written counts the members put out and picks the separator: the first opens the parenthesis,
  // later ones add a comma, as in "(X=1,Z=3)". If it stays 0, nothing is written, not even "()".
  INT Written = 0;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It) {
    if (!It->Port())
      continue;
    for (INT i = 0; i < It->ArrayCount; i++) {
      FString Member;
      if (!It->ExportText(i, Member, PropertyValue, DefaultValue, PPF_Delimited))
        continue;
      ValueStr += Written++ ? "," : "(";
      // The index appears only for members with several elements, as in "Tag[1]=5". ImportText
      // takes a missing index as 0.
      if (It->ArrayCount == 1)
        ValueStr += FString::Printf("%s=", It->GetName());
      else
        ValueStr += FString::Printf("%s[%i]=", It->GetName(), i);
      ValueStr += Member;
    }
  }
  if (Written)
    ValueStr += ")";
}

// Skips the text of a member value nobody reads: up to the end of the text, a
// line end, or a ',' or ')' outside parentheses; quoted text is skipped whole.
// Null when the text ends inside quotes or parentheses.
static const TCHAR* SkipMemberValue(const TCHAR* Buffer) {
  // Depth counts the open parentheses. In (1,"a)"),Next=2) the quoted ')' is passed over, Depth
  // returns to 0 after the next one, and the skip ends at the comma before Next.
  INT Depth = 0;
  while (*Buffer && *Buffer != '\r' && *Buffer != '\n') {
    // The ',' or ')' found here belongs to the enclosing struct and is left for the caller to
    // read.
    if (Depth == 0 && (*Buffer == ',' || *Buffer == ')'))
      break;
    if (*Buffer == '"') {
      Buffer++;
      while (*Buffer && *Buffer != '"' && *Buffer != '\r' && *Buffer != '\n')
        Buffer++;
      if (*Buffer != '"')
        return nullptr;
      Buffer++;
      continue;
    }
    if (*Buffer == '(')
      Depth++;
    else if (*Buffer == ')')
      Depth--;
    Buffer++;
  }
  return Depth > 0 ? nullptr : Buffer;
}

const TCHAR* UStructProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const {
  if (!Struct || *Buffer != '(')
    return nullptr;
  // Nothing is cleared beforehand, unlike in the array versions: members the text does not name
  // keep their present values, and "()" changes nothing.
  Buffer++;
  while (*Buffer != ')') {
    // The member name: at most 63 characters, up to '=' or '['.
    TCHAR Name[64];
    INT Len = 0;
    // A longer name stops at 63 characters with neither '=' nor '[' next, so it is refused below
    // instead of being matched in shortened form. Text that ends early fails the same way.
    while (*Buffer && *Buffer != '=' && *Buffer != '[' && Len < (INT)ARRAY_COUNT(Name) - 1)
      Name[Len++] = *Buffer++;
    Name[Len] = 0;
    INT Index = 0;
    if (*Buffer == '[') {
      Buffer++;
      SQWORD Value = 0;
      // Digits past the limit are consumed but no longer added, so Value cannot overflow: it stays
      // at or below 655359. For "[70000]" the result is 0x10000, and "[]" reads as 0.
      for (; *Buffer >= '0' && *Buffer <= '9'; Buffer++)
        if (Value <= 0xFFFF)
          Value = Value * 10 + (*Buffer - '0');
      if (*Buffer != ']')
        return nullptr;
      Buffer++;
      // Any index past a property's 16-bit element count is out of range.
      Index = Value > 0xFFFF ? 0x10000 : (INT)Value;
    }
    if (*Buffer != '=')
      return nullptr;
    Buffer++;

    UProperty* Member = nullptr;
    // The lookup does not add unknown names to the name table. One that is not found comes back as
    // NAME_None and is treated as an unknown member.
    const FName MemberName(Name, NameFindOnly);
    if (MemberName != NAME_None)
      for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It)
        if (It->GetFName() == MemberName && It->Port()) {
          Member = *It;
          break;
        }
    // An unknown member, or one that Port() rejects, is skipped and the import goes on. An index
    // out of range on a known member fails the whole import.
    if (Member) {
      if (Index >= Member->ArrayCount)
        return nullptr;
      Buffer = Member->ImportText(Buffer, Data + Member->Offset + Index * Member->ElementSize,
                                  PortFlags | PPF_Delimited);
    } else {
      Buffer = SkipMemberValue(Buffer);
    }
    if (!Buffer)
      return nullptr;
    // A comma may be followed directly by ')', so "(X=1,)" is accepted.
    if (*Buffer == ',')
      Buffer++;
    else if (*Buffer != ')')
      return nullptr;
  }
  return Buffer + 1;
}

void UStructProperty::CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  // Copying member by member lets each one duplicate the memory it owns. Bytes that belong to no
  // property are left as they were in Dest.
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It)
    It->CopyCompleteValue((BYTE*)Dest + It->Offset, (BYTE*)Src + It->Offset, SubobjectRoot);
}

void UStructProperty::DestroyValue(void* Dest) const {
  if (!Struct)
    return;
  // An ArrayCount below 1 is treated as a single element, so the value is still destroyed once.
  const INT Elements = ArrayCount > 1 ? ArrayCount : 1;
  // Only members on the constructor link are visited. Each one steps over its own ArrayCount, so
  // just the struct's stride and the member's offset are added here.
  for (ConstructorLinkIterator It(Struct); It; ++It)
    for (INT k = 0; k < Elements; k++)
      It->DestroyValue((BYTE*)Dest + k * ElementSize + It->Offset);
}
