// Caption scripts: every line through the parse, the start times resolved,
// each record's visibility at movie times across the whole range, and each
// record's text wrapped as drawing wraps it (in the ROM font, as without the
// caption font file). A script makes no more records than it has lines; a
// record is visible exactly within its start and duration (modulo 2^32); the
// rows of a wrapped text hold its characters other than white space, in order
// (all of them, unless the row array filled).
#include <cctype>
#include <climits>
#include <string>

#include "Core/Foundation/Array.h"
#include "Core/Foundation/FileManager.h"
#include "Fuzz/FuzzSupport.h"
#include "OrbDrv/OrbFont.h"
#include "OrbDrv/OrbVideoCaption.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

FTestMemoryFileManager GDisc;
OrbFont* GRomFont = nullptr;

std::string WithoutSpace(const std::string& Text) {
  std::string Out;
  for (char C : Text)
    if (!isspace(static_cast<unsigned char>(C))) Out += C;
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  GFileManager = &GDisc;  // no caption font file: the ROM font serves
  GRomFont = new OrbFont(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  if (Text.find('\0') != std::string::npos) return 0;  // a script is text
  INT Lines = 1;
  for (char C : Text) Lines += C == '\n';
  FString Script(Text.c_str());
  CVideoCaption Caption;
  FUZZ_CHECK(Caption.Init(Script), "a script is refused");
  FUZZ_CHECK(Caption.LineCount <= Lines, "more records than lines");
  for (const INT Ms : {1, 0, 1000, -1, INT_MAX, INT_MIN, 123456789}) {
    Caption.Process(Ms);
    const DWORD E = DWORD(Ms) - DWORD(Caption.BaseTime);
    for (INT i = 0; i < Caption.LineCount; ++i) {
      const SCaptionLine& L = Caption.Lines[i];
      FUZZ_CHECK((L.Visible != 0) == (E - DWORD(L.Start) < DWORD(L.Duration)), "a record visible outside its time");
    }
  }
  for (INT i = 0; i < Caption.LineCount; ++i) {
    const SCaptionLine& L = Caption.Lines[i];
    if (!L.Wrap) continue;
    TArray<FString> Rows;
    WrapToArray(GRomFont, *L.Text, &Rows, L.WrapWidth);
    std::string Joined;
    for (INT r = 0; r < Rows.Num(); ++r) Joined += *Rows(r);
    const std::string Want = WithoutSpace(*L.Text), Got = WithoutSpace(Joined);
    if (Rows.Num() < TArray<FString>::Limit)
      FUZZ_CHECK(Got == Want, "the rows lose or add characters");
    else
      FUZZ_CHECK(Want.compare(0, Got.size(), Got) == 0, "the rows are no start of the text");
  }
  return 0;
}
