/*
 * Renders a loader's package tables as indented text. DumpPackage reads a loader that already
 * exists, while DumpPackageFile builds a temporary one, looks at whether it accepted the file, and
 * then returns either DumpPackage's text or the reason for the refusal. Text is assembled through
 * a printf-style helper, and object references go through a single function that turns the signed
 * package encoding into a kind, an index and a name.
 */
#include "Tools/ScriptKit/PackageDump.h"

#include <cstdarg>
#include <cstdio>

#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"

namespace {

// The attribute lets the compiler check a call's arguments against its format string, so a
// std::string must be passed as c_str().
std::string Format(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  // The arguments are walked twice, once to measure and once to write. A va_list cannot be reused
  // after vsnprintf has consumed it, so the measuring pass gets its own copy.
  va_list Copy;
  va_copy(Copy, Args);
  const int Length = vsnprintf(nullptr, 0, Fmt, Copy);
  va_end(Copy);
  // A failed or empty format gives an empty string. Otherwise the second pass is told size() + 1,
  // because vsnprintf also writes the terminator, which lands on the string's own final zero.
  std::string Out(Length > 0 ? size_t(Length) : 0, '\0');
  if (Length > 0)
    vsnprintf(Out.data(), Out.size() + 1, Fmt, Args);
  va_end(Args);
  return Out;
}

// An object reference as text: "none", "export n (name)" or "import n (name)".
std::string Reference(ULinkerLoad* L, int Ref) {
  if (Ref == 0)
    return "none";
  // Export references are one-based so that 0 can mean none: 5 is table index 4, which exists when
  // the table holds at least 5 entries.
  if (Ref > 0)
    return Ref <= L->ExportMap.Num() ? Format("export %d (%s)", Ref - 1, *L->ExportMap(Ref - 1).ObjectName)
                                     : Format("export %d (outside the table)", Ref - 1);
  // Widened before negating, because the lowest INT has no positive counterpart. -1 gives import
  // 0, -3 gives import 2, and -2147483648 gives 2147483647, which is then compared with the table
  // size.
  const long long I = -(long long)Ref - 1;
  return I < L->ImportMap.Num() ? Format("import %lld (%s)", I, *L->ImportMap(int(I)).ObjectName)
                                : Format("import %lld (outside the table)", I);
}

std::string ObjectText(UObject* Object) { return *UObject::GetFullNameOf(Object); }

}  // namespace

std::string DumpPackage(ULinkerLoad* L) {
  if (!L)
    return "no loader\n";
  L->LoadAllMaps(nullptr, nullptr);
  const FPackageFileSummary& S = L->Summary;
  std::string Out = Format("Package file '%s'%s%s\n", *L->Filename, L->bFromFlash ? " (flash)" : "",
                           L->IsRefused() ? " REFUSED" : "");
  if (L->FirstError.Len())
    Out += Format("  first damage: %s\n", *L->FirstError);
  Out += Format("  tag %08X, file version %d, licensee version %d, package flags %08X\n", S.Tag, S.GetFileVersion(),
                S.GetFileVersionLicensee(), S.PackageFlags);
  Out += Format("  names %d at %d, imports %d at %d, exports %d at %d\n", S.NameCount, S.NameOffset, S.ImportCount,
                S.ImportOffset, S.ExportCount, S.ExportOffset);
  Out += Format("  guid %08X-%08X-%08X-%08X, %d generations:", S.Guid.A, S.Guid.B, S.Guid.C, S.Guid.D,
                S.Generations.Num());
  for (int i = 0; i < S.Generations.Num(); i++)
    Out += Format(" {%d exports, %d names}", S.Generations(i).ExportCount, S.Generations(i).NameCount);
  Out += "\n";

  Out += Format("Names (%d):\n", L->NameMap.Num());
  for (int i = 0; i < L->NameMap.Num(); i++)
    Out += Format("  %4d %s\n", i, *L->NameMap(i));

  Out += Format("Imports (%d):\n", L->ImportMap.Num());
  for (int i = 0; i < L->ImportMap.Num(); i++) {
    const FObjectImport& I = L->ImportMap(i);
    Out += Format("  %4d %s.%s %s, outer %s", i, *I.ClassPackage, *I.ClassName, *I.ObjectName,
                  Reference(L, I.PackageIndex).c_str());
    // The most specific state is tested first: an existing object, then an export in another
    // loader, then a loader without an export index.
    if (I.XObject)
      Out += ", resolved to " + ObjectText(I.XObject);
    else if (I.SourceLinker && I.SourceIndex != INDEX_NONE)
      Out += Format(", bound to export %d of '%s'", I.SourceIndex, *I.SourceLinker->Filename);
    else if (I.SourceLinker)
      Out += Format(", loader '%s'", *I.SourceLinker->Filename);
    else
      Out += ", unbound";
    Out += "\n";
  }

  Out += Format("Exports (%d):\n", L->ExportMap.Num());
  for (int i = 0; i < L->ExportMap.Num(); i++) {
    const FObjectExport& E = L->ExportMap(i);
    Out += Format("  %4d %s: class %s, parent %s, outer %s, flags %08X, %d bytes at %d", i,
                  *L->GetExportFullName(i, L->LinkerRoot ? L->LinkerRoot->GetName() : nullptr), Reference(L, E.ClassIndex).c_str(), Reference(L, E.SuperIndex).c_str(),
                  Reference(L, E.PackageIndex).c_str(), E.ObjectFlags, E.SerialSize, E.SerialOffset);
    if (E.Object)
      Out += ", created " + ObjectText(E.Object);
    Out += "\n";
  }
  return Out;
}

std::string DumpPackageFile(const char* Filename, bool* Refused) {
  // A root of the file's package name inside the transient package, so that
  // the dump touches no package of the program.
  std::string Name = Filename;
  // The directory is cut first and the extension second, so dots in directory names do not count.
  // "../Maps/Entry.old.pkg" becomes "Entry.old.pkg", then "Entry".
  const size_t Slash = Name.find_last_of("/:");
  if (Slash != std::string::npos)
    Name = Name.substr(Slash + 1);
  const size_t Dot = Name.find('.');
  if (Dot != std::string::npos)
    Name = Name.substr(0, Dot);
  UPackage* Root = UObject::CreatePackage(UObject::GetTransientOuter(), Name.empty() ? "Unnamed" : Name.c_str());

  // The warning of a refused file is the dump's own first line.
  FFeedbackContext* SavedWarn = GWarn;
  // Stands in for GWarn while the loader is constructed: messages are dropped and questions are
  // answered with no. It lives on this stack frame, so GWarn must be put back before the function
  // returns.
  struct FQuiet : FFeedbackContext {
    void Serialize(const TCHAR*, EName) override {}
    UBOOL YesNof(const TCHAR*, ...) override { return 0; }
    void BeginSlowTask(const TCHAR*, INT) override {}
    void EndSlowTask() override {}
    UBOOL StatusUpdatef(INT, INT, const TCHAR*, ...) override { return 1; }
    void SetContext(FContextSupplier*) override {}
  } Quiet;
  GWarn = &Quiet;
  ULinkerLoad* Linker = new (UObject::GetTransientOuter()) ULinkerLoad(Root, Filename, LOAD_NoVerify);
  GWarn = SavedWarn;

  std::string Out;
  // Written for accepted files as well, so the caller need not initialise it.
  if (Refused)
    *Refused = Linker->Success != 1;
  if (Linker->Success != 1)
    Out = Format("Package file '%s' refused: %s\n", Filename, *Linker->FirstError);
  else
    Out = DumpPackage(Linker);
  // Out already holds its own copy of the text, including the loader's error, so the loader can go
  // now. ConditionalDestroy has to run before the memory is released.
  Linker->ConditionalDestroy();
  delete Linker;
  return Out;
}
