// Properties: the base class and the scalar kinds (byte, int, short, bool,
// float), and the other kinds' classes, whose value operations come with their
// own files.
#pragma once

#include "Class.h"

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

  UProperty() : ArrayCount(1), LinkNext(nullptr) {}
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
  // and element size.
  void LinkAligned(INT InElementSize, INT Alignment);
  UStruct* GetOuterStruct() const { return (UStruct*)GetOuter(); }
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

// The remaining kinds are registered now; their layout and value operations
// arrive with the reference, container and struct properties. Until then they
// are abstract in C++ and no instance of them is made.
class UObjectProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UObjectProperty, UProperty, CLASS_IsAUProperty | CLASS_IsAUObjectProperty, "Core")

public:
  UClass* PropertyClass;
};

class UClassProperty : public UObjectProperty {
  DECLARE_ABSTRACT_CLASS(UClassProperty, UObjectProperty, 0, "Core")

public:
  UClass* MetaClass;
};

class UNameProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UNameProperty, UProperty, CLASS_IsAUProperty, "Core")
};

class UStrProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UStrProperty, UProperty, CLASS_IsAUProperty, "Core")
};

class UDelegateProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UDelegateProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UFunction* Function;
};

class UArrayProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UArrayProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UProperty* Inner;
};

class UFixedArrayProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UFixedArrayProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UProperty* Inner;
  INT Count;
};

class UMapProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UMapProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UProperty* Key;
  UProperty* Value;
};

class UStructProperty : public UProperty {
  DECLARE_ABSTRACT_CLASS(UStructProperty, UProperty, CLASS_IsAUProperty, "Core")

public:
  UStruct* Struct;
};
