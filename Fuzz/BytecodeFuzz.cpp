// Script bytecode in its package form (the first two bytes give the in-memory
// size, the rest is the stream): the expression walker reads any stream without
// leaving its script; what it reads whole writes back, reads back as the same
// in-memory script and writes the same bytes again.
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/Object.h"
#include "Fuzz/FuzzSupport.h"
#include "Fuzz/PropertyFuzzSupport.h"

namespace {

// Reads Size bytes of script from Bytes into Function; true when the walk
// read it whole.
bool Read(UStruct* Function, const std::vector<BYTE>& Bytes, INT Size) {
  FTestMappingReader Reader(Bytes, FuzzPropertyTables());
  Function->Script.Empty();
  Function->Script.AddZeroed(Size);
  INT CodePos = 0;
  while (CodePos < Size && !Reader.GetError()) {
    const INT Before = CodePos;
    Function->SerializeExpr(CodePos, Reader);
    FUZZ_CHECK(CodePos > Before || Reader.GetError(), "an expression was read without moving forward");
    FUZZ_CHECK(CodePos <= Size || Reader.GetError(), "an expression ends past its script");
  }
  return !Reader.GetError();
}

std::vector<BYTE> Write(UStruct* Function) {
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, FuzzPropertyTables());
  INT CodePos = 0;
  const INT Size = Function->Script.Num();
  while (CodePos < Size && !Writer.GetError()) Function->SerializeExpr(CodePos, Writer);
  FUZZ_CHECK(!Writer.GetError(), "a script read whole does not write");
  return Bytes;
}

UStruct* GFunction = nullptr;
UStruct* GCopy = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  FuzzPropertyStart();
  GFunction = (UStruct*)UObject::StaticConstructObject(UFunction::StaticClass(), UTestPropertyObject::StaticClass(),
                                                       FName("FuzzFunction"), RF_Standalone, nullptr, nullptr, nullptr);
  GCopy = (UStruct*)UObject::StaticConstructObject(UFunction::StaticClass(), UTestPropertyObject::StaticClass(),
                                                   FName("FuzzCopy"), RF_Standalone, nullptr, nullptr, nullptr);
  GFunction->AddToRoot();
  GCopy->AddToRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const INT ScriptSize = std::min<INT>(Data[0] | (Data[1] << 8), INT(Size - 2) * 4);
  const std::vector<BYTE> Stream(Data + 2, Data + Size);
  if (ScriptSize <= 0 || !Read(GFunction, Stream, ScriptSize)) return 0;
  const std::vector<BYTE> Written = Write(GFunction);
  FUZZ_CHECK(Read(GCopy, Written, ScriptSize), "a script written from one read whole does not read back");
  FUZZ_CHECK(GCopy->Script.Num() == GFunction->Script.Num() &&
                 memcmp(GCopy->Script.GetData(), GFunction->Script.GetData(), size_t(ScriptSize)) == 0,
             "a script reads back as another");
  FUZZ_CHECK(Write(GCopy) == Written, "a script read back writes other bytes");
  return 0;
}
