// Property text import for every kind of property (the first byte picks the
// property of the test package's property class, the rest is the text): what
// import accepts exports as text that imports into a fresh object and exports
// as the same text again; the same holds for the text exported against the
// class's defaults, imported over the defaults.
#include <string>

#include "Core/Object/Class.h"
#include "Core/Object/ObjectFlags.h"
#include "Fuzz/FuzzSupport.h"
#include "Fuzz/PropertyFuzzSupport.h"

namespace {

BYTE* ValueOf(UObject* Object, UProperty* P) { return (BYTE*)Object + P->Offset; }

FString Export(UProperty* P, UObject* Object, UObject* Delta) {
  FString Out;
  P->ExportText(0, Out, (BYTE*)Object, (BYTE*)Delta, PPF_Delimited);
  return Out;
}

// Imports Text into a fresh object and checks that it holds A's value as text
// (floats are written to six decimals, so the text, not the bits, must agree).
void ImportsAs(UProperty* P, UTestPropertyObject* A, const FString& Text, const char* What) {
  UTestPropertyObject* B = FuzzNewPropertyObject();
  FUZZ_CHECK(P->ImportText(*Text, ValueOf(B, P), PPF_Delimited) != nullptr,
             std::string(What) + " does not import: " + P->GetName() + " " + *Text);
  FUZZ_CHECK(Export(P, B, B) == Export(P, A, A), std::string(What) + " imports as another text: " + P->GetName() +
                                                     " " + *Text + " -> " + *Export(P, B, B));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  FuzzPropertyStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const std::vector<UProperty*>& Properties = FuzzProperties();
  UProperty* P = Properties[Data[0] % Properties.size()];
  const std::string Text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const UBOOL Delimited = Size > 1 && (Data[0] & 0x80);
  {
    UTestPropertyObject* A = FuzzNewPropertyObject();
    const TCHAR* Rest = P->ImportText(Text.c_str(), ValueOf(A, P), Delimited ? PPF_Delimited : 0);
    if (Rest) FUZZ_CHECK(Rest >= Text.c_str() && Rest <= Text.c_str() + Text.size(), "import ended outside its text");
    // A string or name holding a control character, a backslash or (read
    // without delimiters) a double quote has no text form that reads back:
    // export writes no escapes. Such values are left out.
    bool Quoted = (!Delimited && Text.find('"') != std::string::npos) || Text.find('\\') != std::string::npos;
    for (char C : Text) Quoted |= (unsigned char)C < 0x20;
    if (Rest && !Quoted) {
      ImportsAs(P, A, Export(P, A, A), "the exported text");
      UObject* Defaults = P->GetOwnerClass()->GetDefaultObject();
      const FString Delta = Export(P, A, Defaults);
      if (Delta.Len()) ImportsAs(P, A, Delta, "the text against the defaults");
    }
  }
  FuzzDropPropertyObjects();
  return 0;
}
