/*
 * Supplies a fixed packed archive and one fixed sequence of reads over it. Each result becomes a
 * string in a vector, so two loads through different file managers, or two replays, compare with a
 * plain ==.
 */
#include "Fuzz/RecordingLoad.h"

#include "Core/Foundation/FileManagerArc.h"
#include "Tests/Support/ArchiveBuilder.h"

const char* const GFuzzArchivePath = "../Vmo.umd";
const char* const GFuzzRecordingPath = "../Fuzz.lin";

namespace {

std::string Pattern(size_t Size, int Seed) {
  std::string Out(Size, '\0');
  // The i >> 8 term keeps the bytes from repeating every 256: with Seed 1, byte 0 is 7 but byte
  // 256 is 8, so a read at a wrong offset shows.
  for (size_t i = 0; i < Size; i++) Out[i] = char((i * 31 + size_t(Seed) * 7 + (i >> 8)) & 0xFF);
  return Out;
}

std::string ReadN(FArchive* Ar, INT Count) {
  std::string Out(size_t(Count), '\0');
  if (Count) Ar->Serialize(Out.data(), Count);
  return Out;
}

}  // namespace

std::string FuzzRecordingArchive() {
  FPackedArchiveBuilder Builder;
  Builder.Add("System\\Core.u", Pattern(500, 1)).Add("Maps\\Town.zulmap", Pattern(300, 2)).Add("System\\Engine.u", Pattern(700, 3));
  return Builder.Build();
}

std::vector<std::string> FuzzRecordingLoad(FFileManagerArc& Arc) {
  std::vector<std::string> Out;
  FArchive* Core = Arc.CreateFileReader("Core.u");
  FArchive* Town = Arc.CreateFileReader("../Maps/Town.zulmap");
  if (!Core || !Town) {
    delete Core;
    delete Town;
    return {"no reader"};
  }
  Out.push_back(ReadN(Core, 10));
  Town->Seek(200);
  Out.push_back(ReadN(Town, 50));
  Core->Seek(400);
  Out.push_back(ReadN(Core, 100));
  INT Number = 0;
  Town->Seek(0);
  *Town << Number;
  Out.push_back(std::to_string(Number));
  FArchive* Engine = Arc.CreateFileReader("Engine.u");
  Out.push_back(Engine ? ReadN(Engine, Engine->TotalSize()) : "no engine");
  // Town holds 300 bytes, so this read of 20 gets 10 from the item and runs 10 past its end, which
  // exercises the error flag checked below.
  Town->Seek(290);
  Out.push_back(ReadN(Town, 20));
  for (FArchive* Ar : {Core, Town, Engine}) {
    if (Ar && Ar->GetError()) Out.push_back("error");
    delete Ar;
  }
  return Out;
}
