// Saving packages: SavePackage with its tagging archives, the order of the
// saved tables, transient references, the temporary file, and saves that fail
// part way leaving the previous file as it was.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "Core/Foundation/FileManagerHost.h"
#include "Core/Script/Frame.h"
#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tests/Support/TestNativePackageProperties.h"
#include "Tests/Support/TestNativePackageSave.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tests/Support/TempDir.h"

namespace {

// An in-memory file manager whose writers can fail after a number of bytes or
// at their close, and whose moves can fail. Writers store what they wrote on
// close even after a failure, as a real disc keeps a partly written file.
class FSaveFileManager : public FTestMemoryFileManager {
public:
  SQWORD FailWriteAfter = -1;  // writers fail once this many bytes are written
  bool bFailClose = false;
  bool bFailMove = false;
  std::vector<std::string> WriterNames;
  std::vector<std::pair<std::string, std::string>> Moves;  // (destination, source)

  class FWriter : public FArchive {
  public:
    FWriter(FSaveFileManager& InOwner, std::string InName) : Owner(InOwner), Name(std::move(InName)) {
      ArIsSaving = ArIsPersistent = 1;
    }
    ~FWriter() override { Close(); }
    void Serialize(void* V, INT Length) override {
      if (Length <= 0 || ArIsError) return;
      INT Keep = Length;
      if (Owner.FailWriteAfter >= 0 && Pos + Length > Owner.FailWriteAfter) {
        Keep = INT(Owner.FailWriteAfter > Pos ? Owner.FailWriteAfter - Pos : 0);
        ArIsError = 1;
      }
      if (size_t(Pos) + size_t(Keep) > Bytes.size()) Bytes.resize(size_t(Pos) + size_t(Keep));
      if (Keep) memcpy(&Bytes[size_t(Pos)], V, size_t(Keep));
      Pos += Keep;
    }
    INT Tell() override { return Pos; }
    INT TotalSize() override { return INT(Bytes.size()); }
    void Seek(INT InPos) override { Pos = InPos; }
    UBOOL Close() override {
      if (bOpen) Owner.SetFile(Name, Bytes);
      bOpen = false;
      if (Owner.bFailClose) ArIsError = 1;
      return !ArIsError;
    }

  private:
    FSaveFileManager& Owner;
    std::string Name;
    std::string Bytes;
    INT Pos = 0;
    bool bOpen = true;
  };

  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) override {
    WriterNames.push_back(Filename);
    if (bRefuseWriters) return nullptr;
    return new FWriter(*this, Filename);
  }
  UBOOL Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly, UBOOL Attributes) override {
    Moves.emplace_back(Dest, Src);
    if (bFailMove) return 0;
    return FTestMemoryFileManager::Move(Dest, Src, Replace, EvenIfReadOnly, Attributes);
  }
};

// The tables of a saved file, read straight from its bytes.
struct FSavedFile {
  struct FImport {
    std::string ClassPackage, ClassName, Name;
    INT Outer;
  };
  struct FExport {
    INT Class, Super, Outer;
    std::string Name;
    DWORD Flags;
    INT Size, Offset;
  };
  FPackageFileSummary Summary;
  std::vector<BYTE> Bytes;
  std::vector<std::string> Names;
  std::vector<DWORD> NameFlags;
  std::vector<FImport> Imports;
  std::vector<FExport> Exports;
  bool Ok = false;

  explicit FSavedFile(const std::string& Data) : Bytes(Data.begin(), Data.end()) {
    FTestMemoryReader Ar(Bytes);
    Ar << Summary;
    auto Name = [&]() {
      INT I = 0;
      Ar << AR_INDEX(I);
      return I >= 0 && I < INT(Names.size()) ? Names[size_t(I)] : std::string("<bad>");
    };
    Ar.Seek(Summary.NameOffset);
    for (INT i = 0; i < Summary.NameCount; i++) {
      FString S;
      DWORD F = 0;
      Ar << S << F;
      Names.push_back(*S);
      NameFlags.push_back(F);
    }
    Ar.Seek(Summary.ImportOffset);
    for (INT i = 0; i < Summary.ImportCount; i++) {
      FImport I;
      I.ClassPackage = Name();
      I.ClassName = Name();
      Ar << I.Outer;
      I.Name = Name();
      Imports.push_back(I);
    }
    Ar.Seek(Summary.ExportOffset);
    for (INT i = 0; i < Summary.ExportCount; i++) {
      FExport E{};
      Ar << AR_INDEX(E.Class) << AR_INDEX(E.Super) << E.Outer;
      E.Name = Name();
      Ar << E.Flags << AR_INDEX(E.Size);
      if (E.Size) Ar << AR_INDEX(E.Offset);
      Exports.push_back(E);
    }
    Ok = !Ar.GetError();
  }
  // The name of an object reference ("" for 0).
  std::string RefName(INT Ref) const {
    if (Ref > 0 && Ref <= INT(Exports.size())) return Exports[size_t(Ref - 1)].Name;
    if (Ref < 0 && -Ref <= INT(Imports.size())) return Imports[size_t(-Ref - 1)].Name;
    return Ref == 0 ? "" : "<bad>";
  }
  const FExport* FindExport(const std::string& N) const {
    for (const FExport& E : Exports)
      if (E.Name == N) return &E;
    return nullptr;
  }
  const FImport* FindImport(const std::string& N) const {
    for (const FImport& I : Imports)
      if (I.Name == N) return &I;
    return nullptr;
  }
};

// A record's stored data: number, scale, text, references, labels.
struct FRecordData {
  INT Number = 0;
  FLOAT Scale = 0;
  FString Text;
  std::vector<INT> Refs;
  std::vector<INT> Labels;
};
FRecordData ReadRecordData(const FSavedFile& File, const FSavedFile::FExport& E) {
  std::vector<BYTE> Data(File.Bytes.begin() + E.Offset, File.Bytes.begin() + E.Offset + E.Size);
  FTestMemoryReader Ar(Data);
  FRecordData R;
  INT Count = 0;
  Ar << R.Number << R.Scale << R.Text << AR_INDEX(Count);
  for (INT i = 0; i < Count; i++) {
    INT Ref = 0;
    Ar << AR_INDEX(Ref);
    R.Refs.push_back(Ref);
  }
  Ar << AR_INDEX(Count);
  for (INT i = 0; i < Count; i++) {
    INT Label = 0;
    Ar << AR_INDEX(Label);
    R.Labels.push_back(Label);
  }
  EXPECT_FALSE(Ar.GetError());
  EXPECT_EQ(Ar.Tell(), E.Size) << "the record's data fills its range exactly";
  return R;
}

class PackageSaveTest : public FLoaderTest {
public:
  FSaveFileManager Files;

  void SetUp() override {
    FLoaderTest::SetUp();
    RegisterTestSaveClasses();
    RegisterTestPropertyClasses();
    Files.Files = Disc.Files;
    GFileManager = &Files;
  }

  static UTestSaveRecord* Record(UObject* Outer, const char* Name, INT Number, DWORD Flags = RF_Public) {
    UTestSaveRecord* R = ConstructObject<UTestSaveRecord>(UTestSaveRecord::StaticClass(), Outer, Name, Flags);
    R->Number = Number;
    R->Scale = Number * 0.5f;
    R->Text = FString::Printf("record %s", Name);
    return R;
  }
  static void Labels(UTestSaveRecord* R, std::vector<std::pair<const char*, int>> Counts) {
    for (auto& [Text, Count] : Counts)
      for (int i = 0; i < Count; i++) R->Labels.AddItem(FName(Text));
  }
  // Drops every loader and every object nothing keeps, as between two lives
  // of the same data.
  static void Forget() {
    UObject::ResetLoaders(nullptr, 0, 1);
    UObject::CollectGarbage(RF_Native);
  }
  FSavedFile Saved(const std::string& Name) {
    EXPECT_TRUE(Files.HasFile(Name)) << Name;
    FSavedFile File(Files.GetFile(Name));
    EXPECT_TRUE(File.Ok) << Name;
    return File;
  }
  std::string Dump(const char* Filename) {
    FFileManager* Saved = GFileManager;
    GFileManager = &Files;
    std::string Out = DumpPackageFile(Filename);
    GFileManager = Saved;
    return Out;
  }
};

TEST_F(PackageSaveTest, SaveResetCollectLoadReproducesTheGraph) {
  // Another package first: SaveOther.Grp.X, saved and then referred to.
  UPackage* Other = UObject::CreatePackage(nullptr, "SaveOther");
  UPackage* OtherGroup = UObject::CreatePackage(Other, "Grp");
  UTestSaveRecord* X = Record(OtherGroup, "X", 77, RF_Public | RF_Standalone);
  X->Labels.AddItem(FName("FromOther"));
  ASSERT_TRUE(SavePackage(Other, nullptr, RF_Standalone, "../System/SaveOther.u"));

  // SaveTown: A (top level) refers to B, C, X, a native class, the transient
  // T and itself; B refers to Deep in the group Inner; C refers back to A.
  // Loose is in the package but nothing refers to it.
  UPackage* Town = UObject::CreatePackage(nullptr, "SaveTown");
  UPackage* Inner = UObject::CreatePackage(Town, "Inner");
  UTestSaveRecord* A = Record(Town, "A", 1, RF_Public | RF_Standalone);
  UTestSaveRecord* B = Record(Town, "B", 2);
  UTestSaveRecord* C = Record(Town, "C", -3, 0);
  UTestSaveRecord* Deep = Record(Inner, "Deep", 4);
  UTestSaveRecord* T = Record(Town, "T", 5, RF_Transient);
  Record(Town, "Loose", 6);
  A->Refs.AddItem(B);
  A->Refs.AddItem(C);
  A->Refs.AddItem(X);
  A->Refs.AddItem(UTestObject::StaticClass());
  A->Refs.AddItem(T);
  A->Refs.AddItem(nullptr);
  A->Refs.AddItem(A);
  A->Labels.AddItem(FName("Alpha"));
  A->Labels.AddItem(FName("Pawn_12"));
  B->Refs.AddItem(Deep);
  C->Refs.AddItem(A);
  C->Text = FString();  // an empty string
  Deep->Labels.AddItem(FName("Abyss"));
  ASSERT_TRUE(SavePackage(Town, nullptr, RF_Standalone, "../Maps/SaveTown.zulmap"));

  Forget();
  ASSERT_EQ(FindObject<UPackage>(nullptr, "SaveTown"), nullptr) << "the objects must really be gone";
  ASSERT_EQ(FindObject<UPackage>(nullptr, "SaveOther"), nullptr);

  UObject* Loaded = UObject::LoadPackage(nullptr, "../Maps/SaveTown.zulmap", 0);
  ASSERT_NE(Loaded, nullptr) << Dump("../Maps/SaveTown.zulmap") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  UTestSaveRecord* LA = FindObject<UTestSaveRecord>(Loaded, "A");
  UTestSaveRecord* LB = FindObject<UTestSaveRecord>(Loaded, "B");
  UTestSaveRecord* LC = FindObject<UTestSaveRecord>(Loaded, "C");
  UPackage* LInner = FindObject<UPackage>(Loaded, "Inner");
  ASSERT_TRUE(LA && LB && LC && LInner) << Dump("../Maps/SaveTown.zulmap");
  UTestSaveRecord* LDeep = FindObject<UTestSaveRecord>(LInner, "Deep");
  ASSERT_NE(LDeep, nullptr);
  EXPECT_EQ(FindObject<UTestSaveRecord>(Loaded, "T"), nullptr) << "transient objects are not saved";
  EXPECT_EQ(FindObject<UTestSaveRecord>(Loaded, "Loose"), nullptr) << "unreferenced objects are not saved";

  EXPECT_EQ(LA->Number, 1);
  EXPECT_EQ(LA->Scale, 0.5f);
  EXPECT_EQ(LA->Text, FString("record A"));
  ASSERT_EQ(LA->Refs.Num(), 7);
  EXPECT_EQ(LA->Refs(0), LB);
  EXPECT_EQ(LA->Refs(1), LC);
  ASSERT_NE(LA->Refs(2), nullptr);
  EXPECT_EQ(LA->Refs(2)->GetPathName(), FString("SaveOther.Grp.X"));
  EXPECT_EQ(((UTestSaveRecord*)LA->Refs(2))->Number, 77);
  ASSERT_EQ(((UTestSaveRecord*)LA->Refs(2))->Labels.Num(), 1);
  EXPECT_EQ(((UTestSaveRecord*)LA->Refs(2))->Labels(0), FName("FromOther"));
  EXPECT_EQ(LA->Refs(3), UTestObject::StaticClass());
  EXPECT_EQ(LA->Refs(4), nullptr) << "a transient reference loads as none";
  EXPECT_EQ(LA->Refs(5), nullptr);
  EXPECT_EQ(LA->Refs(6), LA);
  ASSERT_EQ(LA->Labels.Num(), 2);
  EXPECT_EQ(LA->Labels(0), FName("Alpha"));
  EXPECT_EQ(LA->Labels(1), FName("Pawn_12"));
  EXPECT_EQ(LB->Number, 2);
  ASSERT_EQ(LB->Refs.Num(), 1);
  EXPECT_EQ(LB->Refs(0), LDeep);
  EXPECT_EQ(LC->Number, -3);
  EXPECT_EQ(LC->Text, FString());
  ASSERT_EQ(LC->Refs.Num(), 1);
  EXPECT_EQ(LC->Refs(0), LA);
  EXPECT_EQ(LDeep->Number, 4);
  ASSERT_EQ(LDeep->Labels.Num(), 1);
  EXPECT_EQ(LDeep->Labels(0), FName("Abyss"));

  // Flags: the saved ones come back; every export loads in every context.
  EXPECT_TRUE(LA->GetFlags() & RF_Standalone);
  EXPECT_TRUE(LA->GetFlags() & RF_Public);
  EXPECT_FALSE(LC->GetFlags() & RF_Public);
  for (UObject* O : {(UObject*)LA, (UObject*)LB, (UObject*)LC, (UObject*)LDeep})
    EXPECT_EQ(O->GetFlags() & (RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit),
              DWORD(RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit))
        << O->GetName();
  EXPECT_TRUE(((UPackage*)Loaded)->PackageFlags & PKG_AllowDownload);
}

// Every property kind that stores a value (map properties store none).
TEST_F(PackageSaveTest, EveryPropertyKindSurvivesSaveAndLoad) {
  // A target in another package, saved first.
  UPackage* Other = UObject::CreatePackage(nullptr, "SavePropOther");
  UTestObject* Far = ConstructObject<UTestObject>(UTestObject::StaticClass(), Other, "Far", RF_Public | RF_Standalone);
  Far->IntValue = 31;
  ASSERT_TRUE(SavePackage(Other, nullptr, RF_Standalone, "../System/SavePropOther.u"));

  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveProps");
  UTestPropertyChild* A = ConstructObject<UTestPropertyChild>(UTestPropertyChild::StaticClass(), Pkg, "A",
                                                               RF_Public | RF_Standalone);
  UTestObject* Near = ConstructObject<UTestObject>(UTestObject::StaticClass(), Pkg, "Near", RF_Public);
  Near->IntValue = 17;
  Near->FloatValue = 2.5f;
  Near->ByteValue = 200;
  Near->ShortValue = -1234;
  Near->BoolBits = UTestObject::bSecond;
  A->ChildValue = 5;
  A->IntValue = -123456;
  A->FloatValue = -0.75f;
  A->ByteValue = 250;
  A->ShortValue = -30000;
  A->BoolBits = UTestPropertyObject::bFlag;
  A->ObjectRef = Far;
  A->ClassRef = UTestObject::StaticClass();
  A->TypedRef = Near;
  A->NameValue = FName("Changed");
  A->StrValue.Value = "Changed text";
  A->OnTestDelegate.Object = A;
  A->OnTestDelegate.FunctionName = FName("GoodHandler");
  A->IntArray.Empty();
  A->IntArray.AddItem(3);
  A->IntArray.AddItem(-4);
  A->StrArray.Empty();
  A->StrArray.AddItem(FString("b"));
  A->StrArray.AddItem(FString("c"));
  A->ObjectArray.AddItem(Near);
  A->ObjectArray.AddItem(nullptr);
  A->ObjectArray.AddItem(Far);
  const INT P = A->PointArray.AddZeroed();
  A->PointArray(P).X = 4.f;
  A->PointArray(P).Label.Value = "In array";
  A->PointArray(P).Ref = Near;
  A->FixedInts[2] = 8;
  A->Point.X = 1.5f;
  A->Point.Label.Value = "Moved";
  A->Point.Ref = Far;
  A->Location = FVector(4.f, 5.f, -6.f);
  A->StaticInts[1] = 10;
  A->TransientInt = 99;
  const INT ObjectCount = A->ObjectArray.Num(), PointCount = A->PointArray.Num();
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveProps.u"));

  Forget();
  ASSERT_EQ(FindObject<UPackage>(nullptr, "SaveProps"), nullptr);
  UObject* Loaded = UObject::LoadPackage(nullptr, "../System/SaveProps.u", 0);
  ASSERT_NE(Loaded, nullptr) << Dump("../System/SaveProps.u") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  UTestPropertyChild* B = FindObject<UTestPropertyChild>(Loaded, "A");
  UTestObject* LNear = FindObject<UTestObject>(Loaded, "Near");
  ASSERT_TRUE(B && LNear) << Dump("../System/SaveProps.u");
  UTestObject* LFar = FindObject<UTestObject>(ANY_PACKAGE, "Far");
  ASSERT_NE(LFar, nullptr);
  EXPECT_EQ(LFar->GetPathName(), FString("SavePropOther.Far"));
  EXPECT_EQ(LFar->IntValue, 31);

  EXPECT_EQ(LNear->IntValue, 17);
  EXPECT_EQ(LNear->FloatValue, 2.5f);
  EXPECT_EQ(LNear->ByteValue, 200);
  EXPECT_EQ(LNear->ShortValue, -1234);
  EXPECT_EQ(LNear->BoolBits & (UTestObject::bFirst | UTestObject::bSecond), DWORD(UTestObject::bSecond));
  EXPECT_EQ(B->ChildValue, 5);
  EXPECT_EQ(B->IntValue, -123456);
  EXPECT_EQ(B->FloatValue, -0.75f);
  EXPECT_EQ(B->ByteValue, 250);
  EXPECT_EQ(B->ShortValue, -30000);
  EXPECT_EQ(B->BoolBits & (UTestPropertyObject::bFlag | UTestPropertyObject::bOther), DWORD(UTestPropertyObject::bFlag));
  EXPECT_EQ(B->ObjectRef, LFar);
  EXPECT_EQ(B->ClassRef, UTestObject::StaticClass());
  EXPECT_EQ(B->TypedRef, LNear);
  EXPECT_EQ(B->NameValue, FName("Changed"));
  EXPECT_EQ(B->StrValue.Value, FString("Changed text"));
  EXPECT_EQ(B->OnTestDelegate.Object, (UObject*)B);
  EXPECT_EQ(B->OnTestDelegate.FunctionName, FName("GoodHandler"));
  ASSERT_EQ(B->IntArray.Num(), 2);
  EXPECT_EQ(B->IntArray(0), 3);
  EXPECT_EQ(B->IntArray(1), -4);
  ASSERT_EQ(B->StrArray.Num(), 2);
  EXPECT_EQ(B->StrArray(1), FString("c"));
  ASSERT_EQ(B->ObjectArray.Num(), ObjectCount);
  EXPECT_EQ(B->ObjectArray(B->ObjectArray.Num() - 3), (UObject*)LNear);
  EXPECT_EQ(B->ObjectArray(B->ObjectArray.Num() - 2), nullptr);
  EXPECT_EQ(B->ObjectArray(B->ObjectArray.Num() - 1), (UObject*)LFar);
  ASSERT_EQ(B->PointArray.Num(), PointCount);
  EXPECT_EQ(B->PointArray(P).X, 4.f);
  EXPECT_EQ(B->PointArray(P).Label.Value, FString("In array"));
  EXPECT_EQ(B->PointArray(P).Ref, (UObject*)LNear);
  EXPECT_EQ(B->FixedInts[2], 8);
  EXPECT_EQ(B->Point.X, 1.5f);
  EXPECT_EQ(B->Point.Label.Value, FString("Moved"));
  EXPECT_EQ(B->Point.Ref, (UObject*)LFar);
  EXPECT_EQ(B->Location, FVector(4.f, 5.f, -6.f));
  EXPECT_EQ(B->StaticInts[1], 10);
  EXPECT_NE(B->TransientInt, 99) << "transient properties are not saved";
}

// A script class saved with its functions: the bytecode's object and name
// operands become package references and name indices on the way out and
// handles again on the way in, so the loaded code runs as the saved code did.
TEST_F(PackageSaveTest, ScriptBytecodeSurvivesSaveAndLoad) {
  RegisterTestNativePackageScript();
  GIsScriptable = 1;
  UPackage* Other = UObject::CreatePackage(nullptr, "SaveCodeOther");
  UTestSaveRecord* Far = Record(Other, "Far", 8, RF_Public | RF_Standalone);
  ASSERT_TRUE(SavePackage(Other, nullptr, RF_Standalone, "../System/SaveCodeOther.u"));

  // A script class of its own package with two properties of its own (the
  // native parent's properties exist only in memory, so bytecode of a saved
  // package refers to script properties).
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveCode");
  UClass* Super = UTestScriptObject::StaticClass();
  UClass* Class = new (Pkg, FName("CodeRecord"), RF_Public | RF_Standalone) UClass(Super);
  Class->ClassFlags = Super->ClassFlags & ~CLASS_Abstract;
  Class->IgnoreMask = ~(QWORD)0;
  Class->LabelTableOffset = 0xFFFF;
  UIntProperty* Total = new (Class, FName("Total"), RF_Public) UIntProperty;
  UObjectProperty* Target = new (Class, FName("Target"), RF_Public) UObjectProperty;
  Target->PropertyClass = UObject::StaticClass();
  Class->FirstChild = Total;
  Total->Next = Target;
  Target->Next = nullptr;
  Class->Link(GArchiveDummySave, 1);
  Class->BuildDefaults();

  // int Twice(int V) { return V * 2; } (an extended native call)
  FTestScriptFunction TwiceBuilder(Class, "Twice");
  UProperty* V = TwiceBuilder.Param<UIntProperty>("V");
  TwiceBuilder.Return<UIntProperty>();
  UFunction* Twice = TwiceBuilder.Finish();
  SetScript(Twice, FScriptAssembler().Return().NativeCall(TESTNATIVE_Multiply).LocalVariable(Handle(V)).IntConst(2)
                       .EndParms().MemoryForm());

  // int Compute(int X): Total = Twice(X) (a final call by reference); Target =
  // Far (another package) unless Total is 0 (a jump); returns Total +
  // Twice(Total) (a one-byte native, a virtual call by name).
  FTestScriptFunction ComputeBuilder(Class, "Compute");
  UProperty* X = ComputeBuilder.Param<UIntProperty>("X");
  ComputeBuilder.Return<UIntProperty>();
  UFunction* Compute = ComputeBuilder.Finish();
  FScriptAssembler Code;
  Code.Let().InstanceVariable(Handle(Total)).FinalFunction(Handle(Twice)).LocalVariable(Handle(X)).EndParms();
  Code.JumpIfNot("Skip").InstanceVariable(Handle(Total));
  Code.Let().InstanceVariable(Handle(Target)).ObjectConst(Handle(Far));
  Code.Label("Skip").Return().NativeCall(TESTNATIVE_Add).InstanceVariable(Handle(Total))
      .VirtualFunction(FScriptName("Twice", FName("Twice").GetIndex())).InstanceVariable(Handle(Total)).EndParms()
      .EndParms();
  const std::vector<BYTE> Memory = Code.MemoryForm();
  SetScript(Compute, Memory);

  // Defaults of the class, kept in its tagged default properties.
  ((UTestScriptObject*)Class->GetDefaultObject())->C = 55;
  *(INT*)((BYTE*)Class->GetDefaultObject() + Total->Offset) = -9;
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveCode.u"));

  Forget();
  ASSERT_EQ(FindObject<UPackage>(nullptr, "SaveCode"), nullptr);
  ASSERT_EQ(FindObject<UPackage>(nullptr, "SaveCodeOther"), nullptr);
  UObject* Loaded = UObject::LoadPackage(nullptr, "../System/SaveCode.u", 0);
  ASSERT_NE(Loaded, nullptr) << Dump("../System/SaveCode.u") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  UClass* LClass = FindObject<UClass>(Loaded, "CodeRecord");
  ASSERT_NE(LClass, nullptr) << Dump("../System/SaveCode.u");
  EXPECT_EQ(LClass->GetSuperClass(), Super);
  UFunction* LCompute = FindField<UFunction>(LClass, "Compute");
  UIntProperty* LTotal = FindField<UIntProperty>(LClass, "Total");
  UObjectProperty* LTarget = FindField<UObjectProperty>(LClass, "Target");
  ASSERT_TRUE(LCompute && LTotal && LTarget) << Dump("../System/SaveCode.u");
  EXPECT_EQ(LCompute->Script.Num(), INT(Memory.size()));

  UTestScriptObject* Obj = NewTestScriptObject(LClass, "CodeObj");
  auto TotalOf = [&] { return *(INT*)((BYTE*)Obj + LTotal->Offset); };
  auto TargetOf = [&] { return *(UObject**)((BYTE*)Obj + LTarget->Offset); };
  EXPECT_EQ(Obj->C, 55) << "the class's defaults";
  EXPECT_EQ(TotalOf(), -9);
  for (INT In : {5, 0}) {
    *(UObject**)((BYTE*)Obj + LTarget->Offset) = nullptr;
    struct {
      INT X;
      INT ReturnValue;
    } Parms = {In, 0};
    Obj->ProcessEvent(LCompute, &Parms);
    EXPECT_EQ(TotalOf(), In * 2);
    EXPECT_EQ(Parms.ReturnValue, In * 6);
    if (In) {
      ASSERT_NE(TargetOf(), nullptr);
      EXPECT_EQ(TargetOf()->GetPathName(), FString("SaveCodeOther.Far"));
      EXPECT_EQ(((UTestSaveRecord*)TargetOf())->Number, 8);
    } else {
      EXPECT_EQ(TargetOf(), nullptr);
    }
  }
}

TEST_F(PackageSaveTest, ImportsCarryTheirOutersAndClassNames) {
  UPackage* Other = UObject::CreatePackage(nullptr, "SaveOther");
  UTestSaveRecord* X = Record(UObject::CreatePackage(Other, "Grp"), "X", 1);
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveImp");
  UTestSaveRecord* A = Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  A->Refs.AddItem(X);
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveImp.u"));

  FSavedFile F = Saved("../System/SaveImp.u");
  const FSavedFile::FImport* IX = F.FindImport("X");
  ASSERT_NE(IX, nullptr);
  EXPECT_EQ(IX->ClassName, "TestSaveRecord");
  EXPECT_EQ(IX->ClassPackage, "TestPkg");
  EXPECT_EQ(F.RefName(IX->Outer), "Grp");
  const FSavedFile::FImport* IGrp = F.FindImport("Grp");
  ASSERT_NE(IGrp, nullptr);
  EXPECT_EQ(IGrp->ClassName, "Package");
  EXPECT_EQ(IGrp->ClassPackage, "Core");
  EXPECT_EQ(F.RefName(IGrp->Outer), "SaveOther");
  const FSavedFile::FImport* IOther = F.FindImport("SaveOther");
  ASSERT_NE(IOther, nullptr);
  EXPECT_EQ(IOther->Outer, 0) << "a top-level package";
  for (const char* N : {"TestSaveRecord", "TestPkg", "Package", "Core", "Class", "SaveImp", "A", "X", "Grp", "SaveOther"})
    EXPECT_NE(std::find(F.Names.begin(), F.Names.end(), N), F.Names.end()) << N;
  // Every name is written with the load flags it was tagged with.
  for (size_t i = 0; i < F.Names.size(); i++)
    EXPECT_EQ(F.NameFlags[i] & 0x00070010u, 0x00070010u) << F.Names[i];
  // The tables lie in the order summary, names, data, imports, exports.
  EXPECT_LT(F.Summary.NameOffset, F.FindExport("A")->Offset);
  EXPECT_LE(F.FindExport("A")->Offset + F.FindExport("A")->Size, F.Summary.ImportOffset);
  EXPECT_LT(F.Summary.ImportOffset, F.Summary.ExportOffset);
}

TEST_F(PackageSaveTest, NamesImportsAndExportsAreOrderedByReferenceCount) {
  // The names of this package are SaveNames, R1, R2 (the objects and their
  // package), TestSaveRecord, TestPkg (the class and its package) and Class,
  // Core, Package (the classes of those imports). Labels give each a
  // different count; no name's count matches its place in the name table.
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveNames");
  UTestSaveRecord* R1 = Record(Pkg, "R1", 1, RF_Public | RF_Standalone);
  UTestSaveRecord* R2 = Record(Pkg, "R2", 2);
  R1->Refs.AddItem(R2);
  R1->Refs.AddItem(R2);
  R1->Refs.AddItem(UTestSaveRecord::StaticClass()->GetOuter());  // TestPkg once more than its class
  Labels(R1, {{"R2", 8}, {"Core", 3}, {"SaveNames", 6}, {"Class", 5}});
  Labels(R2, {{"Core", 4}, {"R1", 4}, {"TestSaveRecord", 3}, {"Package", 2}, {"TestPkg", 1}});
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveNames.u"));

  FSavedFile F = Saved("../System/SaveNames.u");
  const std::vector<std::string> Expected = {"R2", "Core", "SaveNames", "Class", "R1", "TestSaveRecord", "Package", "TestPkg"};
  EXPECT_EQ(F.Names, Expected);
  EXPECT_EQ(F.Summary.NameCount, 8);

  // Imports: TestPkg is counted each time its class is (as the class's outer)
  // and once more as a reference; exports: R2 is referenced twice, R1 never.
  ASSERT_EQ(F.Imports.size(), 2u);
  EXPECT_EQ(F.Imports[0].Name, "TestPkg");
  EXPECT_EQ(F.Imports[1].Name, "TestSaveRecord");
  EXPECT_EQ(F.Imports[1].Outer, -1);
  ASSERT_EQ(F.Exports.size(), 2u);
  EXPECT_EQ(F.Exports[0].Name, "R2");
  EXPECT_EQ(F.Exports[1].Name, "R1");
  EXPECT_EQ(F.RefName(F.Exports[0].Class), "TestSaveRecord");
  EXPECT_EQ(F.Exports[0].Outer, 0);

  // The data refers through the sorted tables.
  FRecordData D1 = ReadRecordData(F, F.Exports[1]);
  EXPECT_EQ(D1.Refs, (std::vector<INT>{1, 1, -1}));
  ASSERT_EQ(D1.Labels.size(), 22u);
  EXPECT_EQ(D1.Labels[0], 0);   // R2
  EXPECT_EQ(D1.Labels[8], 1);   // Core
  EXPECT_EQ(D1.Labels[11], 2);  // SaveNames
  EXPECT_EQ(D1.Labels[17], 3);  // Class
}

// Exports and imports referenced equally often are ordered by path name, so
// the same objects make the same file whatever order they were made in (and
// so whatever places they took in the object table).
TEST_F(PackageSaveTest, TheSameObjectsMadeInAnotherOrderSaveTheSameBytes) {
  // In path order; some names share their first eight letters or begin another.
  const std::vector<const char*> Names = {"Alpha", "Alphabet", "AlphabetSoup1", "AlphabetSoup10", "AlphabetSoup2",
                                          "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel",
                                          "India", "Juliet", "Kilo", "Lima"};
  auto Make = [&](bool Reversed, const char* Filename) {
    UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveOrder");
    std::vector<UTestSaveRecord*> Made(Names.size());
    for (size_t n = 0; n < Names.size(); n++) {
      const size_t i = Reversed ? Names.size() - 1 - n : n;
      Made[i] = Record(Pkg, Names[i], INT(i), RF_Public | RF_Standalone);
    }
    // Every record refers to the class once, so imports tie as well.
    std::vector<INT> Indices;
    for (UTestSaveRecord* R : Made) {
      R->Refs.AddItem(R);
      Indices.push_back(R->GetIndex());
    }
    EXPECT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, Filename, nullptr, nullptr, 1));
    // The package steps aside (its objects keep their places) so that the
    // next one of the same name takes new places.
    Pkg->Rename(Reversed ? "SaveOrderSecond" : "SaveOrderFirst");
    return Indices;
  };
  const std::vector<INT> First = Make(false, "../System/SaveOrder1.u");
  const std::vector<INT> Second = Make(true, "../System/SaveOrder2.u");
  ASSERT_LT(First.front(), First.back());
  ASSERT_GT(Second.front(), Second.back()) << "the second package's objects lie in the other order";

  const std::string Bytes1 = Files.GetFile("../System/SaveOrder1.u");
  const std::string Bytes2 = Files.GetFile("../System/SaveOrder2.u");
  ASSERT_FALSE(Bytes1.empty());
  EXPECT_TRUE(Bytes1 == Bytes2) << "sizes " << Bytes1.size() << " and " << Bytes2.size();
  FSavedFile F = Saved("../System/SaveOrder1.u");
  ASSERT_EQ(F.Exports.size(), Names.size());
  for (size_t i = 0; i < Names.size(); i++)
    EXPECT_EQ(F.Exports[i].Name, Names[i]);
}

// The tagged objects are taken in table order whatever places the imports
// took, before, between or after the exports: each order saves the same bytes,
// and with an import's outer that only the walk of imports tags.
TEST_F(PackageSaveTest, ImportsAnywhereInTheTableSaveTheSameBytes) {
  enum EOrder { IMPORTS_FIRST, EXPORTS_FIRST, ALTERNATING };
  const int Count = 6;
  auto Make = [&](EOrder Order, const char* Filename) {
    UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveImpOrder");
    UPackage* Other = UObject::CreatePackage(nullptr, "SaveImpOther");
    std::vector<UTestSaveRecord*> Records(Count), Far(Count);
    auto MakeFar = [&](int i) {
      UObject* Outer = i % 2 ? (UObject*)UObject::CreatePackage(Other, "Group") : (UObject*)Other;
      Far[size_t(i)] = Record(Outer, *FString::Printf("Far%i", i), i);
    };
    auto MakeRecord = [&](int i) { Records[size_t(i)] = Record(Pkg, *FString::Printf("Rec%i", i), i, RF_Public | RF_Standalone); };
    for (int i = 0; i < Count; i++) {
      if (Order == IMPORTS_FIRST) MakeFar(Count - 1 - i);
      if (Order == ALTERNATING) { MakeRecord(i); MakeFar(i); }
    }
    for (int i = 0; i < Count; i++)
      if (Order != ALTERNATING) MakeRecord(Order == EXPORTS_FIRST ? Count - 1 - i : i);
    if (Order == EXPORTS_FIRST)
      for (int i = 0; i < Count; i++) MakeFar(i);
    // Every record refers to one import and the next record; the first import
    // is referred to twice.
    for (int i = 0; i < Count; i++) {
      Records[size_t(i)]->Refs.AddItem(Far[size_t(i)]);
      Records[size_t(i)]->Refs.AddItem(Records[size_t((i + 1) % Count)]);
    }
    Records[1]->Refs.AddItem(Far[0]);
    EXPECT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, Filename, nullptr, nullptr, 1));
    // Both packages step aside so that the next ones of these names take new places.
    Pkg->Rename(*FString::Printf("SaveImpOrderDone%i", int(Order)));
    Other->Rename(*FString::Printf("SaveImpOtherDone%i", int(Order)));
  };
  Make(IMPORTS_FIRST, "../System/SaveImpOrder1.u");
  Make(EXPORTS_FIRST, "../System/SaveImpOrder2.u");
  Make(ALTERNATING, "../System/SaveImpOrder3.u");
  const std::string Bytes1 = Files.GetFile("../System/SaveImpOrder1.u");
  ASSERT_FALSE(Bytes1.empty());
  EXPECT_TRUE(Bytes1 == Files.GetFile("../System/SaveImpOrder2.u"));
  EXPECT_TRUE(Bytes1 == Files.GetFile("../System/SaveImpOrder3.u"));
  FSavedFile F = Saved("../System/SaveImpOrder1.u");
  ASSERT_EQ(F.Exports.size(), size_t(Count));
  // Six imports, their outers (the package and its group), the record class and its package.
  EXPECT_EQ(F.Imports.size(), size_t(Count + 4));
  std::vector<std::string> FarImports;
  for (const FSavedFile::FImport& I : F.Imports)
    if (I.Name.rfind("Far", 0) == 0) FarImports.push_back(I.Name);
  ASSERT_EQ(FarImports.size(), size_t(Count));
  EXPECT_EQ(FarImports[0], "Far0") << "the import referred to most comes first";
}

TEST_F(PackageSaveTest, TransientReferencesAreWrittenAsZero) {
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveTrans");
  UPackage* Elsewhere = UObject::CreatePackage(nullptr, "SaveElsewhere");
  UTestSaveRecord* A = Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  UTestSaveRecord* Inside = Record(Pkg, "TransInside", 2, RF_Transient);
  UTestSaveRecord* Outside = Record(Elsewhere, "TransOutside", 3, RF_Transient);
  UTestSaveRecord* Kept = Record(Pkg, "Kept", 4);
  // A transient object's own references are never walked.
  Inside->Refs.AddItem(Kept);
  A->Refs.AddItem(Inside);
  A->Refs.AddItem(Outside);
  A->Refs.AddItem(A);
  // An object pending kill is not referred to either.
  UTestPendingKill* Dying =
      ConstructObject<UTestPendingKill>(UTestPendingKill::StaticClass(), Elsewhere, "Dying", RF_Public);
  Dying->PendingKill = 1;
  A->Refs.AddItem(Dying);
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveTrans.u"));

  FSavedFile F = Saved("../System/SaveTrans.u");
  ASSERT_NE(F.FindExport("A"), nullptr);
  EXPECT_EQ(F.FindExport("TransInside"), nullptr);
  EXPECT_EQ(F.FindExport("Kept"), nullptr);
  EXPECT_EQ(F.FindImport("TransOutside"), nullptr);
  EXPECT_EQ(F.FindImport("SaveElsewhere"), nullptr);
  for (const char* N : {"TransInside", "TransOutside", "SaveElsewhere", "Kept", "Dying"})
    EXPECT_EQ(std::find(F.Names.begin(), F.Names.end(), N), F.Names.end()) << N;
  FRecordData D = ReadRecordData(F, *F.FindExport("A"));
  ASSERT_EQ(D.Refs.size(), 4u);
  EXPECT_EQ(D.Refs[0], 0);
  EXPECT_EQ(D.Refs[1], 0);
  EXPECT_EQ(F.RefName(D.Refs[2]), "A");
  EXPECT_EQ(D.Refs[3], 0);
  EXPECT_EQ(F.FindImport("Dying"), nullptr);
}

TEST_F(PackageSaveTest, ExportTaggingWalksBreadthFirstWithoutRecursing) {
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveTag");
  UPackage* Outside = UObject::CreatePackage(nullptr, "SaveTagOutside");
  // A chain of 300 records: a recursive walk would go 300 deep.
  std::vector<UTestSaveRecord*> Chain;
  for (int i = 0; i < 300; i++) {
    Chain.push_back(Record(Pkg, *FString::Printf("Link%i", i), i));
    if (i) Chain[size_t(i - 1)]->Refs.AddItem(Chain.back());
  }
  UTestSaveRecord* Far = Record(Outside, "Far", 0);
  UTestSaveRecord* NotForServer = Record(Pkg, "NotForServer", 0, RF_Public | RF_NotForServer);
  UTestSaveRecord* Trans = Record(Pkg, "Trans", 0, RF_Transient | RF_Public);
  Chain.back()->Refs.AddItem(Far);
  Chain.back()->Refs.AddItem(NotForServer);
  Chain.back()->Refs.AddItem(Trans);

  FArchiveSaveTagExports Ar(Pkg);
  UObject* Start = Chain.front();
  Ar << Start;
  EXPECT_EQ(Ar.MaxDepth, 2);
  EXPECT_EQ(Ar.CurrentDepth, 0);
  EXPECT_EQ(Ar.TaggedCount, 301);
  for (UTestSaveRecord* R : Chain)
    EXPECT_EQ(R->GetFlags() & (RF_TagExp | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit),
              DWORD(RF_TagExp | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit));
  EXPECT_EQ(NotForServer->GetFlags() & (RF_TagExp | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit),
            DWORD(RF_TagExp | RF_LoadForClient | RF_LoadForEdit));
  EXPECT_FALSE(Far->GetFlags() & RF_TagExp);
  EXPECT_FALSE(Trans->GetFlags() & RF_TagExp);
  EXPECT_FALSE(Pkg->GetFlags() & RF_TagExp) << "the package itself is not inside itself";
}

TEST(CircularQueue, GrowsByHundredsAndKeepsArrivalOrder) {
  CircularQueue Q;
  EXPECT_TRUE(Q.IsEmpty());
  EXPECT_TRUE(Q.IsFull());
  EXPECT_EQ(Q.Remove(), nullptr);
  // Fake, never dereferenced pointers.
  auto P = [](size_t i) { return reinterpret_cast<UObject*>((i + 1) * 16); };
  size_t Next = 0, Expected = 0;
  for (int i = 0; i < 99; i++) Q.Add(P(Next++));
  EXPECT_EQ(Q.GetCapacity(), 100);
  EXPECT_TRUE(Q.IsFull());
  // Wrap around inside the buffer, then grow while wrapped.
  for (int i = 0; i < 60; i++) EXPECT_EQ(Q.Remove(), P(Expected++));
  for (int i = 0; i < 60; i++) Q.Add(P(Next++));
  EXPECT_EQ(Q.GetCapacity(), 100);
  Q.Add(P(Next++));
  EXPECT_EQ(Q.GetCapacity(), 200);
  for (int i = 0; i < 150; i++) Q.Add(P(Next++));
  EXPECT_EQ(Q.GetCapacity(), 300);
  while (!Q.IsEmpty()) EXPECT_EQ(Q.Remove(), P(Expected++));
  EXPECT_EQ(Expected, Next);
  EXPECT_EQ(Q.Remove(), nullptr);
}

TEST_F(PackageSaveTest, EachSaveHasANewIdentityAndOneGeneration) {
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveTwice");
  Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveTwice1.u"));
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveTwice2.u"));
  FSavedFile F1 = Saved("../System/SaveTwice1.u"), F2 = Saved("../System/SaveTwice2.u");
  for (const FSavedFile* F : {&F1, &F2}) {
    EXPECT_EQ(F->Summary.Tag, 0x9E2A83C1u);
    EXPECT_EQ(F->Summary.FileVersion, 0x0029007F);
    EXPECT_EQ(F->Summary.PackageFlags & PKG_AllowDownload, DWORD(PKG_AllowDownload));
    ASSERT_EQ(F->Summary.Generations.Num(), 1);
    EXPECT_EQ(F->Summary.Generations(0).ExportCount, F->Summary.ExportCount);
    EXPECT_EQ(F->Summary.Generations(0).NameCount, F->Summary.NameCount);
    EXPECT_EQ(F->Summary.NameOffset, PACKAGE_SUMMARY_FIXED_SIZE + PACKAGE_GENERATION_SIZE);
  }
  EXPECT_NE(F1.Summary.Guid, F2.Summary.Guid);
  EXPECT_NE(F1.Summary.Guid, FGuid(0, 0, 0, 0));
}

// Nothing to save (the only object is not top-level): empty tables, and the
// import table takes no room before the export table.
TEST_F(PackageSaveTest, APackageWithNothingToSaveHasEmptyTables) {
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveNothing");
  Record(Pkg, "NotTopLevel", 1, RF_Public);
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveNothing.u"));
  FSavedFile F = Saved("../System/SaveNothing.u");
  EXPECT_EQ(F.Summary.ImportCount, 0);
  EXPECT_EQ(F.Summary.ExportCount, 0);
  EXPECT_EQ(F.Summary.NameCount, 0);
  EXPECT_EQ(F.Summary.ImportOffset, F.Summary.ExportOffset);
  EXPECT_EQ(F.Summary.ImportOffset, F.Summary.NameOffset);
  Forget();
  EXPECT_NE(UObject::LoadPackage(nullptr, "../System/SaveNothing.u", 0), nullptr) << Warn.All();
}

TEST_F(PackageSaveTest, ALoadedPackageSavesOverItsOwnFile) {
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveAgain");
  Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveAgain.u"));
  Forget();

  UObject* Loaded = UObject::LoadPackage(nullptr, "../System/SaveAgain.u", 0);
  ASSERT_NE(Loaded, nullptr);
  ASSERT_NE(LoaderOf(Loaded), nullptr);
  UTestSaveRecord* A = FindObject<UTestSaveRecord>(Loaded, "A");
  ASSERT_NE(A, nullptr);
  A->Number = 2;
  A->Refs.AddItem(Record(Loaded, "Added", 3));
  // The package's loader lets go of the file before it is replaced.
  ASSERT_TRUE(SavePackage(Loaded, nullptr, RF_Standalone, "../System/SaveAgain.u"));
  EXPECT_EQ(LoaderOf(Loaded), nullptr);
  Forget();

  Loaded = UObject::LoadPackage(nullptr, "../System/SaveAgain.u", 0);
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  A = FindObject<UTestSaveRecord>(Loaded, "A");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Number, 2);
  ASSERT_EQ(A->Refs.Num(), 1);
  ASSERT_NE(A->Refs(0), nullptr);
  EXPECT_EQ(A->Refs(0)->GetName(), FString("Added"));
}

TEST_F(PackageSaveTest, AConformLoaderKeepsTheOrderAndIdentityOfTheOldFile) {
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveConf");
  UTestSaveRecord* A = Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  UTestSaveRecord* B = Record(Pkg, "B", 2, RF_Public | RF_Standalone);
  Labels(B, {{"Often", 5}});
  A->Labels.AddItem(FName("Gone"));
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveConf.u"));
  const FSavedFile Old = Saved("../System/SaveConf.u");

  // The new contents: A is gone, C is new and most referenced, the label
  // "Gone" is no longer used.
  A->ClearFlags(RF_Standalone);
  A->SetFlags(RF_Transient);
  UTestSaveRecord* C = Record(Pkg, "C", 3, RF_Public | RF_Standalone);
  A->Labels.Empty();
  C->Refs.AddItem(C);
  C->Refs.AddItem(C);
  Labels(C, {{"New", 9}});
  UPackage* OldPkg = UObject::CreatePackage(nullptr, "SaveConfOld");
  ULinkerLoad* Conform = UObject::GetPackageLinker(OldPkg, "../System/SaveConf.u", LOAD_NoVerify, nullptr, nullptr);
  ASSERT_NE(Conform, nullptr) << Warn.All();
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveConf2.u", nullptr, Conform));
  const FSavedFile New = Saved("../System/SaveConf2.u");

  // The old names keep their places (a name no longer used keeps its slot);
  // the new ones follow, most used first.
  ASSERT_GT(New.Names.size(), Old.Names.size());
  for (size_t i = 0; i < Old.Names.size(); i++) EXPECT_EQ(New.Names[i], Old.Names[i]) << i;
  EXPECT_EQ(New.Names[Old.Names.size()], "New");
  // Exports: the old order with an empty entry where A was, then C.
  ASSERT_EQ(New.Exports.size(), Old.Exports.size() + 1);
  for (size_t i = 0; i < Old.Exports.size(); i++) {
    if (Old.Exports[i].Name == "A") {
      EXPECT_EQ(New.Exports[i].Name, "None");
      EXPECT_EQ(New.Exports[i].Size, 0);
    } else {
      EXPECT_EQ(New.Exports[i].Name, Old.Exports[i].Name);
    }
  }
  EXPECT_EQ(New.Exports.back().Name, "C");
  // The identity goes on: the same GUID and one more generation.
  EXPECT_EQ(New.Summary.Guid, Old.Summary.Guid);
  ASSERT_EQ(New.Summary.Generations.Num(), 2);
  EXPECT_EQ(New.Summary.Generations(0).ExportCount, Old.Summary.ExportCount);
  EXPECT_EQ(New.Summary.Generations(1).ExportCount, New.Summary.ExportCount);
  EXPECT_EQ(New.Summary.Generations(1).NameCount, New.Summary.NameCount);

  // The file loads (into the package named after it); the empty entry makes nothing.
  Forget();
  UObject* Loaded = UObject::LoadPackage(nullptr, "../System/SaveConf2.u", 0);
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  ASSERT_NE(FindObject<UTestSaveRecord>(Loaded, "C"), nullptr);
  EXPECT_EQ(FindObject<UTestSaveRecord>(Loaded, "C")->Number, 3);
  ASSERT_NE(FindObject<UTestSaveRecord>(Loaded, "B"), nullptr);
  EXPECT_EQ(FindObject<UTestSaveRecord>(Loaded, "A"), nullptr);
}

TEST_F(PackageSaveTest, TheTemporaryFileLiesBesideTheTarget) {
  struct FCase {
    const char* Target;
    const char* Temp;
  } Cases[] = {
      {"../System/Dir/Pkg.u", "../System/Dir/Save.tmp"},
      {"Plain.u", "Save.tmp"},
      {"dev:Name.usa", "dev:Save.tmp"},
      {"a:b/c/Game.usa", "a:b/c/Save.tmp"},
  };
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveWhere");
  Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  for (const FCase& C : Cases) {
    Files.WriterNames.clear();
    Files.Moves.clear();
    ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, C.Target)) << C.Target;
    // The save writes the temporary file only (the move may copy it after).
    ASSERT_GE(Files.WriterNames.size(), 1u);
    EXPECT_EQ(Files.WriterNames[0], C.Temp);
    ASSERT_EQ(Files.Moves.size(), 1u);
    EXPECT_EQ(Files.Moves[0].first, C.Target);
    EXPECT_EQ(Files.Moves[0].second, C.Temp);
    EXPECT_TRUE(Files.HasFile(C.Target));
    EXPECT_FALSE(Files.HasFile(C.Temp));
  }
}

// On a host directory: a save replaces the file it saved before, and a save
// whose final move cannot happen (the target is a folder) answers false and
// leaves no temporary file behind.
TEST_F(PackageSaveTest, SavesReplaceFilesOnAHostDirectory) {
  FTempDir Dir;
  const std::vector<BYTE> Empty = FPackageBuilder().Write(nullptr, nullptr);
  Dir.WriteFile("System/Core.u", std::string(Empty.begin(), Empty.end()));
  Dir.WriteFile("System/TestPkg.u", std::string(Empty.begin(), Empty.end()));
  Dir.WriteFile("System/Busy.u/Inside", "x");
  FFileManagerHost Host(Dir.Path().c_str());
  GFileManager = &Host;

  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveDisk");
  UTestSaveRecord* A = Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveDisk.u"));
  A->Number = 2;
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveDisk.u"));
  EXPECT_FALSE(Dir.Exists("System/Save.tmp"));

  EXPECT_FALSE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/Busy.u"));
  EXPECT_FALSE(Dir.Exists("System/Save.tmp")) << "the temporary file goes";
  EXPECT_EQ(Dir.ReadFile("System/Busy.u/Inside"), "x");

  Forget();
  UObject* Loaded = UObject::LoadPackage(nullptr, "../System/SaveDisk.u", 0);
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  UTestSaveRecord* LA = FindObject<UTestSaveRecord>(Loaded, "A");
  ASSERT_NE(LA, nullptr);
  EXPECT_EQ(LA->Number, 2);
  UObject::ResetLoaders(nullptr, 0, 1);
  GFileManager = &Files;
}

// What goes wrong in a save, each after a good save of the same package.
struct FFailure {
  const char* What;
  SQWORD FailWriteAfter;  // -1: writes succeed; -2: the last byte of the previous file fails
  bool bFailClose, bFailMove, bRefuseWriter;
};

void PrintTo(const FFailure& Failure, std::ostream* Out) { *Out << Failure.What; }

class PackageSaveFailureTest : public PackageSaveTest, public testing::WithParamInterface<FFailure> {};

TEST_P(PackageSaveFailureTest, AFailedSaveLeavesThePreviousFileIntact) {
  const FFailure& Failure = GetParam();
  UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveKeep");
  UTestSaveRecord* A = Record(Pkg, "A", 1, RF_Public | RF_Standalone);
  A->Labels.AddItem(FName("First"));
  ASSERT_TRUE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveKeep.u"));
  const std::string Before = Files.GetFile("../System/SaveKeep.u");

  A->Number = 2;
  A->Labels.AddItem(FName("Second"));
  Files.FailWriteAfter = Failure.FailWriteAfter == -2 ? (SQWORD)Before.size() - 1 : Failure.FailWriteAfter;
  Files.bFailClose = Failure.bFailClose;
  Files.bFailMove = Failure.bFailMove;
  Files.bRefuseWriters = Failure.bRefuseWriter;
  EXPECT_FALSE(SavePackage(Pkg, nullptr, RF_Standalone, "../System/SaveKeep.u")) << Failure.What;
  Files.FailWriteAfter = -1;
  Files.bFailClose = Files.bFailMove = Files.bRefuseWriters = false;

  EXPECT_EQ(Files.GetFile("../System/SaveKeep.u"), Before) << Failure.What;
  EXPECT_FALSE(Files.HasFile("../System/Save.tmp")) << "the temporary file goes";
  EXPECT_EQ(GTempSave, nullptr);
  for (INT i = 0; i < GObjObjects.Num(); i++)
    EXPECT_FALSE(GObjObjects(i) && GObjObjects(i)->IsA(ULinkerSave::StaticClass())) << "the linker goes";

  Forget();
  UObject* Loaded = UObject::LoadPackage(nullptr, "../System/SaveKeep.u", 0);
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  UTestSaveRecord* LA = FindObject<UTestSaveRecord>(Loaded, "A");
  ASSERT_NE(LA, nullptr);
  EXPECT_EQ(LA->Number, 1);
  ASSERT_EQ(LA->Labels.Num(), 1);
  EXPECT_EQ(LA->Labels(0), FName("First"));

  // The next save succeeds and replaces it.
  LA->Number = 3;
  ASSERT_TRUE(SavePackage(Loaded, nullptr, RF_Standalone, "../System/SaveKeep.u"));
  Forget();
  Loaded = UObject::LoadPackage(nullptr, "../System/SaveKeep.u", 0);
  ASSERT_NE(Loaded, nullptr);
  ASSERT_NE(FindObject<UTestSaveRecord>(Loaded, "A"), nullptr);
  EXPECT_EQ(FindObject<UTestSaveRecord>(Loaded, "A")->Number, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PackageSaveFailureTest,
    testing::Values(FFailure{"no temporary file", -1, false, false, true},
                    FFailure{"the first write fails", 0, false, false, false},
                    FFailure{"a write inside the summary fails", 20, false, false, false},
                    FFailure{"a write inside the name table fails", 70, false, false, false},
                    FFailure{"a write near the end fails", -2, false, false, false},
                    FFailure{"the close fails", -1, true, false, false},
                    FFailure{"the move fails", -1, false, true, false}),
    [](const testing::TestParamInfo<FFailure>& Info) {
      std::string Name;
      for (const char* C = Info.param.What; *C; C++)
        if (isalnum((unsigned char)*C)) Name += *C;
      return Name;
    });

}  // namespace
