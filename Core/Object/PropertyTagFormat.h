// The stored form of a property tag's info byte, shared by the object system
// (TaggedProperties.h) and the package-writing tools: the type numbers and the
// size codes.
//
// Info byte: bits 0-3 the type (0 stands for PTT_Short), bits 4-6 the size code,
// bit 7 the value of a bool, else "an element index follows".
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Type numbers of tags: the index of the property class's name among the
// built-in names (UProperty::GetID); class references are tagged as objects.
enum EPropertyTagType : BYTE {
  PTT_Byte = 1,
  PTT_Int = 2,
  PTT_Bool = 3,
  PTT_Float = 4,
  PTT_Object = 5,  // object and class references
  PTT_Name = 6,
  PTT_Delegate = 7,
  PTT_Array = 9,
  PTT_Struct = 10,
  PTT_Str = 13,
  PTT_Map = 14,
  PTT_FixedArray = 15,
  PTT_Short = 16,  // stored as 0 in the info byte
};

enum : BYTE {
  PROPTAG_TypeMask = 0x0F,
  PROPTAG_SizeShift = 4,
  PROPTAG_SizeMask = 0x07,   // after the shift
  PROPTAG_IndexOrBool = 0x80,
};

// Size codes: five fixed sizes, then the size in the 1, 2 or 4 bytes that follow.
enum EPropertyTagSize : BYTE {
  PTS_Size1 = 0,
  PTS_Size2 = 1,
  PTS_Size4 = 2,
  PTS_Size12 = 3,
  PTS_Size16 = 4,
  PTS_SizeInByte = 5,
  PTS_SizeInWord = 6,
  PTS_SizeInInt = 7,
};

// The size code a value of Size bytes is stored with.
constexpr BYTE PropertyTagSizeCode(INT Size) {
  switch (Size) {
    case 1: return PTS_Size1;
    case 2: return PTS_Size2;
    case 4: return PTS_Size4;
    case 12: return PTS_Size12;
    case 16: return PTS_Size16;
    default: return Size >= 0 && Size <= 0xFF ? PTS_SizeInByte : Size >= 0 && Size <= 0xFFFF ? PTS_SizeInWord : PTS_SizeInInt;
  }
}

// The size a fixed size code stands for; 0 for the codes whose size follows.
constexpr INT PropertyTagFixedSize(BYTE SizeCode) {
  switch (SizeCode) {
    case PTS_Size1: return 1;
    case PTS_Size2: return 2;
    case PTS_Size4: return 4;
    case PTS_Size12: return 12;
    case PTS_Size16: return 16;
    default: return 0;
  }
}
