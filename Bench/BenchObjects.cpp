// The object system: StaticFindObject and FindObjectField beside hash-map
// look-ups of the same keys, package load and save throughput beside a plain
// parse and a plain write of the same bytes, and garbage collection beside a
// minimal mark and sweep over the same graph.
#include "Bench/BenchPairs.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Linker.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tests/Support/TestNativePackageLoad.h"
#include "Tests/Support/TestNativePackageScript.h"

namespace {

// Measures four pairs, each an engine call timed against a hand-written peer doing the same job.
// The fixture functions build their data on first use and hold it in function-local statics, so
// both sides of a pair work on the same keys or bytes; the collection pair builds two graphs of
// the same shape instead. PlainParse also supplies the tables that PlainWrite writes back. The
// load and save bodies borrow the process-wide file manager and package search paths for their
// loops and put them back afterwards, so an early exit from a loop must still reach that code.
constexpr int FIND_OBJECTS = 4000;
constexpr int FIELDS = 3000;
constexpr int LOAD_OBJECTS = 10000;
// The total per round, kept and garbage together. Each half is made as GC_OBJECTS / 2 / GC_GROUP
// packages, here 50 packages of 1,000 records; GC_GROUP must divide the half evenly, or the
// integer division drops the remainder.
constexpr int GC_OBJECTS = 100000;
constexpr int GC_GROUP = 1000;
constexpr DWORD EXPORT_FLAGS = RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;

struct FFindSet {
  UPackage* Package = nullptr;
  std::vector<std::string> Names;
  std::unordered_map<std::string, UObject*> Map;
};

// Package doubles as the mark that the set is built. Both bodies call this ahead of their loops,
// so whichever runs first pays for the construction outside the timed part.
FFindSet& FindSet() {
  static FFindSet Set;
  if (!Set.Package) {
    Set.Package = UObject::CreatePackage(nullptr, "BenchFind");
    // The collector does not see pointers held in a C++ static. Other cases in this process
    // collect garbage, so the package and each record are rooted to keep the set's pointers valid.
    Set.Package->AddToRoot();
    for (int i = 0; i < FIND_OBJECTS; i++) {
      Set.Names.push_back("Record_" + std::to_string(i));
      UObject* O = ConstructObject<UTestLoadRecord>(UTestLoadRecord::StaticClass(), Set.Package, Set.Names.back().c_str());
      O->AddToRoot();
      Set.Map.emplace(Set.Names.back(), O);
    }
  }
  return Set;
}

struct FFieldSet {
  UObject* Object = nullptr;
  std::vector<FName> Names;
  // Keyed by the name's index, so the peer hashes one integer where the find set's map hashes a
  // whole string.
  std::unordered_map<INT, UStruct*> Map;
};

FFieldSet& FieldSet() {
  static FFieldSet Set;
  if (!Set.Object) {
    UClass* Class = MakeTestScriptClass("BenchFieldClass");
    Class->AddToRoot();
    for (int i = 0; i < FIELDS; i++) {
      const std::string Name = "Function_" + std::to_string(i);
      UFunction* F = FTestScriptFunction(Class, Name.c_str()).Finish();
      Set.Names.push_back(F->GetFName());
      Set.Map.emplace(F->GetFName().GetIndex(), F);
    }
    Set.Object = NewTestScriptObject(Class, "BenchFieldObject");
    Set.Object->AddToRoot();
    // Confirms that both sides give the same answer for each name before any timing. A mismatch
    // ends the whole program, not just this case.
    for (const FName& N : Set.Names)
      if (Set.Object->FindObjectField(N) != Set.Map[N.GetIndex()]) {
        fprintf(stderr, "FindObjectField misses %s\n", *N);
        exit(1);
      }
  }
  return Set;
}

struct FLoadSet {
  FTestMemoryFileManager Disc;
  TArray<FString> Paths;
  std::string Bytes;
};

const char* const LOAD_FILE = "../Maps/BenchLoad.zulmap";

// The set is allocated once and not deleted, so the address of Disc stays valid while GFileManager
// points at it.
FLoadSet& LoadSet() {
  static FLoadSet* Set = nullptr;
  if (!Set) {
    Set = new FLoadSet;
    RegisterTestLoadClasses();
    FPackageBuilder P;
    const FPackageRef TestPkg = P.Import("Core", "Package", FPackageRef(), "TestPkg");
    const FPackageRef RecordClass = P.Import("Core", "Class", TestPkg, "TestLoadRecord");
    // Starts as an empty reference and then holds the latest export, so the records form a chain:
    // Loaded_0 refers to nothing, Loaded_9999 to Loaded_9998.
    FPackageRef Previous;
    for (int i = 0; i < LOAD_OBJECTS; i++) {
      const std::string Name = "Loaded_" + std::to_string(i);
      // Labels repeat after 100, so 10,000 records add only 100 label names to the name table
      // beside their own names.
      const std::string Label = "Label_" + std::to_string(i % 100);
      FPackageData D = P.Data();
      // The 4 given to Index matches the four integers that follow, so it must change with the
      // loop bound. Record 3 holds 3, a reference to Loaded_2, the name Label_3, 4, then 12, 13,
      // 14 and 15.
      D.Int(i).Object(Previous).Name(Label.c_str()).Index(4);
      for (int v = 0; v < 4; v++) D.Int(i * 4 + v);
      Previous = P.Export(RecordClass, FPackageRef(), FPackageRef(), Name.c_str(), EXPORT_FLAGS, D.GetBytes());
    }
    const std::vector<BYTE> Bytes = P.Write();
    Set->Bytes.assign(Bytes.begin(), Bytes.end());
    Set->Disc.SetFile(LOAD_FILE, Set->Bytes);
    Set->Disc.SetFile("../System/Core.u", std::string());
    Set->Disc.SetFile("../System/TestPkg.u", std::string());
    {
      // A package without contents stands under both package names that the imports mention.
      const std::vector<BYTE> Empty = FPackageBuilder().Write();
      Set->Disc.SetFile("../System/Core.u", std::string(Empty.begin(), Empty.end()));
      Set->Disc.SetFile("../System/TestPkg.u", std::string(Empty.begin(), Empty.end()));
    }
    Set->Paths.AddItem(FString("../System/*.u"));
    Set->Paths.AddItem(FString("../Maps/*.zulmap"));
  }
  return *Set;
}

// Drops the loaded package and its objects.
void UnloadAll() {
  // Loaders are reset before the collection so that they no longer hold on to the loaded package.
  // The benchmark's own fixtures survive because they are rooted.
  UObject::ResetLoaders(nullptr, 0, 1);
  UObject::CollectGarbage(RF_Native);
}

// The peer: the same file parsed plainly. Little-endian numbers and names as
// 4-byte indices (this licensee version); every table entry into a vector,
// every export's data copied into a block of its own.
struct FPlainExport {
  INT Class, Super, Outer, Name;
  DWORD Flags;
  INT Size, Offset;
  // Allocated with malloc by PlainParse and freed by the caller; null when the export has no data
  // or its range lies outside the file.
  BYTE* Data;
};

struct FPlainReader {
  const BYTE* Base;
  size_t Size, Pos;
  // Past the end it yields 0 but still advances: with 10 bytes and Pos at 8, the result is 0 and
  // Pos becomes 12. memcpy is used because names of varying length leave later numbers unaligned.
  INT Int() {
    INT V = 0;
    if (Pos + 4 <= Size) memcpy(&V, Base + Pos, 4);
    Pos += 4;
    return V;
  }
};

// Fills the three vectors and returns the number of export bytes copied. The caller takes over
// every Data block.
size_t PlainParse(const std::string& File, std::vector<std::string>& Names, std::vector<INT>& Imports,
                  std::vector<FPlainExport>& Exports) {
  FPlainReader R{(const BYTE*)File.data(), File.size(), 0};
  // Skips three 4-byte numbers. The six that follow are count and offset pairs in the order names,
  // exports, imports, the same order PlainWrite puts in its summary.
  R.Pos = 12;
  const INT NameCount = R.Int(), NameOffset = R.Int();
  const INT ExportCount = R.Int(), ExportOffset = R.Int();
  const INT ImportCount = R.Int(), ImportOffset = R.Int();
  R.Pos = NameOffset;
  Names.resize(NameCount);
  for (INT i = 0; i < NameCount; i++) {
    const INT Length = R.Int();  // characters with the terminating zero
    // A stored length of 5 for "Core" gives four characters and moves on by five bytes. A negative
    // length counts two-byte characters: -3 skips six bytes and leaves the name empty.
    if (Length > 0 && R.Pos + Length <= R.Size) Names[i].assign((const char*)R.Base + R.Pos, Length - 1);
    R.Pos += Length > 0 ? Length : -2 * Length;
    R.Int();  // flags
  }
  R.Pos = ImportOffset;
  // Four numbers per import, kept flat; PlainWrite divides by 4 to get the count back.
  Imports.resize(size_t(ImportCount) * 4);
  for (INT& V : Imports) V = R.Int();
  R.Pos = ExportOffset;
  Exports.resize(ExportCount);
  size_t Bytes = 0;
  for (FPlainExport& E : Exports) {
    E.Class = R.Int();
    E.Super = R.Int();
    E.Outer = R.Int();
    E.Name = R.Int();
    E.Flags = DWORD(R.Int());
    E.Size = R.Int();
    // The offset is present only when the size is not zero, so an entry takes 28 or 24 bytes.
    // Reading it unconditionally would shift every later entry by four bytes.
    E.Offset = E.Size ? R.Int() : 0;
    E.Data = nullptr;
    // The sum is formed in size_t, so a large offset plus size cannot overflow INT.
    if (E.Size > 0 && size_t(E.Offset) + E.Size <= R.Size) {
      E.Data = (BYTE*)malloc(E.Size);
      memcpy(E.Data, R.Base + E.Offset, E.Size);
      Bytes += E.Size;
    }
  }
  return Bytes;
}

// The peer of saving: the same tables and data written plainly into one
// growing buffer (little-endian numbers, names as 4-byte indices).
size_t PlainWrite(const std::vector<std::string>& Names, const std::vector<INT>& Imports,
                  const std::vector<FPlainExport>& Exports, std::vector<BYTE>& Out) {
  // clear keeps the capacity, so once the buffer has grown, later iterations measure mostly
  // copying and not reallocation.
  Out.clear();
  auto Int = [&Out](INT V) {
    BYTE B[4];
    memcpy(B, &V, 4);
    Out.insert(Out.end(), B, B + 4);
  };
  Out.resize(64);  // the summary, filled last
  const INT NameOffset = INT(Out.size());
  for (const std::string& N : Names) {
    Int(INT(N.size()) + 1);
    Out.insert(Out.end(), N.begin(), N.end());
    Out.push_back(0);
    Int(0);
  }
  // Export data goes out ahead of the export table, so each position is noted here for its entry.
  // Empty exports get one too, which keeps the indices parallel.
  std::vector<INT> Offsets;
  for (const FPlainExport& E : Exports) {
    Offsets.push_back(INT(Out.size()));
    if (E.Data) Out.insert(Out.end(), E.Data, E.Data + E.Size);
  }
  const INT ImportOffset = INT(Out.size());
  for (INT V : Imports) Int(V);
  const INT ExportOffset = INT(Out.size());
  for (size_t i = 0; i < Exports.size(); i++) {
    const FPlainExport& E = Exports[i];
    for (INT V : {E.Class, E.Super, E.Outer, E.Name, INT(E.Flags), E.Size}) Int(V);
    if (E.Size) Int(Offsets[i]);
  }
  // Written last because the offsets are known only now. Nine numbers fill 36 of the 64 reserved
  // bytes; the rest stay zero.
  const INT Summary[] = {INT(0x9E2A83C1), 0, 0, INT(Names.size()), NameOffset, INT(Exports.size()), ExportOffset,
                         INT(Imports.size() / 4), ImportOffset};
  memcpy(Out.data(), Summary, sizeof(Summary));
  return Out.size();
}

// The peer's heap: nodes with one reference, in a table like the object table.
struct FNode {
  FNode* Ref;
  INT Number;
  // Must be false on every node when a round starts; the sweep resets it on the survivors.
  bool Marked;
};

}  // namespace

// The bodies capture nothing and fetch their fixtures when run, so registering builds no objects.
// The third argument is the work in one iteration: 2 ms for 4,000 look-ups is reported as 500 ns
// each.
void RegisterObjectBenchmarks() {
  AddBenchPair(
      "StaticFindObject (4,000 objects)", "unordered_map<string> find", FIND_OBJECTS,
      [](benchmark::State& State) {
        // The library may call a body several times with growing iteration counts, and its clock
        // starts at the loop, so set-up belongs here.
        FFindSet& Set = FindSet();
        UClass* Class = UTestLoadRecord::StaticClass();
        for (auto _ : State)
          for (const std::string& N : Set.Names)
            benchmark::DoNotOptimize(UObject::StaticFindObject(Class, Set.Package, N.c_str()));
      },
      [](benchmark::State& State) {
        FFindSet& Set = FindSet();
        for (auto _ : State)
          for (const std::string& N : Set.Names) benchmark::DoNotOptimize(Set.Map.find(N)->second);
      },
      1.5);

  AddBenchPair(
      "FindObjectField (3,000 functions)", "unordered_map<int> find", FIELDS,
      [](benchmark::State& State) {
        FFieldSet& Set = FieldSet();
        for (auto _ : State)
          for (const FName& N : Set.Names) benchmark::DoNotOptimize(Set.Object->FindObjectField(N));
      },
      [](benchmark::State& State) {
        FFieldSet& Set = FieldSet();
        for (auto _ : State)
          for (const FName& N : Set.Names) benchmark::DoNotOptimize(Set.Map.find(N.GetIndex())->second);
      },
      2.0);

  AddBenchPair(
      "LoadPackage (10,000 objects)", "plain parse + copy", LOAD_OBJECTS,
      [](benchmark::State& State) {
        FLoadSet& Set = LoadSet();
        // Kept for the restore after the loop. The failure path uses break, not return, so that
        // the restore still runs.
        FFileManager* const SavedFiles = GFileManager;
        GFileManager = &Set.Disc;
        GPackageSearch.Paths = &Set.Paths;
        // The records' notes of their events are the tests' instrument (two
        // strings per object), not loading.
        GTestLoadEventsKept = false;
        for (auto _ : State) {
          State.PauseTiming();
          GTestLoadEvents.clear();
          State.ResumeTiming();
          UObject* Package = UObject::LoadPackage(nullptr, LOAD_FILE, 0);
          // Finding the last record shows that the load reached the end of the file. The literal
          // must follow LOAD_OBJECTS: 10,000 records end at index 9999.
          if (!Package || !FindObject<UTestLoadRecord>(Package, "Loaded_9999")) {
            State.SkipWithError("the package did not load");
            break;
          }
          // Unloading is untimed but necessary: without it the next iteration would start with the
          // package already in memory.
          State.PauseTiming();
          UnloadAll();
          State.ResumeTiming();
        }
        GTestLoadEvents.clear();
        GTestLoadEventsKept = true;
        GPackageSearch.Paths = nullptr;
        GFileManager = SavedFiles;
        // This counter kind multiplies by the iterations and divides by the elapsed time: 10,000
        // objects in 5 ms give 2,000,000 per second.
        State.counters["objects/s"] = benchmark::Counter(double(LOAD_OBJECTS), benchmark::Counter::kIsIterationInvariantRate);
        State.counters["MB/s"] = benchmark::Counter(double(Set.Bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
      },
      [](benchmark::State& State) {
        FLoadSet& Set = LoadSet();
        for (auto _ : State) {
          // Declared inside the loop so that growing the tables from empty is timed. Their
          // destructors run after ResumeTiming and count as well, unlike the freeing of the copied
          // blocks.
          std::vector<std::string> Names;
          std::vector<INT> Imports;
          std::vector<FPlainExport> Exports;
          benchmark::DoNotOptimize(PlainParse(Set.Bytes, Names, Imports, Exports));
          State.PauseTiming();
          for (FPlainExport& E : Exports) free(E.Data);
          State.ResumeTiming();
        }
        State.counters["objects/s"] = benchmark::Counter(double(LOAD_OBJECTS), benchmark::Counter::kIsIterationInvariantRate);
        State.counters["MB/s"] = benchmark::Counter(double(Set.Bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
      },
      3.0);

  // Saving the loaded package (its 10,000 records are its top-level objects)
  // to the in-memory disc, beside a plain write of the same tables and data.
  AddBenchPair(
      "SavePackage (10,000 objects)", "plain write", LOAD_OBJECTS,
      [](benchmark::State& State) {
        FLoadSet& Set = LoadSet();
        FFileManager* const SavedFiles = GFileManager;
        GFileManager = &Set.Disc;
        GPackageSearch.Paths = &Set.Paths;
        // Loaded once and kept across repeated calls of this body. After a failed load it stays
        // null, so the next call tries again and the loop reports the error.
        static UObject* Package = nullptr;
        if (!Package) {
          Package = UObject::LoadPackage(nullptr, LOAD_FILE, 0);
          if (Package) {
            Package->AddToRoot();
            UObject::ResetLoaders(nullptr, 0, 1);
          }
          GTestLoadEvents.clear();
        }
        for (auto _ : State) {
          if (!Package || !SavePackage(Package, nullptr, RF_Public, "../Maps/BenchSaved.zulmap")) {
            State.SkipWithError("the package did not save");
            break;
          }
        }
        const double Bytes = double(Set.Disc.GetFile("../Maps/BenchSaved.zulmap").size());
        GPackageSearch.Paths = nullptr;
        GFileManager = SavedFiles;
        State.counters["objects/s"] = benchmark::Counter(double(LOAD_OBJECTS), benchmark::Counter::kIsIterationInvariantRate);
        State.counters["MB/s"] = benchmark::Counter(Bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
      },
      [](benchmark::State& State) {
        FLoadSet& Set = LoadSet();
        std::vector<std::string> Names;
        std::vector<INT> Imports;
        std::vector<FPlainExport> Exports;
        // Parsing is set-up here, so only the writing is timed. The Data blocks must live until
        // the loop ends.
        PlainParse(Set.Bytes, Names, Imports, Exports);
        std::vector<BYTE> Out;
        for (auto _ : State) benchmark::DoNotOptimize(PlainWrite(Names, Imports, Exports, Out));
        for (FPlainExport& E : Exports) free(E.Data);
        State.counters["objects/s"] = benchmark::Counter(double(LOAD_OBJECTS), benchmark::Counter::kIsIterationInvariantRate);
        State.counters["MB/s"] = benchmark::Counter(double(Out.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
      },
      15.0);

  AddBenchPair(
      "CollectGarbage (100,000 objects, half reachable)", "plain mark and sweep", GC_OBJECTS,
      [](benchmark::State& State) {
        // Objects in groups of GC_GROUP per package, named alike in every
        // group: the name table holds some 65,000 names, not one per object.
        // The reachable half is made once and stays (the object table's list
        // of free slots holds some 65,000 entries, so no more may be freed
        // between two rounds of creation).
        static std::vector<FName> Names;
        static UObject* Head = nullptr;
        if (!Head) {
          for (int i = 0; i < GC_GROUP; i++) Names.push_back(FName(("Node_" + std::to_string(i)).c_str()));
          UObject* Link = nullptr;
          for (int g = 0; g < GC_OBJECTS / 2 / GC_GROUP; g++) {
            UPackage* Kept = UObject::CreatePackage(nullptr, ("BenchKept_" + std::to_string(g)).c_str());
            Kept->AddToRoot();
            for (int i = 0; i < GC_GROUP; i++) {
              UTestLoadRecord* R = ConstructObject<UTestLoadRecord>(UTestLoadRecord::StaticClass(), Kept, Names[i]);
              R->Ref = Link;
              Link = R;
            }
          }
          Head = Link;
          // Only the newest record is rooted; the other 49,999 are reached through Ref, one after
          // another.
          Head->AddToRoot();
        }
        const INT HeadIndex = Head->GetIndex();
        UObject* Link = nullptr;
        for (auto _ : State) {
          State.PauseTiming();
          // Garbage refers to the kept chain but nothing kept refers to garbage, so each round's
          // 50,000 new records are unreachable while the chain survives.
          Link = Head;
          for (int g = 0; g < GC_OBJECTS / 2 / GC_GROUP; g++) {
            UPackage* Garbage = UObject::CreatePackage(nullptr, ("BenchGarbage_" + std::to_string(g)).c_str());
            for (int i = 0; i < GC_GROUP; i++) {
              UTestLoadRecord* R = ConstructObject<UTestLoadRecord>(UTestLoadRecord::StaticClass(), Garbage, Names[i]);
              R->Ref = Link;
              Link = R;
            }
          }
          State.ResumeTiming();
          UObject::CollectGarbage(RF_Native);
        }
        // Compares the table slot with the pointer without dereferencing Head, which might be
        // gone. The index was taken before the loop for this reason.
        if (UObject::GetIndexedObject(HeadIndex) != Head) State.SkipWithError("the reachable half was collected");
      },
      [](benchmark::State& State) {
        std::vector<FNode*> Table;
        FNode* Previous = nullptr;
        for (int i = 0; i < GC_OBJECTS / 2; i++) {
          Table.push_back(new FNode{Previous, i, false});
          Previous = Table.back();
        }
        FNode* const Root = Previous;
        for (auto _ : State) {
          State.PauseTiming();
          FNode* Link = Root;
          for (int i = 0; i < GC_OBJECTS / 2; i++) {
            Table.push_back(new FNode{Link, i, false});
            Link = Table.back();
          }
          State.ResumeTiming();
          // An explicit stack avoids recursion 50,000 calls deep. With one reference per node it
          // holds at most one entry.
          std::vector<FNode*> Stack{Root};
          while (!Stack.empty()) {
            FNode* N = Stack.back();
            Stack.pop_back();
            // Null marks the end of the chain; a marked node has been visited already.
            if (!N || N->Marked) continue;
            N->Marked = true;
            Stack.push_back(N->Ref);
          }
          // Compacts the table in place. Kept cannot pass the read position, so no unread entry is
          // overwritten: of marked, unmarked, marked, the survivors move to slots 0 and 1, and the
          // resize drops the rest.
          size_t Kept = 0;
          for (FNode* N : Table) {
            if (N->Marked) {
              // Cleared for the next round, whose walk would otherwise stop at Root.
              N->Marked = false;
              Table[Kept++] = N;
            } else {
              delete N;
            }
          }
          Table.resize(Kept);
        }
        for (FNode* N : Table) delete N;
      },
      15.0);
}
