// The shape of script bytecode: which operands follow each token. One grammar
// serves every walk over bytecode (converting between the in-memory and the
// package form, passing over an expression in memory); each walk supplies how
// it reads or converts one operand of each kind.
//
// A walker W provides:
//   BYTE Byte(); _WORD Word(); void Int();      numbers (ints and floats alike)
//   void Object();                              an object operand
//   INT Name();                                 a name operand; its name index
//   void Text(); void WideText();               texts up to their zero unit
//   void Expr();                                a nested expression
//   void Args();                                call parameters: expressions up
//                                               to the end-of-parameters token,
//                                               then a debug record belonging to
//                                               the call
//   void MarkedVariable();                      the variable a bool-variable
//                                               token marks: a nested
//                                               expression, or (for a walk of
//                                               the package form, one
//                                               expression at a time) none,
//                                               the variable being the next
//   bool Walking();                             false once the walk has failed
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/ScriptTokens.h"

// Walks the operands of the expression whose token was just read.
template <class TWalker>
void WalkExprOperands(TWalker& W, BYTE Token) {
  if (Token >= EX_FirstNative) {
    W.Args();
    return;
  }
  if (Token >= EX_ExtendedNative) {
    W.Byte();
    W.Args();
    return;
  }
  switch (Token) {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_ObjectConst:
    case EX_NativeParm:
    case EX_NotForConsoleInstanceVariable:
    case EX_NotForConsoleDefaultVariable:
      W.Object();
      break;
    case EX_Return:
    case EX_GotoLabel:
    case EX_EatString:
    case EX_DynArrayLength:
      W.Expr();
      break;
    case EX_BoolVariable:
      W.MarkedVariable();
      break;
    case EX_Switch:
    case EX_PrimitiveCast:
      W.Byte();
      W.Expr();
      break;
    case EX_Jump:
      W.Word();
      break;
    case EX_JumpIfNot:
    case EX_Assert:
    case EX_Skip:
      W.Word();
      W.Expr();
      break;
    case EX_Case:
      if (W.Word() != SCRIPT_DEFAULT_CASE)
        W.Expr();
      break;
    case EX_LabelTable:
      // Entries up to and including the one named None.
      while (W.Walking()) {
        const INT Label = W.Name();
        W.Int();
        if (Label == 0)
          break;
      }
      break;
    case EX_Let:
    case EX_DynArrayElement:
    case EX_LetBool:
    case EX_ArrayElement:
    case EX_LetDelegate:
      W.Expr();
      W.Expr();
      break;
    case EX_DynArrayInsert:
    case EX_DynArrayRemove:
    case EX_DynArrayRemoveKeepSlack:
      W.Expr();
      W.Expr();
      W.Expr();
      break;
    case EX_New:
      W.Expr();
      W.Expr();
      W.Expr();
      W.Expr();
      break;
    case EX_ClassContext:
    case EX_Context:
      // Object, skip offset, size of the value, then the member expression.
      W.Expr();
      W.Word();
      W.Byte();
      W.Expr();
      break;
    case EX_MetaCast:
    case EX_DynamicCast:
    case EX_StructMember:
      W.Object();
      W.Expr();
      break;
    case EX_StructCmpEq:
    case EX_StructCmpNe:
      W.Object();
      W.Expr();
      W.Expr();
      break;
    case EX_VirtualFunction:
    case EX_GlobalFunction:
      W.Name();
      W.Args();
      break;
    case EX_FinalFunction:
      W.Object();
      W.Args();
      break;
    case EX_DelegateFunction:
      // The delegate property and the function name; the parameters belong to
      // the call, as the interpreter runs it.
      W.Object();
      W.Name();
      W.Args();
      break;
    case EX_IntConst:
    case EX_FloatConst:
      W.Int();
      break;
    case EX_NameConst:
    case EX_DelegateProperty:
      W.Name();
      break;
    case EX_StringConst:
      W.Text();
      break;
    case EX_UnicodeStringConst:
      W.WideText();
      break;
    case EX_RotationConst:
    case EX_VectorConst:
      W.Int();
      W.Int();
      W.Int();
      break;
    case EX_ByteConst:
    case EX_IntConstByte:
      W.Byte();
      break;
    case EX_Iterator:
      W.Expr();
      W.Word();
      break;
    case EX_DebugInfo:
      // Version, line, position, then the name of the operation.
      W.Int();
      W.Int();
      W.Int();
      W.Text();
      break;
    default:
      // No operands: 0x03, 0x08, 0x0B, 0x15 to 0x17, 0x25 to 0x28, 0x2A,
      // 0x2B, 0x30, 0x31, 0x35, 0x3A to 0x3F and 0x49 to 0x5F.
      break;
  }
}
