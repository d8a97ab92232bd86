// Tagged property lists: the tag, its size counter, and the reader and writer
// of whole lists (UStruct::SerializeTaggedProperties).
#include "Core/Object/TaggedProperties.h"

#include "Core/Object/Class.h"
#include "Core/Foundation/CompactIndex.h"

// Every dynamic array with a 16-bit count has this layout.
typedef FArrayBase<unsigned short, 65504> FScriptArray;

// The size counter

FPropertyTag::FArchiveCountSize::FArchiveCountSize(FArchive& InSaveAr) : SaveAr(InSaveAr) {
  ArIsSaving = InSaveAr.IsSaving();
  ArIsPersistent = InSaveAr.IsPersistent();
  // Compact indices take the real archive's form, so the counter measures
  // what that archive writes.
  ArVer = InSaveAr.ArVer;
  ArLicenseeVer = InSaveAr.ArLicenseeVer;
}

FArchive& FPropertyTag::FArchiveCountSize::operator<<(FName& Name) {
  INT Index = SaveAr.MapName(&Name);
  return *this << AR_INDEX(Index);
}

FArchive& FPropertyTag::FArchiveCountSize::operator<<(UObject*& Object) {
  INT Index = SaveAr.MapObject(Object);
  return *this << AR_INDEX(Index);
}

// FPropertyTag

FPropertyTag::FPropertyTag(FArchive& InSaveAr, UProperty* Property, INT InIndex, BYTE* Value)
    : Type(Property->GetID()), Name(Property->GetFName()), ArrayIndex(InIndex) {
  Info = Type == PTT_Short ? 0 : Type;
  if (Property->IsA(UStructProperty::StaticClass()) && ((UStructProperty*)Property)->Struct)
    StructName = ((UStructProperty*)Property)->Struct->GetFName();

  FArchiveCountSize Counter(InSaveAr);
  SerializeTaggedProperty(Counter, Property, Value, 0);
  Size = Counter.Size();

  Info |= PropertyTagSizeCode(Size) << PROPTAG_SizeShift;
  const UBOOL IsBool = (Property->GetClass()->ClassFlags & CLASS_IsAUBoolProperty) != 0;
  if (ArrayIndex != 0 || (IsBool && (*(DWORD*)Value & ((UBoolProperty*)Property)->BitMask)))
    Info |= PROPTAG_IndexOrBool;
}

FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag) {
  Ar << Tag.Name;
  if (Tag.Name == NAME_None)
    return Ar;

  Ar << Tag.Info;
  if (Ar.IsLoading()) {
    Tag.Type = Tag.Info & PROPTAG_TypeMask;
    if (Tag.Type == 0)
      Tag.Type = PTT_Short;
  }
  if (Tag.Type == PTT_Struct)
    Ar << Tag.StructName;

  const BYTE SizeCode = (Tag.Info >> PROPTAG_SizeShift) & PROPTAG_SizeMask;
  switch (SizeCode) {
    case PTS_SizeInByte: {
      BYTE B = (BYTE)Tag.Size;
      Ar << B;
      Tag.Size = B;
      break;
    }
    case PTS_SizeInWord: {
      _WORD W = (_WORD)Tag.Size;
      Ar << W;
      Tag.Size = W;
      break;
    }
    case PTS_SizeInInt: Ar << Tag.Size; break;
    default: Tag.Size = PropertyTagFixedSize(SizeCode); break;
  }

  if ((Tag.Info & PROPTAG_IndexOrBool) && Tag.Type != PTT_Bool) {
    // Most significant byte first whatever the archive's byte order.
    if (Ar.IsLoading()) {
      BYTE B[4] = {0, 0, 0, 0};
      Ar << B[0];
      if ((B[0] & 0x80) == 0) {
        Tag.ArrayIndex = B[0];
      } else if ((B[0] & 0xC0) == 0x80) {
        Ar << B[1];
        Tag.ArrayIndex = ((B[0] & 0x3F) << 8) + B[1];
      } else {
        Ar << B[1] << B[2] << B[3];
        Tag.ArrayIndex = ((B[0] & 0x3F) << 24) + (B[1] << 16) + (B[2] << 8) + B[3];
      }
    } else {
      const DWORD Index = (DWORD)Tag.ArrayIndex;
      BYTE B[4];
      INT Count;
      if (Index < 128) {
        B[0] = (BYTE)Index;
        Count = 1;
      } else if (Index < 16384) {
        B[0] = (BYTE)(0x80 + (Index >> 8));
        B[1] = (BYTE)Index;
        Count = 2;
      } else {
        B[0] = (BYTE)(0xC0 + (Index >> 24));
        B[1] = (BYTE)(Index >> 16);
        B[2] = (BYTE)(Index >> 8);
        B[3] = (BYTE)Index;
        Count = 4;
      }
      for (INT i = 0; i < Count; i++)
        Ar << B[i];
    }
  } else if (Ar.IsLoading()) {
    Tag.ArrayIndex = 0;
  }

  if (Ar.IsLoading() && Tag.Size < 0)
    Ar.ArIsError = 1;
  return Ar;
}

void FPropertyTag::SerializeTaggedProperty(FArchive& Ar, UProperty* Property, BYTE* Value, INT MaxReadBytes) const {
  if (Property->GetClass() == UBoolProperty::StaticClass()) {
    if (Ar.IsLoading()) {
      const DWORD BitMask = ((UBoolProperty*)Property)->BitMask;
      if (Info & 0x80)
        *(DWORD*)Value |= BitMask;
      else
        *(DWORD*)Value &= ~BitMask;
    }
    return;
  }
  Property->SerializeItem(Ar, Value, MaxReadBytes);
}

// Reading and writing lists

// Reads and drops Count bytes. More than the archive holds is damaged data.
static void SkipTaggedValue(FArchive& Ar, INT Count) {
  const SQWORD Left = appArchiveBytesLeft(Ar);
  if (Count < 0 || (Left >= 0 && Count > Left)) {
    Ar.ArIsError = 1;
    return;
  }
  BYTE Buffer[256];
  while (Count > 0 && !Ar.GetError()) {
    const INT Chunk = Count < (INT)sizeof(Buffer) ? Count : (INT)sizeof(Buffer);
    Ar.Serialize(Buffer, Chunk);
    Count -= Chunk;
  }
}

// The first property of the struct's link chains (own, then each parent's)
// with the tag's name.
static UProperty* FindTaggedProperty(UStruct* Struct, FName Name) {
  for (PropertyLinkIterator It(Struct); It; ++It)
    if (It->GetFName() == Name)
      return *It;
  return nullptr;
}

// Reads the value of a tag into the block when the tag fits the property (or
// converts to it); false when the value is to be skipped.
static UBOOL ReadTaggedValue(FArchive& Ar, const FPropertyTag& Tag, UProperty* Property, BYTE* Data) {
  // A value not to be serialized (native, or transient in a package) is never
  // written, converted or not.
  if (!Property || !Property->ShouldSerializeValue(Ar))
    return 0;
  const BYTE PropertyType = Property->GetID();

  // One element of a dynamic array: the array grows to hold it.
  if (Property->IsA(UArrayProperty::StaticClass())) {
    UProperty* Inner = ((UArrayProperty*)Property)->Inner;
    if (Tag.Type != PTT_Array && Inner && Tag.Type == Inner->GetID()) {
      if (Tag.ArrayIndex >= FScriptArray::Limit)
        return 0;
      FScriptArray* Array = (FScriptArray*)(Data + Property->Offset);
      if (Array->Num() <= Tag.ArrayIndex)
        Array->AddZeroed(Inner->ElementSize, Tag.ArrayIndex + 1 - Array->Num());
      Tag.SerializeTaggedProperty(Ar, Inner, (BYTE*)Array->GetData() + Tag.ArrayIndex * Inner->ElementSize, 0);
      return 1;
    }
  }
  // An int stored for what is now a short: its low 16 bits.
  if (Tag.Type == PTT_Int && PropertyType == PTT_Short) {
    if (Tag.Size != 4)
      return 0;
    INT Value = 0;
    Ar << Value;
    *(SWORD*)(Data + Property->Offset) = (SWORD)Value;
    return 1;
  }
  // A bool stored for what is now a byte: 0 or 1.
  if (Tag.Type == PTT_Bool && PropertyType == PTT_Byte) {
    *(Data + Property->Offset) = (Tag.Info & 0x80) ? 1 : 0;
    return 1;
  }
  // A byte stored for what is now a float: its value.
  if (Tag.Type == PTT_Byte && PropertyType == PTT_Float) {
    if (Tag.Size != 1 || Tag.ArrayIndex >= Property->ArrayCount)
      return 0;
    BYTE Value = 0;
    Ar << Value;
    *(FLOAT*)(Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize) = (FLOAT)Value;
    return 1;
  }

  if (Tag.Type != PropertyType || Tag.ArrayIndex >= Property->ArrayCount)
    return 0;
  if (Tag.Type == PTT_Struct) {
    if (!Property->IsA(UStructProperty::StaticClass()))
      return 0;
    UStruct* Struct = ((UStructProperty*)Property)->Struct;
    if (!Struct || Tag.StructName != Struct->GetFName())
      return 0;
  }
  Tag.SerializeTaggedProperty(Ar, Property, Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize,
                              Tag.Size);
  return 1;
}

static void LoadTaggedProperties(UStruct* Struct, FArchive& Ar, BYTE* Data) {
  while (!Ar.GetError()) {
    FPropertyTag Tag;
    Ar << Tag;
    if (Ar.GetError() || Tag.Name == NAME_None)
      break;
    // A value longer than what is left is damaged data.
    const SQWORD Left = appArchiveBytesLeft(Ar);
    if (Left >= 0 && Tag.Size > Left) {
      Ar.ArIsError = 1;
      break;
    }
    const INT Start = Ar.Tell();
    if (!ReadTaggedValue(Ar, Tag, FindTaggedProperty(Struct, Tag.Name), Data)) {
      SkipTaggedValue(Ar, Tag.Size);
      continue;
    }
    // The value must have taken no more than its tag's size; what it left of
    // it is skipped, so the next tag is read where it starts.
    const INT End = Ar.Tell();
    if (Start == INDEX_NONE || End == INDEX_NONE || Ar.GetError())
      continue;
    if (End - Start > Tag.Size) {
      Ar.ArIsError = 1;
      break;
    }
    if (End - Start < Tag.Size)
      SkipTaggedValue(Ar, Tag.Size - (End - Start));
  }
}

void UStruct::SerializeTaggedProperties(FArchive& Ar, BYTE* Data, UClass* DefaultsClass) {
  if (Ar.IsLoading()) {
    LoadTaggedProperties(this, Ar, Data);
    return;
  }
  // Values equal to the reference block (or, without one, to zero in a class)
  // are not written; a struct value without a reference writes every member.
  BYTE* Defaults = DefaultsClass ? DefaultsClass->GetDefaults() : nullptr;
  const INT DefaultsCount = Defaults ? DefaultsClass->Defaults.Num() : 0;
  const UBOOL Compare = Defaults || IsA(UClass::StaticClass());
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(this); It; ++It) {
    UProperty* Property = *It;
    if (!Property->ShouldSerializeValue(Ar))
      continue;
    for (INT i = 0; i < Property->ArrayCount; i++) {
      const INT ElementOffset = Property->Offset + i * Property->ElementSize;
      if (Compare) {
        BYTE* Reference = (Defaults && ElementOffset + Property->ElementSize <= DefaultsCount) ? Defaults : nullptr;
        if (Property->Matches(Data, Reference, i))
          continue;
      }
      FPropertyTag Tag(Ar, Property, i, Data + ElementOffset);
      Ar << Tag;
      Tag.SerializeTaggedProperty(Ar, Property, Data + ElementOffset, 0);
    }
  }
  FName None(NAME_None);
  Ar << None;
}
