// Tagged property lists read into an object of the test package's property
// class (every kind): whatever a list sets, the object written back as a list
// against its class's defaults reads into a fresh object equal, property by
// property, and that object writes the same list again.
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Fuzz/FuzzSupport.h"
#include "Fuzz/PropertyFuzzSupport.h"

namespace {

std::vector<BYTE> Save(UObject* Object) {
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, FuzzPropertyTables());
  UClass* Class = Object->GetClass();
  Class->SerializeTaggedProperties(Writer, (BYTE*)Object, Class);
  FUZZ_CHECK(!Writer.GetError(), "writing a list failed");
  return Bytes;
}

bool Load(UObject* Object, const std::vector<BYTE>& Bytes) {
  FTestMappingReader Reader(Bytes, FuzzPropertyTables());
  Object->GetClass()->SerializeTaggedProperties(Reader, (BYTE*)Object, Object->GetClass());
  return !Reader.GetError();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  FuzzPropertyStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  {
    UTestPropertyObject* A = FuzzNewPropertyObject();
    Load(A, std::vector<BYTE>(Data, Data + Size));
    const std::vector<BYTE> Written = Save(A);
    UTestPropertyObject* B = FuzzNewPropertyObject();
    FUZZ_CHECK(Load(B, Written), "a list written from an object does not read back");
    for (UProperty* P : FuzzProperties()) {
      if (P->PropertyFlags & (CPF_Transient | CPF_Native)) continue;
      for (INT i = 0; i < P->ArrayCount; i++)
        // A value unequal to itself (a NaN) is left out.
        FUZZ_CHECK(!P->Matches(A, A, i) || P->Matches(A, B, i), std::string("a property reads back another value: ") + P->GetName());
    }
    FUZZ_CHECK(Save(B) == Written, "an object read back writes another list");
  }
  FuzzDropPropertyObjects();
  return 0;
}
