// Static walks over bytecode: passing over an expression without running it
// (a call that cannot be made, a null context), and telling the host size of
// an expression's value (switch values and null contexts, whose size byte gives
// the console's sizes).
#include <cstring>

#include "Core/Object/BytecodeGrammar.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

namespace {

// A bounded cursor over bytecode; once it would pass the end it stays there and
// reports the walk as broken.
struct FCodeWalker {
  // Nesting far beyond any compiled expression: a damaged stream of nested
  // tokens cannot exhaust the stack.
  enum { MAX_DEPTH = 1024 };

  const BYTE* P;
  const BYTE* End;
  bool Ok;
  INT Depth = 0;

  FCodeWalker(const BYTE* InP, const BYTE* InEnd) : P(InP), End(InEnd), Ok(InP && InEnd && InP <= InEnd) {}

  bool Has(INT Count) {
    if (Ok && End - P >= Count)
      return true;
    Ok = false;
    P = End;
    return false;
  }
  void Advance(INT Count) {
    if (Has(Count))
      P += Count;
  }
  BYTE Byte() { return Has(1) ? *P++ : 0; }
  _WORD Word() {
    _WORD V = 0;
    if (Has(2)) {
      memcpy(&V, P, 2);
      P += 2;
    }
    return V;
  }
  DWORD Dword() {
    DWORD V = 0;
    if (Has(4)) {
      memcpy(&V, P, 4);
      P += 4;
    }
    return V;
  }
  void Text() {
    while (Has(1))
      if (*P++ == 0)
        return;
  }
  void WideText() {
    while (Has(2)) {
      _WORD Unit;
      memcpy(&Unit, P, 2);
      P += 2;
      if (!Unit)
        return;
    }
  }
  // Operands as the bytecode grammar names them: passed over.
  bool Walking() const { return Ok; }
  void Int() { Advance(4); }
  void Object() { Advance(4); }
  INT Name() { return (INT)Dword(); }
  void Args() { Parms(); }
  void MarkedVariable() { Expr(); }
  // Call parameters up to the end-of-parameters token, and a debug record
  // after it.
  void Parms() {
    while (Ok && P < End && *P != EX_EndFunctionParms)
      Expr();
    Advance(1);
    if (Ok && P < End && *P == EX_DebugInfo) {
      P++;
      WalkExprOperands(*this, EX_DebugInfo);
    }
  }
  void Expr();
  void ExprBody();
};

void FCodeWalker::Expr() {
  if (++Depth > MAX_DEPTH) {
    Ok = false;
    P = End;
  }
  ExprBody();
  Depth--;
}

void FCodeWalker::ExprBody() {
  const BYTE T = Byte();
  if (Ok)
    WalkExprOperands(*this, T);
}

UObject* HandleObject(DWORD Handle) { return UObject::GetHandleObject(Handle); }

UProperty* PropertyOperand(FCodeWalker& W) {
  UObject* Found = HandleObject(W.Dword());
  return Found && (Found->GetClass()->ClassFlags & CLASS_IsAUProperty) ? (UProperty*)Found : nullptr;
}

INT ReturnSize(UFunction* Function) {
  if (!Function)
    return -1;
  UProperty* Return = Function->GetReturnProperty();
  return Return ? Return->ArrayCount * Return->ElementSize : 0;
}

UFunction* AsFunction(UObject* Found) {
  return Found && (Found->GetClass()->ClassFlags & CLASS_IsAUFunction) ? (UFunction*)Found : nullptr;
}

// The state of the object table: it changes whenever an object is made (the
// table grows or a free slot is taken) or freed.
struct FObjectTableStamp {
  INT Num = -1;
  INT Available = -1;
  DWORD Freed = 0;

  static FObjectTableStamp Now() { return FObjectTableStamp{GObjObjects.Num(), GObjAvailable.Num(), GObjectSlotsFreed}; }
  bool operator==(const FObjectTableStamp& O) const { return Num == O.Num && Available == O.Available && Freed == O.Freed; }
};

// A remembered answer of a search of the object table: the function found, or
// none found while the table stood at Stamp.
struct FRememberedFunction {
  INT Key = 0;
  FObjectHandle Handle = 0;
  FObjectTableStamp Stamp;
};

// The first function of the object table that Matches, or the remembered
// answer while it still holds: no object has been made or freed since, or
// (KeepFound) the function found still matches.
template <class TMatch>
UFunction* FindRememberedFunction(FRememberedFunction& Remembered, INT Key, bool KeepFound, TMatch Matches) {
  if (Remembered.Key == Key) {
    UFunction* Cached = Remembered.Handle ? AsFunction(UObject::GetHandleObject(Remembered.Handle)) : nullptr;
    if (Cached && !Matches(Cached))
      Cached = nullptr;
    if (Remembered.Stamp == FObjectTableStamp::Now() && (Cached || !Remembered.Handle))
      return Cached;
    if (Cached && KeepFound)
      return Cached;
  }
  Remembered.Key = Key;
  Remembered.Handle = 0;
  Remembered.Stamp = FObjectTableStamp::Now();
  for (INT i = 0; i < GObjObjects.Num(); i++) {
    UFunction* Function = AsFunction(GObjObjects(i));
    if (Function && Matches(Function)) {
      Remembered.Handle = UObject::GetObjectHandle(Function);
      return Function;
    }
  }
  return nullptr;
}

// The function declared with a native number (for the size of a numbered
// native's value); the one found is kept while it carries the number.
UFunction* FindNumberedFunction(INT Number) {
  static FRememberedFunction Remembered[MAX_NATIVES];
  if (Number <= 0 || Number >= MAX_NATIVES)
    return nullptr;
  return FindRememberedFunction(Remembered[Number], Number, true,
                                [Number](UFunction* Function) { return Function->NativeIndex == Number; });
}

// A function of that name in any class (functions that override one another
// share their signature); names share the remembered answers by their low bits.
UFunction* FindFunctionAnywhere(FName Name) {
  enum { REMEMBERED_NAMES = 256 };
  static FRememberedFunction Remembered[REMEMBERED_NAMES];
  const INT Index = Name.GetIndex();
  return FindRememberedFunction(Remembered[Index & (REMEMBERED_NAMES - 1)], Index, false,
                                [Name](UFunction* Function) { return Function->GetFName() == Name; });
}

// Host size of each conversion's result.
INT CastResultSize(BYTE Code) {
  switch (Code) {
    case CST_RotatorToVector:
    case CST_StringToVector:
    case CST_StringToRotator:
    case CST_VectorToRotator:
      return 12;
    case CST_IntToByte:
    case CST_BoolToByte:
    case CST_FloatToByte:
    case CST_StringToByte:
      return 1;
    case CST_ByteToString:
    case CST_IntToString:
    case CST_BoolToString:
    case CST_FloatToString:
    case CST_ObjectToString:
    case CST_NameToString:
    case CST_VectorToString:
    case CST_RotatorToString:
      return sizeof(FString);
    case 0x46:
      return -1;
    default:
      return Code >= CST_RotatorToVector && Code <= CST_RotatorToString ? 4 : -1;
  }
}

// The property a place expression denotes (the array of an element, a member).
UProperty* PlaceProperty(FCodeWalker& W) {
  if (++W.Depth > FCodeWalker::MAX_DEPTH)
    return nullptr;
  const BYTE T = W.Byte();
  switch (T) {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_NativeParm:
    case EX_StructMember:
      return PropertyOperand(W);
    case EX_ArrayElement:
      W.Expr();
      return PlaceProperty(W);
    case EX_DynArrayElement: {
      W.Expr();
      UProperty* Array = PlaceProperty(W);
      return Array && Array->IsA(UArrayProperty::StaticClass()) ? ((UArrayProperty*)Array)->Inner : nullptr;
    }
    case EX_Context:
    case EX_ClassContext:
      W.Expr();
      W.Advance(3);
      return PlaceProperty(W);
    default:
      return nullptr;
  }
}

INT ValueSize(FCodeWalker& W, UObject* Context) {
  if (++W.Depth > FCodeWalker::MAX_DEPTH)
    return -1;
  const BYTE T = W.Byte();
  if (!W.Ok)
    return -1;
  if (T >= EX_FirstNative)
    return ReturnSize(FindNumberedFunction(T));
  if (T >= EX_ExtendedNative)
    return ReturnSize(FindNumberedFunction((T - EX_ExtendedNative) * 256 + W.Byte()));
  switch (T) {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_NativeParm:
    case EX_StructMember: {
      UProperty* Property = PropertyOperand(W);
      return Property ? Property->ArrayCount * Property->ElementSize : -1;
    }
    case EX_NotForConsoleInstanceVariable:
    case EX_NotForConsoleDefaultVariable:
      return 0;
    case EX_ArrayElement: {
      W.Expr();
      UProperty* Property = PlaceProperty(W);
      return Property ? Property->ElementSize : -1;
    }
    case EX_DynArrayElement: {
      W.Expr();
      UProperty* Array = PlaceProperty(W);
      if (Array && Array->IsA(UArrayProperty::StaticClass()) && ((UArrayProperty*)Array)->Inner)
        return ((UArrayProperty*)Array)->Inner->ElementSize;
      return -1;
    }
    case EX_Context:
    case EX_ClassContext:
      W.Expr();
      W.Advance(3);
      return ValueSize(W, nullptr);
    case EX_VirtualFunction:
    case EX_GlobalFunction: {
      const FName Name = FName::FromIndex(W.Name());
      UFunction* Function = Context ? Context->FindFunction(Name, T == EX_GlobalFunction) : nullptr;
      return ReturnSize(Function ? Function : FindFunctionAnywhere(Name));
    }
    case EX_FinalFunction:
      return ReturnSize(AsFunction(HandleObject(W.Dword())));
    case EX_DelegateFunction: {
      UProperty* Property = PropertyOperand(W);
      const FName Name = FName::FromIndex(W.Name());
      UFunction* Function = Property && Property->IsA(UDelegateProperty::StaticClass())
                                ? ((UDelegateProperty*)Property)->Function
                                : nullptr;
      if (!Function && Context)
        Function = Context->FindFunction(Name);
      return ReturnSize(Function ? Function : FindFunctionAnywhere(Name));
    }
    case EX_DynArrayLength:
    case EX_BoolVariable:
    case EX_IntConst:
    case EX_FloatConst:
    case EX_NameConst:
    case EX_IntZero:
    case EX_IntOne:
    case EX_True:
    case EX_False:
    case EX_IntConstByte:
    case EX_StructCmpEq:
    case EX_StructCmpNe:
      return 4;
    case EX_ByteConst:
      return 1;
    case EX_RotationConst:
    case EX_VectorConst:
      return 12;
    case EX_StringConst:
    case EX_UnicodeStringConst:
      return sizeof(FString);
    case EX_ObjectConst:
    case EX_NoObject:
    case EX_Self:
    case EX_DynamicCast:
    case EX_MetaCast:
    case EX_New:
      return sizeof(UObject*);
    case EX_DelegateProperty:
      return sizeof(FScriptDelegate);
    case EX_PrimitiveCast:
      return CastResultSize(W.Byte());
    default:
      return -1;
  }
}

}  // namespace

bool FFrame::SkipExpr() {
  FCodeWalker W(Code, CodeEnd());
  W.Expr();
  Code = (BYTE*)W.P;
  return W.Ok;
}

void FFrame::SkipParms() {
  FCodeWalker W(Code, CodeEnd());
  W.Parms();
  Code = (BYTE*)W.P;
}

INT FFrame::ExprValueSize(const BYTE* ExprCode, UObject* Context) const {
  FCodeWalker W(ExprCode, CodeEnd());
  return ValueSize(W, Context);
}
