// Declared script-only content beyond plain classes: properties naming their
// own class or a later one, default values, functions with parameters and
// bodies, events and overrides. Each package is composed, saved, and loaded
// back after the loaders are reset, so what is checked is what the package
// carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tests/Support/TestNativePackageProperties.h"
#include "Core/Object/TextBuffer.h"

namespace {

// Turns declaration text into a composed package, writes it to the disc folder the loader reads,
// then inspects the classes, functions and objects that come back. Control runs through one
// fixture: named bodies are added to its composer, ComposeAndSave parses, composes, saves and
// drops the loaders, and Load then fetches a class by path. That order matters, because bodies are
// looked up while composing and a class can be loaded from the file once it is saved. Property
// values are read as raw memory at the offsets the loaded properties give. Warnings gathered in
// Warn must stay empty in most of the loading tests. The error table at the end uses a new
// composer for each row and stops at composing.
FScriptObject HandleOf(UObject* Object) { return FScriptObject(UObject::GetObjectHandle(Object)); }

// The parameter or return value Name of a function.
UProperty* Parm(UFunction* Function, const char* Name) {
  // A missing name is reported as a test failure without ending the test, and null is returned, so
  // names passed here have to match the declaration letter for letter apart from what FindField
  // itself tolerates.
  UProperty* Property = FindField<UProperty>(Function, Name);
  EXPECT_NE(Property, nullptr) << Name;
  return Property;
}

// Bytecode of "return <native>(Parm A, Parm B)" and the like.
std::vector<BYTE> ReturnNative(UFunction* Function, INT Native, std::initializer_list<const char*> Parms) {
  // The arguments are emitted in the order of Parms, between the native call and its EndParms. For
  // {"A", "B"} the code reads: return, call, local A, local B, end. Each local is a handle to the
  // property of this very function, so a body has to be built anew for every function that uses it
  // and cannot be shared as bytes.
  FScriptAssembler A;
  A.Return().NativeCall(Native);
  for (const char* Name : Parms) A.LocalVariable(HandleOf(Parm(Function, Name)));
  A.EndParms();
  return A.MemoryForm();
}

// Holds the composer and the steps every test here repeats. The helpers use non-fatal expectations
// and return null on failure, which is why the tests assert on the results before they follow the
// pointers.
class ComposerDeclarationsTest : public FScriptableLoaderTest {
public:
  // The test framework builds a new fixture object for each test, so declarations and bodies given
  // to this composer do not leak from one test into the next.
  FScriptPackageComposer Composer;

  // Reads the declarations, composes the package, saves it into the disc's
  // System folder and forgets the loaders; the composed package is returned.
  UPackage* ComposeAndSave(const char* Package, const char* Declarations) {
    // One error text serves both steps. "D.txt" is the source name given to the parser, not a file
    // that is opened here.
    FString Error;
    EXPECT_TRUE(Composer.ParseDeclarations(Declarations, "D.txt", &Error)) << *Error;
    // Parsing checks the text alone; class names, default values and bodies are resolved in this
    // step. Package must therefore be the name on the "package" line of the declarations.
    UPackage* Composed = Composer.Compose(Package, &Error);
    EXPECT_NE(Composed, nullptr) << *Error;
    // The expectation above does not leave the function, so this return keeps a null package from
    // reaching SavePackage.
    if (!Composed)
      return nullptr;
    // The file is named after the package, so that a later load of "Package.Class" finds it by the
    // first part of the path.
    const FString Filename = FString::Printf("../System/%s.u", Package);
    EXPECT_TRUE(SavePackage(Composed, nullptr, RF_Standalone, *Filename));
    // The composed objects survive this call: PropertiesNameTheirOwnClassOrALaterOne still looks
    // classes up in the returned package and compares them with the loaded ones.
    UObject::ResetLoaders(nullptr, 0, 1);
    return Composed;
  }
  // On failure the message includes the collected warnings, since the null result by itself does
  // not tell why the loader gave up.
  UClass* Load(const char* Path) {
    UClass* Class = LoadClass<UObject>(nullptr, Path);
    EXPECT_NE(Class, nullptr) << Path << "\n" << Warn.All();
    return Class;
  }
  // T is not checked against the property's type, so the caller must choose the C++ type that
  // matches the declaration, such as FString for "string". The lookup starts at the object's class
  // and reaches inherited properties too. The result is a reference into the object itself.
  template <class T>
  static T& Value(UObject* Object, const char* Name, INT Index = 0) {
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    // The element address is object + Offset + Index * ElementSize. For "Slots", whose elements
    // are 4-byte INTs, index 2 lies 8 bytes behind the property's offset.
    return *reinterpret_cast<T*>(reinterpret_cast<BYTE*>(Object) + Property->Offset + Index * Property->ElementSize);
  }
  // Bools of a class can share one word, so the whole DWORD is read and the property's own bit is
  // picked out. Comparing the word with 1 would mix in the neighbours and miss bits in other
  // positions.
  static UBOOL Bool(UObject* Object, const char* Name) {
    UBoolProperty* Property = FindField<UBoolProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    return Property && (Value<DWORD>(Object, Name) & Property->BitMask) != 0;
  }
};

// A parent has to be declared before its child, as a row of ComposeErrorsNameTheLine shows, but
// the classes named by properties and by "within" may follow later. Here Node names Leaf, and Leaf
// names Tree, before either is declared. The same links are checked twice, once in memory and once
// after loading.
TEST_F(ComposerDeclarationsTest, PropertiesNameTheirOwnClassOrALaterOne) {
  UPackage* Composed = ComposeAndSave("ComposerForward",
                                      "package ComposerForward\n"
                                      "class Node extends Object\n"
                                      "  var object(Node) Next\n"
                                      "  var object(Leaf) First\n"
                                      "  var class(Leaf) LeafKind\n"
                                      "class Leaf extends Node within Tree checkpoint\n"
                                      "  var object(Node) Owner\n"
                                      "class Tree extends Object\n");
  ASSERT_NE(Composed, nullptr);
  // In the composed package the properties refer to the composed classes.
  UClass* CNode = FindObject<UClass>(Composed, "Node");
  UClass* CLeaf = FindObject<UClass>(Composed, "Leaf");
  // The lookups below dereference these pointers, so the test has to end here if a class is
  // absent.
  ASSERT_TRUE(CNode && CLeaf);
  EXPECT_EQ(FindField<UObjectProperty>(CNode, "Next")->PropertyClass, CNode);
  EXPECT_EQ(FindField<UObjectProperty>(CNode, "First")->PropertyClass, CLeaf);
  // A "class(Leaf)" property keeps its limit in MetaClass, while "object(Leaf)" keeps it in
  // PropertyClass; the two kinds need separate checks.
  EXPECT_EQ(FindField<UClassProperty>(CNode, "LeafKind")->MetaClass, CLeaf);
  EXPECT_EQ(CLeaf->WithinClass, FindObject<UClass>(Composed, "Tree"));
  // "checkpoint" flags the class alone.
  EXPECT_TRUE(CLeaf->ClassFlags & CLASS_Checkpoint);
  EXPECT_FALSE(CNode->ClassFlags & CLASS_Checkpoint);

  UClass* Node = Load("ComposerForward.Node");
  UClass* Leaf = Load("ComposerForward.Leaf");
  UClass* Tree = Load("ComposerForward.Tree");
  ASSERT_TRUE(Node && Leaf && Tree);
  // Proves that the load made new classes. Were the composed ones handed back, the checks below
  // would repeat those above and say nothing about the file.
  EXPECT_NE(Node, CNode);
  // Leaf's parent must be the loaded Node, the same object that was fetched by path, and not a
  // second copy.
  EXPECT_EQ(Leaf->GetSuperClass(), Node);
  EXPECT_EQ(Leaf->WithinClass, Tree);
  EXPECT_TRUE(Leaf->ClassFlags & CLASS_Checkpoint);
  EXPECT_FALSE(Node->ClassFlags & CLASS_Checkpoint);
  EXPECT_EQ(FindField<UObjectProperty>(Node, "Next")->PropertyClass, Node);
  EXPECT_EQ(FindField<UObjectProperty>(Node, "First")->PropertyClass, Leaf);
  UClassProperty* LeafKind = FindField<UClassProperty>(Node, "LeafKind");
  ASSERT_NE(LeafKind, nullptr);
  // Leaf is declared after Node, so this reference points forward in the declarations and still
  // has to resolve to the one loaded Leaf.
  EXPECT_EQ(LeafKind->MetaClass, Leaf);
  EXPECT_EQ(FindField<UObjectProperty>(Leaf, "Owner")->PropertyClass, Node);
  EXPECT_EQ(FindField<UObjectProperty>(Leaf, "Next")->PropertyClass, Node) << "inherited";
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// The declarations mix the spellings a default line accepts: extra spaces around a value, quoted
// and bare text, mixed-case bools, an indexed and a plain array line, and a class by its short
// name. Derived then changes two values it inherits, Count and one element of Slots, next to its
// own property.
TEST_F(ComposerDeclarationsTest, DefaultLinesAreSavedAndInherited) {
  ASSERT_NE(ComposeAndSave("ComposerDefaults",
                           "package ComposerDefaults\n"
                           "class Base extends Object\n"
                           "  var int Count\n"
                           "  var float Scale\n"
                           "  var string Label\n"
                           "  var string Word\n"
                           "  var name Tag\n"
                           "  var bool bOff\n"
                           "  var bool bOn\n"
                           "  var byte Small\n"
                           "  var int Slots[4]\n"
                           "  var class(Object) Kind\n"
                           "  default Count -42\n"
                           "  default Scale   2.5   \n"
                           "  default Label \"two  words # and no comment\"   # a comment\n"
                           "  default Word plain\n"
                           "  default Tag Alpha\n"
                           "  default bOn True\n"
                           "  default bOff false\n"
                           "  default Small 200\n"
                           "  default Slots[2] 7\n"
                           "  default Slots 1\n"
                           "  default Kind Commandlet\n"
                           "class Derived extends Base\n"
                           "  var int Own\n"
                           "  default Own 5\n"
                           "  default Count 43\n"
                           "  default Slots[3] 9\n"),
            nullptr);
  UClass* Base = Load("ComposerDefaults.Base");
  UClass* Derived = Load("ComposerDefaults.Derived");
  ASSERT_TRUE(Base && Derived);
  // The default objects are read directly, so these checks cover the saved values before any new
  // object copies them.
  UObject* B = Base->GetDefaultObject();
  UObject* D = Derived->GetDefaultObject();
  ASSERT_TRUE(B && D);
  EXPECT_EQ(Value<INT>(B, "Count"), -42);
  // 2.5 has an exact binary form, so comparing floats for equality is sound here.
  EXPECT_EQ(Value<FLOAT>(B, "Scale"), 2.5f);
  // Inside quotes the double space and the "#" belong to the value; the "#" after the closing
  // quote starts a comment that must not end up in the text.
  EXPECT_STREQ(*Value<FString>(B, "Label"), "two  words # and no comment");
  EXPECT_STREQ(*Value<FString>(B, "Word"), "plain");
  EXPECT_EQ(Value<FName>(B, "Tag"), FName("Alpha"));
  EXPECT_TRUE(Bool(B, "bOn"));
  EXPECT_FALSE(Bool(B, "bOff"));
  // 200 does not fit a signed byte, so this also shows that the value is kept as unsigned.
  EXPECT_EQ(Value<BYTE>(B, "Small"), 200);
  // "default Slots 1" has no index and sets element 0. It comes after the line for Slots[2], and
  // that element must keep its 7, so a plain line does not reset the array.
  EXPECT_EQ(Value<INT>(B, "Slots", 0), 1);
  // Elements without a line of their own stay zero.
  EXPECT_EQ(Value<INT>(B, "Slots", 1), 0);
  EXPECT_EQ(Value<INT>(B, "Slots", 2), 7);
  EXPECT_EQ(Value<INT>(B, "Slots", 3), 0);
  // The value was written as plain "Commandlet" and has to load as the native class object, which
  // is why pointers are compared.
  EXPECT_EQ(Value<UClass*>(B, "Kind"), UCommandlet::StaticClass());

  // The derived class keeps what it does not change.
  EXPECT_EQ(Value<INT>(D, "Count"), 43);
  // Own exists in Derived alone, so this value cannot have come from Base.
  EXPECT_EQ(Value<INT>(D, "Own"), 5);
  EXPECT_EQ(Value<FLOAT>(D, "Scale"), 2.5f);
  EXPECT_STREQ(*Value<FString>(D, "Label"), "two  words # and no comment");
  EXPECT_EQ(Value<FName>(D, "Tag"), FName("Alpha"));
  EXPECT_TRUE(Bool(D, "bOn"));
  // Derived has a line for Slots[3] and none for Slots[2]. Finding 7 and 9 side by side shows that
  // changing one element leaves the inherited ones in place.
  EXPECT_EQ(Value<INT>(D, "Slots", 2), 7);
  EXPECT_EQ(Value<INT>(D, "Slots", 3), 9);
  EXPECT_EQ(Value<UClass*>(D, "Kind"), UCommandlet::StaticClass());

  // New objects start from them.
  UObject* Made = UObject::StaticConstructObject(Derived, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_NE(Made, nullptr);
  // 43 and not -42: a new object takes the defaults of its own class, not those of the parent.
  EXPECT_EQ(Value<INT>(Made, "Count"), 43);
  EXPECT_STREQ(*Value<FString>(Made, "Label"), "two  words # and no comment");
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// A class over a native one: an indexed line sets one element of a native
// fixed array (any index below its count), and signed numbers keep their sign.
TEST_F(ComposerDeclarationsTest, DefaultLinesReachANativeFixedArraysElementsAndKeepSigns) {
  // The declared class extends TestPkg.TestPropertyObject, so that class has to be registered
  // before the composer looks for the parent.
  RegisterTestPropertyClasses();
  UPackage* Composed = ComposeAndSave("ComposerNativeDefaults",
                                      "package ComposerNativeDefaults\n"
                                      "class Over extends TestPkg.TestPropertyObject\n"
                                      "  default FixedInts[1] 7\n"
                                      "  default FixedInts[2] -9\n"
                                      "  default FloatValue -0.5\n"
                                      "  default IntValue -12\n"
                                      "  default StaticInts[1] -3\n");
  ASSERT_NE(Composed, nullptr);
  UClass* Over = Load("ComposerNativeDefaults.Over");
  ASSERT_NE(Over, nullptr);
  // These are the raw bytes of the class's default values; the checks below address them by
  // property offset, without going through an object.
  const BYTE* Defaults = Over->GetDefaults();
  // Gives the first byte of a property; the caller casts it and adds the element index. It
  // captures Over and Defaults by reference, so it is meant for use within this test.
  auto At = [&](const char* Name) { return Defaults + FindField<UProperty>(Over, Name)->Offset; };
  // Rows expecting 0 cover elements next to a changed one: FixedInts[0] has no default line and
  // must not pick up the 7 or the -9 beside it.
  const struct {
    const char* Name;
    INT Index;
    INT Expected;
  } Ints[] = {{"FixedInts", 0, 0}, {"FixedInts", 1, 7}, {"FixedInts", 2, -9},
              {"IntValue", 0, -12}, {"StaticInts", 0, 0}, {"StaticInts", 1, -3}};
  for (const auto& C : Ints)
    EXPECT_EQ(((const INT*)At(C.Name))[C.Index], C.Expected) << C.Name << "[" << C.Index << "]";
  // -0.5 is exact in binary, so equality holds and a lost sign would show.
  EXPECT_EQ(*(const FLOAT*)At("FloatValue"), -0.5f);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// Calc.Sum(A, B) = A + B and Calc.Measure(S) = Len(S); MoreCalc overrides
// both, its state Busy overrides Sum again.
const char* const GCallDeclarations =
    "package ComposerCalls\n"
    "class Calc extends Object\n"
    "  function Sum int A int B returns int body AddAB\n"
    "  event Measure string S returns int body LenS\n"
    "  function Pair bool X bool Y object(Calc) Other class(MoreCalc) Kind byte Z\n"
    "  function Nothing\n"
    "class MoreCalc extends Calc\n"
    "  function Sum body AddABPlus100\n"
    "  function Measure\n"
    "  event Fresh name N returns float\n"
    "  state Busy\n"
    "    function Sum body SubtractAB\n"
    "    function Pair\n"
    "  end\n"
    "class EvenMore extends MoreCalc\n"
    "  state Busy\n"
    "    function Sum\n"
    "    function Nothing\n"
    "  end\n";

// Adds the code that the "body" words of GCallDeclarations refer to. The declarations hold just
// the names; the bytes are made by the callbacks when the functions are composed.
class ComposerCallsTest : public ComposerDeclarationsTest {
public:
  // Call this before ComposeAndSave: a body name that the composer does not know makes Compose
  // fail with "no body" and the name.
  void AddBodies() {
    // The callback receives the function being composed, with its parameters already in place, and
    // finds A and B in it by name. The same recipe can so serve any function that has parameters
    // of these names.
    Composer.AddBody("AddAB", [](UFunction* F) { return ReturnNative(F, 146, {"A", "B"}); });
    Composer.AddBody("SubtractAB", [](UFunction* F) { return ReturnNative(F, 147, {"A", "B"}); });
    Composer.AddBody("LenS", [](UFunction* F) { return ReturnNative(F, 125, {"S"}); });
    // Registered in lower case although the declarations say "AddABPlus100", so this also checks
    // that body names match without regard to case.
    Composer.AddBody("addabplus100", [](UFunction* F) {
      FScriptAssembler A;
      // The inner call is the first argument of the outer one: the first EndParms closes call(A,
      // B), then 100 follows as second argument, and the last EndParms closes the outer call. For
      // A = 2 and B = 3 that is (2 + 3) + 100 = 105.
      A.Return().NativeCall(146).NativeCall(146).LocalVariable(HandleOf(Parm(F, "A")))
          .LocalVariable(HandleOf(Parm(F, "B"))).EndParms()
          .IntConst(100).EndParms();
      return A.MemoryForm();
    });
  }
};

// Mirrors the record ProcessEvent works on: parameters in declared order, the return value last.
// The three INTs lie at offsets 0, 4 and 8, and the tests compare these offsets with the composed
// function, so the field order must follow the declaration of Sum.
struct FSumParms {
  INT A, B, ReturnValue;
};
// The same kind of record for Measure. The C++ compiler may pad this struct at its end for the
// alignment of FString, so its sizeof need not equal the function's ParmsSize.
struct FMeasureParms {
  FString S;
  INT ReturnValue;
};

// First compares the loaded functions with the C++ records, then runs them. The order helps when
// something breaks: a wrong offset shows up as such before it turns into a wrong result.
TEST_F(ComposerCallsTest, FunctionsWithParametersAndBodiesRunAfterLoading) {
  AddBodies();
  ASSERT_NE(ComposeAndSave("ComposerCalls", GCallDeclarations), nullptr);
  UClass* Calc = Load("ComposerCalls.Calc");
  ASSERT_NE(Calc, nullptr);

  UFunction* Sum = FindField<UFunction>(Calc, "Sum");
  ASSERT_NE(Sum, nullptr);
  // The return value counts as a parameter: A, B and ReturnValue make 3.
  EXPECT_EQ(Sum->ParmCount, 3);
  EXPECT_EQ(Sum->ParmsSize, sizeof(FSumParms));
  EXPECT_EQ(Sum->ReturnValueOffset, offsetof(FSumParms, ReturnValue));
  EXPECT_EQ(Parm(Sum, "A")->PropertyFlags, CPF_Parm);
  EXPECT_EQ(Parm(Sum, "B")->Offset, offsetof(FSumParms, B));
  // The return value is an ordinary property of the function with two more flags, and it gets the
  // name "ReturnValue" although the declaration gives just its type.
  EXPECT_EQ(Parm(Sum, "ReturnValue")->PropertyFlags, CPF_Parm | CPF_OutParm | CPF_ReturnParm);
  EXPECT_EQ(Sum->GetReturnProperty(), Parm(Sum, "ReturnValue"));
  EXPECT_EQ(Sum->FunctionFlags & FUNC_Event, 0u);
  UFunction* Measure = FindField<UFunction>(Calc, "Measure");
  ASSERT_NE(Measure, nullptr);
  EXPECT_NE(Measure->FunctionFlags & FUNC_Event, 0u);
  // The size ends right behind the return value, without tail padding, hence offset plus size and
  // not sizeof(FMeasureParms).
  EXPECT_EQ(Measure->ParmsSize, offsetof(FMeasureParms, ReturnValue) + sizeof(INT));
  EXPECT_EQ(Measure->ReturnValueOffset, offsetof(FMeasureParms, ReturnValue));

  // Function bools each take a word of their own; classes survive the file.
  UFunction* Pair = FindField<UFunction>(Calc, "Pair");
  ASSERT_NE(Pair, nullptr);
  EXPECT_EQ(Pair->ParmCount, 5);
  // 0xFFFF is what a function without a return value carries here; 0 would be a valid offset.
  EXPECT_EQ(Pair->ReturnValueOffset, 0xFFFF);
  UBoolProperty* X = FindField<UBoolProperty>(Pair, "X");
  UBoolProperty* Y = FindField<UBoolProperty>(Pair, "Y");
  ASSERT_TRUE(X && Y);
  EXPECT_EQ(X->Offset, 0);
  EXPECT_EQ(Y->Offset, 4);
  // Equal masks at offsets 0 and 4 show that the two bools do not share a word, unlike
  // neighbouring bools in a class.
  EXPECT_EQ(X->BitMask, Y->BitMask);
  UObjectProperty* Other = FindField<UObjectProperty>(Pair, "Other");
  ASSERT_NE(Other, nullptr);
  EXPECT_EQ(Other->PropertyClass, Calc);
  // The two bools fill bytes 0 to 7, so the object reference starts at 8.
  EXPECT_EQ(Other->Offset, 8);
  UClassProperty* Kind = FindField<UClassProperty>(Pair, "Kind");
  ASSERT_NE(Kind, nullptr);
  // MoreCalc is declared after Calc, so the parameter's class is a forward reference that has to
  // survive saving and loading.
  EXPECT_EQ(Kind->MetaClass, Load("ComposerCalls.MoreCalc"));
  EXPECT_NE(FindField<UByteProperty>(Pair, "Z"), nullptr);

  UObject* Object = UObject::StaticConstructObject(Calc, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_NE(Object, nullptr);
  // Each row is A, B and the expected sum. The last one passes the largest INT: 2147483647 + 1
  // wraps round to the smallest, 0x80000000, so script addition is expected to wrap.
  const INT Cases[][3] = {{2, 3, 5}, {-7, 7, 0}, {2147483647, 1, (INT)0x80000000}};
  for (const auto& Case : Cases) {
    // 12345 is no row's result, so a call that fails to write the return value cannot pass by
    // chance.
    FSumParms Parms = {Case[0], Case[1], 12345};
    Object->ProcessEvent(Object->FindFunction(FName("Sum")), &Parms);
    EXPECT_EQ(Parms.ReturnValue, Case[2]) << Case[0] << " + " << Case[1];
    // The argument must come back unchanged; the call works on the caller's record and writes its
    // result there.
    EXPECT_EQ(Parms.A, Case[0]);
  }
  for (const char* Text : {"", "abc", "two words"}) {
    // Starts at -1 because the empty text has length 0, which a zeroed field would match without
    // any call.
    FMeasureParms Parms{FString(Text), -1};
    Object->ProcessEvent(Measure, &Parms);
    EXPECT_EQ(Parms.ReturnValue, (INT)strlen(Text)) << Text;
    EXPECT_STREQ(*Parms.S, Text);
  }
  // An empty body returns nothing and leaves the record alone.
  FSumParms Untouched = {1, 2, 3};
  // Nothing has no parameters, so it may be handed any record; the 3 in the return field would
  // change if the call wrote there.
  Object->ProcessEvent(FindField<UFunction>(Calc, "Nothing"), &Untouched);
  EXPECT_EQ(Untouched.ReturnValue, 3);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// MoreCalc and EvenMore redeclare functions without listing parameters. The checks go from plain
// overrides to event flags, then to functions in states, and end by running two of the overrides.
TEST_F(ComposerCallsTest, AnOverrideTakesItsParentsSignature) {
  AddBodies();
  ASSERT_NE(ComposeAndSave("ComposerCalls", GCallDeclarations), nullptr);
  UClass* Calc = Load("ComposerCalls.Calc");
  UClass* More = Load("ComposerCalls.MoreCalc");
  UClass* Even = Load("ComposerCalls.EvenMore");
  ASSERT_TRUE(Calc && More && Even);

  UFunction* Sum = FindField<UFunction>(Calc, "Sum");
  UFunction* MoreSum = FindField<UFunction>(More, "Sum");
  ASSERT_TRUE(Sum && MoreSum);
  // A lookup in MoreCalc would also find an inherited Sum, so the outer object is what proves that
  // the class has one of its own.
  EXPECT_EQ(MoreSum->GetOuter(), More);
  EXPECT_EQ(MoreSum->Super, Sum);
  EXPECT_EQ(MoreSum->ParmCount, Sum->ParmCount);
  EXPECT_EQ(MoreSum->ParmsSize, Sum->ParmsSize);
  EXPECT_EQ(MoreSum->ReturnValueOffset, Sum->ReturnValueOffset);
  // The parameters are the override's own, like the parent's.
  UField* Mine = MoreSum->FirstChild;
  // Walks both parameter lists in step. The list of the parent decides how long the loop runs, so
  // an override with too few parameters is caught by the assertion inside and one with too many by
  // the check for null after it.
  for (UField* Theirs = Sum->FirstChild; Theirs; Theirs = Theirs->Next, Mine = Mine->Next) {
    ASSERT_NE(Mine, nullptr);
    // The outer object must be the override, which rules out that it merely points at the parent's
    // properties.
    EXPECT_EQ(Mine->GetOuter(), MoreSum);
    EXPECT_EQ(Mine->GetClass(), Theirs->GetClass());
    EXPECT_STREQ(Mine->GetName(), Theirs->GetName());
    EXPECT_EQ(((UProperty*)Mine)->PropertyFlags, ((UProperty*)Theirs)->PropertyFlags);
    EXPECT_EQ(((UProperty*)Mine)->Offset, ((UProperty*)Theirs)->Offset);
  }
  EXPECT_EQ(Mine, nullptr);

  // The event flag comes with the signature.
  UFunction* MoreMeasure = FindField<UFunction>(More, "Measure");
  ASSERT_NE(MoreMeasure, nullptr);
  // MoreCalc declares Measure with the word "function" and no body, yet it has to stay an event
  // like the one it overrides.
  EXPECT_NE(MoreMeasure->FunctionFlags & FUNC_Event, 0u);
  EXPECT_EQ(MoreMeasure->ParmsSize, offsetof(FMeasureParms, ReturnValue) + sizeof(INT));
  // Fresh overrides nothing, so its flag comes from its own "event" line.
  EXPECT_NE(FindField<UFunction>(More, "Fresh")->FunctionFlags & FUNC_Event, 0u);

  // State functions override the class's, then the parent state's.
  UState* Busy = FindField<UState>(More, "Busy");
  ASSERT_NE(Busy, nullptr);
  UFunction* BusySum = FindField<UFunction>(Busy, "Sum");
  ASSERT_NE(BusySum, nullptr);
  EXPECT_EQ(BusySum->GetOuter(), Busy);
  // Both Calc and MoreCalc have a Sum; the state's function must link to the nearest one, that of
  // the class which holds the state.
  EXPECT_EQ(BusySum->Super, MoreSum);
  UFunction* BusyPair = FindField<UFunction>(Busy, "Pair");
  ASSERT_NE(BusyPair, nullptr);
  // MoreCalc has no Pair, so the search for the overridden function goes on to Calc, and the five
  // parameters come from there.
  EXPECT_EQ(BusyPair->Super, FindField<UFunction>(Calc, "Pair"));
  EXPECT_EQ(BusyPair->ParmCount, 5);
  UState* EvenBusy = FindField<UState>(Even, "Busy");
  ASSERT_NE(EvenBusy, nullptr);
  EXPECT_EQ(EvenBusy->GetOuter(), Even);
  EXPECT_EQ(EvenBusy->Super, Busy) << "a state of the parent's name extends it";
  UFunction* EvenSum = FindField<UFunction>(EvenBusy, "Sum");
  ASSERT_NE(EvenSum, nullptr);
  EXPECT_EQ(EvenSum->GetOuter(), EvenBusy);
  // The state inherited from the parent is searched before the classes: Busy in MoreCalc has a
  // Sum, so that one is taken and not MoreCalc.Sum.
  EXPECT_EQ(EvenSum->Super, BusySum);
  // Neither the parent's Busy nor MoreCalc declares Nothing, so the search ends at Calc.
  EXPECT_EQ(FindField<UFunction>(EvenBusy, "Nothing")->Super, FindField<UFunction>(Calc, "Nothing"));

  // The override's body runs with its copied parameters.
  UObject* Object = UObject::StaticConstructObject(Even, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_NE(Object, nullptr);
  FSumParms Parms = {2, 3, 0};
  // The function is passed directly and not looked up by name, so the chosen override runs
  // whatever state the object is in. 2 + 3 + 100 gives 105.
  Object->ProcessEvent(MoreSum, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 105);
  Parms = {9, 4, 0};
  Object->ProcessEvent(BusySum, &Parms);
  // 9 - 4 = 5. An addition would give 13, so the result tells the state's body from the others.
  EXPECT_EQ(Parms.ReturnValue, 5);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// Declarations that read but do not compose name the line and what is wrong.
// Objects of the package: saved with their values, each naming the others by
// path (a later one too), and named from a declared class's defaults.
TEST_F(ComposerDeclarationsTest, ObjectsAreSavedWithTheirValuesAndNamedByPath) {
  // Both objects are of a native test class, which has to be known before the composer can create
  // them.
  RegisterTestPropertyClasses();
  ASSERT_NE(ComposeAndSave("ComposerObjects", "package ComposerObjects\n"
                                              "object TestPkg.TestPropertyObject First\n"
                                              "  default IntValue 7\n"
                                              "  default ObjectRef ComposerObjects.Second\n"
                                              "end\n"
                                              "object TestPkg.TestPropertyObject Second\n"
                                              "  default ObjectArray (ComposerObjects.First,ComposerObjects.Second)\n"
                                              "end\n"
                                              "class Holder extends Object\n"
                                              "  var object Held\n"
                                              "  default Held ComposerObjects.First\n"),
            nullptr);
  // Loading by full path makes the loader fetch each object from the saved file.
  UObject* First = UObject::StaticLoadObject(UTestPropertyObject::StaticClass(), nullptr, "ComposerObjects.First",
                                             nullptr, 0, nullptr);
  UObject* Second = UObject::StaticLoadObject(UTestPropertyObject::StaticClass(), nullptr, "ComposerObjects.Second",
                                              nullptr, 0, nullptr);
  ASSERT_TRUE(First && Second) << Warn.All();
  EXPECT_EQ(((UTestPropertyObject*)First)->IntValue, 7);
  // First names Second before Second is declared, so object paths may point forward.
  EXPECT_EQ(((UTestPropertyObject*)First)->ObjectRef, Second);
  const TArray<UObject*>& Both = ((UTestPropertyObject*)Second)->ObjectArray;
  ASSERT_EQ(Both.Num(), 2);
  // The array holds First and then Second itself: the order of the list is kept, an object may
  // name itself, and the two objects may refer to each other in a ring.
  EXPECT_EQ(Both(0), First);
  EXPECT_EQ(Both(1), Second);
  UClass* Holder = Load("ComposerObjects.Holder");
  ASSERT_NE(Holder, nullptr);
  // Read from the default object of Holder, since no Holder is ever created here; the reference
  // belongs to the class's defaults.
  UObject* Held = *(UObject**)((BYTE*)Holder->GetDefaultObject() + FindField<UProperty>(Holder, "Held")->Offset);
  EXPECT_EQ(Held, First);
}

TEST_F(ComposerDeclarationsTest, ComposeErrorsNameTheLine) {
  // Each text parses and then fails in Compose. Lines count from 1 with "package P" as the first,
  // so "D:4" is the fourth line. Errors about defaults and functions give the line of that item,
  // while an unknown class in a property is reported with the line of its class, as in the last
  // row. A plain property counts as an array of 1, so X[1] is out of range. Errors about an event
  // still say "function".
  const struct {
    const char* Text;
    const char* Error;
  } Cases[] = {
      {"package P\nclass A extends Object\nvar int X\ndefault Nope 1\n",
       "D:4: class A: default Nope: no such property"},
      {"package P\nclass A extends Object\nvar int X[3]\ndefault X[3] 1\n",
       "D:4: class A: default X[3]: index out of range (count 3)"},
      {"package P\nclass A extends Object\nvar int X\ndefault X[1] 1\n",
       "D:4: class A: default X[1]: index out of range (count 1)"},
      {"package P\nclass A extends Object\nvar int X\ndefault X abc\n",
       "D:4: class A: default X: cannot import \"abc\""},
      {"package P\nclass A extends Object\nvar int X\ndefault X 12 13\n",
       "D:4: class A: default X: cannot import \"12 13\""},
      {"package P\nclass A extends Object\nvar string S\ndefault S two words\n",
       "D:4: class A: default S: cannot import \"two words\""},
      {"package P\nclass A extends Object\nvar string S\ndefault S \"open\n",
       "D:4: class A: default S: cannot import \"\"open\""},
      {"package P\nclass A extends Object\nvar bool B\ndefault B maybe\n",
       "D:4: class A: default B: cannot import \"maybe\""},
      {"package P\nclass A extends Object\nvar object(A) O\ndefault O NoSuchObjectAnywhere\n",
       "D:4: class A: default O: cannot import \"NoSuchObjectAnywhere\""},
      {"package P\nclass A extends TestPkg.TestPropertyObject\ndefault FixedInts[3] 1\n",
       "D:3: class A: default FixedInts[3]: index out of range (count 3)"},
      {"package P\nclass A extends TestPkg.TestPropertyObject\ndefault TransientInt 1\n",
       "D:3: class A: default TransientInt: the property's value is not saved"},
      {"package P\nclass A extends TestPkg.TestPropertyObject\ndefault NativeInt 1\n",
       "D:3: class A: default NativeInt: the property's value is not saved"},
      {"package P\nclass A extends Object\nclass B extends A\ndefault X 1\n",
       "D:4: class B: default X: no such property"},
      {"package P\nclass A extends Object\nfunction F int X body Nope\n", "D:3: class A: function F: no body Nope"},
      {"package P\nclass A extends Object\nfunction F body Empty\n",
       "D:3: class A: function F: body Empty gave no code"},
      {"package P\nclass A extends Object\nstate S\nfunction F body Empty\nend\n",
       "D:4: class A: state S: function F: body Empty gave no code"},
      {"package P\nclass A extends Object\nfunction F object(Nope) X\n",
       "D:3: class A: function F: parameter X: no class Nope"},
      {"package P\nclass A extends Object\nfunction F returns class(Nope)\n",
       "D:3: class A: function F: return value ReturnValue: no class Nope"},
      {"package P\nclass A extends Object\nfunction F int X\nclass B extends A\nfunction F int X\n",
       "D:5: class B: function F: overrides A.F and takes its parameters: it declares none"},
      {"package P\nclass A extends Object\nfunction F\nclass B extends A\nstate S\nevent F returns int\nend\n",
       "D:6: class B: state S: function F: overrides A.F and takes its parameters: it declares none"},
      {"package P\nclass A extends Object\nstate S\nfunction F\nend\n"
       "class B extends A\nstate S\nfunction F int X\nend\n",
       "D:8: class B: state S: function F: overrides A.S.F and takes its parameters: it declares none"},
      {"package P\nclass A extends Commandlet\nevent Main string Parms returns int\n",
       "D:3: class A: function Main: overrides Commandlet.Main and takes its parameters: it declares none"},
      {"package P\nclass B extends C\nclass C extends Object\n", "D:2: class B: no parent class C"},
      {"package P\nobject Nope O\nend\n", "D:2: object O: no class Nope"},
      {"package P\nobject TestPkg.TestPropertyObject O\ndefault Nope 1\nend\n",
       "D:3: object O: default Nope: no such property"},
      {"package P\nobject TestPkg.TestPropertyObject O\ndefault NativeInt 1\nend\n",
       "D:3: object O: default NativeInt: the property's value is not saved"},
      {"package P\nclass A extends Object\nvar object(Nope) X\nclass Nope2 extends Object\n",
       "D:2: class A: property X: no class Nope"},
  };
  // Several rows name TestPkg.TestPropertyObject; without this they would fail for the missing
  // class and not for the reason under test.
  RegisterTestPropertyClasses();
  for (const auto& Case : Cases) {
    // The rows reuse the names P and A, and a composer keeps what it has read, so each row needs a
    // new one.
    FScriptPackageComposer Each;
    // A body that is known but yields no bytes is an error of its own, apart from a name that was
    // never added; rows for both are in the table.
    Each.AddBody("Empty", [](UFunction*) { return std::vector<BYTE>(); });
    FString Error;
    // If a text fails to parse, the row is wrong for this test, so the loop ends here instead of
    // comparing a parse error with a compose error.
    ASSERT_TRUE(Each.ParseDeclarations(Case.Text, "D", &Error)) << *Error;
    EXPECT_EQ(Each.Compose("P", &Error), nullptr) << Case.Text;
    EXPECT_STREQ(*Error, Case.Error) << Case.Text;
  }
}

}  // namespace
