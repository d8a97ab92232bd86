// The root object's natives on strings, names and object references, the
// script's log calls and Localize.
#include "Core/Object/Class.h"
#include "Core/Foundation/Localize.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"

#define RESULT_BOOL(Value) *(DWORD*)Result = ScriptBool(Value)

// Out = A followed by B, in one store of the joined length (A and B are not
// Out's own text).
static void JoinInto(FString& Out, const FString& A, const TCHAR* B) {
  const INT Length = A.Len() + appStrlen(B);
  Out.Empty(Length ? Length + 1 : 0);
  Out += A;
  Out += B;
}

// The string variable (local or instance) of the operand at Code when a
// string constant follows it: its place is published as its token publishes
// it and Code passes it; null (Code unchanged) otherwise. Nothing can change
// the variable before the constant has been read, so it need not be copied.
static FString* StringVariableBeforeConstant(FFrame& Stack) {
  const BYTE Token = *Stack.Code;
  if (!GScriptInPlaceDecoding || Token > EX_InstanceVariable)
    return nullptr;
  UProperty* Property = PeekVariableProperty(Stack.Code);
  BYTE* Base = Token == EX_LocalVariable ? Stack.Locals : (BYTE*)Stack.Object;
  if (!Property || !Base || Property->GetClass() != UStrProperty::StaticClass() || Property->ArrayCount != 1)
    return nullptr;
  const BYTE* After = Stack.Code + 1 + sizeof(FObjectHandle);
  if (After >= Stack.CodeEnd() || *After != EX_StringConst)
    return nullptr;
  GProperty = Property;
  GPropObject = Token == EX_LocalVariable ? nullptr : Stack.Object;
  GPropAddr = Base + Property->Offset;
  Stack.Code += 1 + sizeof(FObjectHandle);
  return (FString*)GPropAddr;
}

void UObject::execConcat_StringString(FFrame& Stack, RESULT_DECL) {
  // S $ "text": S is read where it lives, and S = S $ "text" appends in place.
  if (FString* Variable = StringVariableBeforeConstant(Stack)) {
    const TCHAR* Text = (const TCHAR*)++Stack.Code;
    while (*Stack.Code++)
      ;
    P_FINISH;
    FString& Out = *(FString*)Result;
    if (&Out == Variable)
      Out += Text;
    else
      JoinInto(Out, *Variable, Text);
    return;
  }
  P_GET_STR(A);
  P_GET_STR(B);
  P_FINISH;
  JoinInto(*(FString*)Result, A, *B);
}
IMPLEMENT_FUNCTION(UObject, 112, execConcat_StringString)

void UObject::execAt_StringString(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(A);
  P_GET_STR(B);
  P_FINISH;
  *(FString*)Result = A + " " + B;
}
IMPLEMENT_FUNCTION(UObject, 168, execAt_StringString)

// Comparisons byte by byte, bytes unsigned, letter case counting.
#define STRING_COMPARE(Number, Name, Expr)               \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_STR(A);                                       \
    P_GET_STR(B);                                       \
    P_FINISH;                                           \
    RESULT_BOOL(Expr);                                  \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

STRING_COMPARE(115, Less_StringString, appStrcmp(*A, *B) < 0)
STRING_COMPARE(116, Greater_StringString, appStrcmp(*A, *B) > 0)
STRING_COMPARE(120, LessEqual_StringString, appStrcmp(*A, *B) <= 0)
STRING_COMPARE(121, GreaterEqual_StringString, appStrcmp(*A, *B) >= 0)
STRING_COMPARE(122, EqualEqual_StringString, appStrcmp(*A, *B) == 0)
STRING_COMPARE(123, NotEqual_StringString, appStrcmp(*A, *B) != 0)
// ASCII letters folded to lower case.
STRING_COMPARE(124, ComplementEqual_StringString, appStricmp(*A, *B) == 0)

#undef STRING_COMPARE

void UObject::execLen(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  *(INT*)Result = S.Len();
}
IMPLEMENT_FUNCTION(UObject, 125, execLen)

void UObject::execInStr(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_GET_STR(T);
  P_GET_UBOOL_OPTX(bIgnoreCase, 0);
  P_FINISH;
  *(INT*)Result = S.InStr(*T, 0, bIgnoreCase != 0);
}
IMPLEMENT_FUNCTION(UObject, 126, execInStr)

// The characters from I, at most J of them, in unsigned arithmetic: a negative
// I or a negative J gives the empty string.
void UObject::execMid(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_GET_INT(I);
  P_GET_INT_OPTX(J, 65535);
  P_FINISH;
  *(FString*)Result = S.Mid(I, J);
}
IMPLEMENT_FUNCTION(UObject, 127, execMid)

void UObject::execLeft(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_GET_INT(N);
  P_FINISH;
  *(FString*)Result = S.Left(N);
}
IMPLEMENT_FUNCTION(UObject, 128, execLeft)

void UObject::execRight(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_GET_INT(N);
  P_FINISH;
  *(FString*)Result = S.Right(N);
}
IMPLEMENT_FUNCTION(UObject, 234, execRight)

void UObject::execCaps(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  *(FString*)Result = S.Caps();
}
IMPLEMENT_FUNCTION(UObject, 235, execCaps)

// Upper case by the Windows-1252 letter pairs.
void UObject::execCapsL(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  *(FString*)Result = S.CapsL();
}
IMPLEMENT_FUNCTION(UObject, -1, execCapsL)

void UObject::execChr(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(I);
  P_FINISH;
  const TCHAR Text[2] = {(TCHAR)(I & 0xFF), 0};
  *(FString*)Result = Text;
}
IMPLEMENT_FUNCTION(UObject, 236, execChr)

// The first byte as a signed 8-bit value.
void UObject::execAsc(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  *(INT*)Result = (INT)(signed char)(*S)[0];
}
IMPLEMENT_FUNCTION(UObject, 237, execAsc)

void UObject::execEqualEqual_NameName(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(A);
  P_GET_NAME(B);
  P_FINISH;
  RESULT_BOOL(A == B);
}
IMPLEMENT_FUNCTION(UObject, 254, execEqualEqual_NameName)

void UObject::execNotEqual_NameName(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(A);
  P_GET_NAME(B);
  P_FINISH;
  RESULT_BOOL(A != B);
}
IMPLEMENT_FUNCTION(UObject, 255, execNotEqual_NameName)

void UObject::execEqualEqual_ObjectObject(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UObject, A);
  P_GET_OBJECT(UObject, B);
  P_FINISH;
  RESULT_BOOL(A == B);
}
IMPLEMENT_FUNCTION(UObject, 114, execEqualEqual_ObjectObject)

void UObject::execNotEqual_ObjectObject(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UObject, A);
  P_GET_OBJECT(UObject, B);
  P_FINISH;
  RESULT_BOOL(A != B);
}
IMPLEMENT_FUNCTION(UObject, 119, execNotEqual_ObjectObject)

// The console's log device discards every line, so there Log writes nothing.
// On this host the log writes each line whose category is not suppressed, so
// Log writes S in the category Tag (ScriptLog by default), through the running
// frame's log as Warn does; a suppressed Tag writes nothing.
void UObject::execLog(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_GET_NAME_OPTX(Tag, NAME_ScriptLog);
  P_FINISH;
  Stack.Logf((EName)Tag.GetIndex(), "%s", *S);
}
IMPLEMENT_FUNCTION(UObject, 231, execLog)

void UObject::execModLog(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_GET_NAME_OPTX(Tag, NAME_ScriptLog);
  P_FINISH;
}
IMPLEMENT_FUNCTION(UObject, 238, execModLog)

void UObject::execWarn(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  Stack.Logf("%s", *S);
}
IMPLEMENT_FUNCTION(UObject, 232, execWarn)

// The text of the current language's file, then the "int" file's, then the
// missing-text marker; the key itself before the engine has started.
void UObject::execLocalize(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(SectionName);
  P_GET_STR(KeyName);
  P_GET_STR(PackageName);
  P_FINISH;
  Localize(*(FString*)Result, *SectionName, *KeyName, *PackageName);
}
IMPLEMENT_FUNCTION(UObject, 239, execLocalize)
