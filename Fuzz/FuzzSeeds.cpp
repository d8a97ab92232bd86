// FuzzSeeds <corpus folder> <sample disc>: writes the first inputs of every fuzz
// target into <corpus folder>/<target>/, from the project's own builders (package
// builder, archive and recording builders, bytecode assembler) and the sample
// disc's files, so that no corpus file is kept in the repository.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/Object/ObjectFlags.h"
#include "Fuzz/FuzzPackages.h"
#include "Fuzz/FuzzSeedsParts.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/PackageDamage.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/PackageData.h"

namespace fs = std::filesystem;

namespace {

fs::path GRoot;
int GWritten = 0;

void Write(const char* Target, const std::string& Name, const std::string& Bytes) {
  const fs::path Folder = GRoot / Target;
  fs::create_directories(Folder);
  std::ofstream Out(Folder / Name, std::ios::binary);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
  GWritten++;
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string AsString(const std::vector<BYTE>& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

constexpr DWORD LoadEverywhere = RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;

// A script class with a string property, a function and a state, and an object of it.
// With FieldLoop the string property's Next names itself, a chain that loops;
// with FieldAstray it names the Core package, an object that is no field.
std::string ScriptClassPackage(bool SuperInTable, bool FieldLoop = false, bool FieldAstray = false) {
  FPackageBuilder P;
  FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
  FPackageRef ObjectClass = P.Import("Core", "Class", Core, "Object");
  FPackageRef StrProperty = P.Import("Core", "Class", Core, "StrProperty");
  FPackageRef IntProperty = P.Import("Core", "Class", Core, "IntProperty");
  FPackageRef FunctionClass = P.Import("Core", "Class", Core, "Function");
  FPackageRef StateClass = P.Import("Core", "Class", Core, "State");
  FPackageRef Class =
      P.Export(FPackageRef(), SuperInTable ? ObjectClass : FPackageRef(), FPackageRef(), "Scripted", LoadEverywhere);
  FPackageRef Text = P.Export(StrProperty, FPackageRef(), Class, "Text", LoadEverywhere);
  FPackageRef Count = P.Export(IntProperty, FPackageRef(), Class, "Count", LoadEverywhere);
  FPackageRef Function = P.Export(FunctionClass, FPackageRef(), Class, "Tick", LoadEverywhere);
  FPackageRef State = P.Export(StateClass, FPackageRef(), Class, "Waiting", LoadEverywhere);
  const FPackageRef TextNext = FieldLoop ? Text : FieldAstray ? Core : Count;
  P.SetData(Text, P.Data().EndProperties().Object(FPackageRef()).Object(TextNext).Word(1).Dword(0x1).Name("None"));
  P.SetData(Count, P.Data().EndProperties().Object(FPackageRef()).Object(Function).Word(1).Dword(0x1).Name("None"));
  FFunctionData F;
  F.Next = State;
  P.SetData(Function, P.Data().EndProperties().FunctionBody(F));
  FStateData S;
  P.SetData(State, P.Data().EndProperties().StateBody(S));
  FClassData C;
  C.Super = ObjectClass;
  C.FirstChild = Text;
  C.Within = ObjectClass;
  FPackageData Value = P.Data().Sub();
  Value.String("Seed");
  C.Defaults = P.Data().Property("Text", PTT_Str, Value).IntProperty("Count", 3).EndProperties().GetBytes();
  P.SetData(Class, P.Data().ClassBody(C));
  FPackageData Object = P.Data();
  Object.StrProperty("Text", "Object").IntProperty("Count", 5).EndProperties();
  P.Export(Class, FPackageRef(), FPackageRef(), "Instance", LoadEverywhere, Object.GetBytes());
  return AsString(P.Write());
}

void PackageSeeds(const fs::path& Disc) {
  Write("PackageFuzz", "records-41", FuzzRecordPackage(41));
  Write("PackageFuzz", "records-32", FuzzRecordPackage(32));
  // Several of these, as mutations of export flags find the most.
  Write("PackageFuzz", "many-records", FuzzManyRecordsPackage(48, 41));
  Write("PackageFuzz", "many-records-32", FuzzManyRecordsPackage(48, 32));
  Write("PackageFuzz", "some-records", FuzzManyRecordsPackage(12, 41));
  Write("PackageFuzz", "nested-groups", FuzzNestedGroupsPackage(24));
  Write("PackageFuzz", "script-class", ScriptClassPackage(true));
  Write("PackageFuzz", "script-class-no-table-super", ScriptClassPackage(false));
  Write("PackageFuzz", "script-class-field-loop", ScriptClassPackage(true, true));
  Write("PackageFuzz", "script-class-field-astray", ScriptClassPackage(true, false, true));
  // The sample disc's Core.u and Engine.u are left out: each execution of them
  // takes ten to a hundred times as long, and small inputs find more in a minute.
  for (const char* Name : {"System/DiscTest.u", "Maps/DiscTestMap.zulmap"})
    if (fs::exists(Disc / Name)) Write("PackageFuzz", fs::path(Name).filename().string(), ReadFile(Disc / Name));
  // Damaged copies of the disc's other packages and maps, as the end-to-end
  // tests run them (the first seed of each kind of damage).
  for (const char* Folder : {"System", "Maps"}) {
    if (!fs::is_directory(Disc / Folder)) continue;
    for (const fs::directory_entry& E : fs::directory_iterator(Disc / Folder)) {
      const std::string File = E.path().filename().string();
      const std::string Ext = E.path().extension().string();
      if ((Ext != ".u" && Ext != ".zulmap") || File == "Core.u" || File == "Engine.u") continue;
      const std::string Bytes = ReadFile(E.path());
      for (EPackageDamage Kind : AllPackageDamages)
        Write("PackageFuzz", "damaged-" + std::to_string(int(Kind)) + "-" + File,
              DamagePackageBytes(Bytes, File, Kind, 0));
    }
  }
}

}  // namespace

void WriteSeed(const char* Target, const std::string& Name, const std::string& Bytes) { Write(Target, Name, Bytes); }
std::string ReadSeedFile(const fs::path& Path) { return ReadFile(Path); }

int main(int Argc, char** Argv) {
  if (Argc != 3) {
    fprintf(stderr, "usage: FuzzSeeds <corpus folder> <sample disc>\n");
    return 2;
  }
  FuzzStartCore();
  GRoot = Argv[1];
  const fs::path Disc = Argv[2];
  PackageSeeds(Disc);
  OtherSeeds(Disc);
  EngineSeeds();
  TerrainSeeds(Disc);
  SceneDiscSeeds(Disc);
  PlatformSeeds(Disc);
  printf("FuzzSeeds: %d seeds written into %s\n", GWritten, Argv[1]);
  return 0;
}
