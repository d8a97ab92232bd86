// Assembler text: each line becomes the builder call it names.
#include "Tools/ScriptKit/ScriptAssemblyText.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// The cast to unsigned char matters because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string Text) {
  for (char& C : Text) C = (char)tolower((unsigned char)C);
  return Text;
}

// Accepts "Count_2" and "_x"; rejects an empty string, "2nd" and anything with a dot or a blank.
UBOOL IsIdentifier(const std::string& Text) {
  if (Text.empty() || !(isalpha((unsigned char)Text[0]) || Text[0] == '_'))
    return 0;
  for (char C : Text)
    if (!(isalnum((unsigned char)C) || C == '_'))
      return 0;
  return 1;
}

// Splits a line into words; a word in double quotes keeps its blanks (Quoted
// marks it). False on an open quote.
UBOOL SplitWords(const std::string& Line, std::vector<std::string>& Words, std::vector<bool>& Quoted) {
  size_t i = 0;
  while (i < Line.size()) {
    if (isspace((unsigned char)Line[i])) {
      i++;
      continue;
    }
    std::string Word;
    // A quote opens a string only at the start of a word. Inside ab"c it is an ordinary character,
    // and text directly after a closing quote starts a new word. "" gives an empty word, so quoted
    // operands can be empty.
    if (Line[i] == '"') {
      i++;
      bool Closed = false;
      while (i < Line.size()) {
        // A backslash takes the next character literally: \" gives a quote and \n gives the letter
        // n, not a line break. As the last character of the line it stands for itself, and the
        // string is then still open.
        if (Line[i] == '\\' && i + 1 < Line.size()) {
          Word += Line[i + 1];
          i += 2;
        } else if (Line[i] == '"') {
          Closed = true;
          i++;
          break;
        } else {
          Word += Line[i++];
        }
      }
      if (!Closed)
        return 0;
      Quoted.push_back(true);
    } else {
      while (i < Line.size() && !isspace((unsigned char)Line[i])) Word += Line[i++];
      Quoted.push_back(false);
    }
    Words.push_back(Word);
  }
  return 1;
}

// Base 0 lets the prefix choose the radix: 0x10 is 16 and 010 is 8. The range is checked in 64
// bits before narrowing, and strtoll saturates on overflow, so oversized numbers are rejected too.
// Trailing characters as in "12x" also fail, and Value is left alone on failure.
UBOOL ParseInt(const std::string& Text, INT Min, INT Max, INT& Value) {
  if (Text.empty())
    return 0;
  char* End = nullptr;
  const long long V = strtoll(Text.c_str(), &End, 0);
  if (*End || V < Min || V > Max)
    return 0;
  Value = (INT)V;
  return 1;
}

UBOOL ParseFloat(const std::string& Text, FLOAT& Value) {
  if (Text.empty())
    return 0;
  char* End = nullptr;
  Value = strtof(Text.c_str(), &End);
  // The whole word must be consumed, so "1.5" passes and "1.5f" does not. Value is overwritten
  // even on failure.
  return *End == 0;
}

// The operand carries a handle and no package reference, so writing a non-null one in package form
// needs a resolver with PackageRef.
FScriptObject HandleOf(UObject* Object) { return FScriptObject(UObject::GetObjectHandle(Object)); }
// Carries both the text and the global index, so a name can be written in either form without a
// resolver.
FScriptName NameOf(const std::string& Text) { return FScriptName(Text.c_str(), FName(Text.c_str()).GetIndex()); }

}  // namespace

// Returns the GNatives index of a native given by its script name, or -1. It walks from Class up
// through its super classes, builds an export symbol for each and looks it up; if GetNameCPP gives
// AActor, the name Sleep is sought as "intAActorexecSleep". A null Class searches UObject alone.
INT FindNativeNumber(UClass* Class, const char* Name) {
  for (UClass* C = Class ? Class : UObject::StaticClass(); C; C = C->GetSuperClass()) {
    const FString Export = FString::Printf("int%sexec%s", *C->GetNameCPP(), Name);
    Native* Found = FindNative(*Export);
    // Core's own table serves a tool that entered no lookups.
    if (!Found)
      Found = FindCoreUObjectNative(*Export);
    if (!Found)
      continue;
    // The table is indexed by number, so the way back from function to number is a linear search.
    // The lowest matching slot wins.
    for (INT i = 0; i < MAX_NATIVES; i++)
      if (GNatives[i] == *Found)
        return i;
    // The nearest class that has the function decides. If that function has no number, the walk
    // stops here instead of returning the number of a base class's function of the same name.
    return -1;
  }
  return -1;
}

// Appends the lines to A in two passes: the first checks quotes and collects labels, the second
// emits code. The work is done on a copy, so after a failure A and Labels are as they were and
// Error names the source line. Duplicate and unknown labels are caught here, because the builder
// would abort on them.
UBOOL AssembleScriptText(const std::vector<FScriptTextLine>& Lines, const FScriptTextContext& Context,
                         FScriptAssembler& A, std::vector<std::string>* Labels, FString* Error) {
  FScriptAssembler Work = A;
  std::vector<std::string> Defined;
  std::set<std::string> DefinedKeys;
  const FScriptTextLine* Line = nullptr;
  // Reads Line when called, so both loops must set Line before anything can fail. It returns 0 so
  // that callers can report and leave in one statement.
  auto Fail = [&](const std::string& What) {
    if (Error)
      *Error = FString::Printf("%s: %s", Line->Source.c_str(), What.c_str());
    return (UBOOL)0;
  };

  // Labels first, so that any line may use one defined later.
  for (const FScriptTextLine& L : Lines) {
    Line = &L;
    std::vector<std::string> W;
    std::vector<bool> Q;
    if (!SplitWords(L.Text, W, Q))
      return Fail("a string without its closing quote");
    if (W.size() == 1 && !Q[0] && W[0].size() > 1 && W[0].back() == ':') {
      const std::string Label = W[0].substr(0, W[0].size() - 1);
      if (!IsIdentifier(Label))
        return Fail("bad label \"" + Label + "\"");
      // Labels within the text are compared without case, so "Loop:" and "LOOP:" clash. Labels
      // already in A are compared exactly.
      if (DefinedKeys.count(Lower(Label)) || A.LabelOffset(Label.c_str()) >= 0)
        return Fail("label " + Label + " defined twice");
      DefinedKeys.insert(Lower(Label));
      Defined.push_back(Label);
    }
  }
  // The spelling of the label's definition.
  auto LabelNamed = [&](const std::string& Name, std::string& Out) -> UBOOL {
    // The builder matches labels exactly, so a use such as "jump LOOP" has to be turned into the
    // defined spelling "Loop". Labels that A already held are tried afterwards, by exact name.
    for (const std::string& L : Defined)
      if (Lower(L) == Lower(Name)) {
        Out = L;
        return 1;
      }
    if (A.LabelOffset(Name.c_str()) >= 0) {
      Out = Name;
      return 1;
    }
    return 0;
  };

  // Null when the scope is not a function; operands that name a parameter or local then fail with
  // an error.
  UFunction* Function = Cast<UFunction>(Context.Scope);
  for (const FScriptTextLine& L : Lines) {
    Line = &L;
    std::vector<std::string> W;
    std::vector<bool> Q;
    // The result needs no check, since the first pass has already split the same lines
    // successfully.
    SplitWords(L.Text, W, Q);
    if (W.empty())
      continue;
    if (W.size() == 1 && !Q[0] && W[0].back() == ':') {
      std::string Label;
      LabelNamed(W[0].substr(0, W[0].size() - 1), Label);
      Work.Label(Label.c_str());
      continue;
    }
    const std::string Op = Lower(W[0]);
    const size_t Args = W.size() - 1;
    // This and the following helpers report their own error, so a caller just returns 0. Expect
    // must come first in a condition, because the others index W without checking its size.
    auto Expect = [&](size_t N) -> UBOOL {
      if (Args == N)
        return 1;
      Fail(Op + " takes " + std::to_string(N) + (N == 1 ? " operand" : " operands"));
      return 0;
    };
    auto IntArg = [&](size_t At, INT Min, INT Max, INT& Value) -> UBOOL {
      if (ParseInt(W[At], Min, Max, Value))
        return 1;
      Fail(Op + ": bad number \"" + W[At] + "\"");
      return 0;
    };
    auto FloatArg = [&](size_t At, FLOAT& Value) -> UBOOL {
      if (ParseFloat(W[At], Value))
        return 1;
      Fail(Op + ": bad number \"" + W[At] + "\"");
      return 0;
    };
    auto LabelArg = [&](size_t At, std::string& Label) -> UBOOL {
      if (LabelNamed(W[At], Label))
        return 1;
      Fail(Op + ": no label " + W[At]);
      return 0;
    };
    // A parameter or local of the function, or a property of the class.
    auto PropertyArg = [&](size_t At, UBOOL Local, UProperty*& Property) -> UBOOL {
      UStruct* In = Local ? (UStruct*)Function : (UStruct*)Context.Class;
      Property = In ? FindField<UProperty>(In, W[At].c_str()) : nullptr;
      // For a local, the field must belong to Function itself; one that FindField reached through
      // another struct is refused.
      if (Property && (!Local || Property->GetOuter() == Function))
        return 1;
      // "<Class>.<Property>": a property of another class (an object's, read
      // in its context).
      const size_t Dot = W[At].rfind('.');
      // The last dot separates the property, so "Pkg.Pawn.Health" looks for the class at
      // "Pkg.Pawn" and in it the property "Health".
      if (!Local && !Property && Dot != std::string::npos && Context.FindObjectByPath) {
        UObject* Owner = Context.FindObjectByPath(W[At].substr(0, Dot));
        if (Owner && Owner->IsA(UClass::StaticClass()) &&
            (Property = FindField<UProperty>((UClass*)Owner, W[At].substr(Dot + 1).c_str())))
          return 1;
        // A class no class of this package derives from has its members
        // declared when first read.
        if (Owner && Owner->IsA(UClass::StaticClass()) && Context.DeclareClassMembers) {
          // The callback may add the missing property to the class, so the same search is repeated
          // after it.
          Context.DeclareClassMembers((UClass*)Owner);
          if ((Property = FindField<UProperty>((UClass*)Owner, W[At].substr(Dot + 1).c_str())))
            return 1;
        }
      }
      Fail(Op + ": " + (Local ? "no parameter or local " : "no property ") + W[At]);
      return 0;
    };
    auto ObjectArg = [&](size_t At, UClass* Kind, UObject*& Object) -> UBOOL {
      // A function or struct name without a dot is first sought from the context class. Anything
      // not found there goes to FindObjectByPath with its full text. The type check covers both
      // routes, and a null Kind accepts any object.
      Object = nullptr;
      if (Kind == UFunction::StaticClass() && W[At].find('.') == std::string::npos && Context.Class)
        Object = FindField<UFunction>(Context.Class, W[At].c_str());
      if (Kind == UStruct::StaticClass() && W[At].find('.') == std::string::npos && Context.Class)
        Object = FindField<UStruct>(Context.Class, W[At].c_str());
      if (!Object && Context.FindObjectByPath)
        Object = Context.FindObjectByPath(W[At]);
      if (Object && (!Kind || Object->IsA(Kind)))
        return 1;
      Fail(Op + ": no " + (Kind ? std::string(Kind->GetName()) : std::string("object")) + " " + W[At]);
      return 0;
    };
    // Checks the word without returning anything; callers pass the same word to NameOf. Quoted
    // words are refused even if their text would be a valid name.
    auto NameArg = [&](size_t At) -> UBOOL {
      if (!Q[At] && IsIdentifier(W[At]))
        return 1;
      Fail(Op + ": bad name \"" + W[At] + "\"");
      return 0;
    };

    // Instructions that are a single token with no operand on their line. Expressions that belong
    // to them come from the following lines: "let" is followed by lines for the target and then
    // the value. That order is not checked here. The map is static, so it is built once.
    static const std::map<std::string, BYTE> Plain = {
        {"return", EX_Return},
        {"nothing", EX_Nothing},
        {"let", EX_Let},
        {"letbool", EX_LetBool},
        {"letdelegate", EX_LetDelegate},
        {"stop", EX_Stop},
        {"self", EX_Self},
        {"endparms", EX_EndFunctionParms},
        {"intzero", EX_IntZero},
        {"intone", EX_IntOne},
        {"true", EX_True},
        {"false", EX_False},
        {"noobject", EX_NoObject},
        {"boolvariable", EX_BoolVariable},
        {"arrayelement", EX_ArrayElement},
        {"dynarrayelement", EX_DynArrayElement},
        {"dynarraylength", EX_DynArrayLength},
        {"dynarrayinsert", EX_DynArrayInsert},
        {"dynarrayremove", EX_DynArrayRemove},
        {"dynarrayremovekeepslack", EX_DynArrayRemoveKeepSlack},
        {"gotolabel", EX_GotoLabel},
        {"eatstring", EX_EatString},
        {"iterator", EX_Iterator},
        {"iteratornext", EX_IteratorNext},
        {"iteratorexit", EX_IteratorExit},
        {"context", EX_Context},
        {"classcontext", EX_ClassContext},
        {"new", EX_New},
    };
    auto PlainFound = Plain.find(Op);
    if (PlainFound != Plain.end()) {
      if (!Expect(0))
        return 0;
      Work.Token(PlainFound->second);
    } else if (Op == "defaultcase") {
      if (!Expect(0))
        return 0;
      Work.DefaultCase();
    } else if (Op == "jump" || Op == "jumpifnot" || Op == "case" || Op == "skip" || Op == "iteratorend") {
      std::string Label;
      if (!Expect(1) || !LabelArg(1, Label))
        return 0;
      // Four of these write the label's code offset, while skip writes a distance. iteratorend
      // adds a bare word with no token, since it closes an iterator call that has already been
      // emitted.
      if (Op == "jump")
        Work.Jump(Label.c_str());
      else if (Op == "jumpifnot")
        Work.JumpIfNot(Label.c_str());
      else if (Op == "case")
        Work.Case(Label.c_str());
      else if (Op == "skip")
        Work.Skip(Label.c_str());
      else
        Work.IteratorEnd(Label.c_str());
    } else if (Op == "contextskip") {
      std::string Label;
      INT Size = 0;
      // Writes the skip word and the result size without a token of its own; the size has to fit
      // one byte.
      if (!Expect(2) || !LabelArg(1, Label) || !IntArg(2, 0, 255, Size))
        return 0;
      Work.ContextSkip(Label.c_str(), (BYTE)Size);
    } else if (Op == "intconst" || Op == "int") {
      INT V = 0;
      // The bounds are the full INT range, compared as signed numbers. 0xFFFFFFFF is read as
      // 4294967295 and rejected, so that bit pattern has to be written as -1.
      if (!Expect(1) || !IntArg(1, (INT)0x80000000, 0x7FFFFFFF, V))
        return 0;
      // "int" adds the four raw bytes, "intconst" puts its token in front of them.
      Op == "int" ? Work.Int(V) : Work.IntConst(V);
    } else if (Op == "byteconst" || Op == "intconstbyte" || Op == "byte" || Op == "token" || Op == "switch" ||
               Op == "primitivecast") {
      INT V = 0;
      if (!Expect(1) || !IntArg(1, 0, 255, V))
        return 0;
      if (Op == "byteconst")
        Work.ByteConst((BYTE)V);
      else if (Op == "intconstbyte")
        Work.IntConstByte((BYTE)V);
      else if (Op == "switch")
        Work.Switch((BYTE)V);
      else if (Op == "primitivecast")
        Work.PrimitiveCast((BYTE)V);
      else
        Work.Byte((BYTE)V);
    } else if (Op == "word" || Op == "assert") {
      INT V = 0;
      if (!Expect(1) || !IntArg(1, 0, 0xFFFF, V))
        return 0;
      Op == "word" ? Work.Word((_WORD)V) : Work.Assert((_WORD)V);
    } else if (Op == "floatconst" || Op == "float") {
      FLOAT V = 0;
      if (!Expect(1) || !FloatArg(1, V))
        return 0;
      Op == "float" ? Work.Float(V) : Work.FloatConst(V);
    } else if (Op == "vectorconst") {
      FLOAT X = 0, Y = 0, Z = 0;
      if (!Expect(3) || !FloatArg(1, X) || !FloatArg(2, Y) || !FloatArg(3, Z))
        return 0;
      Work.VectorConst(X, Y, Z);
    } else if (Op == "rotationconst") {
      INT P = 0, Y = 0, R = 0;
      if (!Expect(3) || !IntArg(1, (INT)0x80000000, 0x7FFFFFFF, P) || !IntArg(2, (INT)0x80000000, 0x7FFFFFFF, Y) ||
          !IntArg(3, (INT)0x80000000, 0x7FFFFFFF, R))
        return 0;
      Work.RotationConst(P, Y, R);
    } else if (Op == "native" || Op == "extendednative") {
      if (!Expect(1))
        return 0;
      INT Number = -1;
      // A leading digit means a number, and anything else is looked up by name. The upper bound
      // keeps the index into GNatives below within the table.
      if (isdigit((unsigned char)W[1][0])) {
        if (!IntArg(1, 0, MAX_NATIVES - 1, Number))
          return 0;
      } else {
        Number = FindNativeNumber(Context.Class, W[1].c_str());
      }
      // The sign is tested first because -1 from the name lookup must not index the table. A slot
      // that holds execUndefined counts as unregistered, even when its number was given directly.
      if (Number < 0 || GNatives[Number] == &UObject::execUndefined)
        return Fail(Op + ": no registered native " + W[1]);
      Op == "native" ? Work.NativeCall(Number) : Work.ExtendedNativeCall(Number);
    } else if (Op == "stringconst") {
      if (!Expect(1))
        return 0;
      // Quotes are required even for text without blanks, so a bare word is reported instead of
      // being taken as a string.
      if (!Q[1])
        return Fail("stringconst: the text goes in double quotes");
      Work.StringConst(W[1].c_str());
    } else if (Op == "nameconst" || Op == "virtualfunction" || Op == "globalfunction" || Op == "delegateproperty") {
      // These operands are stored as names, so the function named need not exist when the text is
      // assembled; only its spelling is checked.
      if (!Expect(1) || !NameArg(1))
        return 0;
      if (Op == "nameconst")
        Work.NameConst(NameOf(W[1]));
      else if (Op == "virtualfunction")
        Work.VirtualFunction(NameOf(W[1]));
      else if (Op == "globalfunction")
        Work.GlobalFunction(NameOf(W[1]));
      else
        Work.DelegateProperty(NameOf(W[1]));
    } else if (Op == "delegatefunction") {
      UProperty* Property = nullptr;
      if (!Expect(2) || !PropertyArg(1, 0, Property) || !NameArg(2))
        return 0;
      Work.DelegateFunction(HandleOf(Property), NameOf(W[2]));
    } else if (Op == "local" || Op == "instance" || Op == "default" || Op == "nativeparm") {
      UProperty* Property = nullptr;
      // "local" and "nativeparm" search the function, "instance" and "default" search the class
      // and also accept the dotted form.
      if (!Expect(1) || !PropertyArg(1, Op == "local" || Op == "nativeparm", Property))
        return 0;
      if (Op == "local")
        Work.LocalVariable(HandleOf(Property));
      else if (Op == "instance")
        Work.InstanceVariable(HandleOf(Property));
      else if (Op == "default")
        Work.DefaultVariable(HandleOf(Property));
      else
        Work.NativeParm(HandleOf(Property));
    } else if (Op == "structmember") {
      if (!Expect(1))
        return 0;
      const size_t Dot = W[1].rfind('.');
      UObject* Struct = nullptr;
      UProperty* Member = nullptr;
      if (Dot != std::string::npos) {
        std::vector<std::string> Saved = W;
        // ObjectArg reads its operand from W, so the struct part is put there for the call and the
        // full word is restored afterwards for the error text. "Vector.X" looks up the struct
        // "Vector" and then its member "X"; a word without a dot finds no member.
        W[1] = Saved[1].substr(0, Dot);
        if (!ObjectArg(1, UStruct::StaticClass(), Struct))
          return 0;
        Member = FindField<UProperty>((UStruct*)Struct, Saved[1].substr(Dot + 1).c_str());
        W = Saved;
      }
      if (!Member)
        return Fail("structmember: no member " + W[1]);
      Work.StructMember(HandleOf(Member));
    } else if (Op == "objectconst" || Op == "dynamiccast" || Op == "metacast" || Op == "finalfunction" ||
               Op == "structcmpeq" || Op == "structcmpne") {
      // The type that the operand must have; null lets objectconst take an object of any class.
      UClass* Kind = Op == "objectconst"     ? nullptr
                     : Op == "finalfunction" ? UFunction::StaticClass()
                     : (Op == "structcmpeq" || Op == "structcmpne") ? UStruct::StaticClass()
                                                                    : UClass::StaticClass();
      UObject* Object = nullptr;
      if (!Expect(1) || !ObjectArg(1, Kind, Object))
        return 0;
      const FScriptObject Operand = HandleOf(Object);
      if (Op == "objectconst")
        Work.ObjectConst(Operand);
      else if (Op == "dynamiccast")
        Work.DynamicCast(Operand);
      else if (Op == "metacast")
        Work.MetaCast(Operand);
      else if (Op == "finalfunction")
        Work.FinalFunction(Operand);
      else if (Op == "structcmpeq")
        Work.StructCmpEq(Operand);
      else
        Work.StructCmpNe(Operand);
    } else {
      return Fail("unknown instruction " + W[0]);
    }
  }
  // Reached when all lines have been accepted. Labels receives just the labels defined in this
  // text, in order of definition, and replaces what the vector held.
  A = Work;
  if (Labels)
    *Labels = Defined;
  return 1;
}
