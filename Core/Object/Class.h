// Reflection: fields, structures, states, classes, functions, constants and
// enumerations, and the iterators over their members.
#pragma once

#include "Core/Object/Object.h"

// Named member of a struct: properties, functions, states, constants, enumerations.
class UField : public UObject {
  DECLARE_CLASS(UField, UObject, CLASS_Abstract, "Core")

public:
  // The field this one inherits from (parent struct, overridden function,
  // parent enumeration); null for properties and constants.
  UField* Super;
  // Next sibling in the owner's child list.
  UField* Next;

  UField() {}
  UField(EStaticConstructor, const TCHAR* InName, const TCHAR* InPackageName, DWORD InFlags)
      : UObject(EC_StaticConstructor, InName, InPackageName, InFlags), Super(nullptr), Next(nullptr) {}
  explicit UField(UField* InSuper) : Super(InSuper), Next(nullptr) {}

  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Register() override;

  virtual void AddCppProperty(UProperty* Property) {}
  virtual UBOOL MergeBools() { return 1; }
  virtual void Bind() {}
  // The first object up the outer chain (starting at this field) whose class is
  // exactly the class of classes.
  virtual UClass* GetOwnerClass();
  virtual INT GetPropertiesSize() { return 0; }
};

// A field owning a child list, a property block layout and script bytecode.
class UStruct : public UField {
  DECLARE_CLASS(UStruct, UField, 0, "Core")

public:
  UField* FirstChild;
  // Bytes of the property block, inherited part included. On this host it is
  // the compiler's size of the block: the end of the last property rounded up
  // to the block's alignment.
  INT PropertiesSize;
  TArray<BYTE> Script;
  UProperty* ReferenceLink;
  UProperty* PropertyLink;
  UProperty* ConstructorLink;
  UStruct* HashNext;
  // Host layout: the end of the last property before tail padding (where a
  // derived class's own properties start) and the block's alignment.
  INT UnpaddedSize;
  INT MinAlignment;

  UStruct() {}
  // Native registration: the block has the native layout.
  UStruct(EStaticConstructor, const FNativeClassLayout& Layout, const TCHAR* InName, const TCHAR* InPackageName,
          DWORD InFlags);
  // A struct deriving from a parent struct (or none).
  explicit UStruct(UStruct* InSuperStruct);

  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Destroy() override;
  void Register() override { UField::Register(); }
  void AddCppProperty(UProperty* Property) override;
  // Final: callers holding a class or struct read the size without a call.
  INT GetPropertiesSize() final { return PropertiesSize; }

  virtual UStruct* GetInheritanceSuper() { return (UStruct*)Super; }
  // Lays the properties out (Props non-zero) or relinks them keeping their
  // layout (Props zero), then builds the link chain.
  virtual void Link(FArchive& Ar, UBOOL Props);
  virtual void SerializeBin(FArchive& Ar, BYTE* Data, INT ReadLimit);
  virtual void SerializeTaggedProperties(FArchive& Ar, BYTE* Data, UClass* DefaultsClass);
  virtual void CleanupDestroyed(BYTE* Data);
  virtual INT SerializeExpr(INT& CodePos, FArchive& Ar);
  virtual FString GetNameCPP();

  FString FunctionMD5() { return FString(); }
  // Where this struct's own properties begin: the parent's unpadded size.
  INT GetOwnPropertiesStart();
  // Places a property of the given size and alignment at the current end of
  // the block (used by the properties' Link); returns its offset.
  INT AlignPropertyOffset(INT Alignment);
  UBOOL IsChildOf(const UStruct* SomeBase) const {
    for (const UStruct* Struct = this; Struct; Struct = (const UStruct*)Struct->Super)
      if (Struct == SomeBase)
        return 1;
    return 0;
  }
};

// A script state: probe masks, label table and a hash of functions and states.
class UState : public UStruct {
  DECLARE_CLASS(UState, UStruct, CLASS_IsAUState, "Core")

public:
  enum { HASH_COUNT = 16 };

  QWORD ProbeMask;
  QWORD IgnoreMask;
  _WORD StateFlags;
  _WORD LabelTableOffset;
  UStruct** FunctionHash;

  UState() {}
  UState(EStaticConstructor, const FNativeClassLayout& Layout, const TCHAR* InName, const TCHAR* InPackageName,
         DWORD InFlags);
  explicit UState(UState* InSuperState);

  void Serialize(FArchive& Ar) override;
  void Destroy() override;
  UBOOL MergeBools() override { return 1; }
  UStruct* GetInheritanceSuper() override { return (UStruct*)Super; }
  void Link(FArchive& Ar, UBOOL Props) override;
};

// The description of a class.
class UClass : public UState {
  DECLARE_CLASS(UClass, UState, 0, "Core")
  DECLARE_WITHIN(UPackage)

public:
  DWORD ClassFlags;
  INT ClassUnique;
  UClass* WithinClass;
  FName ConfigName;
  TArray<BYTE> Defaults;
  FClassConstructor ClassConstructor;
  FClassStaticConstructor ClassStaticConstructor;
  _WORD PoolKeep;
  _WORD PoolLimit;
  // Whether the class's constructor-link walk finds a property, as worked out
  // at one link generation: (generation << 1) | found. Zero is never current.
  // Held in the padding before NativeConfigName: the class's size is unchanged.
  DWORD ConstructorWalkMark;
  // The config name text of a native class until Register turns it into ConfigName.
  const TCHAR* NativeConfigName;

  // Loading: within the root object's class, everything else zero.
  UClass();
  // Native registration: flags | CLASS_Compiled | CLASS_Parsed, both
  // constructors kept, the config name text kept until Register.
  UClass(EStaticConstructor, const FNativeClassLayout& Layout, DWORD InClassFlags, const TCHAR* InClassName,
         const TCHAR* InPackageName, const TCHAR* InConfigName, DWORD InFlags, FClassConstructor InClassConstructor,
         FClassStaticConstructor InClassStaticConstructor);
  // A script class deriving from a parent class.
  explicit UClass(UClass* InSuperClass);

  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Destroy() override;
  void Register() override;
  void Bind() override;
  UBOOL MergeBools() override { return 1; }
  UStruct* GetInheritanceSuper() override { return (UStruct*)Super; }
  FString GetNameCPP() override;
  void Link(FArchive& Ar, UBOOL Props) override { UState::Link(Ar, Props); }

  UClass* GetSuperClass() const { return (UClass*)Super; }
  UObject* GetDefaultObject() { return Defaults.Num() ? (UObject*)Defaults.GetData() : nullptr; }
  BYTE* GetDefaults() { return Defaults.GetData(); }
  // Sizes Defaults to the block and makes it the class's default object.
  void BuildDefaults();
  // Whether ConstructorLinkIterator(this) finds any property: answered from the
  // mark while no struct has linked since it was worked out.
  bool HasConstructorLinks();

private:
  bool UpdateConstructorWalkMark();
};

// A script or native function.
class UFunction : public UStruct {
  DECLARE_CLASS(UFunction, UStruct, CLASS_IsAUFunction, "Core")
  DECLARE_WITHIN(UState)

public:
  DWORD FunctionFlags;
  _WORD NativeIndex;
  BYTE SpareByte;
  BYTE ParmCount;
  _WORD ParmsSize;
  _WORD ReturnValueOffset;
  Native NativeEntry;
  // The script machine's decoded form of the code and what a call needs to
  // know of the parameters (built on a call; never stored).
  struct FScriptDecodedCode* DecodedCode;
  struct FScriptCallInfo* CallInfo;

  UFunction() {}
  explicit UFunction(UFunction* InSuperFunction);
  ~UFunction() override;

  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Bind() override;
  UBOOL MergeBools() override { return 0; }
  UStruct* GetInheritanceSuper() override { return nullptr; }
  // Also drops the call information worked out from the old links.
  void Link(FArchive& Ar, UBOOL Props) override;

  // Parameter count, block size and return value offset from the child list.
  void ComputeParms();
  UProperty* GetReturnProperty();
};

// A named constant, kept as source text.
class UConst : public UField {
  DECLARE_CLASS(UConst, UField, 0, "Core")
  DECLARE_WITHIN(UStruct)

public:
  FString Value;

  UConst() {}
  UConst(UConst* InSuperConst, const TCHAR* InValue);
  void Serialize(FArchive& Ar) override;
};

// An enumeration: its value names in order.
class UEnum : public UField {
  DECLARE_CLASS(UEnum, UField, 0, "Core")
  DECLARE_WITHIN(UStruct)

public:
  TArray<FName> Names;

  UEnum() {}
  explicit UEnum(UEnum* InSuperEnum);
  void Serialize(FArchive& Ar) override;
};

// Fields of kind T of a struct and its parents, own fields first. With Tag
// non-zero a field matches when its class carries that class-flag tag, else
// when it IsA T. Depth 0 visits the whole chain, n the first n structs.
template <class T, DWORD Tag = 0>
class TFieldIterator {
public:
  explicit TFieldIterator(UStruct* InStruct, INT InDepth = 0)
      : Struct(InStruct), Field(InStruct ? InStruct->FirstChild : nullptr), Depth(InDepth) {
    IterateToNext();
  }
  explicit operator bool() const { return Field != nullptr; }
  void operator++() {
    Field = Field->Next;
    IterateToNext();
  }
  T* operator*() const { return (T*)Field; }
  T* operator->() const { return (T*)Field; }
  UStruct* GetStruct() const { return Struct; }

private:
  bool Matches(UField* F) const;
  void IterateToNext() {
    while (Struct) {
      for (; Field; Field = Field->Next)
        if (Matches(Field))
          return;
      if (--Depth == 0) {
        Struct = nullptr;
        return;
      }
      Struct = Struct->GetInheritanceSuper();
      Field = Struct ? Struct->FirstChild : nullptr;
    }
  }

  UStruct* Struct;
  UField* Field;
  INT Depth;
};

// Forgets every memoized function-hash lookup (the memo of FindObjectField);
// called whenever a state or class rebuilds or frees its hash.
void ClearFieldLookupMemo();

// Walks a link chain of a struct and then of each parent.
enum ELinkChain { LINK_Property, LINK_Reference, LINK_Constructor };
// Inline: every object's construction and destruction walks one (the chain is
// usually known where it is built, so the walk is made for that chain).
class FLinkIterator {
public:
  FLinkIterator(UStruct* InStruct, ELinkChain InChain) : Struct(InStruct), Property(nullptr), Chain(InChain) {
    Property = Struct ? Head(Struct) : nullptr;
    SkipEmpty();
  }
  explicit operator bool() const { return Property != nullptr; }
  void operator++();
  UProperty* operator*() const { return Property; }
  UProperty* operator->() const { return Property; }

private:
  void SkipEmpty() {
    // At the end of one struct's run continue with its parent; a function's
    // construction run ends with its own.
    while (Struct && (!Property || (Chain == LINK_Constructor && !(PropertyFlagsOf(Property) & CPF_NeedCtorLink)))) {
      if (Chain == LINK_Constructor && (Struct->GetClass()->ClassFlags & CLASS_IsAUFunction)) {
        Struct = nullptr;
        Property = nullptr;
        return;
      }
      Struct = Struct->GetInheritanceSuper();
      Property = Struct ? Head(Struct) : nullptr;
    }
    if (!Struct)
      Property = nullptr;
  }
  UProperty* Head(UStruct* S) const {
    switch (Chain) {
      case LINK_Reference:
        return S->ReferenceLink;
      case LINK_Constructor:
        return S->ConstructorLink;
      default:
        return S->PropertyLink;
    }
  }
  // UProperty is complete only in Property.h, which defines these two.
  static DWORD PropertyFlagsOf(UProperty* Property);
  UStruct* Struct;
  UProperty* Property;
  ELinkChain Chain;
};

// Every property of a struct's link chains, own first then inherited.
struct PropertyLinkIterator : FLinkIterator {
  explicit PropertyLinkIterator(UStruct* S) : FLinkIterator(S, LINK_Property) {}
};
struct ReferenceLinkIterator : FLinkIterator {
  explicit ReferenceLinkIterator(UStruct* S) : FLinkIterator(S, LINK_Reference) {}
};
// Properties that need construction work: the ConstructorLink run while the
// property needs it, then the parent's; a function ends with its own run.
struct ConstructorLinkIterator : FLinkIterator {
  explicit ConstructorLinkIterator(UStruct* S) : FLinkIterator(S, LINK_Constructor) {}
};

// Counts the links of every struct (from 1, never 0 once shifted left by one):
// a link may change any struct's chains and so any class's constructor walk.
extern DWORD GStructLinkGeneration;

inline bool UClass::HasConstructorLinks() {
  const DWORD Current = GStructLinkGeneration << 1;
  if ((ConstructorWalkMark & ~1u) == Current)
    return (ConstructorWalkMark & 1u) != 0;
  return UpdateConstructorWalkMark();
}

// Compares the native layout of a class (offsets given by its native property
// declarations and its C++ size) with what a full Link computes, keeping the
// class as it was. On a difference returns false and describes the first one.
UBOOL VerifyNativeLayout(UClass* Class, FString* Error);

// Localized values of a struct's properties (and of nested structs, with
// dotted keys) from the localisation file IntName, section SectionName.
void LoadLocalizedStruct(UStruct* Struct, const TCHAR* IntName, const TCHAR* SectionName, const TCHAR* KeyPrefix,
                         BYTE* Data);
void LoadLocalizedProp(UProperty* Prop, const TCHAR* IntName, const TCHAR* SectionName, const TCHAR* KeyPrefix,
                       BYTE* Data);

// The properties (whose header ends with the link iterator's inline bodies,
// which need the whole UProperty) and the object templates come with this header.
#include "Core/Object/Property.h"
#include "Core/Object/ObjectTemplates.h"

template <class T, DWORD Tag>
inline bool TFieldIterator<T, Tag>::Matches(UField* F) const {
  if constexpr (Tag != 0)
    return (F->GetClass()->ClassFlags & Tag) != 0;
  else
    return F->IsA(T::StaticClass());
}
