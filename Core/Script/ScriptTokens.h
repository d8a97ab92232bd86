// The expression tokens of script bytecode and the conversion codes of the
// primitive cast token. A token byte is also an index into the native table, so
// these numbers are part of the package format.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Operands, in stream order (object and name operands are 4 bytes in memory,
// compact indices in a package; "args" are parameter expressions up to
// EX_EndFunctionParms, then an optional EX_DebugInfo record of version 100):
enum EExprToken : BYTE {
  EX_LocalVariable = 0x00,        // object (property)
  EX_InstanceVariable = 0x01,     // object (property)
  EX_DefaultVariable = 0x02,      // object (property)
  EX_Return = 0x04,               // expr
  EX_Switch = 0x05,               // byte (value size, 0 = string), expr, then the cases
  EX_Jump = 0x06,                 // word (code offset)
  EX_JumpIfNot = 0x07,            // word (code offset), expr
  EX_Stop = 0x08,                 //
  EX_Assert = 0x09,               // word (line), expr
  EX_Case = 0x0A,                 // word (next-case offset); expr unless the word is 0xFFFF
  EX_Nothing = 0x0B,              //
  EX_LabelTable = 0x0C,           // repeated name, int (code offset); ends after the name "None"
  EX_GotoLabel = 0x0D,            // expr
  EX_EatString = 0x0E,            // expr
  EX_Let = 0x0F,                  // expr, expr
  EX_DynArrayElement = 0x10,      // expr (index), expr (array)
  EX_New = 0x11,                  // expr, expr, expr, expr
  EX_ClassContext = 0x12,         // expr, word (skip), byte (result size), expr
  EX_MetaCast = 0x13,             // object (class), expr
  EX_LetBool = 0x14,              // expr, expr
  EX_EndFunctionParms = 0x16,     //
  EX_Self = 0x17,                 //
  EX_Skip = 0x18,                 // word (skip), expr
  EX_Context = 0x19,              // expr, word (skip), byte (result size), expr
  EX_ArrayElement = 0x1A,         // expr (index), expr (array)
  EX_VirtualFunction = 0x1B,      // name, args
  EX_FinalFunction = 0x1C,        // object (function), args
  EX_IntConst = 0x1D,             // int
  EX_FloatConst = 0x1E,           // float
  EX_StringConst = 0x1F,          // text
  EX_ObjectConst = 0x20,          // object
  EX_NameConst = 0x21,            // name
  EX_RotationConst = 0x22,        // int, int, int
  EX_VectorConst = 0x23,          // float, float, float
  EX_ByteConst = 0x24,            // byte
  EX_IntZero = 0x25,              //
  EX_IntOne = 0x26,               //
  EX_True = 0x27,                 //
  EX_False = 0x28,                //
  EX_NativeParm = 0x29,           // object (property)
  EX_NoObject = 0x2A,             //
  EX_IntConstByte = 0x2C,         // byte
  EX_BoolVariable = 0x2D,         // (a variable token follows)
  EX_DynamicCast = 0x2E,          // object (class), expr
  EX_Iterator = 0x2F,             // expr, word (end offset)
  EX_IteratorExit = 0x30,         // (read by iterator natives)
  EX_IteratorNext = 0x31,         // (read by iterator natives)
  EX_StructCmpEq = 0x32,          // object (struct), expr, expr
  EX_StructCmpNe = 0x33,          // object (struct), expr, expr
  EX_UnicodeStringConst = 0x34,   // wide text
  EX_StructMember = 0x36,         // object (property), expr
  EX_DynArrayLength = 0x37,       // expr
  EX_GlobalFunction = 0x38,       // name, args
  EX_PrimitiveCast = 0x39,        // byte (conversion code), expr
  EX_DynArrayInsert = 0x40,       // expr, expr, expr
  EX_DynArrayRemove = 0x41,       // expr, expr, expr
  EX_DebugInfo = 0x42,            // int (version), int (line), int (position), text
  EX_DelegateFunction = 0x43,     // object (delegate property), name, args
  EX_DelegateProperty = 0x44,     // name
  EX_LetDelegate = 0x45,          // expr, expr
  EX_DynArrayRemoveKeepSlack = 0x46,         // expr, expr, expr
  EX_NotForConsoleInstanceVariable = 0x47,   // object (property)
  EX_NotForConsoleDefaultVariable = 0x48,    // object (property)

  // 0x49 to 0x5F carry no operands. 0x60 to 0x6F call native (token - 0x60) * 256
  // + the next byte; 0x70 to 0xFF call the native numbered by the byte. Both are
  // followed by args.
  EX_ExtendedNative = 0x60,
  EX_FirstNative = 0x70,
};

// Version word of every debug-information record that belongs to a call.
enum { SCRIPT_DEBUG_INFO_VERSION = 100 };
// Next-case offset of the default case of a switch.
enum { SCRIPT_DEFAULT_CASE = 0xFFFF };
// Native numbers reachable by the two call forms.
enum { SCRIPT_MAX_NATIVES = 4096 };

// The byte after EX_PrimitiveCast: an index into the conversion table.
enum ECastToken : BYTE {
  CST_RotatorToVector = 0x39,
  CST_ByteToInt = 0x3A,
  CST_ByteToBool = 0x3B,
  CST_ByteToFloat = 0x3C,
  CST_IntToByte = 0x3D,
  CST_IntToBool = 0x3E,
  CST_IntToFloat = 0x3F,
  CST_BoolToByte = 0x40,
  CST_BoolToInt = 0x41,
  CST_BoolToFloat = 0x42,
  CST_FloatToByte = 0x43,
  CST_FloatToInt = 0x44,
  CST_FloatToBool = 0x45,
  CST_ObjectToBool = 0x47,
  CST_NameToBool = 0x48,
  CST_StringToByte = 0x49,
  CST_StringToInt = 0x4A,
  CST_StringToBool = 0x4B,
  CST_StringToFloat = 0x4C,
  CST_StringToVector = 0x4D,
  CST_StringToRotator = 0x4E,
  CST_VectorToBool = 0x4F,
  CST_VectorToRotator = 0x50,
  CST_RotatorToBool = 0x51,
  CST_ByteToString = 0x52,
  CST_IntToString = 0x53,
  CST_BoolToString = 0x54,
  CST_FloatToString = 0x55,
  CST_ObjectToString = 0x56,
  CST_NameToString = 0x57,
  CST_VectorToString = 0x58,
  CST_RotatorToString = 0x59,
};
