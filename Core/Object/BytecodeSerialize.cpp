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

#include "Archive.h"
#include "Class.h"
#include "ScriptTokens.h"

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
  FName Name() {
    if (!Need(4))
      return FName(NAME_None);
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
    return N;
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
    if (Failed)
      return Token;
    if (Token >= EX_FirstNative) {
      Args();
      return Token;
    }
    if (Token >= EX_ExtendedNative) {
      Byte();
      Args();
      return Token;
    }
    switch (Token) {
      case EX_LocalVariable:
      case EX_InstanceVariable:
      case EX_DefaultVariable:
      case EX_ObjectConst:
      case EX_NativeParm:
      case EX_NotForConsoleInstanceVariable:
      case EX_NotForConsoleDefaultVariable:
        Object();
        break;
      case EX_Return:
      case EX_GotoLabel:
      case EX_EatString:
      case EX_DynArrayLength:
        Expr();
        break;
      case EX_Switch:
      case EX_PrimitiveCast:
        Byte();
        Expr();
        break;
      case EX_Jump:
        Word();
        break;
      case EX_JumpIfNot:
      case EX_Assert:
      case EX_Skip:
        Word();
        Expr();
        break;
      case EX_Case:
        if (Word() != SCRIPT_DEFAULT_CASE)
          Expr();
        break;
      case EX_LabelTable:
        // Entries up to and including the one named None.
        while (!Failed) {
          const FName Label = Name();
          Int();
          if (Label == NAME_None)
            break;
        }
        break;
      case EX_Let:
      case EX_DynArrayElement:
      case EX_LetBool:
      case EX_ArrayElement:
      case EX_LetDelegate:
        Expr();
        Expr();
        break;
      case EX_New:
        Expr();
        Expr();
        Expr();
        Expr();
        break;
      case EX_ClassContext:
      case EX_Context:
        Expr();
        Word();
        Byte();
        Expr();
        break;
      case EX_MetaCast:
      case EX_DynamicCast:
      case EX_StructMember:
        Object();
        Expr();
        break;
      case EX_VirtualFunction:
      case EX_GlobalFunction:
        Name();
        Args();
        break;
      case EX_FinalFunction:
        Object();
        Args();
        break;
      case EX_DelegateFunction:
        // The delegate property and the function name, then, like every call,
        // its parameters to the end of parameters and a following debug
        // record. Reading the call's parameters apart from the token instead
        // (as separate expressions of the outer walk) would convert the very
        // same bytes the same way; walking them here keeps the call one
        // expression, as the interpreter runs it.
        Object();
        Name();
        Args();
        break;
      case EX_IntConst:
      case EX_FloatConst:
        Int();
        break;
      case EX_StringConst:
        Text();
        break;
      case EX_NameConst:
      case EX_DelegateProperty:
        Name();
        break;
      case EX_RotationConst:
      case EX_VectorConst:
        Int();
        Int();
        Int();
        break;
      case EX_ByteConst:
      case EX_IntConstByte:
        Byte();
        break;
      case EX_Iterator:
        Expr();
        Word();
        break;
      case EX_StructCmpEq:
      case EX_StructCmpNe:
        Object();
        Expr();
        Expr();
        break;
      case EX_UnicodeStringConst:
        WideText();
        break;
      case EX_DynArrayInsert:
      case EX_DynArrayRemove:
      case EX_DynArrayRemoveKeepSlack:
        Expr();
        Expr();
        Expr();
        break;
      case EX_DebugInfo:
        Int();
        Int();
        Int();
        Text();
        break;
      default:
        // No operands: 0x03, 0x08, 0x0B, 0x15 to 0x17, 0x25 to 0x28, 0x2A,
        // 0x2B, 0x2D (the variable it marks is the next expression), 0x30,
        // 0x31, 0x35, 0x3A to 0x3F and 0x49 to 0x5F.
        break;
    }
    return Token;
  }
};

}  // namespace

INT UStruct::SerializeExpr(INT& CodePos, FArchive& Ar) {
  FExprWalker Walker(Script, Ar, CodePos);
  return Walker.Expr();
}
