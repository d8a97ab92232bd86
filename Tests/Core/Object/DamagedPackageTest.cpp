// Damaged and untrusted package files: a corpus of damage in the summary, the
// tables and the object data, each refused with one warning naming the file,
// without a crash, a fatal error or a loader left behind; and packages from
// flash memory, which may bring no code.
#include <functional>

#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Platform/NAND/NAND.h"
#include "Tests/Support/TempDir.h"

namespace {

const char* const BadFile = "../Maps/Bad.zulmap";

// The undamaged package: records A (referring to B) and B, and a group.
//   imports: 0 TestPkg, 1 TestLoadRecord, 2 Core, 3 Package
//   exports: 0 B, 1 A, 2 Group
struct FBadPackage : FRecordPackage {
  explicit FBadPackage(INT Licensee = PACKAGE_FILE_VERSION_LICENSEE) : FRecordPackage(Licensee) {
    // The order of these calls fixes the export indices that the damage cases use. In the tables a
    // reference of n above 0 means export n - 1 and one of -n means import n - 1, so 1 is B, 2 is
    // A and -1 is TestPkg, while 0 means none.
    FPackageRef B = Record("B", 2, FPackageRef(), "Bee", FPackageRef(), TEST_EXPORT_FLAGS);
    Record("A", 1, B, "Ay", FPackageRef(), TEST_EXPORT_FLAGS);
    Group("Group");
  }
};

// One way to damage the package. A case may change the package before it is written, through the
// first argument, or override counts, offsets, sizes and bytes of the written file through the
// second. The third holds the layout of the undamaged file, for cases that need to hit a certain
// entry.
struct FDamageCase {
  const char* What;
  std::function<void(FBadPackage&, FPackageDamage&, const FPackageLayout&)> Damage;
  // The licensee version the file is written with. The cases that feed in packed numbers set it to
  // 32 in place of the default.
  INT Licensee = PACKAGE_FILE_VERSION_LICENSEE;
  // Other files the case needs.
  std::function<void(FLoaderTest&)> Extra = nullptr;
};

// Lets the test framework show a case by its text; it finds this function by the type of the
// argument.
void PrintTo(const FDamageCase& C, std::ostream* Os) { *Os << C.What; }

// Lowest byte first: 1000000 is 0x000F4240 and becomes 40 42 0F 00.
std::vector<BYTE> Bytes32(INT V) { return {BYTE(V), BYTE(V >> 8), BYTE(V >> 16), BYTE(V >> 24)}; }

// Builds the data of a record by hand so that one part of it can be wrong. The cases below write a
// number, an object reference, a name and a count, in that order, and spoil or leave out one of
// them.
std::vector<BYTE> RecordBytes(FBadPackage& R, std::function<void(FPackageData&)> Fill) {
  FPackageData D = R.P.Data();
  Fill(D);
  return D.GetBytes();
}

// Damage the loader finds in the summary and the tables, before it makes anything.
const FDamageCase TableCases[] = {
    // The file and its summary.
    {"an empty file", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.TruncateTo = 0; }},
    {"a file cut inside the summary", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.TruncateTo = 30; }},
    {"a file cut inside the generations",
     [](FBadPackage& R, FPackageDamage& D, const FPackageLayout&) {
       // The generation list belongs to the package and the cut to the damage; both take effect
       // when the file is written, so the order of these two lines does not matter.
       R.P.Generations = {{1, 1}, {2, 2}};
       D.TruncateTo = 60;
     }},
    {"a file cut inside the name table",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.TruncateTo = L.NameEntryOffsets[3] + 2; }},
    {"a file cut inside the import table",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.TruncateTo = L.ImportEntryOffsets[1] + 5; }},
    {"a file cut inside the export table",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.TruncateTo = L.TotalSize - 3; }},
    {"a negative generation count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.GenerationCount = -1; }},
    {"a huge generation count",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.GenerationCount = 0x7fffffff; }},
    {"a generation count beyond the file",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.GenerationCount = 60000; }},
    // Counts and offsets of the tables.
    {"a negative name count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.NameCount = -5; }},
    {"a huge name count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.NameCount = 0x7fffffff; }},
    {"a name count the file cannot hold", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.NameCount = 60000; }},
    {"a negative name offset", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.NameOffset = -100; }},
    {"a name offset past the end", [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.NameOffset = L.TotalSize + 10; }},
    {"a negative import count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ImportCount = -1; }},
    {"a huge import count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ImportCount = 0x40000000; }},
    {"an import count the file cannot hold", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ImportCount = 5000; }},
    {"an import offset past the end",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.ImportOffset = 0x7ffffff0; }},
    {"a negative export count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportCount = -2; }},
    {"a huge export count", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportCount = 0x7fffffff; }},
    {"an export count the file cannot hold", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportCount = 5000; }},
    {"a negative export offset", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportOffset = -1; }},
    {"an export offset into the middle of the names",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.ExportOffset = L.NameEntryOffsets[1] + 1; }},
    // Names in the tables.
    {"an import class name out of range", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Imports[1].ClassName = 999; }},
    {"a negative import object name", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Imports[1].ObjectName = -1; }},
    {"an export object name out of range",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[0].ObjectName = 0x7fffffff; }},
    // Entries after the first are read straight from the read window when they can be.
    {"a later export object name out of range",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].ObjectName = 0x7fffffff; }},
    {"a negative last export object name",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[2].ObjectName = -1; }},
    {"a name whose length passes the end of the file",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.Patches.push_back({L.NameEntryOffsets[2], Bytes32(1000000)}); }},
    {"a packed name length of five bytes",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) {
       // This puts five raw bytes where the name's entry begins, in a file of licensee version 32.
       // The case before patches a plain four-byte number at the same place in a file of the
       // default version.
       D.Patches.push_back({L.NameEntryOffsets[2], {0x7f, 0xff, 0xff, 0xff, 0xff}});
     },
     32},
    // Object references in the tables.
    {"an export class past the exports", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Class = 100; }},
    {"an export class past the imports", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Class = -100; }},
    {"the lowest export class reference",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Class = INT(0x80000000); }},
    {"an export class that is an earlier export but no class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Class = 1; }},
    {"an export class that is a later export but no class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[0].Class = 2; }},
    {"an export outer out of range", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Outer = 4; }},
    {"an export parent out of range", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Super = -9; }},
    {"an import outer that is an export", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Imports[1].Outer = 1; }},
    {"an import outer out of range", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Imports[1].Outer = -50; }},
    {"an import inside itself", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Imports[0].Outer = -1; }},
    {"imports inside each other", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Imports[0].Outer = -2; }},
    {"an export inside itself", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Outer = 2; }},
    {"exports inside each other",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // B lies in A and A lies in B. Each reference is in range and neither names its own entry,
       // so the loop shows only when the outers are followed.
       R.P.Exports[0].Outer = 2;
       R.P.Exports[1].Outer = 1;
     }},
    {"exports nested deeper than the loader follows",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The first export has no outer and each later one lies inside the one before, which gives
       // a chain of 300. It has no loop and no bad reference: the depth alone is the damage.
       FPackageRef Outer;
       for (INT i = 0; i < 300; i++) Outer = R.P.Export(R.RecordClass, FPackageRef(), Outer, "Nest", TEST_EXPORT_FLAGS, R.RecordData(i));
     }},
    {"imports nested deeper than the loader follows",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The same depth through imports, starting inside TestPkg, which is itself an import
       // without an outer.
       FPackageRef Outer = R.TestPkg;
       for (INT i = 0; i < 300; i++) Outer = R.P.Import("Core", "Package", Outer, "Deeper");
     }},
    {"exports that are each other's parent",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The loop of the outer case again, this time through the parent references: B's parent is
       // A and A's parent is B.
       R.P.Exports[0].Super = 2;
       R.P.Exports[1].Super = 1;
     }},
    {"an export whose class is an export that is no class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Class = 1; }},
    {"an export that is its own class", [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].Class = 2; }},
    // Export data in the table.
    {"a negative data size", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataSize[1] = -5; }},
    {"a data size past the end of the file",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataSize[1] = 1000000; }},
    {"the largest data size", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataSize[1] = 0x7fffffff; }},
    {"a negative data offset", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataOffset[1] = -10; }},
    {"the lowest data size", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataSize[1] = INT(0x80000000); }},
    {"the lowest data offset", [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataOffset[1] = INT(0x80000000); }},
    {"a negative data offset whose end lies inside the file",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) {
       // The data would run from -4 to 36. Its end is a valid place in the file, so a check of the
       // end alone would let it pass.
       D.ExportDataOffset[1] = -4;
       D.ExportDataSize[1] = 40;
     }},
    {"a negative data size past a data offset",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) {
       // Here offset and end are both inside the file, at TotalSize - 1 and TotalSize - 2. Only a
       // check of the size itself catches the -1.
       D.ExportDataOffset[1] = L.TotalSize - 1;
       D.ExportDataSize[1] = -1;
     }},
    {"a data offset past the end",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout& L) { D.ExportDataOffset[1] = L.TotalSize; }},
};

// A script class in the file with a string property (defaults "Overlap")
// and the given parent; A becomes an object of it. TextNext(Class, Text) names
// the field after the property, none by default; the data's parent is Super
// unless SuperInData(Class) names another; its first field is the property
// unless FirstChild names another.
FPackageRef ScriptClass(FBadPackage& R, const char* Name, FPackageRef Super,
                        std::function<FPackageRef(FPackageRef, FPackageRef)> TextNext = nullptr,
                        std::function<FPackageRef(FPackageRef)> SuperInData = nullptr,
                        FPackageRef FirstChild = FPackageRef()) {
  FPackageRef Core = R.P.Import("Core", "Package", FPackageRef(), "Core");
  FPackageRef ObjectClass = R.P.Import("Core", "Class", Core, "Object");
  FPackageRef StrProperty = R.P.Import("Core", "Class", Core, "StrProperty");
  // The class and its property refer to each other: Text needs Class as its outer, and the class
  // data needs Text as its first field. Both are therefore exported first and get their data
  // afterwards. The table names no parent here, so the parent stands in the class data alone.
  FPackageRef Class = R.P.Export(FPackageRef(), FPackageRef(), FPackageRef(), Name, TEST_EXPORT_FLAGS);
  FPackageRef Text = R.P.Export(StrProperty, FPackageRef(), Class, "Text", TEST_EXPORT_FLAGS);
  // Called when both exports exist, so the function may refer to either of them, or add a further
  // field to the class and return that.
  const FPackageRef Next = TextNext ? TextNext(Class, Text) : FPackageRef();
  // The second object reference is the link to the next field; with the null reference that
  // TextNext leaves by default, the chain ends at Text.
  R.P.SetData(Text, R.P.Data().EndProperties().Object(FPackageRef()).Object(Next).Word(1).Dword(CPF_Edit).Name("None"));
  FClassData C;
  C.Super = SuperInData ? SuperInData(Class) : Super;
  // A reference with the value 0 means that none was given, which is how the default argument
  // selects Text.
  C.FirstChild = FirstChild.Value ? FirstChild : Text;
  C.Within = ObjectClass;
  FPackageData Value = R.P.Data().Sub();
  Value.String("Overlap");
  // The defaults carry a value for Text, so loading the class has something to write at the place
  // the layout gave the property.
  C.Defaults = R.P.Data().Property("Text", PTT_Str, Value).EndProperties().GetBytes();
  R.P.SetData(Class, R.P.Data().ClassBody(C));
  return Class;
}

// Damage found when objects are made or their data is read.
const FDamageCase ObjectCases[] = {
    // Classes whose properties would lie over the header of their objects.
    {"a class whose parent chain reaches no native class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The class has no parent at all, so the walk up to a native class ends at once. Making A
       // an object of it forces the loader to load the class.
       R.P.Exports[1].Class = ScriptClass(R, "Rootless", FPackageRef()).Value;
     }},
    {"a class whose parent's chain reaches no native class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The inner call adds Rootless first and Child takes it as its parent. Child does have a
       // parent, so the loader has to follow the whole chain to see that no native class is
       // reached.
       R.P.Exports[1].Class = ScriptClass(R, "Child", ScriptClass(R, "Rootless", FPackageRef())).Value;
     }},
    {"a class whose parent is no structure",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // Reference 1 is the record B: a valid export, but not something a class can derive from.
       R.P.Exports[1].Class = ScriptClass(R, "Orphan", FPackageRef(1)).Value;
     }},
    // Chains the file links, which every walk of a class trusts to end.
    {"a class whose field chain loops on one property",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The parent is the real Object class, which leaves the field chain as the only thing
       // wrong. The function returns the property it was given, so Text is its own next field.
       FPackageRef Object = R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
       R.P.Exports[1].Class =
           ScriptClass(R, "Looping", Object, [](FPackageRef, FPackageRef Text) { return Text; }).Value;
     }},
    {"a class whose field chain loops back to its first field",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       FPackageRef Core = R.P.Import("Core", "Package", FPackageRef(), "Core");
       FPackageRef Object = R.P.Import("Core", "Class", Core, "Object");
       FPackageRef IntProperty = R.P.Import("Core", "Class", Core, "IntProperty");
       R.P.Exports[1].Class = ScriptClass(R, "Looping", Object, [&](FPackageRef Class, FPackageRef Text) {
                                // The chain runs from Text to Count and back to Text. No field
                                // names itself, so looking for a field that is its own next would
                                // not find this loop.
                                FPackageRef Count = R.P.Export(IntProperty, FPackageRef(), Class, "Count", TEST_EXPORT_FLAGS);
                                // The same shape as the data of Text above, with the link to the
                                // next field pointing back at Text.
                                R.P.SetData(Count, R.P.Data().EndProperties().Object(FPackageRef()).Object(Text).Word(1).Dword(0).Name("None"));
                                return Count;
                              }).Value;
     }},
    // Field chains that pass through an object that is no field (record B).
    {"a class whose field chain goes on to an object that is no field",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The reference is in range and B loads as a good record. The damage is that an object of
       // that kind stands in a field chain.
       FPackageRef Object = R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
       R.P.Exports[1].Class =
           ScriptClass(R, "Astray", Object, [](FPackageRef, FPackageRef) { return FPackageRef(1); }).Value;
     }},
    {"a class whose first field is an object that is no field",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       FPackageRef Object = R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
       // With no function for the next field, Text is left out of the chain: the class starts with
       // B as its first field.
       R.P.Exports[1].Class = ScriptClass(R, "Astray", Object, nullptr, nullptr, FPackageRef(1)).Value;
     }},
    {"a class whose data names itself as its parent",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       FPackageRef Object = R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
       // The table names no parent for this class. The loop is in the class data alone, and cannot
       // be seen from the export table.
       R.P.Exports[1].Class = ScriptClass(R, "Looping", Object, nullptr, [](FPackageRef Class) { return Class; }).Value;
     }},
    {"a data size smaller than what the object reads",
     [](FBadPackage&, FPackageDamage& D, const FPackageLayout&) { D.ExportDataSize[1] = 3; }},
    {"object data that ends early",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The record stops after its number. The case above leaves the data whole and makes the
       // size in the table too small; here the data itself is short.
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1); });
     }},
    {"a name reference in the data out of range",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The index is written as it is, where the good data would write a name, and 999 is beyond
       // the few names this package has. The parts around it are valid.
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object({}).NameIndex(999).Index(0); });
     }},
    {"a negative name reference in the data",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object({}).NameIndex(-3).Index(0); });
     }},
    {"an object reference in the data past the exports",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // Positive references count exports and negative ones imports, so 500 stands for export 499
       // and the -500 of the next case for import 499. Both tables end long before that.
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object(FPackageRef(500)).Name("None").Index(0); });
     }},
    {"an object reference in the data past the imports",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object(FPackageRef(-500)).Name("None").Index(0); });
     }},
    {"a huge count in the data",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The three parts before the count are good, so reading gets as far as the count, which
       // promises far more elements than the data can hold.
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object({}).Name("None").Index(0x7fffffff); });
     }},
    {"a negative count in the data",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object({}).Name("None").Index(-4); });
     }},
    {"a count in the data beyond the data",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The count says two elements and one follows. A small count like this is plausible in
       // itself and is wrong only against the bytes that are left.
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object({}).Name("None").Index(2).Int(5); });
     }},
    {"a huge packed count in the data",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The count is written as five raw bytes in a file of licensee version 32, the same bytes
       // as in the name length case above.
       R.P.Exports[1].Data = RecordBytes(R, [](FPackageData& W) { W.Int(1).Object({}).Name("None").Bytes("\x7f\xff\xff\xff\xff", 5); });
     },
     32},
    {"a tagged property whose size passes the end of the data",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // A is turned into a TestObject, whose data is read here as a list of tagged properties in
       // place of the fixed parts of a record.
       R.P.Exports[1].Class = R.P.Import("Core", "Class", R.TestPkg, "TestObject").Value;
       FPackageData Value = R.P.Data().Sub();
       Value.Int(5);
       // The value is a single number, but the tag gives its size as 1000, far past the end of
       // this object's data.
       R.P.Exports[1].Data = R.P.Data().Property("IntValue", PTT_Int, Value, 0, nullptr, 1000).EndProperties().GetBytes();
     }},
    {"a tagged property list without its end",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       R.P.Exports[1].Class = R.P.Import("Core", "Class", R.TestPkg, "TestObject").Value;
       // Without the end marker the reader looks for another tag after IntValue and runs out of
       // data.
       R.P.Exports[1].Data = R.P.Data().IntProperty("IntValue", 5).GetBytes();
     }},
    // Classes the allocator would refuse.
    {"an export of an abstract class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The class reference is good and the class exists. A is refused because no object of an
       // abstract class may be made.
       R.P.Exports[1].Class = R.P.Import("Core", "Class", R.TestPkg, "TestAbstract").Value;
     }},
    {"an export whose outer is not its class's within",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // A lies directly in its package, while this class demands an outer of another class.
       R.P.Exports[1].Class = R.P.Import("Core", "Class", R.TestPkg, "TestLoadWithin").Value;
     }},
    {"an export whose class is an object of another package that is no class",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) {
       // The import itself is correct: Lib does hold a TestLoadRecord called NotAClass. What is
       // wrong is its use as a class, which shows once the other package has been looked at.
       R.P.Exports[1].Class =
           R.P.Import("TestPkg", "TestLoadRecord", R.P.Import("Core", "Package", FPackageRef(), "Lib"), "NotAClass").Value;
     },
     PACKAGE_FILE_VERSION_LICENSEE,
     [](FLoaderTest& T) {
       // The good package the import points to. It has to be there, or the case would fail for a
       // missing file and not for its damage.
       FRecordPackage Lib;
       Lib.Record("NotAClass", 1);
       T.Put("../System/Lib.u", Lib.P);
     }},
    {"an export that would replace another export's object",
     [](FBadPackage& R, FPackageDamage&, const FPackageLayout&) { R.P.Exports[1].ObjectName = R.P.Exports[0].ObjectName; }},
};

// Runs one damage case for each test instance: PutDamaged writes the file and the static helpers
// try to load the whole package or the object A.
class DamagedPackageTest : public FLoaderTest, public testing::WithParamInterface<FDamageCase> {
public:
  // Builds the damaged file (a first pass finds the layout, as damage may
  // depend on it).
  void PutDamaged() {
    // The layout is taken from a package of its own, as the damage changes the one that is
    // written. It describes the undamaged file, so a case that adds names, imports or exports must
    // not use these offsets for the file it produces.
    FBadPackage Probe(GetParam().Licensee);
    FPackageLayout Layout;
    Probe.P.Write(&Layout);
    FBadPackage R(GetParam().Licensee);
    FPackageDamage D;
    GetParam().Damage(R, D, Layout);
    // The damage to the package is already in R.P; the overrides in D are applied as the file is
    // written.
    Put(BadFile, R.P, &D);
    if (GetParam().Extra)
      GetParam().Extra(*this);
  }
  static UObject* LoadBad() { return UObject::LoadPackage(nullptr, BadFile, 0); }
  // No file name is given, so the loader has to find the file from the package name in Bad.A.
  static UObject* LoadA() {
    return UObject::StaticLoadObject(UObject::StaticClass(), nullptr, "Bad.A", nullptr, 0, nullptr);
  }
};

TEST_P(DamagedPackageTest, IsRefusedWithAWarningNamingTheFile) {
  PutDamaged();
  // When a case loads against expectation, the dump of the file is printed with the failure.
  EXPECT_EQ(LoadBad(), nullptr) << Dump(BadFile);
  ASSERT_FALSE(Warn.Lines.empty()) << GetParam().What;
  EXPECT_NE(Warn.Lines[0].find(BadFile), std::string::npos) << Warn.All();
  // The refusal has to close each load it began. A count left above 0 would make the next load
  // look like one nested in another.
  EXPECT_EQ(GObjBeginLoadCount, 0);
  // No loader is handed out for it, no object of it either, and no loader is
  // left half-made.
  EXPECT_EQ(UObject::GetPackageLinker(nullptr, BadFile, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(LoadA(), nullptr);
  // The package object itself stays after the refusal. What may not remain is a usable loader or
  // an object from the file.
  UPackage* Bad = FindObject<UPackage>(nullptr, "Bad");
  ASSERT_NE(Bad, nullptr);
  // Damage in the object data is found after the loader has been made, so one may still be
  // attached. It then has to be marked as refused and hold the first error. For damage in the
  // tables there is none, which DamagedTablesTest checks.
  if (ULinkerLoad* Linker = LoaderOf(Bad)) {
    EXPECT_TRUE(Linker->IsRefused());
    EXPECT_GT(Linker->ErrorCount, 0);
    EXPECT_STRNE(*Linker->FirstError, "");
  }
  // Loading it again gives the same answer and keeps no memory.
  const INT Before = LiveBlocks();
  // The blocks are counted after the first refusal, so what that one set up for good does not
  // matter. Both ways of loading are repeated, and the total must not move.
  EXPECT_EQ(LoadBad(), nullptr);
  EXPECT_EQ(LoadA(), nullptr);
  EXPECT_EQ(LoadBad(), nullptr);
  EXPECT_EQ(LiveBlocks(), Before);
  // The dumper copes with it too.
  EXPECT_FALSE(Dump(BadFile).empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, DamagedPackageTest, testing::ValuesIn(TableCases));
INSTANTIATE_TEST_SUITE_P(Objects, DamagedPackageTest, testing::ValuesIn(ObjectCases));

// A suite of its own, because the test below holds for table damage alone. Inside
// DamagedPackageTest it would also run with the object cases, where a refused loader may remain.
class DamagedTablesTest : public DamagedPackageTest {};

TEST_P(DamagedTablesTest, CreateNothingAndLeaveNoLoader) {
  PutDamaged();
  // The result is not looked at here, as the suite above checks it; this test is about what is
  // left behind.
  LoadBad();
  UPackage* Bad = FindObject<UPackage>(nullptr, "Bad");
  ASSERT_NE(Bad, nullptr);
  EXPECT_EQ(LoaderOf(Bad), nullptr);
  // Goes through all objects and not just the three exports, so an object of an unexpected name or
  // kind inside the package is caught too.
  for (FObjectIterator It; It; ++It)
    EXPECT_FALSE(It->IsIn(Bad)) << *It->GetFullName();
  // A loader that failed while being made might exist without being attached to its package. The
  // search by LinkerRoot finds such a one, where LoaderOf would not.
  for (FObjectIterator It(ULinkerLoad::StaticClass()); It; ++It)
    EXPECT_NE(((ULinkerLoad*)*It)->LinkerRoot, Bad);
  EXPECT_EQ(GObjLoaded.Num(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, DamagedTablesTest, testing::ValuesIn(TableCases));

// The undamaged package loads, so each case above fails for its damage alone.
TEST_F(FLoaderTest, TheUndamagedPackageLoads) {
  // Both licensee versions are loaded, since the damage cases are written in more than one of
  // them.
  for (INT Licensee : {32, 41}) {
    FBadPackage R(Licensee);
    Put(BadFile, R.P);
    UTestLoadRecord* A = (UTestLoadRecord*)UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Bad.A",
                                                                      nullptr, 0, nullptr);
    ASSERT_NE(A, nullptr) << Dump(BadFile) << Warn.All();
    EXPECT_EQ(A->Number, 1);
    // A's reference has to lead to the loaded B, known by its label Bee, so the link between the
    // two records works as well.
    ASSERT_NE(A->Ref, nullptr);
    EXPECT_EQ(((UTestLoadRecord*)A->Ref)->Label, FName("Bee"));
    EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
    // Lets go of this round's loader before the next round puts a different file under the same
    // name.
    UObject::ResetLoaders(nullptr, 0, 0);
  }
}

TEST_F(FLoaderTest, DamageFoundInOneObjectRefusesTheRestOfTheFile) {
  FBadPackage R;
  // C is the fourth export, is undamaged and refers to nothing. If it fails to load, the reason is
  // the refusal of the file as a whole.
  R.Record("C", 3);
  R.P.Exports[0].Data = R.RecordData(2);
  R.P.Exports[0].Data.resize(4);  // B ends early
  Put(BadFile, R.P);
  // A refers to B: B's damage refuses A's load.
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Bad.A", nullptr, 0, nullptr), nullptr);
  // One warning for the whole chain: it names B, where the damage is, and A's own failure adds no
  // second one.
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Bad.B"), std::string::npos) << Warn.All();
  // Nothing more comes out of the file.
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Bad.C", nullptr, 0, nullptr), nullptr);
  // The search covers all packages, so a C that was made and then dropped from its own package
  // would still be found.
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "C"), nullptr);
}

// An export the loader refuses as it makes it is named in the warning by its
// index and name, with the reason.
struct FRefusedExportCase {
  const char* What;
  std::function<void(FBadPackage&)> Damage;
  // A part of the first warning line. The texts count exports from 0, so A is export 1 here
  // although references in the tables call it 2. In the last case A already bears B's name, which
  // is why the text says export 1 (B).
  const char* Warning;
};

void PrintTo(const FRefusedExportCase& C, std::ostream* Os) { *Os << C.What; }

const FRefusedExportCase RefusedExportCases[] = {
    {"an abstract class",
     [](FBadPackage& R) { R.P.Exports[1].Class = R.P.Import("Core", "Class", R.TestPkg, "TestAbstract").Value; },
     "export 1 (A) has the abstract class TestAbstract"},
    {"an outer that is not the class's within",
     [](FBadPackage& R) { R.P.Exports[1].Class = R.P.Import("Core", "Class", R.TestPkg, "TestLoadWithin").Value; },
     "export 1 (A) of class TestLoadWithin cannot live in"},
    {"another export's object",
     [](FBadPackage& R) { R.P.Exports[1].ObjectName = R.P.Exports[0].ObjectName; },
     "export 1 (B) would replace"},
};

class RefusedExportTest : public FLoaderTest, public testing::WithParamInterface<FRefusedExportCase> {};

TEST_P(RefusedExportTest, TheWarningNamesTheExportAndWhy) {
  FBadPackage R;
  GetParam().Damage(R);
  Put(BadFile, R.P);
  EXPECT_EQ(UObject::LoadPackage(nullptr, BadFile, 0), nullptr);
  ASSERT_FALSE(Warn.Lines.empty());
  // Only the given part has to occur; the rest of the line, such as the file name, is left open.
  EXPECT_NE(Warn.Lines[0].find(GetParam().Warning), std::string::npos) << Warn.All();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedExportTest, testing::ValuesIn(RefusedExportCases));

// A property whose Next names itself (a few changed bytes) once sent the layout
// round the chain for ever: the warning names the class and the loop.
TEST_F(FLoaderTest, AFieldChainThatLoopsIsNamedInTheRefusal) {
  FBadPackage R;
  FPackageRef Object = R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
  // Text names itself as its next field, and A is made an object of the class so that loading A
  // brings the class in.
  R.P.Exports[1].Class = ScriptClass(R, "Looping", Object, [](FPackageRef, FPackageRef Text) { return Text; }).Value;
  Put(BadFile, R.P);
  EXPECT_EQ(UObject::StaticLoadObject(UObject::StaticClass(), nullptr, "Bad.A", nullptr, 0, nullptr), nullptr);
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("the field chain of Looping loops"), std::string::npos) << Warn.All();
  // The class keeps no chain that a later walk could follow round.
  if (UClass* Looping = FindObject<UClass>(ANY_PACKAGE, "Looping")) {
    // The walk is bounded because a loop left in the class would keep it going for ever. The class
    // has very few fields, so reaching 100 can only mean a loop.
    INT Fields = 0;
    for (TFieldIterator<UField> It(Looping); It && Fields < 100; ++It)
      Fields++;
    EXPECT_LT(Fields, 100);
  }
}

// The export table may name no parent for a script class, or another parent
// than its data does; the data's parent holds. Objects of the class are made
// by the constructor of the nearest native class above that parent, never by
// the class object's own constructor or the table parent's (either writes past
// an object sized by the data's parent).
TEST_F(FLoaderTest, AScriptClassMakesItsObjectsAsTheNativeClassAboveItsDataParent) {
  // The two cases differ in the parent the export table gives the script class. Its data names
  // Object in both, so the outcome has to be the same.
  struct FCase {
    const char* What;
    bool TableNamesRecordClass;
  } Cases[] = {{"the table names no parent", false}, {"the table names a larger native class", true}};
  for (const FCase& C : Cases) {
    FBadPackage R;
    FPackageRef Core = R.P.Import("Core", "Package", FPackageRef(), "Core");
    FPackageRef ObjectClass = R.P.Import("Core", "Class", Core, "Object");
    FPackageRef Class = ScriptClass(R, "Scripted", ObjectClass);
    // ScriptClass leaves the parent in the table empty; this sets it to the record class or back
    // to 0, while the class data keeps Object.
    R.P.GetExport(Class).Super = C.TableNamesRecordClass ? R.RecordClass.Value : 0;
    // An object of the script class with its own text. Making it is what calls the constructor
    // under test.
    R.P.Export(Class, FPackageRef(), FPackageRef(), "Instance", TEST_EXPORT_FLAGS,
               R.P.Data().StrProperty("Text", "Mine").EndProperties().GetBytes());
    Put(BadFile, R.P);
    UObject* Bad = UObject::LoadPackage(nullptr, BadFile, 0);
    ASSERT_NE(Bad, nullptr) << C.What << "\n" << Warn.All();
    UObject* Instance = UObject::StaticFindObject(UObject::StaticClass(), Bad, "Instance");
    ASSERT_NE(Instance, nullptr) << C.What << "\n" << Warn.All() << Dump(BadFile);
    // Both the constructor and the ancestry follow the parent in the data: the object is built
    // like a plain UObject and is no record, whatever the table says.
    EXPECT_EQ(Instance->GetClass()->ClassConstructor, UObject::StaticClass()->ClassConstructor) << C.What;
    EXPECT_FALSE(Instance->IsA(UTestLoadRecord::StaticClass())) << C.What;
    // Both rounds use the same file and object names. Resetting the loaders and then collecting
    // garbage removes the first round's class and instance, which the second round could otherwise
    // find; RF_Native keeps the native classes.
    UObject::ResetLoaders(nullptr, 0, 0);
    UObject::CollectGarbage(RF_Native);
  }
}

using FlashPackageTest = FLoaderTest;

// The Profiles directory marks the file as one from flash memory, even though these tests put it
// on the test disc.
const char* const SaveFile = "../Profiles/Save.usa";

// A save game of records.
FRecordPackage SaveGame() {
  FRecordPackage R;
  // As in FBadPackage, B comes first as export 0 and A follows as export 1 with a reference to it.
  FPackageRef B = R.Record("B", 2);
  R.Record("A", 1, B);
  return R;
}

UObject* LoadSaved(const char* Name) {
  // The file name is passed along, so the loader opens the save file itself and need not look for
  // a package called Save.
  return UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, Name, SaveFile, 0, nullptr);
}

TEST_F(FlashPackageTest, ASaveGameOfPlainObjectsLoads) {
  Put(SaveFile, SaveGame().P);
  UTestLoadRecord* A = (UTestLoadRecord*)LoadSaved("Save.A");
  ASSERT_NE(A, nullptr) << Dump(SaveFile) << Warn.All();
  // The path alone has set this flag, as the file was read from the test disc.
  EXPECT_TRUE(A->GetLinker()->bFromFlash);
  ASSERT_NE(A->Ref, nullptr);
  EXPECT_EQ(((UTestLoadRecord*)A->Ref)->Number, 2);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// Exports that bring code: each refuses the whole file before anything is made.
struct FCodeCase {
  const char* What;
  std::function<void(FRecordPackage&)> Add;
};
void PrintTo(const FCodeCase& C, std::ostream* Os) { *Os << C.What; }

FPackageRef CoreClass(FRecordPackage& R, const char* Name) {
  return R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), Name);
}

const FCodeCase CodeCases[] = {
    {"a function",
     [](FRecordPackage& R) {
       // A function body with default contents will do, because the refusal rests on the class of
       // the export and not on what the function does.
       FFunctionData F;
       R.P.Export(CoreClass(R, "Function"), FPackageRef(), FPackageRef(), "Cheat", TEST_EXPORT_FLAGS,
                  R.P.Data().EndProperties().FunctionBody(F).GetBytes());
     }},
    {"a state",
     [](FRecordPackage& R) {
       FStateData S;
       R.P.Export(CoreClass(R, "State"), FPackageRef(), FPackageRef(), "Cheating", TEST_EXPORT_FLAGS,
                  R.P.Data().EndProperties().StateBody(S).GetBytes());
     }},
    {"a structure",
     [](FRecordPackage& R) {
       FStructData S;
       R.P.Export(CoreClass(R, "Struct"), FPackageRef(), FPackageRef(), "Layout", TEST_EXPORT_FLAGS,
                  R.P.Data().EndProperties().StructBody(S).GetBytes());
     }},
    {"a class",
     [](FRecordPackage& R) {
       FClassData C;
       // The parent is a real native class and is named the same way in the data and in the table.
       // The class is well formed, and is refused because it comes from flash.
       C.Super = R.RecordClass;
       R.P.Export(FPackageRef(), R.RecordClass, FPackageRef(), "CheatRecord", TEST_EXPORT_FLAGS, R.P.Data().ClassBody(C).GetBytes());
     }},
    {"an object with a parent reference",
     [](FRecordPackage& R) {
       // This is a good record but for its second argument, the parent reference, which belongs to
       // structures and classes.
       R.P.Export(R.RecordClass, R.RecordClass, FPackageRef(), "Odd", TEST_EXPORT_FLAGS, R.RecordData(1));
     }},
    {"an object placed into another package",
     [](FRecordPackage& R) {
       // The outer is the import TestPkg, so loading this record would put it into a package that
       // the save file does not own.
       R.P.Export(R.RecordClass, FPackageRef(), R.TestPkg, "Intruder", TEST_EXPORT_FLAGS, R.RecordData(1));
     }},
};

class FlashCodeTest : public FLoaderTest, public testing::WithParamInterface<FCodeCase> {};

TEST_P(FlashCodeTest, ASaveGameThatBringsCodeIsRefused) {
  FRecordPackage R = SaveGame();
  GetParam().Add(R);
  Put(SaveFile, R.P);
  // A and B are untouched and A is the object asked for. It is still not loaded, because the added
  // export condemns the whole file.
  EXPECT_EQ(LoadSaved("Save.A"), nullptr);
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find(SaveFile), std::string::npos) << Warn.All();
  UPackage* Save = FindObject<UPackage>(nullptr, "Save");
  ASSERT_NE(Save, nullptr);
  EXPECT_EQ(LoaderOf(Save), nullptr);
  // The package object is left, but nothing may be in it: the refusal comes from the tables,
  // before the first object is made.
  for (FObjectIterator It; It; ++It)
    EXPECT_FALSE(It->IsIn(Save)) << *It->GetFullName();
  // An object placed into TestPkg would not show up in the loop above, which looks inside Save, so
  // it is searched for by name.
  EXPECT_EQ(FindObject<UTestLoadRecord>(FindObject<UPackage>(nullptr, "TestPkg"), "Intruder"), nullptr);
  // The same file on the disc is not refused for it.
  Put("../System/SameOnDisc.u", R.P);
  EXPECT_NE(UObject::GetPackageLinker(nullptr, "../System/SameOnDisc.u", 0, nullptr, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Code, FlashCodeTest, testing::ValuesIn(CodeCases));

TEST_F(FlashPackageTest, AClassThatIsAStructureUnderAnotherNameIsRefusedWhenMade) {
  UPackage* TestPkg = FindObject<UPackage>(nullptr, "TestPkg");
  // The class has a harmless name, but its parent is UFunction. The save file imports it by that
  // name, so the tables do not show that its objects are functions; this comes out when the class
  // is resolved and the object is about to be made.
  new (TestPkg, "Innocent", RF_Public | RF_Native | RF_Transient) UClass(UFunction::StaticClass());
  FRecordPackage R = SaveGame();
  R.P.Export(R.P.Import("Core", "Class", R.TestPkg, "Innocent"), FPackageRef(), FPackageRef(), "Sneaky", TEST_EXPORT_FLAGS);
  Put(SaveFile, R.P);
  EXPECT_EQ(UObject::StaticLoadObject(UFunction::StaticClass(), nullptr, "Save.Sneaky", SaveFile, 0, nullptr), nullptr);
  // The warning has to mention flash, which tells this refusal from one for ordinary damage.
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("flash"), std::string::npos) << Warn.All();
  EXPECT_EQ(FindObject<UObject>(ANY_PACKAGE, "Sneaky"), nullptr);
}

TEST_F(FlashPackageTest, FlashFilesAreKnownByNameAndByReader) {
  // The reader is null in all these calls, so the path decides alone. The two profile directories
  // and /tmp count as flash; Maps, System and a bare file name do not.
  EXPECT_TRUE(ULinkerLoad::IsFlashFile("../Profiles/Save.usa", nullptr));
  EXPECT_TRUE(ULinkerLoad::IsFlashFile("../Profile0/Save.usa", nullptr));
  EXPECT_TRUE(ULinkerLoad::IsFlashFile("/tmp/Save.usa", nullptr));
  EXPECT_FALSE(ULinkerLoad::IsFlashFile("../Maps/Town.zulmap", nullptr));
  EXPECT_FALSE(ULinkerLoad::IsFlashFile("../System/Engine.u", nullptr));
  EXPECT_FALSE(ULinkerLoad::IsFlashFile("Engine.u", nullptr));
}

// The whole road through the flash file manager and its reader.
class FlashMemoryTest : public FLoaderTest {
public:
  FTempDir Dir;
  FFileManagerOrbNAND Flash;
  // Members are initialized in the order they are declared: the array takes the address of Flash
  // above, and the chain takes the array. Flash comes first in the chain, the test disc second.
  FFileManager* Managers[2] = {&Flash, &Disc};
  FFileManagerCombined Chain{Managers, 2};
  const std::string Home = "/title/00010000/564d4f45/data";

  void SetUp() override {
    FLoaderTest::SetUp();
    // The emulated flash memory lives in a temporary directory. The path is set before the reset
    // and before the first NAND call below, so nothing is created elsewhere.
    HostSettings().Nand = Dir.Path() + "/nand";
    NANDHostReset();
    GIsGWF42 = 1;
    FileUtilsOrb::ResetNandPrefix();
    // The outer directory has to be made before the one inside it.
    for (const char* D : {"/G", "/G/Profile0"})
      ASSERT_EQ(NANDCreateDir((Home + D).c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
    // Set after the base SetUp, so the loads in these tests go through the chain and reach flash
    // as well as the disc.
    GFileManager = &Chain;
  }
  void TearDown() override {
    NANDHostReset();
    FLoaderTest::TearDown();
  }
  // Writes the package straight to the flash manager and not through the chain, so the file cannot
  // end up on the disc. A failed assertion ends this helper alone; the calling test goes on.
  void PutFlash(const char* Name, const FPackageBuilder& P) {
    const std::vector<BYTE> Bytes = P.Write();
    FArchive* W = Flash.CreateFileWriter(Name);
    ASSERT_NE(W, nullptr);
    // Serialize takes a pointer it may also read into, hence the cast; a writer just reads from
    // it.
    W->Serialize(const_cast<BYTE*>(Bytes.data()), INT(Bytes.size()));
    // Close is checked before the writer is deleted, because an error while writing may show no
    // earlier than here.
    ASSERT_TRUE(W->Close());
    delete W;
  }
};

TEST_F(FlashMemoryTest, ASaveGameInFlashLoadsAndOneWithCodeIsRefused) {
  // The good save game comes first. It proves that the flash path works, so the refusal of the
  // second one is down to its contents.
  PutFlash("../Profile0/Good.usa", SaveGame().P);
  UTestLoadRecord* A = (UTestLoadRecord*)UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Good.A",
                                                                   "../Profile0/Good.usa", 0, nullptr);
  ASSERT_NE(A, nullptr) << Warn.All();
  EXPECT_TRUE(A->GetLinker()->bFromFlash);
  ASSERT_NE(A->Ref, nullptr);

  FRecordPackage R = SaveGame();
  // The first case is the one that adds a function, so this index depends on the order of
  // CodeCases.
  CodeCases[0].Add(R);
  PutFlash("../Profile0/Evil.usa", R.P);
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Evil.A", "../Profile0/Evil.usa", 0,
                                      nullptr),
            nullptr);
  // One line after both loads: the good file gave no warning and the other gave a single one.
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("../Profile0/Evil.usa"), std::string::npos);
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "Cheat"), nullptr);
}

// A field link that names an object of another kind (a record) once sent the
// chain walks through the record as if it were a field: the refusal names the
// class and what its link names.
TEST_F(FLoaderTest, AFieldLinkToAnObjectThatIsNoFieldIsNamedInTheRefusal) {
  struct FCase {
    const char* What;
    // True puts the record in as the first field of the class, false as the field after Text.
    bool bFirstChild;
    const char* Expected;
  };
  // The two messages name different holders of the bad link: the property Text for a next field
  // and the class Astray for a first one. The link leads to B both times.
  for (const FCase& C : {FCase{"next", false, "the next field of Text is TestLoadRecord Bad.B, not a field"},
                         FCase{"first", true, "the first field of Astray is TestLoadRecord Bad.B, not a field"}}) {
    SCOPED_TRACE(C.What);
    // Warnings from the first round would otherwise still be there and could satisfy the check in
    // the second.
    Warn.Lines.clear();
    FBadPackage R;
    FPackageRef Object = R.P.Import("Core", "Class", R.P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
    std::function<FPackageRef(FPackageRef, FPackageRef)> Next = nullptr;
    if (!C.bFirstChild)
      Next = [](FPackageRef, FPackageRef) { return FPackageRef(1); };
    // Only one of the two links is bad in each round: Next stays null for the first field case,
    // and the empty reference makes Text the first field in the other.
    R.P.Exports[1].Class =
        ScriptClass(R, "Astray", Object, Next, nullptr, C.bFirstChild ? FPackageRef(1) : FPackageRef()).Value;
    Put(BadFile, R.P);
    EXPECT_EQ(UObject::StaticLoadObject(UObject::StaticClass(), nullptr, "Bad.A", nullptr, 0, nullptr), nullptr);
    ASSERT_FALSE(Warn.Lines.empty());
    // All the warnings are searched here, so the expected text need not stand in the first line.
    EXPECT_NE(Warn.All().find(C.Expected), std::string::npos) << Warn.All();
    // Both rounds load a class called Astray from the same file, so the first one has to be gone
    // before the second is read.
    UObject::ResetLoaders(nullptr, 0, 0);
    UObject::CollectGarbage(RF_Native);
  }
}

}  // namespace
