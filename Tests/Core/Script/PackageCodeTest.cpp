// Bytecode as a package stores it: assembled in package form, loaded through
// the struct's bytecode serializer (package references and names become handles
// and name indices), then run.
#include <string>

#include "Core/Foundation/CompactIndex.h"
#include "Core/Script/Frame.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tools/ScriptKit/BufferWriter.h"
#include "Tests/Core/Script/ScriptTestUtil.h"

namespace {

// The package's import/export objects (reference = position + 1) and names.
struct FPackageTables {
  std::vector<UObject*> Objects;
  std::vector<std::string> Names;

  INT Ref(DWORD Handle) const {
    UObject* Object = UObject::GetHandleObject(Handle);
    for (size_t i = 0; i < Objects.size(); i++)
      if (Objects[i] == Object)
        return INT(i) + 1;
    ADD_FAILURE() << "object not in the package";
    return 0;
  }
  INT NameIndex(const char* Text) {
    for (size_t i = 0; i < Names.size(); i++)
      if (Names[i] == Text)
        return INT(i);
    Names.push_back(Text);
    return INT(Names.size()) - 1;
  }
};

// Maps package references and name indices back as a package loader does.
class FTablesReader : public FTestMemoryReader {
public:
  FTablesReader(const std::vector<BYTE>& Bytes, const FPackageTables& InTables, INT Licensee)
      : FTestMemoryReader(Bytes), Tables(InTables) {
    ArLicenseeVer = Licensee;
  }
  FArchive& operator<<(UObject*& Object) override {
    INT Ref = 0;
    *this << AR_INDEX(Ref);
    Object = Ref > 0 && Ref <= INT(Tables.Objects.size()) ? Tables.Objects[size_t(Ref - 1)] : nullptr;
    return *this;
  }
  FArchive& operator<<(FName& Name) override {
    INT Index = 0;
    *this << AR_INDEX(Index);
    Name = Index >= 0 && Index < INT(Tables.Names.size()) ? FName(Tables.Names[size_t(Index)].c_str(), NameFindOrAdd)
                                                         : FName(NAME_None);
    return *this;
  }
  using FArchive::operator<<;

private:
  const FPackageTables& Tables;
};

// Writes the code in package form and loads it into the struct.
void LoadPackageForm(UStruct* Struct, const FScriptAssembler& Code, FPackageTables& Tables, INT Licensee) {
  FScriptResolver Resolver;
  Resolver.PackageRef = [&](DWORD Handle) { return Tables.Ref(Handle); };
  Resolver.NameText = [](INT Index) { return std::string(*FName((EName)Index)); };
  FBufferWriter Writer(Licensee, true);
  Code.WritePackageForm(Writer, [&](const char* Text) { return Tables.NameIndex(Text); }, &Resolver);
  FTablesReader Reader(Writer.GetBytes(), Tables, Licensee);
  Struct->Script.Empty();
  Struct->Script.AddZeroed(Code.Size());
  INT CodePos = 0;
  while (CodePos < Code.Size() && !Reader.GetError())
    Struct->SerializeExpr(CodePos, Reader);
  ASSERT_FALSE(Reader.GetError());
  ASSERT_EQ(CodePos, Code.Size());
  ASSERT_EQ(std::vector<BYTE>(Struct->Script.GetData(), Struct->Script.GetData() + Code.Size()), Code.MemoryForm());
}

class PackageCodeTest : public ScriptTest, public testing::WithParamInterface<INT> {};

TEST_P(PackageCodeTest, LoadedBytecodeRuns) {
  FPackageTables Tables;
  Tables.Names.push_back("None");

  // Compute(int X): switch on a string, a delegate call with a debug record,
  // natives by both token forms.
  FTestScriptFunction TargetBuilder(Class, "Target");
  UProperty* V = TargetBuilder.Param<UIntProperty>("V");
  TargetBuilder.Return<UIntProperty>();
  UFunction* Target = Script(TargetBuilder, FScriptAssembler().Return().NativeCall(TESTNATIVE_Multiply).LocalVariable(O(V)).IntConst(2).EndParms());
  FTestScriptFunction Builder(Class, "Compute");
  UProperty* X = Builder.Param<UIntProperty>("X");
  Builder.Return<UIntProperty>();
  UFunction* Compute = Builder.Finish();
  Tables.Objects = {X, V, Target, Compute, Prop("Delegate"), Prop("A")};

  FScriptAssembler A;
  A.Switch(0).StringConst("Key");
  A.Case("Def").StringConst("KEY");
  A.Let().InstanceVariable(O(Prop("A"))).DelegateFunction(O(Prop("Delegate")), N("Target")).LocalVariable(O(X)).EndParms().DebugInfo(3, 0, "Call");
  A.Label("Def").DefaultCase();
  A.Return().NativeCall(TESTNATIVE_Add).InstanceVariable(O(Prop("A")))
      .ExtendedNativeCall(TESTNATIVE_Multiply).IntConst(3).IntConst(4).EndParms().EndParms();
  LoadPackageForm(Compute, A, Tables, GetParam());

  struct {
    INT X;
    INT ReturnValue;
  } Parms = {5, 0};
  Obj->ProcessEvent(Compute, &Parms);
  EXPECT_EQ(Obj->A, 10);
  EXPECT_EQ(Parms.ReturnValue, 22);
  EXPECT_EQ(GLineNo, 3);
}

// Licensee 41 stores compact indices as plain integers, 20 as packed ones.
INSTANTIATE_TEST_SUITE_P(Licensees, PackageCodeTest, testing::Values(41, 20));

}  // namespace
