// The script-package composer: writes the script package of a native package
// from the registered script layout tables, plus script-only content read from
// declaration files.
//
// Declaration files are line based. '#' starts a comment; blank lines are
// skipped; words are separated by blanks.
//
//   package <Name>                  following classes belong to package <Name>
//   class <Name> extends <Parent> [within <Class>]
//   var <type> <Name>[<Count>]      a property of the current class, laid out
//                                   by Link after its parent's; <type> is one of
//                                   byte int bool float name string object
//                                   class, or object(<Class>) / class(<Class>)
//   function <Name>                 an empty function of the current class or
//                                   state
//   state <Name>                    a state of the current class; its functions
//   end                             follow until "end"
//
// A class name (parent, within, property class) is a class of the package being
// composed (composed from a table or declared earlier), "Package.Class" of a
// registered class, or a class of Core. A class declared in a package that has
// tables may not share a tabled class's name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CoreTypes.h"
#include "String.h"

class UClass;
class UPackage;

// One declared property, function, state and class.
struct FScriptDeclaredVar {
  std::string Type;       // byte int bool float name string object class
  std::string ClassName;  // object(<Class>) / class(<Class>)
  std::string Name;
  INT Count = 1;
};
struct FScriptDeclaredState {
  std::string Name;
  std::vector<std::string> Functions;
};
struct FScriptDeclaredClass {
  std::string Name, Parent, Within, Source;  // Source: "file:line" of the declaration
  std::vector<FScriptDeclaredVar> Vars;
  std::vector<std::string> Functions;
  std::vector<FScriptDeclaredState> States;
};

class FScriptPackageComposer {
public:
  // Reads declarations from text; false with "<SourceName>:<line>: <what>" in
  // Error at the first line it cannot read.
  UBOOL ParseDeclarations(const std::string& Text, const std::string& SourceName, FString* Error);
  // The same for a file read through GFileManager.
  UBOOL ReadDeclarationFile(const TCHAR* Filename, FString* Error);

  // Every native package with registered tables and every package the
  // declarations name, each once, in order of first sight.
  std::vector<std::string> PackageNames() const;

  // Composes package PackageName into a new package of its own (the native
  // package keeps its name) and returns it, or null with Error.
  UPackage* Compose(const TCHAR* PackageName, FString* Error);
  // Composes and saves with SavePackage to Filename.
  UBOOL ComposeAndSave(const TCHAR* PackageName, const TCHAR* Filename, FString* Error);

  // The composed class standing for a native class, after Compose (or null).
  UClass* ComposedClass(UClass* Native) const;

private:
  std::map<std::string, std::vector<FScriptDeclaredClass>> Declared;  // by lower-case package name
  std::vector<std::string> DeclaredOrder;
  std::map<UClass*, UClass*> Composed;
};
