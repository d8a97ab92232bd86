// A declaration file using every construct: written by the ScriptPackages tool
// in its own process and read back by the ordinary loader here; state code and
// bodies in assembler text run; out parameters come back; mistakes name the
// file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Script/Frame.h"
#include "Tests/Support/ProcessRunner.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// Turns declaration text into script packages and checks what comes out, either through the tool
// run as a separate process or through a composer in this one. In the widest test this text takes
// both routes: the tool's files are loaded first, then the same text is composed here and the two
// sets of classes are compared field by field. The state test saves its own composed package and
// runs it, and the last two feed in broken text and check the message and the files left behind.
// The tests share a temporary directory and the memory disc, so a package has to be put on that
// disc before LoadClass asks for it.
const char* const GEveryConstruct =
    "package EveryDecl\n"
    "class Thing extends Object\n"
    "  enum EMood Calm Angry Sleepy\n"
    "  struct native Pair\n"
    "    var int A\n"
    "    var float B\n"
    "    default A 7\n"
    "  end\n"
    "  struct Triple extends Pair\n"
    "    var string C\n"
    "    var enum(EMood) Mood\n"
    "  end\n"
    "  var config int Count\n"
    "  var transient float Scale\n"
    "  var localized string Label\n"
    "  var travel name Tag\n"
    "  var globalconfig bool bOn\n"
    "  var editconst input export byte Small\n"
    "  var enum(EMood) Mood\n"
    "  var object(Thing) Other\n"
    "  var object Any\n"
    "  var class(Thing) Kind\n"
    "  var struct(Pair) Point\n"
    "  var struct(Triple) Three\n"
    "  var struct(Vector) Where\n"
    "  var struct(Object.Rotator) Turn\n"
    "  var delegate(OnDone) Done\n"
    "  var array(int) Numbers\n"
    "  var array(struct(Pair)) Pairs\n"
    "  var int Fixed[3]\n"
    "  default Count 5\n"
    "  default Mood Angry\n"
    "  default Three (A=1,C=\"three\",Mood=Sleepy)\n"
    "  default Where (X=1,Y=2,Z=3)\n"
    "  default Numbers (1,2,3)\n"
    "  default Pairs ((A=1,B=2),(A=3))\n"
    "  default Fixed[2] 9\n"
    "  default Kind EveryDecl.Other\n"
    "  default Any EveryDecl.Thing\n"
    "  function delegate OnDone int Code\n"
    "  # Twice(V, W): V *= 2, returns V + W.\n"
    "  function simulated singular exec Twice out int V optional int W coerce string S skip bool B returns int\n"
    "    local int Temp\n"
    "    code\n"
    "      let\n"
    "      local V\n"
    "      native Multiply_IntInt\n"
    "      local V\n"
    "      intconst 2\n"
    "      endparms\n"
    "      return\n"
    "      native Add_IntInt\n"
    "      local V\n"
    "      local W\n"
    "      endparms\n"
    "    end\n"
    "  function final static Size string S returns int native Len\n"
    "  function Length string S returns int native 125\n"
    "  function Measure string S returns int\n"
    "    code\n"
    "      return\n"
    "      finalfunction Size\n"
    "      local S\n"
    "      endparms\n"
    "    end\n"
    "  function iterator latent GetPair returns struct(Pair)\n"
    "  function GetNames returns array(name)\n"
    "  function GetMood returns enum(EMood)\n"
    "  function GetKind returns class(Thing)\n"
    "    code\n"
    "      return\n"
    "      objectconst EveryDecl.Other\n"
    "    end\n"
    "  function GetDone returns delegate(OnDone)\n"
    "  event Ping float Seconds\n"
    "  state auto simulated Idle\n"
    "    ignores Tick Touch\n"
    "    event Touch object Other\n"
    "    function Twice\n"
    "      code\n"
    "        return\n"
    "        local V\n"
    "      end\n"
    "    code\n"
    "    Begin:\n"
    "      stop\n"
    "    Later:\n"
    "      stop\n"
    "    end\n"
    "  end\n"
    "  state Busy extends Idle\n"
    "  end\n"
    "class Other extends Thing within Thing\n"
    "  state Idle\n"
    "  end\n";

// One property of the file: its kind, flags, count and what it names.
struct FPropertyCase {
  // The declaring class, used twice: in the path that finds the loaded property and as the name
  // looked up in the composed package.
  const char* Class;
  const char* Name;
  // Held as a function and called in the loop. The result is compared with the property's exact
  // class, so a derived kind would not pass.
  UClass* (*Kind)();
  DWORD Flags;  // without the flags Link adds
  // The fixed array length: 3 for Fixed, 1 for the other rows, the dynamic arrays Numbers and
  // Pairs included.
  INT Count;
  // For a dynamic array this is the class name of its inner property, such as IntProperty, and not
  // what the inner property refers to.
  const char* Target;  // the class, struct, enum or function named; "" none
};

// Gives the name to compare with a row's Target by trying the property kinds in turn. A reference
// that is null gives "", so a target lost in saving or loading shows up as a mismatch against the
// expected name.
const char* TargetOf(UProperty* P) {
  // Class properties are tried before object properties: a class property that also casts to an
  // object property must be named by its MetaClass, which is Thing for Kind.
  if (UClassProperty* C = Cast<UClassProperty>(P))
    return C->MetaClass ? C->MetaClass->GetName() : "";
  if (UObjectProperty* O = Cast<UObjectProperty>(P))
    return O->PropertyClass ? O->PropertyClass->GetName() : "";
  if (UStructProperty* S = Cast<UStructProperty>(P))
    return S->Struct ? S->Struct->GetName() : "";
  // A plain byte has no enum and gives "", as for Small, while Mood gives EMood.
  if (UByteProperty* B = Cast<UByteProperty>(P))
    return B->Enum ? B->Enum->GetName() : "";
  if (UDelegateProperty* D = Cast<UDelegateProperty>(P))
    return D->Function ? D->Function->GetName() : "";
  // Pairs therefore gives StructProperty rather than Pair.
  if (UArrayProperty* A = Cast<UArrayProperty>(P))
    return A->Inner ? A->Inner->GetClass()->GetName() : "";
  // Kinds that refer to nothing, such as int, float, string, name and bool, end here.
  return "";
}

// Adds the tool run and raw property access to the loader fixture. The test framework builds a new
// fixture for each test, so files written by one test are not seen by the next.
class ScriptDeclarationFileTest : public FScriptableLoaderTest {
public:
  FTempDir Dir;

  // Runs the tool on Text and serves the packages it wrote from the memory disc.
  void WriteWithTool(const char* Text, const char* Package) {
    // The text goes to a real file because the tool is another process and cannot see the memory
    // disc.
    Dir.WriteFile("every.txt", Text);
    // The output directory comes first, then the declaration file.
    const FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", Dir.Path() + "/every.txt"});
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own checks
    // of the loaded classes.
    ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
    // One run writes Core.u as well as the package asked for, and both are served, since the
    // declared classes build on Object and its structs.
    for (std::string File : {std::string("System/Core.u"), std::string("System/") + Package + ".u"}) {
      ASSERT_TRUE(Dir.Exists(File)) << File;
      // The string is used as a byte buffer. Copying by iterators keeps the zero bytes that a
      // package contains.
      const std::string Bytes = Dir.ReadFile(File);
      // The disc key has the form "../System/Name.u", the same form the state test gives to
      // SavePackage.
      Put("../" + File, std::vector<BYTE>(Bytes.begin(), Bytes.end()));
    }
  }
  // Reads a property straight from the object's memory by name. T has to match how the value is
  // stored, as nothing here checks it, and Name has to be a property of the object's class. For a
  // struct property, reading an INT gives the struct's first member.
  template <class T>
  static T& Value(UObject* Object, const char* Name, INT Index = 0) {
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    // For Fixed with Index 2 and 4-byte ints this is the property's offset plus 8.
    return *reinterpret_cast<T*>(reinterpret_cast<BYTE*>(Object) + Property->Offset + Index * Property->ElementSize);
  }
};

// Loads the tool's package first and composes second. The loaded classes are then checked against
// the expectations written here and against the composed ones, and finally their functions are
// run.
TEST_F(ScriptDeclarationFileTest, EveryConstructReadsBackFromTheLoadedPackage) {
  WriteWithTool(GEveryConstruct, "EveryDecl");
  // No such class may exist yet, or the loads below could be satisfied from memory without reading
  // the tool's file.
  ASSERT_EQ(UObject::StaticFindObject(UClass::StaticClass(), nullptr, "EveryDecl.Thing"), nullptr);
  UClass* Thing = LoadClass<UObject>(nullptr, "EveryDecl.Thing");
  UClass* Other = LoadClass<UObject>(nullptr, "EveryDecl.Other");
  ASSERT_TRUE(Thing && Other) << Warn.All();
  EXPECT_EQ(Other->GetSuperClass(), Thing);
  // This comes from the "within Thing" clause and is separate from the superclass, although both
  // name Thing here.
  EXPECT_EQ(Other->WithinClass, Thing);

  // Properties: kind, flags, count and target; offsets laid out in order.
  const FPropertyCase Cases[] = {
      {"Thing", "Count", UIntProperty::StaticClass, CPF_Edit | CPF_Config, 1, ""},
      {"Thing", "Scale", UFloatProperty::StaticClass, CPF_Edit | CPF_Transient, 1, ""},
      {"Thing", "Label", UStrProperty::StaticClass, CPF_Edit | CPF_Localized, 1, ""},
      {"Thing", "Tag", UNameProperty::StaticClass, CPF_Edit | 0x0800, 1, ""},
      {"Thing", "bOn", UBoolProperty::StaticClass, CPF_Edit | CPF_GlobalConfig, 1, ""},
      {"Thing", "Small", UByteProperty::StaticClass, CPF_Edit | 0x0002 | CPF_ExportObject, 1, ""},
      {"Thing", "Mood", UByteProperty::StaticClass, CPF_Edit, 1, "EMood"},
      {"Thing", "Other", UObjectProperty::StaticClass, CPF_Edit, 1, "Thing"},
      {"Thing", "Any", UObjectProperty::StaticClass, CPF_Edit, 1, "Object"},
      {"Thing", "Kind", UClassProperty::StaticClass, CPF_Edit, 1, "Thing"},
      {"Thing", "Point", UStructProperty::StaticClass, CPF_Edit, 1, "Pair"},
      {"Thing", "Three", UStructProperty::StaticClass, CPF_Edit, 1, "Triple"},
      {"Thing", "Where", UStructProperty::StaticClass, CPF_Edit, 1, "Vector"},
      {"Thing", "Turn", UStructProperty::StaticClass, CPF_Edit, 1, "Rotator"},
      {"Thing", "Done", UDelegateProperty::StaticClass, CPF_Edit, 1, "OnDone"},
      {"Thing", "Numbers", UArrayProperty::StaticClass, CPF_Edit, 1, "IntProperty"},
      {"Thing", "Pairs", UArrayProperty::StaticClass, CPF_Edit, 1, "StructProperty"},
      {"Thing", "Fixed", UIntProperty::StaticClass, CPF_Edit, 3, ""},
      {"Thing", "__OnDone__Delegate", UDelegateProperty::StaticClass, 0, 1, "OnDone"},
  };
  // The same file composed here lays out the same: what was saved is what
  // was declared.
  FScriptPackageComposer Composer;
  FString Error;
  // The file name given here is used for messages; the text itself comes from the string.
  ASSERT_TRUE(Composer.ParseDeclarations(GEveryConstruct, "every.txt", &Error)) << *Error;
  UPackage* Composed = Composer.Compose("EveryDecl", &Error);
  ASSERT_NE(Composed, nullptr) << *Error;
  // Starting at the size of UObject makes the first property, Count, lie beyond the native base
  // part of the object.
  INT LastEnd = (INT)sizeof(UObject);
  for (const FPropertyCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    UClass* Class = LoadClass<UObject>(nullptr, *FString::Printf("EveryDecl.%s", Case.Class));
    UProperty* P = FindField<UProperty>(Class, Case.Name);
    ASSERT_NE(P, nullptr);
    // Looked up through the composed package, so that P from the file and Declared from the text
    // can be compared.
    UProperty* Declared = FindField<UProperty>(FindObject<UClass>(Composed, Case.Class), Case.Name);
    ASSERT_NE(Declared, nullptr);
    EXPECT_EQ(P->Offset, Declared->Offset);
    EXPECT_EQ(P->ElementSize, Declared->ElementSize);
    EXPECT_EQ(P->PropertyFlags, Declared->PropertyFlags);
    EXPECT_EQ(P->GetClass(), Case.Kind());
    // The constructor-link bit is masked out so the table need not list it. It still counts in the
    // comparison with Declared two lines up.
    EXPECT_EQ(P->PropertyFlags & ~CPF_NeedCtorLink, Case.Flags);
    EXPECT_EQ(P->ArrayCount, Case.Count);
    EXPECT_STREQ(TargetOf(P), Case.Target);
    // Bools are left out because neighbouring ones may share a word as single bits. For the rest
    // the offset may exceed LastEnd, since padding is allowed: the pointer Other follows the two
    // bytes Small and Mood. This check needs the table rows to stay in layout order.
    if (!Cast<UBoolProperty>(P)) {
      EXPECT_GE(P->Offset, LastEnd) << "laid out after the one before";
      EXPECT_EQ(P->Offset % P->GetMinAlignment(), 0);
    }
    // The count matters for Fixed: its three ints take 12 bytes, so __OnDone__Delegate must start
    // at least 12 bytes after Fixed does.
    LastEnd = P->Offset + P->ArrayCount * P->ElementSize;
  }
  // The text says just Vector, with no owner, and it must resolve to the struct inside Object.
  // Turn uses the qualified spelling for the same kind of lookup.
  EXPECT_EQ(FindField<UStructProperty>(Thing, "Where")->Struct->GetOuter()->GetName(), FString("Object"));

  // Enums and structs.
  UEnum* Mood = FindField<UEnum>(Thing, "EMood");
  ASSERT_NE(Mood, nullptr);
  // Exactly the three declared names, with no extra entry at the end. It is an ASSERT because
  // index 2 is read next.
  ASSERT_EQ(Mood->Names.Num(), 3);
  EXPECT_EQ(Mood->Names(2), FName("Sleepy"));
  UStruct* Pair = FindField<UStruct>(Thing, "Pair");
  UStruct* Triple = FindField<UStruct>(Thing, "Triple");
  ASSERT_TRUE(Pair && Triple);
  EXPECT_EQ(Triple->GetInheritanceSuper(), Pair);
  // Offsets inside a struct count from the struct's own start, so B follows the 4-byte A.
  EXPECT_EQ(FindField<UFloatProperty>(Pair, "B")->Offset, 4);
  // The derived struct's first member begins where Pair ends, at 8 for an int and a float.
  EXPECT_EQ(FindField<UStrProperty>(Triple, "C")->Offset, Pair->GetPropertiesSize());
  // The enum belongs to the class, yet a member of a struct inside that class can name it.
  EXPECT_STREQ(TargetOf(FindField<UByteProperty>(Triple, "Mood")), "EMood");

  // Defaults, the struct's own seeding the class's struct properties.
  UObject* D = Thing->GetDefaultObject();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(Value<INT>(D, "Count"), 5);
  // Angry is the second of Calm, Angry and Sleepy, hence index 1.
  EXPECT_EQ(Value<BYTE>(D, "Mood"), 1);
  // The class gives Point no default, so the 7 can come only from the struct's own default line.
  EXPECT_EQ(Value<INT>(D, "Point"), 7) << "struct default A 7";
  // Triple inherits the default of 7 for A, and the class default A=1 replaces it.
  EXPECT_EQ(Value<INT>(D, "Three"), 1);
  // Two offsets are added: Three within the object, then Mood within Triple. Thing has a Mood of
  // its own, so the second lookup has to be made on Triple. The expected 2 is Sleepy.
  EXPECT_EQ(*(BYTE*)((BYTE*)D + FindField<UProperty>(Thing, "Three")->Offset +
                     FindField<UProperty>(Triple, "Mood")->Offset),
            2);
  EXPECT_EQ(Value<FVector>(D, "Where"), FVector(1, 2, 3));
  TArray<INT>& Numbers = Value<TArray<INT>>(D, "Numbers");
  ASSERT_EQ(Numbers.Num(), 3);
  EXPECT_EQ(Numbers(2), 3);
  // Pairs has no C++ element type here, so the array is viewed as bytes just to reach its count
  // and data. Num gives the number of structs, not of bytes.
  TArray<BYTE>& Pairs = Value<TArray<BYTE>>(D, "Pairs");
  ASSERT_EQ(Pairs.Num(), 2);
  // Pair takes 8 bytes, so the index is 8 / 4 = 2, which is the A of the second element: (A=3).
  EXPECT_EQ(((INT*)Pairs.GetData())[Pair->GetPropertiesSize() / 4], 3);
  EXPECT_EQ(Value<INT>(D, "Fixed", 2), 9);
  // Other is declared after Thing in the text, so a default may name a class that comes later.
  EXPECT_EQ(Value<UClass*>(D, "Kind"), Other);
  // An object property may hold a class, since a class is itself an object.
  EXPECT_EQ(Value<UObject*>(D, "Any"), Thing);

  // Functions: parameters, flags, natives, returns of each kind.
  UFunction* Twice = FindField<UFunction>(Thing, "Twice");
  ASSERT_NE(Twice, nullptr);
  // The comparison is exact: a flag beyond those for simulated, singular and exec would fail it.
  EXPECT_EQ(Twice->FunctionFlags, (DWORD)(0x100 | FUNC_Singular | FUNC_Exec));
  EXPECT_EQ(FindField<UProperty>(Twice, "V")->PropertyFlags, CPF_Parm | CPF_OutParm);
  EXPECT_EQ(FindField<UProperty>(Twice, "W")->PropertyFlags, CPF_Parm | CPF_OptionalParm);
  // The coerce word leaves no flag of its own on S; without the constructor-link bit it is a plain
  // parameter.
  EXPECT_EQ(FindField<UProperty>(Twice, "S")->PropertyFlags & ~CPF_NeedCtorLink, CPF_Parm);
  // A local has no parameter flag, which is what tells it apart from the parameters beside it in
  // the function.
  EXPECT_EQ(FindField<UProperty>(Twice, "Temp")->PropertyFlags, 0u);
  // V, W, S, B and the return value, which is counted as a parameter; the local Temp is not.
  EXPECT_EQ(Twice->ParmCount, 5);
  EXPECT_NE(Twice->GetReturnProperty(), nullptr);
  // Size names its native as Len and Length gives the number 125. Both spellings must end at the
  // same native.
  for (const char* Name : {"Size", "Length"}) {
    UFunction* F = FindField<UFunction>(Thing, Name);
    ASSERT_NE(F, nullptr) << Name;
    EXPECT_EQ(F->NativeIndex, 125) << Name;
    EXPECT_NE(F->FunctionFlags & FUNC_Native, 0u) << Name;
  }
  EXPECT_NE(FindField<UFunction>(Thing, "OnDone")->FunctionFlags & 0x00100000, 0u);
  EXPECT_NE(FindField<UFunction>(Thing, "Ping")->FunctionFlags & FUNC_Event, 0u);
  const struct {
    const char* Function;
    UClass* (*Kind)();
  } Returns[] = {{"GetPair", UStructProperty::StaticClass},  {"GetNames", UArrayProperty::StaticClass},
                 {"GetMood", UByteProperty::StaticClass},    {"GetKind", UClassProperty::StaticClass},
                 {"GetDone", UDelegateProperty::StaticClass}, {"Twice", UIntProperty::StaticClass}};
  for (const auto& R : Returns) {
    UFunction* F = FindField<UFunction>(Thing, R.Function);
    ASSERT_NE(F, nullptr) << R.Function;
    // Checked before the next line reads the property's class, because a function without a return
    // value would have none.
    ASSERT_NE(F->GetReturnProperty(), nullptr) << R.Function;
    EXPECT_EQ(F->GetReturnProperty()->GetClass(), R.Kind()) << R.Function;
  }

  // Every function and state of the loaded classes as composed.
  INT Fields = 0;
  for (UClass* Loaded : {Thing, Other}) {
    UClass* Made = FindObject<UClass>(Composed, Loaded->GetName());
    ASSERT_NE(Made, nullptr);
    // Functions, states and structs are all UStructs, so one loop covers them; properties and
    // enums are passed over. The total of 16 below also shows that Other's pass does not count
    // what it inherits from Thing.
    for (TFieldIterator<UStruct> It(Loaded, 1); It; ++It) {
      UStruct* Mine = FindField<UStruct>(Made, It->GetName());
      ASSERT_NE(Mine, nullptr) << It->GetName();
      EXPECT_EQ(Mine->GetClass(), It->GetClass()) << It->GetName();
      // This compares the length of the bytecode, not its bytes.
      EXPECT_EQ(Mine->Script.Num(), It->Script.Num()) << It->GetName();
      if (UFunction* F = Cast<UFunction>(*It)) {
        // Mine is cast without a check of its own, relying on the class comparison above.
        UFunction* G = (UFunction*)Mine;
        EXPECT_EQ(F->FunctionFlags, G->FunctionFlags) << F->GetName();
        EXPECT_EQ(F->ParmsSize, G->ParmsSize) << F->GetName();
        EXPECT_EQ(F->ReturnValueOffset, G->ReturnValueOffset) << F->GetName();
        EXPECT_EQ(F->NativeIndex, G->NativeIndex) << F->GetName();
      } else if (UState* S = Cast<UState>(*It)) {
        EXPECT_EQ(S->StateFlags, ((UState*)Mine)->StateFlags) << S->GetName();
        EXPECT_EQ(S->IgnoreMask, ((UState*)Mine)->IgnoreMask) << S->GetName();
        EXPECT_EQ(S->ProbeMask, ((UState*)Mine)->ProbeMask) << S->GetName();
        EXPECT_EQ(S->LabelTableOffset, ((UState*)Mine)->LabelTableOffset) << S->GetName();
      }
      Fields++;
    }
  }
  // Guards the loop itself: had the iterator found nothing, the comparisons inside would have
  // passed without running.
  EXPECT_EQ(Fields, 16);  // Thing: 11 functions, 2 structs, 2 states; Other: 1 state

  // States: flags, parents, ignores, own functions and labels.
  UState* Idle = FindField<UState>(Thing, "Idle");
  UState* Busy = FindField<UState>(Thing, "Busy");
  UState* OtherIdle = FindField<UState>(Other, "Idle");
  ASSERT_TRUE(Idle && Busy && OtherIdle);
  EXPECT_EQ(Idle->StateFlags, STATE_Auto | STATE_Simulated);
  EXPECT_EQ(Busy->GetInheritanceSuper(), Idle);
  // Other's Idle has no extends clause. It takes its parent from the state of the same name in the
  // superclass.
  EXPECT_EQ(OtherIdle->GetInheritanceSuper(), Idle);
  // A probe event's bit is its name's distance from NAME_PROBEMIN, so the shifts are done in 64
  // bits.
  const QWORD Tick = (QWORD)1 << ((INT)NAME_Tick - (INT)NAME_PROBEMIN), Touch = (QWORD)1 << ((INT)NAME_Touch - (INT)NAME_PROBEMIN);
  // A cleared bit means ignored: the mask is all ones except for Tick and Touch.
  EXPECT_EQ(Idle->IgnoreMask, ~(Tick | Touch));
  // Busy lists no ignores and gets the mask of the state it extends.
  EXPECT_EQ(Busy->IgnoreMask, Idle->IgnoreMask);
  // ProbeMask records what the state itself defines. Touch has a function there, Tick is merely
  // ignored, and Twice is not a probe event.
  EXPECT_EQ(Idle->ProbeMask, Touch);
  EXPECT_EQ(Thing->IgnoreMask, ~(QWORD)0);
  UFunction* IdleTwice = FindField<UFunction>(Idle, "Twice");
  ASSERT_NE(IdleTwice, nullptr);
  EXPECT_EQ(IdleTwice->GetOuter(), Idle);
  // The state's Twice repeats no parameters, yet its body reads V. The link to the class's
  // function ties the two together.
  EXPECT_EQ(IdleTwice->Super, Twice);
  ASSERT_NE(Idle->LabelTableOffset, 0xFFFF);
  // The reads below take three entries of 8 bytes, so the offset plus 24 may equal the size of
  // Script but not exceed it.
  ASSERT_LT(Idle->LabelTableOffset + 24, Idle->Script.Num() + 1);
  INT Names[3];
  // The first 4 bytes of an entry hold the label's name index. They are copied out because
  // bytecode gives no promise of alignment.
  for (INT i = 0; i < 3; i++) memcpy(&Names[i], &Idle->Script(Idle->LabelTableOffset + i * 8), 4);
  EXPECT_EQ(Names[0], FName("Begin").GetIndex());
  EXPECT_EQ(Names[1], FName("Later").GetIndex());
  // A None entry closes the table, so two labels make three entries.
  EXPECT_EQ(Names[2], NAME_None);

  // The text bodies run: Twice doubles its out parameter and adds W; the
  // state's override returns V; the natives by number and by name measure.
  UObject* Object = UObject::StaticConstructObject(Thing, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_NE(Object, nullptr);
  // Mirrors the parameter block of Twice: V, W, S, B, then the return value, in declaration order.
  // A change to that signature in the text has to be repeated here. With V=4 and W=3 the body
  // makes V 8 and returns 8 + 3 = 11.
  struct {
    INT V, W;
    FString S;
    UBOOL B;
    INT ReturnValue;
  } Parms{4, 3, FString("x"), 0, 0};
  Object->ProcessEvent(Twice, &Parms);
  EXPECT_EQ(Parms.V, 8) << "the out parameter comes back";
  EXPECT_EQ(Parms.ReturnValue, 11);
  // Measure calls Size, which is bound to the native, so the length of "abcd" passes through two
  // script functions before it gets here.
  struct {
    FString S;
    INT ReturnValue;
  } Len{FString("abcd"), 0};
  Object->ProcessEvent(FindField<UFunction>(Thing, "Measure"), &Len);
  EXPECT_EQ(Len.ReturnValue, 4);
  UClass* Kind = nullptr;
  // GetKind takes no parameters, so its whole block is the returned class pointer.
  Object->ProcessEvent(FindField<UFunction>(Thing, "GetKind"), &Kind);
  EXPECT_EQ(Kind, Other) << "an object operand by path into the package";
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// State code in assembler text runs through the state machine: labels, a
// latent wait, GotoState; an out parameter comes back to a script caller.
const char* const GStateDeclarations =
    "package DeclStates\n"
    "class Walker extends TestPkg.TestScriptObject\n"
    "  function Bump out int V\n"
    "    code\n"
    "      native 3003\n"  // TestIncrement(out V)
    "      local V\n"
    "      endparms\n"
    "      return\n"
    "      nothing\n"
    "    end\n"
    "  function Run\n"
    "    local int N\n"
    "    code\n"
    "      let\n"
    "      local N\n"
    "      intconst 40\n"
    "      finalfunction Bump\n"
    "      local N\n"
    "      endparms\n"
    "      native 3002\n"  // TestRecord(N)
    "      local N\n"
    "      endparms\n"
    "      return\n"
    "      nothing\n"
    "    end\n"
    "  state Walking\n"
    "    code\n"
    "    Begin:\n"
    "      native 3002\n"
    "      intconst 1\n"
    "      endparms\n"
    "      native 3001\n"  // TestSleep(0.5)
    "      floatconst 0.5\n"
    "      endparms\n"
    "      gotolabel\n"
    "      nameconst Done\n"
    "      native 3002\n"
    "      intconst 99\n"
    "      endparms\n"
    "    Done:\n"
    "      native 3002\n"
    "      intconst 2\n"
    "      endparms\n"
    "      native GotoState\n"
    "      nameconst Resting\n"
    "      nothing\n"
    "      endparms\n"
    "      stop\n"
    "    end\n"
    "  end\n"
    "  state Resting\n"
    "    event BeginState\n"
    "      code\n"
    "        native 3002\n"
    "        intconst 7\n"
    "        endparms\n"
    "        return\n"
    "        nothing\n"
    "      end\n"
    "    code\n"
    "    Begin:\n"
    "      native 3002\n"
    "      intconst 3\n"
    "      endparms\n"
    "      stop\n"
    "    end\n"
    "  end\n";

// Unlike the test above, this one composes and saves in this process, because its class builds on
// a native test package registered here.
TEST_F(ScriptDeclarationFileTest, StateCodeInTextRunsLabelsALatentWaitAndGotoState) {
  // Has to come before Compose, which needs the superclass TestPkg.TestScriptObject and the
  // natives numbered 3001 to 3003.
  RegisterTestNativePackageScript();
  FScriptPackageComposer Composer;
  FString Error;
  ASSERT_TRUE(Composer.ParseDeclarations(GStateDeclarations, "S.txt", &Error)) << *Error;
  UPackage* Composed = Composer.Compose("DeclStates", &Error);
  ASSERT_NE(Composed, nullptr) << *Error;
  ASSERT_TRUE(SavePackage(Composed, nullptr, RF_Standalone, "../System/DeclStates.u"));
  UObject::ResetLoaders(nullptr, 0, 1);
  UClass* Walker = LoadClass<UObject>(nullptr, "DeclStates.Walker");
  ASSERT_NE(Walker, nullptr) << Warn.All();

  UTestScriptObject* Object = NewTestScriptObject(Walker, "Walker0");
  ASSERT_NE(Object, nullptr);
  // Run sets N to 40, passes it to Bump and records it. Had Bump worked on a copy, the record
  // would be 40 rather than 41.
  Object->ProcessEvent(FindField<UFunction>(Walker, "Run"), nullptr);
  ASSERT_EQ(Object->Recorded.Num(), 1);
  EXPECT_EQ(Object->Recorded(0), 41) << "the out parameter comes back to the script caller";
  // Emptied so that the counts and the sequence below hold just what the state code records.
  Object->Recorded.Empty();

  ASSERT_EQ(Object->GotoState(FName("Walking")), GOTOSTATE_Success);
  // Places execution at Begin in Walking. The later move to Resting is made by the script, and
  // there the code runs from Begin without such a call.
  ASSERT_TRUE(Object->GotoLabel(FName("Begin")));
  // Records 1 and then waits in TestSleep(0.5), which 0.2 seconds do not finish.
  Object->ProcessState(0.2f);
  ASSERT_EQ(Object->Recorded.Num(), 1);
  EXPECT_EQ(Object->GetStateFrame()->LatentAction, TESTNATIVE_PollSleep);
  // A step of 0.6 outlasts the 0.5 wait even if the first 0.2 did not count. In this one call the
  // code jumps to Done past the record of 99, records 2, enters Resting, whose BeginState records
  // 7, and runs its Begin, which records 3.
  Object->ProcessState(0.6f);
  std::vector<INT> Seen;
  for (INT i = 0; i < Object->Recorded.Num(); i++) Seen.push_back(Object->Recorded(i));
  // Entering Resting raised its BeginState: a declared state permits its
  // probe events.
  EXPECT_EQ(Seen, (std::vector<INT>{1, 2, 7, 3}));
  EXPECT_EQ(Object->GetStateFrame()->StateNode, FindField<UState>(Walker, "Resting"));
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// A run that fails names the file and line, exits 1 and leaves the packages
// of the last good run as they were, with nothing half-written beside them.
TEST_F(ScriptDeclarationFileTest, AFailedRunLeavesTheLastGoodPackages) {
  Dir.WriteFile("good.txt", "package Late\nclass A extends Object\nvar int X\n");
  FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", Dir.Path() + "/good.txt"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  // Both files are kept as bytes, to be compared after the failed run.
  const std::string Core = Dir.ReadFile("System/Core.u"), Late = Dir.ReadFile("System/Late.u");
  // The working name must be gone after a good run too, so that finding it absent later says
  // something about the failure.
  ASSERT_FALSE(Dir.Exists("System/.ScriptPackages.part"));

  // Core gains a class and composes; Late, composed after it, fails.
  Dir.WriteFile("bad.txt",
                "package Late\nclass A extends Object\nvar int X\nvar int Y\ndefault Y (1,2)\n"
                "package Core\nclass Extra extends Object\n");
  // Writes to the same directory as the good run, so a package replaced too early would show.
  Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", Dir.Path() + "/bad.txt"});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(Run.Output.find("bad.txt:5: class A: default Y: cannot import \"(1,2)\""), std::string::npos) << Run.Output;
  // The new text adds Extra to Core, so equal bytes show that Core was not replaced ahead of the
  // package that failed.
  EXPECT_EQ(Dir.ReadFile("System/Core.u"), Core);
  EXPECT_EQ(Dir.ReadFile("System/Late.u"), Late);
  EXPECT_FALSE(Dir.Exists("System/.ScriptPackages.part"));
}

// Each kind of mistake names the file and line.
TEST_F(ScriptDeclarationFileTest, EachKindOfMistakeNamesTheFileAndLine) {
  const std::string C = "package P\nclass A extends Object\n";
  const struct {
    std::string Text;
    // The whole message, starting with the file name D and a line. An unclosed block is reported
    // at the last line read. A property whose type cannot be resolved is reported at its class's
    // line, 2, while a bad default keeps its own line.
    std::string Error;
    // With 1 the text must read without error and then fail in Compose; with 0 reading itself must
    // fail. A case placed in the wrong group fails even if its message is right.
    UBOOL Compose;  // found when composing, not when reading
  } Cases[] = {
      {C + "var vector3 X\n", "D:3: unknown type vector3", 0},
      {C + "var array(thing) X\n", "D:3: unknown type array(thing)", 0},
      {C + "function F out quad X\n", "D:3: unknown type quad", 0},
      {C + "var confg int X\n", "D:3: unknown property flag confg", 0},
      {C + "var int X\nvar float x\n", "D:4: member declared twice", 0},
      {C + "enum E A B\nvar int e\n", "D:4: member declared twice", 0},
      {C + "enum E A B a\n", "D:3: enum value a declared twice", 0},
      {C + "struct S\nvar int X\nvar int X\nend\n", "D:5: member declared twice", 0},
      {C + "struct S\nvar int X\n", "D:4: struct without end", 0},
      {C + "function F\nlocal int X\nlocal int x\n", "D:5: member declared twice", 0},
      {C + "local int X\n", "D:3: local outside a function", 0},
      {"package P\nobject A O\nvar int X\n", "D:3: object without end", 0},
      {"package P\nobject A O\n", "D:2: object without end", 0},
      {"package P\nobject A O\nobject A O2\n", "D:3: object without end", 0},
      {"package P\nobject A O\nend\nobject B o\nend\n", "D:4: object declared twice", 0},
      {"object A O\nend\n", "D:1: object outside a package", 0},
      {"package P\nobject A\n", "D:2: expected: object <Class> <Name>", 0},
      {C + "code\n", "D:3: code outside a function or state", 0},
      {C + "function F\ncode\nreturn\n", "D:5: code without end", 0},
      {C + "function F native 5000\n", "D:3: bad native number 5000", 0},
      {C + "ignores Tick\n", "D:3: ignores outside a state", 0},
      {C + "state auto X extends\nend\n", "D:3: expected: state [auto] [simulated] <Name> [extends <State>]", 0},
      {C + "state S\ncode\nBegin:\nBegin:\nend\nend\n", "D:6: label Begin defined twice", 1},
      {C + "state S\ncode\n2Go:\nend\nend\n", "D:5: bad label \"2Go\"", 1},
      {C + "function F\ncode\njump Nowhere\nend\n", "D:5: jump: no label Nowhere", 1},
      {C + "function F\ncode\nfrobnicate\nend\n", "D:5: unknown instruction frobnicate", 1},
      {C + "function F\ncode\nlocal Q\nend\n", "D:5: local: no parameter or local Q", 1},
      {C + "function F\ncode\nnative NoSuchNative\nend\n", "D:5: native: no registered native NoSuchNative", 1},
      {C + "function F\ncode\nintconst x\nend\n", "D:5: intconst: bad number \"x\"", 1},
      {C + "function F\ncode\nobjectconst P.Nowhere\nend\n", "D:5: objectconst: no object P.Nowhere", 1},
      {C + "function F\ncode\ndynamiccast Nowhere\nend\n", "D:5: dynamiccast: no Class Nowhere", 1},
      {C + "function F\ncode\nstringconst \"open\nend\n", "D:5: a string without its closing quote", 1},
      {C + "function Len string S returns int native\n", "D:3: class A: function Len: no registered native intUAexecLen", 1},
      {C + "function F native NoSuchNative\n", "D:3: class A: function F: no registered native NoSuchNative", 1},
      {C + "function F native 4000\n", "D:3: class A: function F: no registered native 4000", 1},
      {C + "state S\nignores Frobnicate\nend\n", "D:4: class A: state S: ignores Frobnicate: not a probe event", 1},
      {C + "state S extends T\nend\n", "D:3: class A: state S: no state T", 1},
      {C + "var struct(Nope) X\n", "D:2: class A: property X: no struct Nope", 1},
      {C + "var enum(Nope) X\n", "D:2: class A: property X: no enum Nope", 1},
      {C + "var delegate(Nope) X\n", "D:2: class A: property X: no function Nope", 1},
      {C + "struct S extends Nope\nend\n", "D:3: class A: struct S: no struct Nope", 1},
      {C + "struct S\nvar int X\ndefault Y 1\nend\n", "D:5: struct S: default Y: no such member", 1},
      {C + "struct S\nvar int X\nend\nvar struct(S) V\ndefault V (X=1,Y=2)\n",
       "D:7: class A: default V: struct S has no member \"Y\"", 1},
      {C + "struct S\nvar int X\nend\nvar array(struct(S)) V\ndefault V ((X=1),(Z=2))\n",
       "D:7: class A: default V: struct S has no member \"Z\"", 1},
      {C + "struct S\nvar int X\nend\nvar struct(S) V\ndefault V (X=1\n", "D:7: class A: default V: cannot import \"(X=1\"",
       1},
      {C + "enum E A B\nvar enum(E) V\ndefault V C\n", "D:5: class A: default V: cannot import \"C\"", 1},
  };
  for (const auto& Case : Cases) {
    // A new composer for each case, so that package P and class A from one text do not meet those
    // of the next.
    FScriptPackageComposer Composer;
    FString Error;
    const UBOOL Read = Composer.ParseDeclarations(Case.Text, "D", &Error);
    if (Case.Compose) {
      // An ASSERT, because composing makes sense only after a successful read; it ends the loop at
      // the first such case.
      ASSERT_TRUE(Read) << Case.Text << *Error;
      EXPECT_EQ(Composer.Compose("P", &Error), nullptr) << Case.Text;
    } else {
      EXPECT_FALSE(Read) << Case.Text;
    }
    // Compared in full, so a change to the wording of a message has to be made in the table as
    // well.
    EXPECT_STREQ(*Error, Case.Error.c_str()) << Case.Text;
  }
}

}  // namespace
