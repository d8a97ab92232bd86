// Fields, structures and states: child lists, property layout and link chains,
// untagged serialization, and the function hash of states.
#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"

IMPLEMENT_CLASS(UField)
IMPLEMENT_CLASS(UStruct)
IMPLEMENT_CLASS(UState)

DWORD GStructLinkGeneration = 1;

static inline INT AlignUp(INT Value, INT Alignment) {
  return Alignment > 1 ? (Value + Alignment - 1) / Alignment * Alignment : Value;
}

// UField

// A loaded link of a field chain (Next, FirstChild) that names an object that
// is no field is damage: the chain walks (the loop check, Link, the field
// iterators) would follow it through an object of another layout. The link is
// cut and the read refused, naming the holder.
static void RefuseNonFieldLink(UField*& Link, UObject* Holder, const TCHAR* Which, FArchive& Ar) {
  if (!Ar.IsLoading() || !Link || Link->IsA(UField::StaticClass()))
    return;
  if (ULinkerLoad* Linker = Holder->GetLinker(); Linker && static_cast<FArchive*>(Linker) == &Ar)
    Linker->LoadError("the %s of %s is %s, not a field", Which, Holder->GetName(), *Link->GetFullName());
  Link = nullptr;
  Ar.ArIsError = 1;
}

void UField::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  Ar << *reinterpret_cast<UObject**>(&Super);
  Ar << *reinterpret_cast<UObject**>(&Next);
  RefuseNonFieldLink(Next, this, "next field", Ar);
}

void UField::PostLoad() {
  UObject::PostLoad();
  Bind();
}

void UField::Register() {
  UObject::Register();
  if (Super)
    Super->ConditionalRegister();
}

UClass* UField::GetOwnerClass() {
  for (UObject* Obj = this; Obj; Obj = Obj->GetOuter())
    if (Obj->GetClass() == UClass::StaticClass())
      return (UClass*)Obj;
  return nullptr;
}

// UStruct

UStruct::UStruct(EStaticConstructor, const FNativeClassLayout& Layout, const TCHAR* InName,
                 const TCHAR* InPackageName, DWORD InFlags)
    : UField(EC_StaticConstructor, InName, InPackageName, InFlags),
      FirstChild(nullptr),
      PropertiesSize(Layout.Size),
      Script(),
      ReferenceLink(nullptr),
      PropertyLink(nullptr),
      ConstructorLink(nullptr),
      HashNext(nullptr),
      UnpaddedSize(Layout.UnpaddedSize),
      MinAlignment(Layout.Alignment) {}

UStruct::UStruct(UStruct* InSuperStruct)
    : UField(InSuperStruct),
      FirstChild(nullptr),
      PropertiesSize(InSuperStruct ? InSuperStruct->GetPropertiesSize() : 0),
      Script(),
      ReferenceLink(nullptr),
      PropertyLink(nullptr),
      ConstructorLink(nullptr),
      HashNext(nullptr),
      UnpaddedSize(InSuperStruct ? InSuperStruct->UnpaddedSize : 0),
      MinAlignment(InSuperStruct ? InSuperStruct->MinAlignment : 1) {}

void UStruct::AddCppProperty(UProperty* Property) {
  Property->Next = FirstChild;
  FirstChild = Property;
}

void UStruct::PostLoad() {
  UObject::PostLoad();
  Bind();
}

void UStruct::Destroy() {
  Script.Empty();
  UObject::Destroy();
}

INT UStruct::GetOwnPropertiesStart() {
  // The compiler puts a derived class's first member into its base's tail
  // padding, so own properties begin at the parent's unpadded size.
  UStruct* Inherit = GetInheritanceSuper();
  return Inherit ? Inherit->UnpaddedSize : 0;
}

INT UStruct::AlignPropertyOffset(INT Alignment) {
  if (Alignment > MinAlignment)
    MinAlignment = Alignment;
  return AlignUp(PropertiesSize, Alignment) & 0xFFFF;
}

void UStruct::Link(FArchive& Ar, UBOOL Props) {
  if (Props) {
    UStruct* Inherit = GetInheritanceSuper();
    if (Inherit)
      Ar.Preload(Inherit);
    // While the walk runs, PropertiesSize is the end of the last property.
    PropertiesSize = GetOwnPropertiesStart();
    MinAlignment = Inherit ? Inherit->MinAlignment : 1;
    UProperty* Prev = nullptr;
    for (UField* Field = FirstChild; Field; Field = Field->Next) {
      Ar.Preload(Field);
      if (Field->GetOuter() != this)
        break;
      if (Field->GetClass()->ClassFlags & CLASS_IsAUProperty) {
        UProperty* Property = (UProperty*)Field;
        Property->Link(Ar, Prev);
        Property->UpdatePlainCopySize();
        PropertiesSize = Property->Offset + Property->ArrayCount * Property->ElementSize;
        Prev = Property;
      }
    }
    UnpaddedSize = PropertiesSize;
    PropertiesSize = AlignUp(PropertiesSize, MinAlignment);
  } else {
    // Relink: recompute sizes and flags, keep every offset and bit.
    UProperty* Prev = nullptr;
    const INT KeptSize = PropertiesSize;
    for (UField* Field = FirstChild; Field && Field->GetOuter() == this; Field = Field->Next) {
      if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
        continue;
      UProperty* Property = (UProperty*)Field;
      const _WORD SavedOffset = Property->Offset;
      const UBOOL IsBool = (Property->GetClass()->ClassFlags & CLASS_IsAUBoolProperty) != 0;
      const DWORD SavedMask = IsBool ? ((UBoolProperty*)Property)->BitMask : 0;
      Property->Link(Ar, Prev);
      Property->Offset = SavedOffset;
      Property->UpdatePlainCopySize();
      if (IsBool)
        ((UBoolProperty*)Property)->BitMask = SavedMask;
      Prev = Property;
    }
    PropertiesSize = KeptSize;
  }

  // The link chain: plain, plain needing construction, references needing
  // construction, other references.
  UProperty* Heads[4] = {nullptr, nullptr, nullptr, nullptr};
  UProperty* Tails[4] = {nullptr, nullptr, nullptr, nullptr};
  for (UField* Field = FirstChild; Field; Field = Field->Next) {
    if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
      continue;
    UProperty* Property = (UProperty*)Field;
    const UBOOL NeedsCtor = (Property->PropertyFlags & CPF_NeedCtorLink) != 0;
    const INT Seq = Property->IsReferenceProperty() ? (NeedsCtor ? 2 : 3) : (NeedsCtor ? 1 : 0);
    Property->LinkNext = nullptr;
    if (Tails[Seq])
      Tails[Seq]->LinkNext = Property;
    else
      Heads[Seq] = Property;
    Tails[Seq] = Property;
  }
  UProperty* Chain = nullptr;
  UProperty* Last = nullptr;
  UProperty* SeqStart[4];
  for (INT Seq = 0; Seq < 4; Seq++) {
    SeqStart[Seq] = Heads[Seq];
    if (!Heads[Seq])
      continue;
    if (Last)
      Last->LinkNext = Heads[Seq];
    else
      Chain = Heads[Seq];
    Last = Tails[Seq];
  }
  PropertyLink = Chain;
  ConstructorLink = SeqStart[1] ? SeqStart[1] : SeqStart[2];
  ReferenceLink = SeqStart[2] ? SeqStart[2] : SeqStart[3];
  // Every class's constructor-walk mark is out of date from here on.
  if (++GStructLinkGeneration >= 0x80000000u)
    GStructLinkGeneration = 1;
}

void UStruct::SerializeBin(FArchive& Ar, BYTE* Data, INT ReadLimit) {
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(this); It; ++It) {
    if (!It->ShouldSerializeValue(Ar))
      continue;
    for (INT i = 0; i < It->ArrayCount; i++)
      It->SerializeItem(Ar, Data + It->Offset + i * It->ElementSize, 0);
  }
}

void UStruct::CleanupDestroyed(BYTE* Data) {
  for (ReferenceLinkIterator It(this); It; ++It)
    It->CleanupDestroyed(Data + It->Offset);
}

FString UStruct::GetNameCPP() { return FString::Printf("F%s", GetName()); }

// UState

UState::UState(EStaticConstructor, const FNativeClassLayout& Layout, const TCHAR* InName,
               const TCHAR* InPackageName, DWORD InFlags)
    : UStruct(EC_StaticConstructor, Layout, InName, InPackageName, InFlags),
      ProbeMask(0),
      IgnoreMask(0),
      StateFlags(0),
      LabelTableOffset(0),
      FunctionHash(nullptr) {}

UState::UState(UState* InSuperState)
    : UStruct(InSuperState), ProbeMask(0), IgnoreMask(0), StateFlags(0), LabelTableOffset(0), FunctionHash(nullptr) {}

void UState::Serialize(FArchive& Ar) {
  UStruct::Serialize(Ar);
  Ar.ByteOrderSerialize(&ProbeMask, sizeof(ProbeMask));
  Ar.ByteOrderSerialize(&IgnoreMask, sizeof(IgnoreMask));
  Ar.ByteOrderSerialize(&LabelTableOffset, sizeof(LabelTableOffset));
  DWORD Flags32 = StateFlags;
  Ar.ByteOrderSerialize(&Flags32, sizeof(Flags32));
  if (Ar.IsLoading())
    StateFlags = (_WORD)Flags32;
}

void UState::Destroy() {
  Script.Empty();
  UObject::Destroy();
  if (FunctionHash) {
    appFree(FunctionHash);
    FunctionHash = nullptr;
    ClearFieldLookupMemo();
  }
}

void UState::Link(FArchive& Ar, UBOOL Props) {
  UStruct::Link(Ar, Props);
  if (FunctionHash)
    appFree(FunctionHash);
  FunctionHash = (UStruct**)appMalloc(sizeof(UStruct*) * HASH_COUNT);
  UBOOL Filled = 0;
  UState* SuperState = (UState*)Super;
  if (SuperState && SuperState->FunctionHash) {
    appMemcpy(FunctionHash, SuperState->FunctionHash, sizeof(UStruct*) * HASH_COUNT);
    Filled = 1;
  } else {
    appMemzero(FunctionHash, sizeof(UStruct*) * HASH_COUNT);
  }
  for (TFieldIterator<UStruct> It(this, 1); It && It->GetOuter() == this; ++It) {
    const INT Bucket = It->GetFName().GetIndex() & (HASH_COUNT - 1);
    It->HashNext = FunctionHash[Bucket];
    FunctionHash[Bucket] = *It;
    Filled = 1;
  }
  if (!Filled) {
    appFree(FunctionHash);
    FunctionHash = nullptr;
  }
  ClearFieldLookupMemo();
}

// Native layout check

UBOOL VerifyNativeLayout(UClass* Class, FString* Error) {
  struct FSaved {
    UProperty* Property;
    _WORD Offset;
    DWORD BitMask;
  };
  TArray<FSaved> Saved;
  for (UField* Field = Class->FirstChild; Field && Field->GetOuter() == Class; Field = Field->Next) {
    if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
      continue;
    UProperty* P = (UProperty*)Field;
    const UBOOL IsBool = (P->GetClass()->ClassFlags & CLASS_IsAUBoolProperty) != 0;
    Saved.AddItem(FSaved{P, P->Offset, IsBool ? ((UBoolProperty*)P)->BitMask : 0});
  }
  const INT NativeSize = Class->PropertiesSize;
  const INT NativeUnpadded = Class->UnpaddedSize;
  const INT NativeAlign = Class->MinAlignment;

  Class->Link(GArchiveDummySave, 1);

  UBOOL Ok = 1;
  FString What;
  for (INT i = 0; i < Saved.Num() && Ok; i++) {
    UProperty* P = Saved(i).Property;
    const UBOOL IsBool = (P->GetClass()->ClassFlags & CLASS_IsAUBoolProperty) != 0;
    if (P->Offset != Saved(i).Offset) {
      Ok = 0;
      What = FString::Printf("%s.%s: native offset %i, layout offset %i", Class->GetName(), P->GetName(),
                             Saved(i).Offset, P->Offset);
    } else if (IsBool && ((UBoolProperty*)P)->BitMask != Saved(i).BitMask) {
      Ok = 0;
      What = FString::Printf("%s.%s: native bit 0x%08X, layout bit 0x%08X", Class->GetName(), P->GetName(),
                             Saved(i).BitMask, ((UBoolProperty*)P)->BitMask);
    }
  }
  if (Ok && Class->PropertiesSize != NativeSize) {
    Ok = 0;
    What = FString::Printf("%s: native size %i, layout size %i", Class->GetName(), NativeSize, Class->PropertiesSize);
  } else if (Ok && Class->UnpaddedSize != NativeUnpadded) {
    Ok = 0;
    What = FString::Printf("%s: native unpadded size %i, layout unpadded size %i", Class->GetName(), NativeUnpadded,
                           Class->UnpaddedSize);
  }

  // Back to the native layout.
  for (INT i = 0; i < Saved.Num(); i++) {
    UProperty* P = Saved(i).Property;
    P->Offset = Saved(i).Offset;
    if (P->GetClass()->ClassFlags & CLASS_IsAUBoolProperty)
      ((UBoolProperty*)P)->BitMask = Saved(i).BitMask;
  }
  Class->PropertiesSize = NativeSize;
  Class->UnpaddedSize = NativeUnpadded;
  Class->MinAlignment = NativeAlign;
  Class->Link(GArchiveDummySave, 0);
  if (!Ok && Error)
    *Error = What;
  return Ok;
}

// Serialization of structs

// Whether the chain from First through Step comes back to an object it passed.
// Brent's walk: the current object is compared with one marked at steps 1, 2,
// 4, 8, ..., so a loop is found within twice its start and length, with no memory.
template <class T, class FStep>
static UBOOL ChainLoops(T* First, FStep Step) {
  T* Mark = nullptr;
  INT Power = 1, Run = 0;
  for (T* It = First; It; It = Step(It)) {
    if (It == Mark)
      return 1;
    if (++Run == Power) {
      Mark = It;
      Power *= 2;
      Run = 0;
    }
  }
  return 0;
}

// A file links the parent chain and the child chain of a loaded structure; every
// walk of either (field iterators, layout, IsChildOf) trusts them to end. A chain
// that loops is damage: it is cut here and the package refused.
static void CutLoopingChains(UStruct* Struct, FArchive& Ar) {
  const TCHAR* Which = nullptr;
  if (ChainLoops<UField>(Struct, [](UField* F) { return F->Super; })) {
    Struct->Super = nullptr;
    Which = "parent";
  }
  // The children are read as the walk reaches them, so each one's Next is known.
  if (ChainLoops<UField>(Struct->FirstChild, [&Ar](UField* F) {
        Ar.Preload(F);
        return F->Next;
      })) {
    Struct->FirstChild = nullptr;
    Which = Which ? "parent and field" : "field";
  }
  if (!Which)
    return;
  if (ULinkerLoad* Linker = Struct->GetLinker(); Linker && static_cast<FArchive*>(Linker) == &Ar)
    Linker->LoadError("the %s chain of %s loops", Which, Struct->GetName());
  Ar.ArIsError = 1;
}

void UStruct::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  Ar << *reinterpret_cast<UObject**>(&Super);
  Ar << *reinterpret_cast<UObject**>(&Next);
  RefuseNonFieldLink(Next, this, "next field", Ar);
  // A parent that is no structure is damage: the layout is built from it.
  if (Ar.IsLoading() && Super && !Super->IsA(UStruct::StaticClass())) {
    Super = nullptr;
    Ar.ArIsError = 1;
  }

  // A dropped reference, then the child list.
  UObject* Dropped = nullptr;
  Ar << Dropped;
  if (Ar.IsLoading())
    HashNext = nullptr;
  Ar << *reinterpret_cast<UObject**>(&FirstChild);
  RefuseNonFieldLink(FirstChild, this, "first field", Ar);

  // A name, a reference and two numbers, all dropped.
  FName DroppedName(NAME_None);
  UObject* DroppedObject = nullptr;
  INT DroppedA = 0, DroppedB = 0;
  Ar << DroppedName;
  Ar << DroppedObject;
  Ar << DroppedA << DroppedB;

  INT ScriptSize = Script.Num();
  Ar << ScriptSize;
  if (Ar.IsLoading()) {
    Script.Empty();
    // The bytecode must fit the array and the bytes the archive holds. The size is
    // the in-memory size: in older packages a 4-byte object or name operand is
    // stored as a compact index of as little as one byte, so the stored form can be
    // up to four times shorter.
    const SQWORD Left = appArchiveBytesLeft(Ar);
    if (ScriptSize < 0 || ScriptSize > TArray<BYTE>::Limit || (Left >= 0 && ScriptSize > 4 * Left)) {
      Ar.ArIsError = 1;
      ScriptSize = 0;
    }
    Script.Add(ScriptSize, SLACK_None);
  }
  INT CodePos = 0;
  while (CodePos < ScriptSize && !Ar.GetError())
    SerializeExpr(CodePos, Ar);

  if (Ar.LicenseeVer() >= 14) {
    FString Spelling;
    Ar << Spelling;
    if (Ar.IsLoading() && Spelling.Len())
      FName::UpdateName(*Spelling);
  }

  if (Ar.IsLoading()) {
    CutLoopingChains(this, Ar);
    Link(Ar, 1);
  }
}
