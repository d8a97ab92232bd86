// Conversion of script bytecode between its in-memory form and its package
// form, one expression at a time.
//
// In memory (UStruct::Script) numbers are in the host's order, an object operand
// is a 4-byte handle (object table index + 1, 0 for null; UObject::GetObjectHandle
// and GetHandleObject, shared with the interpreter) and a name operand is a
// 4-byte name index. Both are 4 bytes whatever the object or name, so every code
// offset (jumps, skips, case links, iterator ends, label tables) is the one the
// package carries. In a package, numbers are little-endian and objects and
// names go through the archive's reference and name serialization.
//
// The walk knows the shape of every token, not its meaning. Bytecode may come
// from untrusted files: every operand is checked against the bytes left in the
// script, a text ends at its zero byte or the script's end, and nesting is
// bounded; a stream that does not fit sets the archive's error flag and the
// walk stops there.
#include <cstring>

#include "Core/Foundation/Archive.h"
#include "Core/Object/BytecodeGrammar.h"
#include "Core/Object/Class.h"
#include "Core/Script/ScriptTokens.h"

namespace {

// Nesting far beyond any compiled expression; keeps a damaged stream of nested
// tokens from exhausting the stack.
constexpr INT MaxExprDepth = 1024;

class FExprWalker {
public:
  FExprWalker(TArray<BYTE>& InScript, FArchive& InAr, INT& InCodePos) : Script(InScript), Ar(InAr), CodePos(InCodePos) {}

  // One expression with its operands and nested expressions; returns its token.
  BYTE Expr() {
    if (Failed)
      return 0;
    if (Depth >= MaxExprDepth) {
      Fail();
      return 0;
    }
    Depth++;
    const BYTE Token = ExprBody();
    Depth--;
    return Token;
  }

  UBOOL HasFailed() const { return Failed; }

private:
  template <class TWalker>
  friend void ::WalkExprOperands(TWalker& W, BYTE Token);

  TArray<BYTE>& Script;
  FArchive& Ar;
  INT& CodePos;
  INT Depth = 0;
  UBOOL Failed = 0;

  void Fail() {
    Failed = 1;
    Ar.ArIsError = 1;
  }
  BYTE* At() { return Script.GetData() + CodePos; }
  // True when Bytes more bytes lie inside the script; otherwise the walk fails.
  UBOOL Need(INT Bytes) {
    if (Failed)
      return 0;
    if (CodePos < 0 || Bytes > Script.Num() - CodePos) {
      Fail();
      return 0;
    }
    return 1;
  }

  BYTE Byte() {
    if (!Need(1))
      return 0;
    Ar.Serialize(At(), 1);
    return Script(CodePos++);
  }
  _WORD Word() {
    if (!Need(2))
      return 0;
    Ar.ByteOrderSerialize(At(), 2);
    _WORD Value;
    memcpy(&Value, At(), 2);
    CodePos += 2;
    return Value;
  }
  // Ints and floats alike: four bytes in the archive's byte order.
  INT Int() {
    if (!Need(4))
      return 0;
    Ar.ByteOrderSerialize(At(), 4);
    INT Value;
    memcpy(&Value, At(), 4);
    CodePos += 4;
    return Value;
  }
  void Object() {
    if (!Need(4))
      return;
    FObjectHandle Handle = 0;
    if (!Ar.IsLoading())
      memcpy(&Handle, At(), 4);
    UObject* Obj = UObject::GetHandleObject(Handle);
    Ar << Obj;
    // A loaded reference becomes a handle; a reference that the archive
    // changed (the collector nulls eliminated objects) or a handle that no
    // longer names a live object is written back.
    const FObjectHandle NewHandle = UObject::GetObjectHandle(Obj);
    if (Ar.IsLoading() || NewHandle != Handle)
      memcpy(At(), &NewHandle, 4);
    CodePos += 4;
  }
  bool Walking() const { return !Failed; }
  // The variable a bool-variable token marks is walked as the next expression.
  void MarkedVariable() {}

  // Returns the name's index.
  INT Name() {
    if (!Need(4))
      return NAME_None;
    INT Index = NAME_None;
    if (!Ar.IsLoading())
      memcpy(&Index, At(), 4);
    // FName is one 32-bit index; it is built from the stored bytes as they are.
    FName N;
    memcpy(static_cast<void*>(&N), &Index, 4);
    Ar << N;
    const INT NewIndex = N.GetIndex();
    if (Ar.IsLoading() || NewIndex != Index)
      memcpy(At(), &NewIndex, 4);
    CodePos += 4;
    return NewIndex;
  }
  // Bytes up to and including a zero byte, never past the script's end.
  void Text() {
    if (Ar.IsLoading()) {
      while (Need(1)) {
        Ar.Serialize(At(), 1);
        if (Script(CodePos++) == 0)
          return;
      }
      return;
    }
    if (!Need(1))
      return;
    const void* Zero = memchr(At(), 0, (size_t)(Script.Num() - CodePos));
    if (!Zero) {
      Fail();
      return;
    }
    const INT Length = (INT)((const BYTE*)Zero - At()) + 1;
    Ar.Serialize(At(), Length);
    CodePos += Length;
  }
  // 16-bit units up to and including a zero unit.
  void WideText() {
    while (!Failed && Word() != 0) {
    }
  }

  // Parameter expressions up to and including the end-of-parameters token,
  // then a debug-info record of the current version, which belongs to the call.
  void Args() {
    while (!Failed && Expr() != EX_EndFunctionParms) {
    }
    DebugInfoLookAhead();
  }

  void DebugInfoLookAhead() {
    if (Failed || CodePos >= Script.Num())
      return;
    INT Version = -1;
    if (Ar.IsLoading()) {
      // The record is not in memory yet: read its token and version from the
      // archive, then go back.
      const INT SavedTell = Ar.Tell();
      if (SavedTell == INDEX_NONE) {
        Fail();
        return;
      }
      const INT SavedPos = CodePos;
      if (Byte() == EX_DebugInfo && Script.Num() - CodePos >= 4)
        Version = Int();
      CodePos = SavedPos;
      Ar.Seek(SavedTell);
    } else if (Script(CodePos) == EX_DebugInfo && Script.Num() - CodePos >= 5) {
      // In memory the record is already there; the archive sees only what the
      // walk then serializes.
      memcpy(&Version, At() + 1, 4);
    }
    if (!Failed && Version == SCRIPT_DEBUG_INFO_VERSION)
      Expr();
  }

  BYTE ExprBody() {
    const BYTE Token = Byte();
    if (!Failed)
      WalkExprOperands(*this, Token);
    return Token;
  }
};

}  // namespace

INT UStruct::SerializeExpr(INT& CodePos, FArchive& Ar) {
  FExprWalker Walker(Script, Ar, CodePos);
  return Walker.Expr();
}
