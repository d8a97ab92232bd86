/*
 * Collects a package's names, imports and exports in tables and turns them into the bytes of a
 * package file. Import and Export enter the names they use into the name table and return a
 * reference made from the new entry's position, so entries must keep their places afterwards.
 * Export data is finished bytes, and the writer from Data adds names to the same table, so it has
 * to be set before Write. Write leaves the builder unchanged; Save and WritePackageWithPlacedData
 * get their bytes from it.
 */
#include "Tools/ScriptKit/PackageBuilder.h"

#include <cstdio>

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CompactIndex.h"

INT FPackageBuilder::FindName(const char* Text) const {
  // The first match wins, so lookups still give the earlier entry after AddName has appended a
  // duplicate.
  for (size_t i = 0; i < Names.size(); ++i)
    if (appStricmp(Names[i].Text.c_str(), Text) == 0) return INT(i);
  return -1;
}

INT FPackageBuilder::Name(const char* Text) {
  const INT Found = FindName(Text);
  return Found >= 0 ? Found : AddName(Text);
}

INT FPackageBuilder::AddName(const char* Text, DWORD Flags) {
  Names.push_back({Text, Flags});
  return INT(Names.size()) - 1;
}

FPackageRef FPackageBuilder::Import(const char* ClassPackage, const char* ClassName, FPackageRef Outer,
                                    const char* ObjectName) {
  FPackageImport I;
  I.ClassPackage = Name(ClassPackage);
  I.ClassName = Name(ClassName);
  I.Outer = Outer.Value;
  I.ObjectName = Name(ObjectName);
  Imports.push_back(I);
  return FPackageRef::Import(INT(Imports.size()) - 1);
}

FPackageRef FPackageBuilder::Export(FPackageRef Class, FPackageRef Super, FPackageRef Outer, const char* ObjectName,
                                    DWORD ObjectFlags, std::vector<BYTE> Data) {
  FPackageExport E;
  E.Class = Class.Value;
  E.Super = Super.Value;
  E.Outer = Outer.Value;
  E.ObjectName = Name(ObjectName);
  E.ObjectFlags = ObjectFlags;
  E.Data = std::move(Data);
  Exports.push_back(std::move(E));
  return FPackageRef::Export(INT(Exports.size()) - 1);
}

FPackageExport& FPackageBuilder::GetExport(FPackageRef Ref) {
  // The result points into Exports, so it must not be kept across a later Export call, which may
  // move the vector's elements.
  if (!Ref.IsExport() || Ref.ExportIndex() >= INT(Exports.size()))
    ScriptKitFail("object reference %d is not an export of this package", Ref.Value);
  return Exports[size_t(Ref.ExportIndex())];
}

namespace {

// Presence decides, not the value: an override of 0 is written as 0.
template <class T> T Pick(const std::optional<T>& Override, T Value) { return Override ? *Override : Value; }

INT PickIn(const std::map<INT, INT>& Overrides, INT Key, INT Value) {
  const auto It = Overrides.find(Key);
  return It == Overrides.end() ? Value : It->second;
}

}  // namespace

std::vector<BYTE> FPackageBuilder::Write(FPackageLayout* OutLayout, const FPackageDamage* Damage) const {
  static const FPackageDamage NoDamage;
  const FPackageDamage& D = Damage ? *Damage : NoDamage;
  FPackageLayout L;
  FPackageData W(LicenseeVersion);

  std::vector<FPackageGeneration> Gens = Generations;
  if (Gens.empty()) Gens.push_back({INT(Exports.size()), INT(Names.size())});

  // The summary is fixed-size: write it once to reserve its bytes, then again
  // over them once the offsets are known.
  auto WriteSummary = [&]() {
    W.Seek(0);
    W.Dword(Pick(D.Tag, Tag));
    // Licensee version 41 with file version 100 gives 0x00290064; the mask keeps a negative file
    // version out of the upper half.
    W.Dword(Pick(D.FileVersion, DWORD(LicenseeVersion) << 16 | DWORD(FileVersion & 0xFFFF)));
    W.Dword(Pick(D.PackageFlags, PackageFlags));
    W.Int(Pick(D.NameCount, INT(Names.size()))).Int(Pick(D.NameOffset, L.NameOffset));
    W.Int(Pick(D.ExportCount, INT(Exports.size()))).Int(Pick(D.ExportOffset, L.ExportOffset));
    W.Int(Pick(D.ImportCount, INT(Imports.size()))).Int(Pick(D.ImportOffset, L.ImportOffset));
    W.Guid(Guid);
    W.Int(Pick(D.GenerationCount, INT(Gens.size())));
    for (const FPackageGeneration& G : Gens) W.Int(G.ExportCount).Int(G.NameCount);
  };
  WriteSummary();
  L.SummarySize = W.Tell();

  L.NameOffset = W.Tell();
  for (const FPackageName& N : Names) {
    L.NameEntryOffsets.push_back(W.Tell());
    W.String(N.Text.c_str()).Dword(N.Flags);
  }

  // Table entries store sizes and offsets as compact indices, whose width varies with the value,
  // so they could not be patched in later. With the data placed first, its offsets are known when
  // the entries are written.
  for (const FPackageExport& E : Exports) {
    L.ExportDataOffsets.push_back(W.Tell());
    W.Bytes(E.Data);
  }

  L.ImportOffset = W.Tell();
  for (const FPackageImport& I : Imports) {
    L.ImportEntryOffsets.push_back(W.Tell());
    W.Index(I.ClassPackage).Index(I.ClassName).Int(I.Outer).Index(I.ObjectName);
  }

  L.ExportOffset = W.Tell();
  for (size_t i = 0; i < Exports.size(); ++i) {
    const FPackageExport& E = Exports[i];
    L.ExportEntryOffsets.push_back(W.Tell());
    W.Index(E.Class).Index(E.Super).Int(E.Outer).Index(E.ObjectName).Dword(E.ObjectFlags);
    const INT Size = PickIn(D.ExportDataSize, INT(i), INT(E.Data.size()));
    W.Index(Size);
    if (Size != 0) W.Index(PickIn(D.ExportDataOffset, INT(i), L.ExportDataOffsets[i]));
  }
  // Taken before the summary is rewritten, because that leaves the write position at the end of
  // the summary.
  L.TotalSize = W.Tell();

  WriteSummary();

  std::vector<BYTE> Bytes = W.GetBytes();
  // Patches apply in list order, so a later one wins where they overlap. Four bytes at offset 110
  // of a 100-byte file grow it to 114, with zeros in bytes 100 to 109.
  for (const auto& Patch : D.Patches) {
    if (Patch.first < 0) ScriptKitFail("patch at negative offset %d", Patch.first);
    if (size_t(Patch.first) + Patch.second.size() > Bytes.size()) Bytes.resize(size_t(Patch.first) + Patch.second.size());
    std::copy(Patch.second.begin(), Patch.second.end(), Bytes.begin() + Patch.first);
  }
  if (D.TruncateTo) {
    if (*D.TruncateTo < 0) ScriptKitFail("truncation to negative size %d", *D.TruncateTo);
    if (size_t(*D.TruncateTo) < Bytes.size()) Bytes.resize(size_t(*D.TruncateTo));
  }
  // The layout holds the real offsets, even where the damage wrote others into the file.
  if (OutLayout) *OutLayout = std::move(L);
  return Bytes;
}

bool FPackageBuilder::Save(const std::string& Path, const FPackageDamage* Damage) const {
  const std::vector<BYTE> Bytes = Write(nullptr, Damage);
  FILE* File = fopen(Path.c_str(), "wb");
  if (!File) return false;
  const bool Written = Bytes.empty() || fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
  // fclose comes first in the condition so that the file is closed after a failed write too; its
  // own result catches errors in flushing.
  return fclose(File) == 0 && Written;
}

std::vector<BYTE> WritePackageWithPlacedData(FPackageBuilder& P, const std::vector<FPlacedExport>& Placed) {
  // Twice: each export's data lands where the first pass put it, and its
  // lazy arrays need that place.
  std::vector<INT> Offsets(Placed.size(), 0);
  // The first pass writes with offset 0 just to learn the places. This works only if a writer
  // makes data of the same length for any offset; names added in the first pass are found again in
  // the second, so the name table does not grow and shift the data.
  for (INT Pass = 0;; Pass++) {
    for (size_t i = 0; i < Placed.size(); i++) {
      FPackageData D = P.Data();
      Placed[i].Write(D, Offsets[i]);
      P.SetData(Placed[i].Export, D);
    }
    FPackageLayout Layout;
    std::vector<BYTE> File = P.Write(&Layout);
    if (Pass == 1)
      return File;
    for (size_t i = 0; i < Placed.size(); i++)
      Offsets[i] = Layout.ExportDataOffsets[size_t(Placed[i].Export.ExportIndex())];
  }
}
