// The program's list of script layout tables.
#include "Core/Object/ScriptLayout.h"

// Keeps three linked lists of script tables: classes, events together with native functions, and
// the home classes of structs. Constructing a table object pushes it on the head of its list, and
// the lookups walk that list comparing names. The heads start as constant nulls, set before any
// constructor runs, so static tables in other source files can register in any order. Nodes are
// linked in place and never copied, so each must outlive every lookup.
static FScriptClassLayout* GFirstScriptClassLayout = nullptr;

FScriptClassLayout::FScriptClassLayout(const TCHAR* InClassName, const TCHAR* InPackageName,
                                       UClass* (*InStaticClass)(), const FScriptMember* InMembers, INT InNumMembers,
                                       INT InSize, INT InUnpaddedSize, INT InAlignment, INT InParentUnpaddedSize)
    : ClassName(InClassName),
      PackageName(InPackageName),
      StaticClass(InStaticClass),
      Members(InMembers),
      NumMembers(InNumMembers),
      Size(InSize),
      UnpaddedSize(InUnpaddedSize),
      Alignment(InAlignment),
      ParentUnpaddedSize(InParentUnpaddedSize),
      NextLayout(GFirstScriptClassLayout) {
  // The initializer list has already saved the old head in NextLayout; registering A and then B
  // gives B, A, null.
  GFirstScriptClassLayout = this;
}

FScriptClassLayout* GetFirstScriptClassLayout() { return GFirstScriptClassLayout; }

const FScriptClassLayout* FindScriptClassLayout(const TCHAR* PackageName, const TCHAR* ClassName) {
  // Newest first, so if two tables share both names, the one registered last is returned.
  for (const FScriptClassLayout* Layout = GFirstScriptClassLayout; Layout; Layout = Layout->NextLayout)
    if (appStricmp(Layout->ClassName, ClassName) == 0 && appStricmp(Layout->PackageName, PackageName) == 0)
      return Layout;
  return nullptr;
}

static FScriptEventLayout* GFirstScriptEventLayout = nullptr;

FScriptEventLayout::FScriptEventLayout(const TCHAR* InClassName, const TCHAR* InPackageName, const TCHAR* InEventName,
                                       DWORD InFunctionFlags, const FScriptMember* InMembers, INT InNumMembers,
                                       INT InSize, INT InNativeIndex)
    : ClassName(InClassName),
      PackageName(InPackageName),
      EventName(InEventName),
      FunctionFlags(InFunctionFlags),
      Members(InMembers),
      NumMembers(InNumMembers),
      Size(InSize),
      NextEvent(GFirstScriptEventLayout),
      NativeIndex(InNativeIndex) {
  GFirstScriptEventLayout = this;
}

// Native function tables share this list and are returned too; FunctionFlags tells them apart. No
// match gives an empty array.
TArray<const FScriptEventLayout*> FindScriptEventLayouts(const TCHAR* PackageName, const TCHAR* ClassName) {
  TArray<const FScriptEventLayout*> Events;
  for (const FScriptEventLayout* Event = GFirstScriptEventLayout; Event; Event = Event->NextEvent)
    if (appStricmp(Event->ClassName, ClassName) == 0 && appStricmp(Event->PackageName, PackageName) == 0) {
      // Ordered by name: the order of registration differs between builds.
      INT At = 0;
      // Insertion sort: with Attach and Tick already placed, Main passes Attach, stops at Tick and
      // goes in at 1. Equal names stop the scan, so they end up in registration order.
      while (At < Events.Num() && appStricmp(Events(At)->EventName, Event->EventName) < 0)
        At++;
      Events.Insert(At);
      Events(At) = Event;
    }
  return Events;
}

static FScriptStructHome* GFirstScriptStructHome = nullptr;

FScriptStructHome::FScriptStructHome(const TCHAR* InPackageName, const TCHAR* InClassName,
                                     const FScriptStructLayout* InLayout)
    : PackageName(InPackageName), ClassName(InClassName), Layout(InLayout), NextHome(GFirstScriptStructHome) {
  GFirstScriptStructHome = this;
}

TArray<const FScriptStructLayout*> FindScriptStructsAtHome(const TCHAR* PackageName, const TCHAR* ClassName) {
  TArray<const FScriptStructLayout*> Structs;
  for (const FScriptStructHome* Home = GFirstScriptStructHome; Home; Home = Home->NextHome)
    if (appStricmp(Home->ClassName, ClassName) == 0 && appStricmp(Home->PackageName, PackageName) == 0) {
      INT At = 0;
      while (At < Structs.Num() && appStricmp(Structs(At)->Name, Home->Layout->Name) < 0)
        At++;
      // Opens a slot at At, moving later entries up; the next line fills it.
      Structs.Insert(At);
      Structs(At) = Home->Layout;
    }
  return Structs;
}

const FScriptStructHome* FindScriptStructHome(const FScriptStructLayout* Layout) {
  // A different table with the same name also matches, whatever its package, so struct names act
  // as program-wide keys. Layout must not be null, since its name is read.
  for (const FScriptStructHome* Home = GFirstScriptStructHome; Home; Home = Home->NextHome)
    if (Home->Layout == Layout || appStricmp(Home->Layout->Name, Layout->Name) == 0)
      return Home;
  return nullptr;
}

// Offset 12 gives "NativeData12"; ranges of one class stay distinct because their offsets differ.
FString ScriptFillerName(INT Offset) { return FString::Printf("NativeData%i", Offset); }
