// Travel URLs from any text: every valid URL of the engine's protocol, and every
// one that relative travel from it makes, printed and parsed again, is the same
// URL, and prints the same (a soft reboot hands the next life the printed form).
#include <string>

#include "Engine/Game/URL.h"
#include "Fuzz/FuzzSupport.h"

namespace {

void SetDefaults() {
  FURL::DefaultProtocol = "vmo";
  FURL::DefaultMap = "Entry.zulmap";
  FURL::DefaultLocalMap = "Menu_map.zulmap";
  FURL::DefaultHost = "";
  FURL::DefaultPortal = "";
  FURL::DefaultMapExt = "zulmap";
  FURL::DefaultSaveExt = "usa";
  FURL::DefaultPort = 7777;
}

// A valid URL of the engine's protocol, printed and parsed again, is the same
// URL and prints the same.
void CheckReadsBack(const FURL& URL) {
  if (!URL.bValid || !URL.IsInternal()) return;
  const FString Printed = URL.String();
  if (Printed.Len() >= 1000) return;
  const FURL Again(nullptr, *Printed, TRAVEL_Absolute);
  FUZZ_CHECK(Again.bValid, "the printed URL does not parse");
  // Protocols compare without case, so the default one is not printed in
  // whatever case it was given ("vMo:Map" prints as "Map").
  FUZZ_CHECK(appStricmp(*Again.Protocol, *URL.Protocol) == 0, "the protocol changed");
  FUZZ_CHECK(appStrcmp(*Again.Host, *URL.Host) == 0, "the host changed");
  FUZZ_CHECK(Again.Port == URL.Port, "the port changed");
  FUZZ_CHECK(appStrcmp(*Again.Map, *URL.Map) == 0, "the map changed");
  FUZZ_CHECK(appStrcmp(*Again.Portal, *URL.Portal) == 0, "the portal changed");
  FUZZ_CHECK(Again.Options.Num() == URL.Options.Num(), "the options changed");
  for (INT i = 0; i < URL.Options.Num(); i++)
    FUZZ_CHECK(appStrcmp(*Again.Options(i), *URL.Options(i)) == 0, "an option changed");
  FUZZ_CHECK(appStrcmp(*Again.String(), *Printed) == 0, "the printed form changed");
}

}  // namespace

// The input: a URL's text, and after a NUL, the text of relative travel from it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Started = (FuzzStartCore(), SetDefaults(), true);
  (void)Started;
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  const size_t Nul = Input.find('\0');
  const std::string Text = Input.substr(0, Nul);
  const std::string Travel = Nul == std::string::npos ? std::string() : Input.substr(Nul + 1);
  // Each text shorter than the parser's buffer.
  if (Text.size() > 900 || Travel.size() > 900 || Travel.find('\0') != std::string::npos) return 0;
  const FURL URL(nullptr, Text.c_str(), TRAVEL_Absolute);
  CheckReadsBack(URL);
  if (Nul != std::string::npos && URL.bValid)
    CheckReadsBack(FURL(&URL, Travel.c_str(), TRAVEL_Relative));
  return 0;
}
