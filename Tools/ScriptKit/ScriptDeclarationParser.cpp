// The reader of declaration files (format in ScriptPackageComposer.h): lines
// become declared classes, checked for what a line alone can tell.
#include <sstream>

#include "Core/Object/ObjectFlags.h"
#include "Tools/ScriptKit/ScriptDeclarationWords.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {


// Names in a table must be lower case, because FindFlag lowers only the word it looks up. An entry
// with bit 0 is still found, so the flag parses without error but ORs nothing into the
// declaration.
struct FFlagName {
  const char* Name;
  DWORD Bit;  // 0: accepted, not stored (no bit in this object system)
};

// Property flags by name.
const FFlagName GPropertyFlags[] = {
    {"edit", CPF_Edit},
    {"input", CPF_Input},
    {"export", CPF_ExportObject},
    {"native", CPF_Native},
    {"transient", CPF_Transient},
    {"config", CPF_Config},
    {"localized", CPF_Localized},
    {"travel", CPF_Travel},
    {"globalconfig", CPF_GlobalConfig},
    {"editinline", CPF_EditInline},
    {"editinlineuse", CPF_EditInlineUse},
    {"const", 0},
    {"editconst", 0},
    {"deprecated", 0},
    {"private", 0},
    {"protected", 0},
    {"public", 0},
    {"editconstarray", 0},
    {"editinlinenotify", 0},
    {"notforconsole", 0},
};

// Function flags by name. Simulated is the bit the play natives test on their
// caller; delegate the bit delegate functions carry.
const FFlagName GFunctionFlags[] = {
    {"final", 0},          {"simulated", 0x00000100}, {"latent", 0},          {"iterator", 0},
    {"singular", FUNC_Singular}, {"static", 0},       {"exec", FUNC_Exec},    {"event", FUNC_Event},
    {"delegate", 0x00100000},
};

// Struct flags: none has a place in this object system.
const char* const GStructFlags[] = {"native", "transient", "export", "init", "long", "atomic"};

// Scans the table in order and returns a pointer to its entry, or null for an unknown word. The
// caller passes the entry count because the array has decayed to a pointer here. The returned
// entry may have a zero Bit, so test the pointer and not the bit.
const FFlagName* FindFlag(const FFlagName* Table, size_t Num, const std::string& Word) {
  for (size_t i = 0; i < Num; i++)
    if (ScriptLower(Word) == Table[i].Name)
      return &Table[i];
  return nullptr;
}

// "int", "object(Actor)", "array(struct(Vector))".
UBOOL ParseType(const std::string& Word, FScriptDeclaredType& Type) {
  // Splits at the first "(" and recurses for arrays: "array(struct(Vector))" gives Kind "array"
  // and Inside "struct(Vector)", which becomes Inner[0] with Target "Vector". Without a
  // parenthesis the substr takes the whole word. Declarations are cut at blanks beforehand, so a
  // type must be written without any inside it.
  const size_t Open = Word.find('(');
  Type.Kind = ScriptLower(Word.substr(0, Open));
  Type.Target.clear();
  Type.Inner.clear();
  static const char* const Plain[] = {"byte", "int", "bool", "float", "name", "string", "object", "class"};
  if (Open == std::string::npos) {
    for (const char* Kind : Plain)
      if (Type.Kind == Kind)
        return 1;
    // "array", "struct", "enum" and "delegate" mean nothing without an argument, so they fail when
    // written bare. "object" and "class" pass with an empty Target.
    return 0;
  }
  // The shortest argument is one character, as in "(A)", so "object()" fails here and Inside is
  // never empty below.
  if (Word.back() != ')' || Word.size() - Open < 3)
    return 0;
  const std::string Inside = Word.substr(Open + 1, Word.size() - Open - 2);
  if (Type.Kind == "array") {
    Type.Inner.emplace_back();
    // An array of arrays is refused: the inner parse of "array(array(int))" succeeds, but its Kind
    // is "array".
    return ParseType(Inside, Type.Inner[0]) && Type.Inner[0].Kind != "array";
  }
  if (Type.Kind != "object" && Type.Kind != "class" && Type.Kind != "struct" && Type.Kind != "enum" &&
      Type.Kind != "delegate")
    return 0;
  Type.Target = Inside;
  // "Package.Class" or "Class.Struct": identifiers joined by dots.
  std::string Part;
  std::istringstream Parts(Inside);
  while (std::getline(Parts, Part, '.'))
    if (!IsScriptIdentifier(Part))
      return 0;
  // getline yields no empty last part after a closing dot: "Engine." gives just "Engine". The loop
  // alone would accept it, hence this extra test.
  return Inside.back() != '.';
}

// "Name[4]" → name "Name", count 4.
UBOOL ParseVarName(const std::string& Word, FScriptDeclaredVar& Var) {
  const size_t Open = Word.find('[');
  Var.Name = Word.substr(0, Open);
  Var.Count = 1;
  if (Open != std::string::npos) {
    // The bracket part must be 3 to 7 characters long, that is one to five digits. At most 99999
    // is built below, so Count cannot overflow before its range is checked.
    if (Word.back() != ']' || Word.size() - Open < 3 || Word.size() - Open > 7)
      return 0;
    const std::string Digits = Word.substr(Open + 1, Word.size() - Open - 2);
    Var.Count = 0;
    for (char C : Digits) {
      // The cast matters: isdigit is undefined for a negative char, which bytes above 127 become
      // where char is signed.
      if (!isdigit((unsigned char)C))
        return 0;
      Var.Count = Var.Count * 10 + (C - '0');
    }
    // A declared count runs from 1 to 255, so "Name[0]" and "Name[256]" fail. A name without
    // brackets keeps count 1.
    if (Var.Count < 1 || Var.Count > 255)
      return 0;
  }
  return IsScriptIdentifier(Var.Name);
}

// The line without its comment: '#' outside double quotes starts it.
std::string StripComment(const std::string& Line) {
  // Inside quotes a backslash skips the next character, so an escaped quote does not end the
  // string. In: default T "a\"#b" # note, the first # stays and the line is cut at the second. A
  // quote left open keeps any later # in the line.
  bool Quoted = false;
  for (size_t i = 0; i < Line.size(); i++) {
    if (Line[i] == '"')
      Quoted = !Quoted;
    else if (Quoted && Line[i] == '\\')
      i++;
    else if (!Quoted && Line[i] == '#')
      return Line.substr(0, i);
  }
  return Line;
}

// The text after the first Count words of the line, without the blanks around it.
std::string RestAfterWords(const std::string& Line, INT Count) {
  // Works on the raw line rather than on the split words, so runs of blanks inside a quoted text
  // survive. Count 0 merely trims the line; a line with no more than Count words gives an empty
  // string.
  size_t At = 0;
  for (INT i = 0; i < Count; i++) {
    while (At < Line.size() && IsScriptBlank(Line[At])) At++;
    while (At < Line.size() && !IsScriptBlank(Line[At])) At++;
  }
  while (At < Line.size() && IsScriptBlank(Line[At])) At++;
  size_t End = Line.size();
  while (End > At && IsScriptBlank(Line[End - 1])) End--;
  return Line.substr(At, End - At);
}

// "Name" or "Name[3]" of a default line.
UBOOL ParseDefaultName(const std::string& Word, FScriptDeclaredDefault& Default) {
  const size_t Open = Word.find('[');
  Default.Name = Word.substr(0, Open);
  Default.Index = 0;
  // "Name" and "Name[0]" both get Index 0; bIndexed is what tells them apart. The index has no
  // upper limit of its own here beyond the five digits allowed.
  Default.bIndexed = Open != std::string::npos;
  if (Default.bIndexed) {
    if (Word.back() != ']' || Word.size() - Open < 3 || Word.size() - Open > 7)
      return 0;
    for (char C : Word.substr(Open + 1, Word.size() - Open - 2)) {
      if (!isdigit((unsigned char)C))
        return 0;
      Default.Index = Default.Index * 10 + (C - '0');
    }
  }
  return IsScriptIdentifier(Default.Name);
}

// Whether a word that is not a type is still written as one (a misspelt or
// unknown name), not a piece of broken syntax.
UBOOL LooksLikeType(const std::string& Word) {
  // Only affects which message the user sees. "strcut(Vector)" looks like a type and is reported
  // as unknown, while "int," does not and gets the expected form of the line. A closing
  // parenthesis that matches an open one falls through to the last test, which therefore has to
  // exempt it.
  INT Depth = 0;
  for (char C : Word) {
    if (C == '(')
      Depth++;
    else if (C == ')' && --Depth < 0)
      return 0;
    else if (C != ')' && C != '.' && !isalnum((unsigned char)C) && C != '_')
      return 0;
  }
  return Depth == 0 && !Word.empty() && isalpha((unsigned char)Word[0]);
}

// These words end the parameter list, so neither a function nor a parameter can bear one of them
// as its name.
UBOOL IsFunctionKeyword(const std::string& Word) {
  const std::string Key = ScriptLower(Word);
  return Key == "returns" || Key == "body" || Key == "native";
}

UBOOL IsParamModifier(const std::string& Word) {
  const std::string Key = ScriptLower(Word);
  return Key == "out" || Key == "optional" || Key == "coerce" || Key == "skip";
}

// "[<flag>...] <Name> [[<mod>...] <type> <Param>]... [returns <type>] [native [<N>|<Name>]] [body <Body>]"
// from word First on. Problem: a specific reason, when there is one.
UBOOL ParseFunction(const std::vector<std::string>& W, size_t First, FScriptDeclaredFunction& Function,
                    std::string& Problem) {
  // A single index moves through the words: flags, name, parameters, then the optional tails in
  // fixed order. On failure Function may be partly filled, and the caller drops it.
  size_t i = First;
  // A flag word is taken as the function's name when it is the last word or a keyword follows it.
  // In "function static final returns int", static is a flag but final is the name, since
  // "returns" comes next.
  while (i + 1 < W.size() && FindFlag(GFunctionFlags, sizeof(GFunctionFlags) / sizeof(GFunctionFlags[0]), W[i]) &&
         !IsFunctionKeyword(W[i + 1])) {
    const FFlagName* Flag = FindFlag(GFunctionFlags, sizeof(GFunctionFlags) / sizeof(GFunctionFlags[0]), W[i]);
    Function.Flags |= Flag->Bit;
    if (ScriptLower(W[i]) == "event")
      Function.bEvent = 1;
    i++;
  }
  if (W.size() <= i || !IsScriptIdentifier(W[i]) || IsFunctionKeyword(W[i]))
    return 0;
  Function.Name = W[i++];
  while (i < W.size() && !IsFunctionKeyword(W[i])) {
    FScriptDeclaredVar Param;
    Param.Flags = CPF_Parm;
    // Modifiers may come in any order and number before the type. "coerce" and "skip" are accepted
    // without setting a flag.
    for (; i < W.size() && IsParamModifier(W[i]); i++) {
      if (ScriptLower(W[i]) == "out")
        Param.Flags |= CPF_OutParm;
      else if (ScriptLower(W[i]) == "optional")
        Param.Flags |= CPF_OptionalParm;
    }
    // Both a type and a name must still follow, so the reads of W[i] and W[i + 1] below stay in
    // range.
    if (i + 1 >= W.size())
      return 0;
    if (!ParseType(W[i], Param.Type)) {
      // An empty Problem makes the caller print the general syntax of the line instead.
      Problem = LooksLikeType(W[i]) ? "unknown type " + W[i] : "";
      return 0;
    }
    if (!IsScriptIdentifier(W[i + 1]) || IsFunctionKeyword(W[i + 1]))
      return 0;
    Param.Name = W[i + 1];
    for (const FScriptDeclaredVar& Other : Function.Params)
      if (ScriptLower(Other.Name) == ScriptLower(Param.Name))
        return 0;
    Function.Params.push_back(Param);
    i += 2;
  }
  if (i < W.size() && ScriptLower(W[i]) == "returns") {
    if (i + 1 >= W.size())
      return 0;
    if (!ParseType(W[i + 1], Function.Return.Type)) {
      Problem = !IsFunctionKeyword(W[i + 1]) && LooksLikeType(W[i + 1]) ? "unknown type " + W[i + 1] : "";
      return 0;
    }
    // The result is stored as a variable named ReturnValue, so no parameter may use that name; the
    // check for locals is made on the "local" line. A function without "returns" leaves
    // Return.Type.Kind empty, which that check relies on.
    Function.Return.Name = "ReturnValue";
    Function.Return.Flags = CPF_Parm | CPF_OutParm | CPF_ReturnParm;
    for (const FScriptDeclaredVar& Param : Function.Params)
      if (ScriptLower(Param.Name) == "returnvalue")
        return 0;
    i += 2;
  }
  if (i < W.size() && ScriptLower(W[i]) == "native") {
    Function.bNative = 1;
    i++;
    // The number or name is optional: "native body Foo" goes straight on to the body, and a bare
    // "native" sets only bNative.
    if (i < W.size() && ScriptLower(W[i]) != "body") {
      if (isdigit((unsigned char)W[i][0])) {
        INT Number = 0;
        for (char C : W[i]) {
          // Testing Number before each multiplication stops long digit runs early: it never
          // exceeds 4095 * 10 + 9 = 40959, so it cannot overflow. "4096" passes the loop and is
          // refused by the range check after it, as is "0".
          if (!isdigit((unsigned char)C) || Number > 4095) {
            Problem = "bad native number " + W[i];
            return 0;
          }
          Number = Number * 10 + (C - '0');
        }
        if (Number < 1 || Number > 4095) {
          Problem = "bad native number " + W[i];
          return 0;
        }
        Function.NativeIndex = Number;
      } else if (IsScriptIdentifier(W[i])) {
        Function.NativeName = W[i];
      } else {
        return 0;
      }
      i++;
    }
  }
  if (i < W.size() && ScriptLower(W[i]) == "body") {
    if (i + 1 >= W.size() || !IsScriptIdentifier(W[i + 1]))
      return 0;
    Function.Body = W[i + 1];
    i += 2;
  }
  // Each word must have been used. Tails out of order leave words over: "function F body B native"
  // stops at "native" and fails.
  return i == W.size();
}

// Key must already be lower case; only the item names are lowered here. Works for any declared
// type with a Name field.
template <class T>
UBOOL HasNamed(const std::vector<T>& Items, const std::string& Key) {
  for (const T& Item : Items)
    if (ScriptLower(Item.Name) == Key)
      return 1;
  return 0;
}

// Whether a property, function, state, enum or struct of the class has that name.
UBOOL HasMember(const FScriptDeclaredClass& Class, const std::string& Name) {
  const std::string Key = ScriptLower(Name);
  return HasNamed(Class.Vars, Key) || HasNamed(Class.Functions, Key) || HasNamed(Class.States, Key) ||
         HasNamed(Class.Enums, Key) || HasNamed(Class.Structs, Key);
}

}  // namespace

// Reads one declaration per line and keeps the open package, class, state, struct, function,
// object and code block in local variables, so nothing stays open from one call to the next. The
// pointers refer to elements of vectors that may move when they grow; each is set again right
// after its vector is added to. Results go straight into the composer's tables, so after a failure
// the declarations before the bad line are already stored.
UBOOL FScriptPackageComposer::ParseDeclarations(const std::string& Text, const std::string& SourceName,
                                                FString* Error) {
  std::istringstream Lines(Text);
  std::string Line, Package;
  FScriptDeclaredClass* Class = nullptr;
  FScriptDeclaredState* State = nullptr;
  FScriptDeclaredStruct* Struct = nullptr;
  FScriptDeclaredFunction* Open = nullptr;  // the function a local or code line belongs to
  FScriptDeclaredObject* Object = nullptr;  // the object whose default lines are being read
  FScriptDeclaredCode* Code = nullptr;      // the code block being read
  INT LineNumber = 0;
  // LineNumber is captured by reference, so the message names the line being read. Errors raised
  // after the loop carry the number of the last line.
  auto Fail = [&](const std::string& What) {
    if (Error)
      *Error = FString::Printf("%s:%i: %s", SourceName.c_str(), LineNumber, What.c_str());
    return (UBOOL)0;
  };
  while (std::getline(Lines, Line)) {
    LineNumber++;
    Line = StripComment(Line);
    std::istringstream Words(Line);
    std::vector<std::string> W;
    for (std::string Word; Words >> Word;) W.push_back(Word);
    const std::string Here = SourceName + ":" + std::to_string(LineNumber);
    // Inside a code block lines are stored unparsed, so words such as "local" or "class" have no
    // meaning there. Only a line of the single word "end" closes the block; a label "End:" is kept
    // as code. Each line carries its source for later messages.
    if (Code) {
      if (W.size() == 1 && ScriptLower(W[0]) == "end")
        Code = nullptr;
      else if (!W.empty())
        Code->Lines.emplace_back(RestAfterWords(Line, 0), Here);
      continue;
    }
    if (W.empty())
      continue;
    const std::string Key = ScriptLower(W[0]);
    // A function stays open for just one more line. The "local" branch opens it again and "code"
    // uses it through WasOpen; any other declaration closes it. Blank and comment lines were
    // skipped above and do not count.
    FScriptDeclaredFunction* const WasOpen = Open;
    Open = nullptr;
    if (Object && Key != "default" && Key != "end")
      return Fail("object without end");
    if ((Key == "package" || Key == "class") && Struct)
      return Fail("struct without end");
    if (Key == "package") {
      if (W.size() != 2 || !IsScriptIdentifier(W[1]))
        return Fail("expected: package <Name>");
      if (State)
        return Fail("state without end");
      Package = W[1];
      Class = nullptr;
      // A package may be named again, and its classes then join the earlier ones. DeclaredOrder
      // records it once, at its first appearance, and the lookup below creates its entry even if
      // no class follows.
      if (!Declared.count(ScriptLower(Package)))
        DeclaredOrder.push_back(Package);
      Declared[ScriptLower(Package)];
    } else if (Key == "class") {
      if (Package.empty())
        return Fail("class outside a package");
      if (State)
        return Fail("state without end");
      // A trailing "checkpoint" flags the class's actors for checkpoints.
      const bool bCheckpoint = W.size() > 4 && ScriptLower(W.back()) == "checkpoint";
      // Removing the word leaves the 4 or 6 words tested next. The size test above keeps "class A
      // extends checkpoint", with 4 words, as a class whose parent is named checkpoint.
      if (bCheckpoint)
        W.pop_back();
      if ((W.size() != 4 && W.size() != 6) || ScriptLower(W[2]) != "extends" || !IsScriptIdentifier(W[1]) ||
          (W.size() == 6 && ScriptLower(W[4]) != "within"))
        return Fail("expected: class <Name> extends <Parent> [within <Class>] [checkpoint]");
      std::vector<FScriptDeclaredClass>& Classes = Declared[ScriptLower(Package)];
      for (const FScriptDeclaredClass& Other : Classes)
        if (ScriptLower(Other.Name) == ScriptLower(W[1]))
          return Fail("class declared twice");
      Classes.emplace_back();
      // Must follow emplace_back, which can move the vector's elements and leave the previous
      // Class pointer dangling.
      Class = &Classes.back();
      Class->Name = W[1];
      Class->Parent = W[3];
      Class->Within = W.size() == 6 ? W[5] : std::string();
      Class->bCheckpoint = bCheckpoint;
      Class->Source = Here;
    } else if (Key == "enum") {
      if (!Class || State || Struct)
        return Fail("enum outside a class");
      if (W.size() < 3 || !IsScriptIdentifier(W[1]))
        return Fail("expected: enum <Name> <Value>...");
      if (HasMember(*Class, W[1]))
        return Fail("member declared twice");
      // Filled by position, as are the struct and object below: reordering the fields of these
      // types would put names and sources in the wrong place.
      FScriptDeclaredEnum Enum{W[1], Here, {}};
      for (size_t i = 2; i < W.size(); i++) {
        if (!IsScriptIdentifier(W[i]))
          return Fail("bad enum value " + W[i]);
        for (const std::string& Other : Enum.Values)
          if (ScriptLower(Other) == ScriptLower(W[i]))
            return Fail("enum value " + W[i] + " declared twice");
        Enum.Values.push_back(W[i]);
      }
      // With 256 values the indices run from 0 to 255, the range of a byte.
      if (Enum.Values.size() > 256)
        return Fail("an enum has at most 256 values");
      Class->Enums.push_back(Enum);
    } else if (Key == "struct") {
      if (!Class || State || Struct)
        return Fail("struct outside a class");
      size_t i = 1;
      for (; i < W.size(); i++) {
        UBOOL IsFlag = 0;
        for (const char* Flag : GStructFlags) IsFlag |= ScriptLower(W[i]) == Flag;
        // Stops at the name even if it is spelled like a flag: in "struct native long" the last
        // word is the name, and in "struct init extends Base" it is init. Flags passed over are
        // not stored.
        if (!IsFlag || i + 1 == W.size() || ScriptLower(W[i + 1]) == "extends")
          break;
      }
      if (i >= W.size() || !IsScriptIdentifier(W[i]) ||
          !(i + 1 == W.size() || (i + 3 == W.size() && ScriptLower(W[i + 1]) == "extends" && IsScriptIdentifier(W[i + 2]))))
        return Fail("expected: struct [<flag>...] <Name> [extends <Struct>]");
      if (HasMember(*Class, W[i]))
        return Fail("member declared twice");
      Class->Structs.push_back(FScriptDeclaredStruct{W[i], i + 3 == W.size() ? W[i + 2] : "", Here, {}, {}});
      Struct = &Class->Structs.back();
    } else if (Key == "var") {
      if (!Class || State)
        return Fail("var outside a class");
      FScriptDeclaredVar Var;
      Var.Source = Here;
      // The line is read from its end: the last word is the name, the one before it the type, and
      // whatever lies between "var" and the type must be flags. "var config edit int Count[4]"
      // gives two flags, type int and count 4.
      if (W.size() < 3 || !ParseVarName(W.back(), Var))
        return Fail("expected: var <type> <Name>[<Count>]");
      if (!ParseType(W[W.size() - 2], Var.Type)) {
        return Fail(LooksLikeType(W[W.size() - 2]) ? "unknown type " + W[W.size() - 2]
                                                   : "expected: var <type> <Name>[<Count>]");
      }
      for (size_t i = 1; i + 2 < W.size(); i++) {
        const FFlagName* Flag = FindFlag(GPropertyFlags, sizeof(GPropertyFlags) / sizeof(GPropertyFlags[0]), W[i]);
        if (!Flag)
          return Fail("unknown property flag " + W[i]);
        Var.Flags |= Flag->Bit;
      }
      if (Struct) {
        // Members of a struct need to differ only from each other; they may share a name with a
        // member of the class.
        if (HasNamed(Struct->Vars, ScriptLower(Var.Name)))
          return Fail("member declared twice");
        Struct->Vars.push_back(Var);
      } else {
        if (HasMember(*Class, Var.Name))
          return Fail("member declared twice");
        Class->Vars.push_back(Var);
      }
    } else if (Key == "object") {
      if (Package.empty())
        return Fail("object outside a package");
      if (State || Struct)
        return Fail(State ? "state without end" : "struct without end");
      if (W.size() != 3 || !IsScriptIdentifier(W[2]))
        return Fail("expected: object <Class> <Name>");
      std::vector<FScriptDeclaredObject>& Objects = DeclaredObjects[ScriptLower(Package)];
      for (const FScriptDeclaredObject& Other : Objects)
        if (ScriptLower(Other.Name) == ScriptLower(W[2]))
          return Fail("object declared twice");
      Objects.push_back(FScriptDeclaredObject{W[1], W[2], Here, {}});
      Object = &Objects.back();
      // An object closes the current class, so further members need a new "class" line first.
      Class = nullptr;
    } else if (Key == "default" && Object) {
      FScriptDeclaredDefault Default;
      Default.Source = Here;
      if (W.size() < 3 || !ParseDefaultName(W[1], Default))
        return Fail("expected: default <Name>[<Index>] <text>");
      // Kept as raw text, quotes included; this parser does not check it against the type of the
      // property. At least three words were required, so it is not empty.
      Default.Text = RestAfterWords(Line, 2);
      Object->Defaults.push_back(Default);
    } else if (Key == "default") {
      if (!Class || State)
        return Fail("default outside a class");
      FScriptDeclaredDefault Default;
      Default.Source = Here;
      if (W.size() < 3 || !ParseDefaultName(W[1], Default))
        return Fail("expected: default <Name>[<Index>] <text>");
      Default.Text = RestAfterWords(Line, 2);
      (Struct ? Struct->Defaults : Class->Defaults).push_back(Default);
    } else if (Key == "function" || Key == "event") {
      if (!Class || Struct)
        return Fail(Key == "event" ? "event outside a class" : "function outside a class");
      FScriptDeclaredFunction Function;
      Function.Source = Here;
      Function.bEvent = Key == "event";
      std::string Problem;
      if (!ParseFunction(W, 1, Function, Problem))
        return Fail(!Problem.empty() ? Problem
                    : Key == "event"
                        ? "expected: event <Name> [<type> <Param>]... [returns <type>] [body <Body>]"
                        : "expected: function <Name> [<type> <Param>]... [returns <type>] [body <Body>]");
      // Inside a state, names are compared only with that state's own functions, so a state can
      // redefine a function of its class. Outside one, the name must be free among all members of
      // the class.
      std::vector<FScriptDeclaredFunction>& Functions = State ? State->Functions : Class->Functions;
      for (const FScriptDeclaredFunction& Other : Functions)
        if (ScriptLower(Other.Name) == ScriptLower(Function.Name))
          return Fail("function declared twice");
      if (!State && HasMember(*Class, Function.Name))
        return Fail("member declared twice");
      Functions.push_back(Function);
      Open = &Functions.back();
    } else if (Key == "local") {
      if (!WasOpen)
        return Fail("local outside a function");
      FScriptDeclaredVar Var;
      Var.Source = Here;
      if (W.size() != 3 || !ParseVarName(W[2], Var))
        return Fail("expected: local <type> <Name>[<Count>]");
      if (!ParseType(W[1], Var.Type))
        return Fail(LooksLikeType(W[1]) ? "unknown type " + W[1] : "expected: local <type> <Name>[<Count>]");
      if (HasNamed(WasOpen->Params, ScriptLower(Var.Name)) || HasNamed(WasOpen->Locals, ScriptLower(Var.Name)) ||
          (!WasOpen->Return.Type.Kind.empty() && ScriptLower(Var.Name) == "returnvalue"))
        return Fail("member declared twice");
      WasOpen->Locals.push_back(Var);
      // Keeps the function open for a further "local" or its "code". Locals therefore come
      // directly after the function line and before its code.
      Open = WasOpen;
    } else if (Key == "code") {
      if (W.size() != 1)
        return Fail("expected: code");
      // An open function takes precedence over the state around it. Code directly after a function
      // line in a state belongs to the function; for the state's own code, some other line or the
      // function's finished code block must come between.
      if (WasOpen) {
        if (!WasOpen->Body.empty())
          return Fail("function " + WasOpen->Name + " has a body already");
        if (WasOpen->bNative)
          return Fail("a native function has no code");
        Code = &WasOpen->Code;
      } else if (State) {
        if (State->Code.bGiven)
          return Fail("state " + State->Name + " has code already");
        Code = &State->Code;
      } else {
        return Fail("code outside a function or state");
      }
      // Set even if the block turns out to hold no lines, so an empty block still counts as given
      // and a state cannot have a second one.
      Code->bGiven = 1;
    } else if (Key == "ignores") {
      if (!State)
        return Fail("ignores outside a state");
      if (W.size() < 2)
        return Fail("expected: ignores <Event>...");
      for (size_t i = 1; i < W.size(); i++) {
        if (!IsScriptIdentifier(W[i]))
          return Fail("bad event name " + W[i]);
        // Several "ignores" lines in one state add up.
        State->Ignores.emplace_back(W[i], Here);
      }
    } else if (Key == "state") {
      if (!Class || State || Struct)
        return Fail("state outside a class");
      // This local hides the composer's member Declared within the branch.
      FScriptDeclaredState Declared;
      Declared.Source = Here;
      size_t i = 1;
      for (; i < W.size(); i++) {
        // Unlike function and struct flags, these two words are always taken as flags, so "state
        // auto" runs out of words and fails for want of a name.
        if (ScriptLower(W[i]) == "auto")
          Declared.Flags |= STATE_Auto;
        else if (ScriptLower(W[i]) == "simulated")
          Declared.Flags |= STATE_Simulated;
        else
          break;
      }
      if (i >= W.size() || !IsScriptIdentifier(W[i]) ||
          !(i + 1 == W.size() || (i + 3 == W.size() && ScriptLower(W[i + 1]) == "extends" && IsScriptIdentifier(W[i + 2]))))
        return Fail("expected: state [auto] [simulated] <Name> [extends <State>]");
      if (HasMember(*Class, W[i]))
        return Fail("member declared twice");
      Declared.Name = W[i];
      Declared.Parent = i + 3 == W.size() ? W[i + 2] : "";
      Class->States.push_back(Declared);
      State = &Class->States.back();
    } else if (Key == "end" && Object) {
      if (W.size() != 1)
        return Fail("expected: end");
      Object = nullptr;
    } else if (Key == "end") {
      if ((!State && !Struct) || W.size() != 1)
        return Fail("end without state");
      // A struct and a state are never open together, since each refuses to start inside the
      // other, so a single "end" is unambiguous.
      if (Struct)
        Struct = nullptr;
      else
        State = nullptr;
    } else {
      return Fail("unknown declaration");
    }
  }
  // Blocks still open when the text ends are errors. Classes and packages have no "end" and simply
  // stop there.
  if (Code)
    return Fail("code without end");
  if (Object)
    return Fail("object without end");
  if (Struct)
    return Fail("struct without end");
  if (State)
    return Fail("state without end");
  return 1;
}
