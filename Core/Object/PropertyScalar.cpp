// The property base and the scalar kinds: byte, int, short, bool and float.
#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/TextTokens.h"

IMPLEMENT_CLASS(UProperty)
IMPLEMENT_CLASS(UByteProperty)
IMPLEMENT_CLASS(UIntProperty)
IMPLEMENT_CLASS(UShortProperty)
IMPLEMENT_CLASS(UBoolProperty)
IMPLEMENT_CLASS(UFloatProperty)

// UProperty

UProperty::UProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
    : ArrayCount(1), PropertyFlags((_WORD)InFlags), Offset((_WORD)InOffset), LinkNext(nullptr), PlainCopySize(0) {
  ((UField*)GetOuter())->AddCppProperty(this);
}

// The kinds whose CopyCompleteValue of one element copies its bytes (an object
// reference is constructed anew only for a subobject root, which the script
// machine never passes).
void UProperty::UpdatePlainCopySize() {
  // Kinds are compared exactly, so a class derived from one of these is not plain. Bools are left
  // out because they copy a single bit, and strings because they own a buffer.
  const UClass* Kind = GetClass();
  const bool Plain = Kind == UByteProperty::StaticClass() || Kind == UIntProperty::StaticClass() ||
                     Kind == UShortProperty::StaticClass() || Kind == UFloatProperty::StaticClass() ||
                     Kind == UNameProperty::StaticClass() || Kind == UObjectProperty::StaticClass() ||
                     Kind == UClassProperty::StaticClass();
  const INT Size = ElementSize;
  // Zero means the value has to go through CopyCompleteValue. A single INT gives 4, while an array
  // of three bytes gives 0 because ArrayCount is not 1. ElementSize must already be set, so this
  // belongs after Link.
  PlainCopySize = Plain && ArrayCount == 1 && (Size == 1 || Size == 2 || Size == 4 || Size == 8) ? (BYTE)Size : 0;
}

void UProperty::Serialize(FArchive& Ar) {
  UField::Serialize(Ar);
  // Archives below this licensee version hold the array count as 32 bits, later ones as 16. The
  // local keeps the stored width right while the field stays a _WORD.
  if (Ar.LicenseeVer() < 23) {
    INT Wide = ArrayCount;
    Ar << Wide;
    ArrayCount = (_WORD)Wide;
  } else {
    Ar << ArrayCount;
  }
  // The flags take 32 bits in the archive but 16 in memory, so they pass through a local of the
  // stored width.
  DWORD Flags32 = PropertyFlags;
  Ar << Flags32;
  PropertyFlags = (_WORD)Flags32;
  // The category is not kept in the property. It is written as None and read only to move the
  // archive past it.
  FName Category(NAME_None);
  Ar << Category;
  // The offset is not part of the stored data; Link computes it again from the layout of the
  // outer.
  if (Ar.IsLoading())
    Offset = 0;
}

INT UProperty::AlignedOuterOffset(INT Alignment) {
  UObject* TheOuter = GetOuter();
  // The outer is cast only after it is known to be a struct. Any other outer, or none, has no
  // layout to place the property in, and the offset is 0.
  if (TheOuter && TheOuter->IsA(UStruct::StaticClass()))
    return ((UStruct*)TheOuter)->AlignPropertyOffset(Alignment);
  return 0;
}

// Shared by the Link methods of the fixed-size kinds. Both results are kept in 16 bits. Bools do
// not use it, since they may share the previous bool's offset.
void UProperty::LinkAligned(INT InElementSize, INT Alignment) {
  ElementSize = (_WORD)InElementSize;
  Offset = (_WORD)AlignedOuterOffset(Alignment);
}

UBOOL UProperty::ShouldSerializeValue(FArchive& Ar) const {
  if (PropertyFlags & CPF_Native)
    return 0;
  // Transient values are kept out of persistent archives only; other archives still visit them.
  if ((PropertyFlags & CPF_Transient) && Ar.IsPersistent())
    return 0;
  return 1;
}

UBOOL UProperty::IsReferenceProperty() const {
  // The test is by exact kind and does not look inside, so a struct or array counts even if its
  // contents hold no reference.
  UClass* C = GetClass();
  return C == UClassProperty::StaticClass() || C == UObjectProperty::StaticClass() ||
         C == UStructProperty::StaticClass() || C == UArrayProperty::StaticClass() ||
         C == UDelegateProperty::StaticClass();
}

UBOOL UProperty::ExportText(INT Index, FString& ValueStr, BYTE* Data, BYTE* Delta, DWORD PortFlags) const {
  ValueStr = "";
  // Passing the same pointer as Data and Delta forces the export. Otherwise a value equal to its
  // default gives 0 and leaves ValueStr empty.
  if (Data != Delta && Matches(Data, Delta, Index))
    return 0;
  // Data and Delta point to the start of the containing object, not to the value. With Offset 16,
  // ElementSize 4 and Index 2, the element lies at 24.
  const INT Ofs = Offset + Index * ElementSize;
  ExportTextItem(ValueStr, Data + Ofs, Delta ? Delta + Ofs : nullptr, PortFlags);
  return 1;
}

// A byte copy is right only for values that own nothing and fill their whole element; strings,
// bools and delegates override it.
void UProperty::CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  appMemcpy(Dest, Src, ElementSize);
}

void UProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  for (INT i = 0; i < ArrayCount; i++)
    CopySingleValue((BYTE*)Dest + i * ElementSize, (BYTE*)Src + i * ElementSize, SubobjectRoot);
}

UBOOL UProperty::Port() const {
  // Leaves out empty properties, native and transient ones, and the property named Class.
  return ArrayCount * ElementSize != 0 && !(PropertyFlags & (CPF_Native | CPF_Transient)) &&
         GetFName() != NAME_Class;
}

// The low byte of the class name's index serves as the type number, so it depends on the built-in
// names keeping their indices.
BYTE UProperty::GetID() const { return (BYTE)(GetClass()->GetFName().GetIndex() & 0xFF); }

void UProperty::ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL IsEvent, UBOOL IsStruct) const {
  const FString ArrayStr = ArrayCount != 1 ? FString::Printf("[%i]", ArrayCount) : FString();
  ExportCppItem(Out, IsEvent || IsStruct);
  // An array parameter is declared as a pointer, so this case must come before the out parameter
  // case, which would write a reference with the array size.
  if (IsParm && ArrayCount > 1)
    Out.Logf("* %s", GetName());
  else if (PropertyFlags & CPF_OutParm)
    Out.Logf("& %s%s", GetName(), *ArrayStr);
  else
    Out.Logf(" %s%s", GetName(), *ArrayStr);
}

// UByteProperty

void UByteProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  Ar << *reinterpret_cast<UObject**>(&Enum);
  // A reference that is not an enumeration (damaged data) is dropped.
  if (Ar.IsLoading() && Enum && !Enum->IsA(UEnum::StaticClass())) {
    Enum = nullptr;
    Ar.ArIsError = 1;
  }
}

void UByteProperty::Link(FArchive& Ar, UProperty* Prev) { LinkAligned(sizeof(BYTE), 1); }

UBOOL UByteProperty::Identical(const void* A, const void* B) const {
  // A null B stands for the default value, zero; the other numeric kinds follow the same rule.
  return *(const BYTE*)A == (B ? *(const BYTE*)B : 0);
}

void UByteProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("BYTE"); }

void UByteProperty::SerializeItem(FArchive& Ar, void* Value, INT) const { Ar << *(BYTE*)Value; }

void UByteProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD) const {
  const BYTE Value = *PropertyValue;
  // With an enumeration the value is an index into Names. The range check keeps a value past the
  // end from indexing outside the array.
  if (Enum)
    ValueStr += Value < Enum->Names.Num() ? *Enum->Names(Value) : "(INVALID)";
  else
    ValueStr += FString::Printf("%i", Value);
}

const TCHAR* UByteProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  if (Enum) {
    TCHAR Temp[1024];
    Buffer = ReadToken(Buffer, Temp, ARRAY_COUNT(Temp));
    if (!Buffer)
      return nullptr;
    const FName EnumName(Temp, NameFindOnly);
    // NameFindOnly returns None for unknown text without registering it. Comparing the text tells
    // that case from an entry really called "None".
    if (EnumName == NAME_None && appStricmp(Temp, "None") != 0)
      return nullptr;
    // The position in Names is the value to store, so reordering an enumeration changes what the
    // same text imports as.
    const INT Found = Enum->Names.FindItemIndex(EnumName);
    if (Found == INDEX_NONE)
      return nullptr;
    *Data = (BYTE)Found;
    return Buffer;
  }
  // Without an enumeration only unsigned decimal text is accepted, and a leading '-' fails. The
  // number is cut to eight bits, so 300 is stored as 44.
  if (!(*Buffer >= '0' && *Buffer <= '9'))
    return nullptr;
  *Data = (BYTE)appAtoi(Buffer);
  while (*Buffer >= '0' && *Buffer <= '9')
    Buffer++;
  return Buffer;
}

void UByteProperty::CopySingleValue(void* Dest, void* Src, UObject*) const { *(BYTE*)Dest = *(BYTE*)Src; }

// One copy covers the whole array, because elements are one byte each and ArrayCount is also the
// size in bytes.
void UByteProperty::CopyCompleteValue(void* Dest, void* Src, UObject*) const { appMemcpy(Dest, Src, ArrayCount); }

// UIntProperty

// The decimal number at the start of the text, then every '-' and digit after
// it is skipped; text without a number consumes nothing.
static const TCHAR* ImportInteger(const TCHAR* Buffer, INT& Value) {
  if (*Buffer == '-' || (*Buffer >= '0' && *Buffer <= '9')) {
    Value = appAtoi(Buffer);
    // For "12,Y=3" the value is 12 and the text left over starts at the comma.
    while (*Buffer == '-' || (*Buffer >= '0' && *Buffer <= '9'))
      Buffer++;
  }
  return Buffer;
}

void UIntProperty::Link(FArchive& Ar, UProperty* Prev) { LinkAligned(sizeof(INT), 4); }

UBOOL UIntProperty::Identical(const void* A, const void* B) const {
  return *(const INT*)A == (B ? *(const INT*)B : 0);
}

void UIntProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("INT"); }

void UIntProperty::SerializeItem(FArchive& Ar, void* Value, INT) const { Ar << *(INT*)Value; }

void UIntProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD) const {
  ValueStr += FString::Printf("%i", *(INT*)PropertyValue);
}

const TCHAR* UIntProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  // ImportInteger leaves Value alone when the text holds no number, so starting from the current
  // value keeps it unchanged in that case.
  INT Value = *(INT*)Data;
  Buffer = ImportInteger(Buffer, Value);
  *(INT*)Data = Value;
  return Buffer;
}

void UIntProperty::CopySingleValue(void* Dest, void* Src, UObject*) const { *(INT*)Dest = *(INT*)Src; }

// UShortProperty

void UShortProperty::Link(FArchive& Ar, UProperty* Prev) { LinkAligned(sizeof(SWORD), 2); }

UBOOL UShortProperty::Identical(const void* A, const void* B) const {
  return *(const SWORD*)A == (B ? *(const SWORD*)B : 0);
}

void UShortProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("SHORT"); }

void UShortProperty::SerializeItem(FArchive& Ar, void* Value, INT) const { Ar << *(SWORD*)Value; }

void UShortProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD) const {
  ValueStr += FString::Printf("%i", (INT) * (SWORD*)PropertyValue);
}

const TCHAR* UShortProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  // The value is widened for the shared parser and cut back to 16 bits when stored, so 70000
  // becomes 4464.
  INT Value = *(SWORD*)Data;
  Buffer = ImportInteger(Buffer, Value);
  *(SWORD*)Data = (SWORD)Value;
  return Buffer;
}

void UShortProperty::CopySingleValue(void* Dest, void* Src, UObject*) const { *(SWORD*)Dest = *(SWORD*)Src; }

// UBoolProperty

void UBoolProperty::Serialize(FArchive& Ar) {
  UProperty::Serialize(Ar);
  // The mask is neither saved nor loaded, because Link works it out from the neighbouring bools.
  // Only archives that do neither see it.
  if (!Ar.IsLoading() && !Ar.IsSaving())
    Ar << BitMask;
}

void UBoolProperty::Link(FArchive& Ar, UProperty* Prev) {
  UBoolProperty* PrevBool =
      (Prev && (Prev->GetClass()->ClassFlags & CLASS_IsAUBoolProperty)) ? (UBoolProperty*)Prev : nullptr;
  // Consecutive bools share a DWORD, filled from the top bit down: 0x80000000, then 0x40000000,
  // and so on to 1. After 32 bools the shift gives zero and the next one starts a new DWORD. Prev
  // must already be linked, as its offset and mask are read here.
  if (((UField*)GetOuter())->MergeBools() && PrevBool && (PrevBool->BitMask >> 1) != 0) {
    Offset = PrevBool->Offset;
    BitMask = PrevBool->BitMask >> 1;
  } else {
    Offset = (_WORD)AlignedOuterOffset(4);
    BitMask = 0x80000000;
  }
  // The size is that of the shared DWORD, not of the single bit, so the sizes of merged bools
  // cannot be added up.
  ElementSize = sizeof(DWORD);
}

UBOOL UBoolProperty::Identical(const void* A, const void* B) const {
  // The XOR leaves the bits that differ and the mask keeps this property's own. With 0xC0000000
  // against 0x80000000 and mask 0x80000000 the result is 0, so a neighbour's change does not
  // count.
  return ((*(const DWORD*)A ^ (B ? *(const DWORD*)B : 0)) & BitMask) == 0;
}

void UBoolProperty::ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL IsEvent, UBOOL IsStruct) const {
  const FString ArrayStr = ArrayCount != 1 ? FString::Printf("[%i]", ArrayCount) : FString();
  ExportCppItem(Out, IsEvent || IsStruct);
  // Only a single member is declared as a one-bit field; arrays, locals and parameters take a
  // whole BITFIELD each.
  if (ArrayCount == 1 && !IsLocal && !IsParm)
    Out.Logf(" %s%s:1", GetName(), *ArrayStr);
  else if (PropertyFlags & CPF_OutParm)
    Out.Logf("& %s%s", GetName(), *ArrayStr);
  else
    Out.Logf(" %s%s", GetName(), *ArrayStr);
}

void UBoolProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("BITFIELD"); }

void UBoolProperty::SerializeItem(FArchive& Ar, void* Value, INT) const {
  // The value is stored as a byte of 0 or 1 and not as the masked DWORD, so stored data does not
  // depend on which bit Link assigned.
  BYTE B = (*(DWORD*)Value & BitMask) ? 1 : 0;
  Ar << B;
  if (Ar.IsLoading()) {
    // Only this property's bit is changed, because the other bits of the DWORD may belong to other
    // bools.
    if (B)
      *(DWORD*)Value |= BitMask;
    else
      *(DWORD*)Value &= ~BitMask;
  }
}

void UBoolProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD PortFlags) const {
  const UBOOL Set = (*(DWORD*)PropertyValue & BitMask) != 0;
  if (PortFlags & PPF_Localized)
    ValueStr += Set ? GTrue : GFalse;
  else
    ValueStr += Set ? "True" : "False";
}

const TCHAR* UBoolProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  TCHAR Temp[1024];
  Buffer = ReadToken(Buffer, Temp, ARRAY_COUNT(Temp));
  if (!Buffer)
    return nullptr;
  // The localized words are accepted beside the fixed ones, so both forms written by
  // ExportTextItem can be read. Other text fails and leaves the bit as it was.
  if (appStricmp(Temp, "1") == 0 || appStricmp(Temp, "True") == 0 || appStricmp(Temp, GTrue) == 0)
    *(DWORD*)Data |= BitMask;
  else if (appStricmp(Temp, "0") == 0 || appStricmp(Temp, "False") == 0 || appStricmp(Temp, GFalse) == 0)
    *(DWORD*)Data &= ~BitMask;
  else
    return nullptr;
  return Buffer;
}

// Merges one bit into Dest. Copying the whole DWORD would overwrite the bools that share it.
void UBoolProperty::CopySingleValue(void* Dest, void* Src, UObject*) const {
  *(DWORD*)Dest = (*(DWORD*)Dest & ~BitMask) | (*(DWORD*)Src & BitMask);
}

// UFloatProperty

void UFloatProperty::Link(FArchive& Ar, UProperty* Prev) { LinkAligned(sizeof(FLOAT), 4); }

UBOOL UFloatProperty::Identical(const void* A, const void* B) const {
  // This is a numeric comparison: -0 equals 0, and a NaN differs even from itself.
  return *(const FLOAT*)A == (B ? *(const FLOAT*)B : 0.f);
}

void UFloatProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const { Out.Log("FLOAT"); }

void UFloatProperty::SerializeItem(FArchive& Ar, void* Value, INT) const { Ar << *(FLOAT*)Value; }

void UFloatProperty::ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE*, DWORD) const {
  // "%f" writes six decimals, so smaller fractions are lost in text: 0.0000001 comes out as
  // 0.000000.
  ValueStr += FString::Printf("%f", (DOUBLE) * (FLOAT*)PropertyValue);
}

const TCHAR* UFloatProperty::ImportText(const TCHAR* Buffer, BYTE* Data, DWORD) const {
  *(FLOAT*)Data = appAtof(Buffer);
  // Everything up to a comma, closing parenthesis or line end is skipped, which also covers
  // exponents and suffixes. For "1.5,Y=2" the text left over starts at the comma.
  while (*Buffer && *Buffer != ',' && *Buffer != ')' && *Buffer != '\r' && *Buffer != '\n')
    Buffer++;
  return Buffer;
}

void UFloatProperty::CopySingleValue(void* Dest, void* Src, UObject*) const { *(FLOAT*)Dest = *(FLOAT*)Src; }
