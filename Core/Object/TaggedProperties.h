// Tagged property lists: the stored form of every property block in a package
// (class defaults, the properties of each object, struct values other than
// vectors, rotators and colors). Each value travels behind a tag with its
// property's name, type, size and element index, and the list ends with the
// name "None"; UStruct::SerializeTaggedProperties reads and writes whole lists.
//
// Tag wire format (names and object references through the archive, so
// package indices in a package; sizes through the byte-order rule):
//   Name         "None" ends the list and nothing follows it
//   Info         one byte: bits 0-3 type (0 stands for 16), bits 4-6 size code
//                (1, 2, 4, 12, 16 bytes, or the size in 1, 2 or 4 following
//                bytes), bit 7 the value of a bool, else "an index follows"
//   StructName   only for type 10
//   Size         only for size codes 5 to 7
//   ArrayIndex   only when bit 7 is set and the type is not 3: 1, 2 or 4
//                bytes, most significant first, whatever the archive's order
//   value        Size bytes (none for a bool)
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/PropertyTagFormat.h"

class UProperty;

struct FPropertyTag {
  BYTE Type = 0;
  BYTE Info = 0;
  FName Name = NAME_None;
  FName StructName = NAME_None;
  INT Size = 0;
  INT ArrayIndex = 0;

  // An empty tag, to be read.
  FPropertyTag() {}
  // The tag for writing element InIndex of Property, whose value is at Value;
  // the size is measured by serializing the value into a counter that maps
  // names and objects as InSaveAr does.
  FPropertyTag(FArchive& InSaveAr, UProperty* Property, INT InIndex, BYTE* Value);

  // Reads or writes one tag. A read tag with a negative size sets the
  // archive's error flag.
  friend FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag);

  // The value of one element: a bool (exactly UBoolProperty) takes its value
  // from the info byte when loading and writes nothing; every other property
  // serializes the item.
  void SerializeTaggedProperty(FArchive& Ar, UProperty* Property, BYTE* Value, INT MaxReadBytes) const;

  // Counts the bytes a save would write instead of writing them. Names and
  // object references count as the compact indices the real archive maps them to.
  class FArchiveCountSize : public FArchive {
  public:
    explicit FArchiveCountSize(FArchive& InSaveAr);
    INT Size() const { return Num; }
    void Serialize(void* V, INT Length) override { Num += Length; }
    FArchive& operator<<(FName& Name) override;
    FArchive& operator<<(UObject*& Object) override;
    INT MapName(FName* Name) override { return SaveAr.MapName(Name); }
    INT MapObject(UObject* Object) override { return SaveAr.MapObject(Object); }
    using FArchive::operator<<;

  private:
    INT Num = 0;
    FArchive& SaveAr;
  };
};
