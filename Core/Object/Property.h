// Properties: the base class and every kind. The scalar kinds (byte, int,
// short, bool, float) are implemented in PropertyScalar.cpp, object, class,
// name, string and delegate properties in PropertyReference.cpp, and the
// container kinds (dynamic array, fixed array, map, struct) in
// PropertyContainer.cpp.
#pragma once

#include "Core/Object/Class.h"

// Marker of the native property constructors.
enum ECppProperty { EC_CppProperty };

// One member of a struct's property block.
class UProperty : public UField {
  DECLARE_ABSTRACT_CLASS(UProperty, UField, CLASS_Abstract | CLASS_IsAUProperty, "Core")
  DECLARE_WITHIN(UField)

public:
  _WORD ArrayCount;
  _WORD ElementSize;
  _WORD PropertyFlags;
  _WORD Offset;
  UProperty* LinkNext;
  // Set when the property is linked: the bytes of its whole value when copying
  // it is a plain copy of them (1, 2, 4 or 8), else 0 (copies go through
  // CopyCompleteValue). The script machine reads such variables in place.
  BYTE PlainCopySize;

  UProperty() : ArrayCount(1), LinkNext(nullptr), PlainCopySize(0) {}
  // A native property at a known offset; adds itself to its outer struct. The
  // category text is not kept.
  UProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags);

  void Serialize(FArchive& Ar) override;

  virtual void CleanupDestroyed(BYTE* Data) const {}
  virtual void Link(FArchive& Ar, UProperty* Prev) {}
  virtual UBOOL Identical(const void* A, const void* B) const = 0;
  virtual void ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL IsEvent, UBOOL IsStruct) const;
  virtual void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const = 0;
  virtual void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const = 0;
  virtual void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const = 0;
  virtual const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const = 0;
  virtual UBOOL ExportText(INT Index, FString& ValueStr, BYTE* Data, BYTE* Delta, DWORD PortFlags) const;
  virtual void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const;
  virtual void CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const;
  virtual void DestroyValue(void* Dest) const {}
  virtual UBOOL Port() const;
  virtual BYTE GetID() const;
  // Host: the alignment of one element in a property block.
  virtual INT GetMinAlignment() const { return 1; }

  UBOOL Matches(const void* A, const void* B, INT ArrayIndex) const {
    const INT Ofs = Offset + ArrayIndex * ElementSize;
    return Identical((BYTE*)A + Ofs, B ? (BYTE*)B + Ofs : nullptr);
  }
  UBOOL ShouldSerializeValue(FArchive& Ar) const;
  // True when the property's class is exactly one of the reference kinds.
  UBOOL IsReferenceProperty() const;
  // Places the property at the end of its outer struct with the given alignment
  // and element size. A property whose outer is not a struct (the inner
  // property of a container) is placed at offset 0.
  void LinkAligned(INT InElementSize, INT Alignment);
  // Where the property goes in its outer with that alignment: the outer
  // struct's current end rounded up, or 0 when the outer is not a struct.
  INT AlignedOuterOffset(INT Alignment);
  UStruct* GetOuterStruct() const { return (UStruct*)GetOuter(); }
  // Sets PlainCopySize from the property's kind and size.
  void UpdatePlainCopySize();
};

class UByteProperty : public UProperty {
  DECLARE_CLASS(UByteProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UEnum* Enum;

  UByteProperty() {}
  UByteProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags, UEnum* InEnum = nullptr)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), Enum(InEnum) {}

  void Serialize(FArchive& Ar) override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  void CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return 1; }
};

class UIntProperty : public UProperty {
  DECLARE_CLASS(UIntProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UIntProperty() {}
  UIntProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags) {}

  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return 4; }
};

class UShortProperty : public UProperty {
  DECLARE_CLASS(UShortProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UShortProperty() {}
  UShortProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags) {}

  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return 2; }
};

// One bit of a 32-bit word. Native code declares the word as a DWORD member and
// names its bits with mask constants (the first declared bool 0x80000000).
class UBoolProperty : public UProperty {
  DECLARE_CLASS(UBoolProperty, UProperty, CLASS_IsAUProperty | CLASS_IsAUBoolProperty, "Core")

public:
  DWORD BitMask;

  UBoolProperty() {}
  UBoolProperty(ECppProperty, INT InOffset, DWORD InBitMask, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), BitMask(InBitMask) {}

  void Serialize(FArchive& Ar) override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL IsEvent, UBOOL IsStruct) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return 4; }
};

class UFloatProperty : public UProperty {
  DECLARE_CLASS(UFloatProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UFloatProperty() {}
  UFloatProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags) {}

  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return 4; }
};

// A reference to an object of PropertyClass (or of a class derived from it).
// On this host the value is the host's 8-byte pointer; a stored reference is
// whatever the archive makes of it (the linkers map objects to table indices).
class UObjectProperty : public UProperty {
  DECLARE_CLASS(UObjectProperty, UProperty, CLASS_IsAUProperty | CLASS_IsAUObjectProperty, "Core")

public:
  UClass* PropertyClass;

  UObjectProperty() {}
  UObjectProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags, UClass* InClass)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), PropertyClass(InClass) {}

  void Serialize(FArchive& Ar) override;
  void CleanupDestroyed(BYTE* Data) const override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  // With construction work and an owner, each non-null source object is
  // duplicated for the owner (instanced sub-objects); otherwise pointers are copied.
  void CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return alignof(UObject*); }

protected:
  // The object import; with CheckClass the object found must be of PropertyClass.
  const TCHAR* ImportObject(const TCHAR* Buffer, BYTE* Data, UBOOL CheckClass) const;
};

// A reference to a class that is MetaClass or derives from it.
class UClassProperty : public UObjectProperty {
  DECLARE_CLASS(UClassProperty, UObjectProperty, 0, "Core")

public:
  UClass* MetaClass;

  UClassProperty() {}
  UClassProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags, UClass* InMetaClass);

  void Serialize(FArchive& Ar) override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  // Class references are tagged as object references.
  BYTE GetID() const override { return NAME_ObjectProperty; }
};

class UNameProperty : public UProperty {
  DECLARE_CLASS(UNameProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UNameProperty() {}
  UNameProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags) {}

  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return alignof(FName); }
};

// A dynamic string. Native members that take their value from the class
// defaults must not be emptied by their constructor.
class UStrProperty : public UProperty {
  DECLARE_CLASS(UStrProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UStrProperty() {}
  UStrProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags) {}

  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL IsEvent, UBOOL IsStruct) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  // Frees every element's text and leaves each string empty.
  void DestroyValue(void* Dest) const override;
  INT GetMinAlignment() const override { return alignof(FString); }
};

// An object and the name of a function to call on it (FScriptDelegate).
// Delegate properties are named "__" + function name + "__Delegate".
class UDelegateProperty : public UProperty {
  DECLARE_CLASS(UDelegateProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UFunction* Function;

  UDelegateProperty() {}
  UDelegateProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags, UFunction* InFunction)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), Function(InFunction) {}

  void Serialize(FArchive& Ar) override;
  void CleanupDestroyed(BYTE* Data) const override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  // With an owner, a delegate bound to a class the owner is an instance of is
  // bound to the owner.
  void CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  INT GetMinAlignment() const override { return alignof(FScriptDelegate); }
};

// A dynamic array (16-bit count, at most 65504 elements) whose elements Inner
// describes. Inner's outer is the array property, so it links at offset 0.
class UArrayProperty : public UProperty {
  DECLARE_CLASS(UArrayProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UProperty* Inner;

  UArrayProperty() {}
  UArrayProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), Inner(nullptr) {}

  void Serialize(FArchive& Ar) override;
  // A native array declaration constructs its inner property inside it.
  void AddCppProperty(UProperty* Property) override { Inner = Property; }
  void CleanupDestroyed(BYTE* Data) const override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopyCompleteValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  void DestroyValue(void* Dest) const override;
  INT GetMinAlignment() const override;
};

// Count elements of Inner stored in place, back to back.
class UFixedArrayProperty : public UProperty {
  DECLARE_CLASS(UFixedArrayProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UProperty* Inner;
  INT Count;

  UFixedArrayProperty() {}
  UFixedArrayProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), Inner(nullptr), Count(0) {}

  void Serialize(FArchive& Ar) override;
  void CleanupDestroyed(BYTE* Data) const override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  void DestroyValue(void* Dest) const override;
  INT GetMinAlignment() const override { return Inner ? Inner->GetMinAlignment() : 1; }
};

// A hash map from Key to Value. Declared but inert: the reflection layer never
// stores, prints, copies or frees map values.
class UMapProperty : public UProperty {
  DECLARE_CLASS(UMapProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UProperty* Key;
  UProperty* Value;

  UMapProperty() {}
  UMapProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), Key(nullptr), Value(nullptr) {}

  void Serialize(FArchive& Ar) override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override { return 1; }
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Item, INT MaxReadBytes) const override {}
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override {}
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override { return Buffer; }
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override {}
  void DestroyValue(void* Dest) const override {}
  INT GetMinAlignment() const override;
};

// A struct value laid out by Struct. On this host the value is aligned as the
// struct's block is (its most aligned member), as the compiler places it.
class UStructProperty : public UProperty {
  DECLARE_CLASS(UStructProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UStruct* Struct;

  UStructProperty() {}
  UStructProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags, UStruct* InStruct)
      : UProperty(EC_CppProperty, InOffset, InCategory, InFlags), Struct(InStruct) {}

  void Serialize(FArchive& Ar) override;
  void CleanupDestroyed(BYTE* Data) const override;
  void Link(FArchive& Ar, UProperty* Prev) override;
  UBOOL Identical(const void* A, const void* B) const override;
  void ExportCppItem(FOutputDevice& Out, UBOOL IsEventOrStruct = 0) const override;
  void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;
  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override;
  const TCHAR* ImportText(const TCHAR* Buffer, BYTE* Data, DWORD PortFlags) const override;
  void CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot = nullptr) const override;
  void DestroyValue(void* Dest) const override;
  INT GetMinAlignment() const override;
};

// The link iterator's inline bodies (Class.h), here where UProperty is whole: a
// source may include this header or Class.h first.
inline DWORD FLinkIterator::PropertyFlagsOf(UProperty* Property) { return Property->PropertyFlags; }

inline void FLinkIterator::operator++() {
  Property = Property->LinkNext;
  SkipEmpty();
}
