// Travel URLs: the parsed form of a travel address,
//
//   [protocol:][//host[:port]/]map[?option[=value]]...[#portal]
//
// and the class-wide defaults (section "URL" of the configuration) against
// which URLs are parsed, compared and printed. Comparisons of URL texts with
// the defaults (protocol, host, option keys) ignore case.
#pragma once

#include "Core/Foundation/String.h"

class FArchive;

// How a URL text is read against the URL travelled from.
enum ETravelType : BYTE {
  TRAVEL_Absolute = 0,  // the text alone (a few player options carry over)
  TRAVEL_Partial = 1,   // the text, keeping the base's options that survive travel
  TRAVEL_Relative = 2,  // the text relative to the base: its protocol, host, map, portal and port too
};

struct FURL {
  FString Protocol;  // equal to DefaultProtocol for the engine's own maps
  FString Host;      // empty for a local map
  INT Port;
  FString Map;               // map (package) name or file path
  TArray<FString> Options;   // in order of arrival, each "Key" or "Key=Value"
  FString Portal;            // entry point
  INT bValid;  // 0: the text was malformed and the URL reset to the defaults

  // Host rule: the defaults live in storage that is never destroyed, since the
  // engine allocator that holds their text is gone before static destructors
  // run. Read by StaticInit; empty before it and after StaticExit.
  static FString& DefaultProtocol;
  static FString& DefaultProtocolDescription;
  static FString& DefaultName;
  static FString& DefaultMap;
  static FString& DefaultLocalMap;
  static FString& DefaultHost;
  static FString& DefaultPortal;
  static FString& DefaultMapExt;
  static FString& DefaultSaveExt;
  static FString& DefaultMenuMap;  // from the user ini
  static INT DefaultPort;

  // Reads the system-ini defaults (Protocol, ProtocolDescription, Name, Map,
  // Host, Portal, MapExt, SaveExt, Port, LocalMap), then StaticInitUser("User").
  // A missing key gives the empty text (port 0).
  static void StaticInit();
  // DefaultMenuMap from "MenuMap" of the named file; "Menu_map?SKIPLOGOS" when
  // that is empty. The fallback is map text holding an option: printed and
  // parsed again it splits into the map and the option.
  static void StaticInitUser(const TCHAR* Filename);
  // Empties every default string but DefaultMenuMap; DefaultPort stays.
  static void StaticExit();

  // The URL of a local map: the default protocol, host, portal and port, Map
  // = Filename (DefaultMap when null), no options. FURL(nullptr) is the
  // default URL.
  explicit FURL(const TCHAR* Filename = nullptr);
  // Parses Text against Base (may be null) for the travel type. Never fails
  // loudly: malformed text gives the default URL with bValid 0. Text past its
  // first 1023 characters is ignored.
  FURL(const FURL* Base, const TCHAR* Text, ETravelType Type);

  // The text form; FullyQualified always writes the protocol.
  FString String(UBOOL FullyQualified = 0) const;
  // Protocol is the default one.
  UBOOL IsInternal() const;
  // Internal and without a host.
  UBOOL IsLocalInternal() const;

  // Replaces the option with the same key (the text up to and including its
  // first "="; a text without one replaces only an equal option), else
  // appends it.
  void AddOption(const TCHAR* Str);
  // Removes the first option that begins with Str's key (up to and including
  // its first "=", else the whole of Str).
  void RemoveOption(const TCHAR* Str);
  // An option equal to Str.
  UBOOL HasOption(const TCHAR* Str) const;
  // The text after Match in the first option that begins with it; Default
  // when none does. Callers pass keys with their "=" ("GAME=").
  const TCHAR* GetOption(const TCHAR* Match, const TCHAR* Default) const;

  // The options joined, each after "?", whole however long ("?A?B=1").
  FString OptionsText() const;
  // The value that Parse (Parse.h) reads after Key in the first option that
  // holds it, or with bLastWins in the last. Each option is read alone, so a
  // value never runs on into the next option. False (Value untouched) when
  // no option holds Key.
  UBOOL ParseOption(const TCHAR* Key, FString& Value, UBOOL bLastWins = 0) const;

  // Adds every Key=Value pair of Section of the file with AddOption, in order.
  void LoadURLConfig(const TCHAR* Section, const TCHAR* Filename = nullptr);
  // Writes the value of each Key=Value option whose key is Item under that
  // key in Section of the file. Options without "=" are never written.
  void SaveURLConfig(const TCHAR* Section, const TCHAR* Item, const TCHAR* Filename = nullptr) const;

  // Protocol, Host, Map, Portal, Options, Port, bValid.
  friend FArchive& operator<<(FArchive& Ar, FURL& URL);
};

// The first occurrence of either character, or null when neither occurs.
TCHAR* appStrchr(TCHAR* Str, TCHAR A, TCHAR B);
