// Builds script bytecode by hand, token by token, and writes it in its two forms:
//
// - the in-memory form that the script machine runs: numbers in the host's
//   order, an object operand as a 4-byte handle (object index + 1, 0 for null),
//   a name operand as its 4-byte index in the global name table;
// - the package form that a struct stores: numbers little-endian, object and
//   name operands as compact indices (object references and indices into the
//   package's name table), which are 1 to 5 bytes long below licensee version 33.
//
// Code offsets (labels, jumps, skips, case links, iterator ends, label tables)
// always count bytes of the in-memory form, where every object and name operand
// is 4 bytes; the package form carries the same offset values even where its
// own operands are shorter, exactly as the loader converts them.
//
//   FScriptAssembler A;
//   A.Label("Loop")
//    .JumpIfNot("End").NativeCall(154).LocalVariable(Count).IntConst(10).EndParms()
//    .NativeCall(165).LocalVariable(Count).EndParms()
//    .Jump("Loop")
//    .Label("End").Return().Nothing();
//   std::vector<BYTE> Code = A.MemoryForm();
//
// Misuse (an undefined or duplicate label, an offset beyond 16 bits, an operand
// that the requested form cannot express) aborts with a message.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/CoreTypes.h"
#include "Tools/ScriptKit/PackageRef.h"
#include "Core/Script/ScriptTokens.h"

class FArchive;
class FPackageBuilder;

// An object operand: its in-memory handle, its package reference, or both. The
// default is null in both forms; a handle 0 or a reference 0 is null too.
struct FScriptObject {
  DWORD Handle = 0;
  INT PackageRef = 0;
  bool HasHandle = false;
  bool HasPackageRef = false;

  FScriptObject() = default;
  FScriptObject(DWORD InHandle) : Handle(InHandle), HasHandle(true) {}
  FScriptObject(FPackageRef Ref) : PackageRef(Ref.Value), HasPackageRef(true) {}
  FScriptObject(DWORD InHandle, FPackageRef Ref)
      : Handle(InHandle), PackageRef(Ref.Value), HasHandle(true), HasPackageRef(true) {}
};

// A name operand: its text (mapped to the package's name table in the package
// form), its index in the global name table (the in-memory form), or both.
struct FScriptName {
  std::string Text;
  INT Index = -1;
  bool HasText = false;

  FScriptName(const char* InText) : Text(InText), HasText(true) {}
  FScriptName(const char* InText, INT InIndex) : Text(InText), Index(InIndex), HasText(true) {}
  static FScriptName FromIndex(INT InIndex) {
    FScriptName N("");
    N.HasText = false;
    N.Index = InIndex;
    return N;
  }
};

// Supplies what an operand lacks for the form being written. Each function is
// consulted only when needed; a missing one makes that operand an error.
struct FScriptResolver {
  std::function<DWORD(INT PackageRef)> Handle;         // in-memory form of an object given by reference
  std::function<INT(const char* Text)> NameIndex;       // in-memory form of a name given by text
  std::function<INT(DWORD Handle)> PackageRef;          // package form of an object given by handle
  std::function<std::string(INT Index)> NameText;       // package form of a name given by index
};

class FScriptAssembler {
public:
  // Raw operands.
  FScriptAssembler& Token(BYTE Token) { return Byte(Token); }
  FScriptAssembler& Byte(BYTE V);
  FScriptAssembler& Word(_WORD V);
  FScriptAssembler& Int(INT V);
  FScriptAssembler& Float(FLOAT V);
  FScriptAssembler& Object(const FScriptObject& V);
  FScriptAssembler& Name(const FScriptName& V);
  FScriptAssembler& Text(const char* V);                 // the bytes and a zero byte
  FScriptAssembler& WideText(const std::u16string& V);   // the units and a zero unit

  // Labels: a label is a code offset; it may be used before it is defined.
  FScriptAssembler& Label(const char* Name);
  FScriptAssembler& LabelWord(const char* Name);  // word: the label's offset
  FScriptAssembler& LabelInt(const char* Name);   // int: the label's offset
  // Word: the distance from the end of this word plus Extra bytes to the label.
  FScriptAssembler& SkipWord(const char* Name, INT Extra = 0);
  INT Offset() const { return CodeSize; }
  // -1 while the label is not defined.
  INT LabelOffset(const char* Name) const;

  // Variables.
  FScriptAssembler& LocalVariable(const FScriptObject& Property) { return Token(EX_LocalVariable).Object(Property); }
  FScriptAssembler& InstanceVariable(const FScriptObject& Property) { return Token(EX_InstanceVariable).Object(Property); }
  FScriptAssembler& DefaultVariable(const FScriptObject& Property) { return Token(EX_DefaultVariable).Object(Property); }
  FScriptAssembler& NativeParm(const FScriptObject& Property) { return Token(EX_NativeParm).Object(Property); }
  FScriptAssembler& NotForConsoleInstanceVariable(const FScriptObject& Property) { return Token(EX_NotForConsoleInstanceVariable).Object(Property); }
  FScriptAssembler& NotForConsoleDefaultVariable(const FScriptObject& Property) { return Token(EX_NotForConsoleDefaultVariable).Object(Property); }
  FScriptAssembler& BoolVariable() { return Token(EX_BoolVariable); }  // then the variable token
  FScriptAssembler& StructMember(const FScriptObject& Property) { return Token(EX_StructMember).Object(Property); }  // then the struct
  FScriptAssembler& ArrayElement() { return Token(EX_ArrayElement); }     // then index, array
  FScriptAssembler& DynArrayElement() { return Token(EX_DynArrayElement); }  // then index, array
  FScriptAssembler& DynArrayLength() { return Token(EX_DynArrayLength); }   // then the array
  FScriptAssembler& DynArrayInsert() { return Token(EX_DynArrayInsert); }   // then array, index, count
  FScriptAssembler& DynArrayRemove() { return Token(EX_DynArrayRemove); }
  FScriptAssembler& DynArrayRemoveKeepSlack() { return Token(EX_DynArrayRemoveKeepSlack); }

  // Statements and control flow.
  FScriptAssembler& Return() { return Token(EX_Return); }  // then the value (Nothing() for none)
  FScriptAssembler& Let() { return Token(EX_Let); }     // then target, value
  FScriptAssembler& LetBool() { return Token(EX_LetBool); }
  FScriptAssembler& LetDelegate() { return Token(EX_LetDelegate); }
  FScriptAssembler& Jump(const char* Label) { return Token(EX_Jump).LabelWord(Label); }
  FScriptAssembler& JumpIfNot(const char* Label) { return Token(EX_JumpIfNot).LabelWord(Label); }  // then the condition
  FScriptAssembler& Switch(BYTE ValueSize) { return Token(EX_Switch).Byte(ValueSize); }  // then the value, the cases
  FScriptAssembler& Case(const char* NextCase) { return Token(EX_Case).LabelWord(NextCase); }  // then the case value
  FScriptAssembler& DefaultCase() { return Token(EX_Case).Word(SCRIPT_DEFAULT_CASE); }
  FScriptAssembler& Stop() { return Token(EX_Stop); }
  FScriptAssembler& Assert(_WORD Line) { return Token(EX_Assert).Word(Line); }  // then the condition
  FScriptAssembler& Nothing() { return Token(EX_Nothing); }
  FScriptAssembler& GotoLabel() { return Token(EX_GotoLabel); }  // then the label name expression
  FScriptAssembler& EatString() { return Token(EX_EatString); }  // then the string
  FScriptAssembler& Self() { return Token(EX_Self); }
  // Skip token of the short-circuit operators: the word counts from its own end
  // to the label (past the second operand and its end of parameters).
  FScriptAssembler& Skip(const char* End) { return Token(EX_Skip).SkipWord(End); }
  // Context tokens: then the object (or class) expression, ContextSkip(), the
  // expression evaluated in that context, and the label.
  FScriptAssembler& Context() { return Token(EX_Context); }
  FScriptAssembler& ClassContext() { return Token(EX_ClassContext); }
  // Skip word (counted from after the size byte to the label) and result size.
  FScriptAssembler& ContextSkip(const char* End, BYTE ResultSize) { return SkipWord(End, 1).Byte(ResultSize); }
  // The label table of state code: for each entry its label name and the
  // assembler label giving its offset, then the end entry (name None).
  FScriptAssembler& LabelTable(std::initializer_list<std::pair<FScriptName, const char*>> Entries,
                               INT EndOffset = 0xFFFF);

  // Calls. After the arguments: EndParms(), optionally DebugInfo().
  FScriptAssembler& VirtualFunction(const FScriptName& Function) { return Token(EX_VirtualFunction).Name(Function); }
  FScriptAssembler& FinalFunction(const FScriptObject& Function) { return Token(EX_FinalFunction).Object(Function); }
  FScriptAssembler& GlobalFunction(const FScriptName& Function) { return Token(EX_GlobalFunction).Name(Function); }
  FScriptAssembler& DelegateFunction(const FScriptObject& Property, const FScriptName& Function) {
    return Token(EX_DelegateFunction).Object(Property).Name(Function);
  }
  // One byte for natives 0x70 to 0xFF, else the extended form (0x60 + high bits,
  // low byte) for numbers up to 4095.
  FScriptAssembler& NativeCall(INT Native);
  // Always the extended form, whatever the number (0 to 4095).
  FScriptAssembler& ExtendedNativeCall(INT Native);
  FScriptAssembler& EndParms() { return Token(EX_EndFunctionParms); }
  FScriptAssembler& DebugInfo(INT Line, INT Position, const char* OpName, INT Version = SCRIPT_DEBUG_INFO_VERSION) {
    return Token(EX_DebugInfo).Int(Version).Int(Line).Int(Position).Text(OpName);
  }

  // Constants.
  FScriptAssembler& IntConst(INT V) { return Token(EX_IntConst).Int(V); }
  FScriptAssembler& FloatConst(FLOAT V) { return Token(EX_FloatConst).Float(V); }
  FScriptAssembler& StringConst(const char* V) { return Token(EX_StringConst).Text(V); }
  FScriptAssembler& UnicodeStringConst(const std::u16string& V) { return Token(EX_UnicodeStringConst).WideText(V); }
  FScriptAssembler& ObjectConst(const FScriptObject& V) { return Token(EX_ObjectConst).Object(V); }
  FScriptAssembler& NameConst(const FScriptName& V) { return Token(EX_NameConst).Name(V); }
  FScriptAssembler& RotationConst(INT Pitch, INT Yaw, INT Roll) { return Token(EX_RotationConst).Int(Pitch).Int(Yaw).Int(Roll); }
  FScriptAssembler& VectorConst(FLOAT X, FLOAT Y, FLOAT Z) { return Token(EX_VectorConst).Float(X).Float(Y).Float(Z); }
  FScriptAssembler& ByteConst(BYTE V) { return Token(EX_ByteConst).Byte(V); }
  FScriptAssembler& IntConstByte(BYTE V) { return Token(EX_IntConstByte).Byte(V); }
  FScriptAssembler& IntZero() { return Token(EX_IntZero); }
  FScriptAssembler& IntOne() { return Token(EX_IntOne); }
  FScriptAssembler& True() { return Token(EX_True); }
  FScriptAssembler& False() { return Token(EX_False); }
  FScriptAssembler& NoObject() { return Token(EX_NoObject); }
  FScriptAssembler& DelegateProperty(const FScriptName& Function) { return Token(EX_DelegateProperty).Name(Function); }

  // Casts, objects, iterators.
  FScriptAssembler& PrimitiveCast(BYTE Code) { return Token(EX_PrimitiveCast).Byte(Code); }  // then the operand
  FScriptAssembler& DynamicCast(const FScriptObject& Class) { return Token(EX_DynamicCast).Object(Class); }
  FScriptAssembler& MetaCast(const FScriptObject& Class) { return Token(EX_MetaCast).Object(Class); }
  FScriptAssembler& StructCmpEq(const FScriptObject& Struct) { return Token(EX_StructCmpEq).Object(Struct); }
  FScriptAssembler& StructCmpNe(const FScriptObject& Struct) { return Token(EX_StructCmpNe).Object(Struct); }
  FScriptAssembler& New() { return Token(EX_New); }  // then outer, name, flags, class
  // Then the iterator native's call and IteratorEnd().
  FScriptAssembler& Iterator() { return Token(EX_Iterator); }
  FScriptAssembler& IteratorEnd(const char* Label) { return LabelWord(Label); }
  FScriptAssembler& IteratorExit() { return Token(EX_IteratorExit); }
  FScriptAssembler& IteratorNext() { return Token(EX_IteratorNext); }

  // Bytes of the in-memory form.
  INT Size() const { return CodeSize; }
  std::vector<BYTE> MemoryForm(const FScriptResolver* Resolver = nullptr) const;
  // The package form for Package's licensee version; names enter its name table.
  std::vector<BYTE> PackageForm(FPackageBuilder& Package, const FScriptResolver* Resolver = nullptr) const;
  // The package form into any saving archive (its licensee version decides the
  // form of compact indices); PackageNameIndex maps a name's text to its index.
  void WritePackageForm(FArchive& Ar, const std::function<INT(const char*)>& PackageNameIndex,
                        const FScriptResolver* Resolver = nullptr) const;

private:
  enum class EKind : BYTE { Byte, Word, Int, Float, Object, Name, Text, WideText, LabelWord, LabelInt, SkipWord };
  struct FPiece {
    explicit FPiece(EKind InKind) : Kind(InKind) {}
    EKind Kind;
    INT Offset = 0;  // in-memory code offset
    DWORD Bits = 0;  // byte, word, int and float values
    FScriptObject Obj;
    FScriptName NameOp{""};
    std::string Text;
    std::u16string Wide;
    std::string Label;
    INT From = 0;  // skip words: the offset the distance counts from
  };

  FScriptAssembler& Add(FPiece&& Piece, INT MemorySize);
  INT ResolveLabel(const FPiece& Piece) const;
  void Write(FArchive& Ar, bool Package, const std::function<INT(const char*)>* PackageNameIndex,
             const FScriptResolver* Resolver) const;

  std::vector<FPiece> Pieces;
  std::vector<std::pair<std::string, INT>> Labels;
  INT CodeSize = 0;
};
