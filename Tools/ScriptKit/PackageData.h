// Writes the bytes of one export as a package stores them: numbers, compact
// indices, strings, names (indices into the package's name table), object
// references, tagged property lists, script bytecode and the stored forms of
// structs, states, functions, classes, constants and enumerations.
//
// Every method appends and returns the writer, so data reads as a chain:
//   FPackageData D = Package.Data();
//   D.IntProperty("Health", 100).BoolProperty("bHidden", true).EndProperties();
//
// A writer made from a package follows that package's licensee version (the form
// of compact indices and which version-dependent fields exist) and adds the
// names it meets to the package's name table.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Core/Object/PropertyTagFormat.h"
#include "Tools/ScriptKit/BufferWriter.h"
#include "Tools/ScriptKit/PackageRef.h"

struct FGuid;
class FPackageBuilder;
class FScriptAssembler;
struct FScriptResolver;

// What a struct, state, function or class stores after its root object part.
struct FStructData {
  FPackageRef Super;       // parent struct, overridden function
  FPackageRef Next;        // next sibling field
  FPackageRef FirstChild;  // head of the own child list
  // The bytecode; none writes an empty script.
  const FScriptAssembler* Script = nullptr;
  const FScriptResolver* Resolver = nullptr;  // for operands the assembler cannot map alone
  // Written as the script size instead of the code's in-memory size (for damaged
  // packages); negative = the real size.
  INT ScriptSizeOverride = -1;
  // The text stored from licensee version 14 on (its spelling replaces the
  // stored spelling of the name on load); empty as saved packages have it.
  std::string SpellingText;
};

struct FStateData : FStructData {
  QWORD ProbeMask = 0;
  QWORD IgnoreMask = 0;
  _WORD LabelTableOffset = 0xFFFF;  // 0xFFFF: no label table
  DWORD StateFlags = 0;             // 32 bits in the file
};

struct FFunctionData : FStructData {
  _WORD NativeIndex = 0;
  BYTE SpareByte = 0;
  DWORD FunctionFlags = 0;
  _WORD DroppedWord = 0;  // present only with function flag 0x40
};

struct FClassData : FStateData {
  DWORD ClassFlags = 0;
  FPackageRef Within;
  std::string ConfigName = "System";
  // The tagged default properties, "None" included (a writer of the same package,
  // ended with EndProperties()); empty writes just "None".
  std::vector<BYTE> Defaults;
  _WORD PoolKeep = 0;  // from licensee version 25 on
  _WORD PoolLimit = 0;
  DWORD DroppedWords[4] = {0, 0, 0, 0};  // before licensee version 24
};

class FPackageData : public FBufferWriter {
public:
  // Names go to Package's name table; versions are the package's.
  explicit FPackageData(FPackageBuilder& InPackage);
  // No name table: names can only be given as indices.
  explicit FPackageData(INT LicenseeVer);

  // An empty writer on the same package and version (for property values).
  FPackageData Sub() const;

  FPackageData& Byte(BYTE V);
  FPackageData& Word(_WORD V);
  FPackageData& Int(INT V);
  FPackageData& Dword(DWORD V);
  FPackageData& Qword(QWORD V);
  FPackageData& Float(FLOAT V);
  FPackageData& Floats(const FLOAT* V, INT Count);  // Count floats in turn
  FPackageData& Index(INT V);  // compact index
  FPackageData& Guid(const FGuid& V);
  FPackageData& Bytes(const void* V, INT Length);
  FPackageData& Bytes(const std::vector<BYTE>& V);
  // The stored string form: a compact count that includes the terminator, then
  // the characters and the zero byte; the empty text stores count 0 alone.
  FPackageData& String(const char* Text);
  // The 16-bit form: the negated count, then each unit and a zero unit.
  FPackageData& UnicodeString(const std::u16string& Text);
  // A name reference: the text's index in the package's name table (added when
  // missing), as a compact index.
  FPackageData& Name(const char* Text);
  FPackageData& NameIndex(INT Index);
  FPackageData& Object(FPackageRef Ref);
  // A dynamic array of names: compact count, then the names.
  FPackageData& NameArray(std::initializer_list<const char*> Names);
  // Anything with a core serializer (FVector, FRotator, FColor, ...).
  template <class T> FPackageData& Value(T V) {
    *this << V;
    return *this;
  }

  // Tagged properties. A tag alone: name, info byte, struct name for structs,
  // size field by size code, element index (most significant byte first). The
  // info byte holds the type (0 for short), the size code and bit 7 (element
  // index follows; for bools the value).
  FPackageData& PropertyTag(const char* Name, BYTE Type, INT Size, INT ArrayIndex = 0,
                            const char* StructName = nullptr, bool BoolValue = false);
  // A tag and its value, with the size taken from the value's bytes unless
  // SizeOverride is given (>= 0), which writes a size that disagrees.
  FPackageData& Property(const char* Name, BYTE Type, const FPackageData& Value, INT ArrayIndex = 0,
                         const char* StructName = nullptr, INT SizeOverride = -1);
  FPackageData& ByteProperty(const char* Name, BYTE V, INT ArrayIndex = 0);
  FPackageData& IntProperty(const char* Name, INT V, INT ArrayIndex = 0);
  FPackageData& ShortProperty(const char* Name, _WORD V, INT ArrayIndex = 0);
  FPackageData& BoolProperty(const char* Name, bool V);
  FPackageData& FloatProperty(const char* Name, FLOAT V, INT ArrayIndex = 0);
  FPackageData& ObjectProperty(const char* Name, FPackageRef V, INT ArrayIndex = 0);
  FPackageData& NameProperty(const char* Name, const char* V, INT ArrayIndex = 0);
  FPackageData& StrProperty(const char* Name, const char* V, INT ArrayIndex = 0);
  FPackageData& StructProperty(const char* Name, const char* StructName, const FPackageData& V, INT ArrayIndex = 0);
  // Ends a property list: the name "None".
  FPackageData& EndProperties();

  // The state frame that starts the data of an object with object flag
  // 0x02000000: node, state node, probe mask, latent action and, when the node
  // is not null, the code offset as a compact index (-1: no code).
  FPackageData& StateFrame(FPackageRef Node, FPackageRef StateNode, QWORD ProbeMask, INT LatentAction,
                           INT CodeOffset);

  // Bytecode as a struct stores it: the in-memory size (32 bits), then the code
  // in package form.
  FPackageData& Script(const FScriptAssembler& Code, const FScriptResolver* Resolver = nullptr);

  // The stored forms after the root object's part. An export of a struct, state,
  // function, constant or enumeration starts with the root object's part (its
  // tagged property list, normally just EndProperties()); a class export has none.
  FPackageData& StructBody(const FStructData& S);
  FPackageData& StateBody(const FStateData& S);
  FPackageData& FunctionBody(const FFunctionData& F);
  FPackageData& ClassBody(const FClassData& C);
  FPackageData& ConstBody(FPackageRef Super, FPackageRef Next, const char* Value);
  FPackageData& EnumBody(FPackageRef Super, FPackageRef Next, std::initializer_list<const char*> Names);

  // A lazily loaded array: the absolute position of the byte after it, then
  // what Body writes. FileOffset is where this writer's first byte lies in
  // the file.
  template <class TBody> FPackageData& Lazy(INT FileOffset, TBody Body) {
    const INT At = Tell();
    Int(0);
    Body();
    const INT End = Tell();
    Seek(At);
    Int(FileOffset + End);
    Seek(End);
    return *this;
  }

  FPackageBuilder* GetPackage() const { return Package; }

private:
  FPackageData& CodeOnly(const FScriptAssembler& Code, const FScriptResolver* Resolver);

  FPackageBuilder* Package = nullptr;
};
