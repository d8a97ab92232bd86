/*
 * Records script code as a list of typed pieces and turns it into bytes when a form is requested.
 * Operands go through Add, which stamps a piece with the running in-memory size and then advances
 * that size, so labels and skip distances are counted in memory offsets whatever is written later.
 * Write walks the list and looks labels up at that point, which is why a label can be used before
 * it is defined. The memory and package forms share this walk and differ in the archive and in how
 * object and name operands are encoded.
 */
#include "Tools/ScriptKit/ScriptAssembler.h"

#include <cstring>

#include "Core/Script/Frame.h"
#include "Tools/ScriptKit/BufferWriter.h"
#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/NameTypes.h"
#include "Tools/ScriptKit/PackageBuilder.h"

// MemorySize must equal the bytes that Write produces for this piece in the memory form. A wrong
// size shifts the labels defined after it.
FScriptAssembler& FScriptAssembler::Add(FPiece&& Piece, INT MemorySize) {
  Piece.Offset = CodeSize;
  Pieces.push_back(std::move(Piece));
  CodeSize += MemorySize;
  return *this;
}

FScriptAssembler& FScriptAssembler::Byte(BYTE V) {
  FPiece P(EKind::Byte);
  P.Bits = V;
  return Add(std::move(P), 1);
}

FScriptAssembler& FScriptAssembler::Word(_WORD V) {
  FPiece P(EKind::Word);
  P.Bits = V;
  return Add(std::move(P), 2);
}

FScriptAssembler& FScriptAssembler::Int(INT V) {
  FPiece P(EKind::Int);
  P.Bits = DWORD(V);
  return Add(std::move(P), 4);
}

FScriptAssembler& FScriptAssembler::Float(FLOAT V) {
  FPiece P(EKind::Float);
  // Copies the bit pattern instead of converting the number: 1.0f is kept as 0x3F800000, not as 1.
  memcpy(&P.Bits, &V, 4);
  return Add(std::move(P), 4);
}

// Object and name operands are 4 bytes in memory whatever their package form.
FScriptAssembler& FScriptAssembler::Object(const FScriptObject& V) {
  FPiece P(EKind::Object);
  P.Obj = V;
  return Add(std::move(P), 4);
}

FScriptAssembler& FScriptAssembler::Name(const FScriptName& V) {
  FPiece P(EKind::Name);
  P.NameOp = V;
  return Add(std::move(P), 4);
}

FScriptAssembler& FScriptAssembler::Text(const char* V) {
  FPiece P(EKind::Text);
  P.Text = V;
  const INT Size = INT(P.Text.size()) + 1;
  return Add(std::move(P), Size);
}

FScriptAssembler& FScriptAssembler::WideText(const std::u16string& V) {
  FPiece P(EKind::WideText);
  // The text ends at its first zero unit, as the loader reads it.
  P.Wide = V.substr(0, V.find(u'\0'));
  // Two bytes per unit, plus the zero unit: u"Hi" takes 6 bytes.
  const INT Size = 2 * (INT(P.Wide.size()) + 1);
  return Add(std::move(P), Size);
}

FScriptAssembler& FScriptAssembler::Label(const char* Name) {
  // Names are compared exactly, so "Loop" and "loop" are two labels. A label adds no piece and
  // takes no bytes, so several may share one offset.
  if (LabelOffset(Name) >= 0) ScriptKitFail("label '%s' defined twice", Name);
  Labels.emplace_back(Name, CodeSize);
  return *this;
}

INT FScriptAssembler::LabelOffset(const char* Name) const {
  for (const auto& L : Labels)
    if (L.first == Name) return L.second;
  return -1;
}

FScriptAssembler& FScriptAssembler::LabelWord(const char* Name) {
  FPiece P(EKind::LabelWord);
  P.Label = Name;
  return Add(std::move(P), 2);
}

FScriptAssembler& FScriptAssembler::LabelInt(const char* Name) {
  FPiece P(EKind::LabelInt);
  P.Label = Name;
  return Add(std::move(P), 4);
}

FScriptAssembler& FScriptAssembler::SkipWord(const char* Name, INT Extra) {
  FPiece P(EKind::SkipWord);
  P.Label = Name;
  // For a skip word at offset 10, the distance counts from 12 with Extra 0, and from 13 with the
  // Extra 1 that ContextSkip passes for its size byte. A label at 20 then gives 8 or 7.
  P.From = CodeSize + 2 + Extra;
  return Add(std::move(P), 2);
}

FScriptAssembler& FScriptAssembler::LabelTable(std::initializer_list<std::pair<FScriptName, const char*>> Entries,
                                               INT EndOffset) {
  Token(EX_LabelTable);
  // An entry takes 8 bytes in memory, a name and an int. With the token and the None entry, a
  // table of two labels takes 1 + 3 * 8 = 25 bytes.
  for (const auto& E : Entries) Name(E.first).LabelInt(E.second);
  return Name(FScriptName("None", NAME_None)).Int(EndOffset);
}

FScriptAssembler& FScriptAssembler::NativeCall(INT Native) {
  if (Native >= EX_FirstNative && Native <= 0xFF) return Token(BYTE(Native));
  return ExtendedNativeCall(Native);
}

FScriptAssembler& FScriptAssembler::ExtendedNativeCall(INT Native) {
  if (Native < 0 || Native >= SCRIPT_MAX_NATIVES) ScriptKitFail("native number %d out of range", Native);
  // The high bits go into the token and the low eight into the next byte: native 300 is 0x12C,
  // written as 0x61 0x2C. The range check above keeps the high part within 0 to 15, so the token
  // stays below the one-byte natives.
  return Token(BYTE(EX_ExtendedNative + (Native >> 8))).Byte(BYTE(Native & 0xFF));
}

// Turns a label operand into the number to store. An int operand takes the offset as it is, while
// the word kinds must fit 16 bits. A skip is a forward distance, so a label that lies before the
// counting point gives a negative value and fails.
INT FScriptAssembler::ResolveLabel(const FPiece& Piece) const {
  const INT Target = LabelOffset(Piece.Label.c_str());
  if (Target < 0) ScriptKitFail("label '%s' is used but never defined", Piece.Label.c_str());
  if (Piece.Kind == EKind::LabelInt) return Target;
  const INT Value = Piece.Kind == EKind::SkipWord ? Target - Piece.From : Target;
  if (Value < 0 || Value > 0xFFFF)
    ScriptKitFail("offset %d to label '%s' does not fit a code word", Value, Piece.Label.c_str());
  return Value;
}

void FScriptAssembler::Write(FArchive& Ar, bool Package, const std::function<INT(const char*)>* PackageNameIndex,
                             const FScriptResolver* Resolver) const {
  for (const FPiece& P : Pieces) {
    switch (P.Kind) {
      case EKind::Byte: {
        // Archive operators take a reference that they could also load into, so values are copied
        // to locals and the recorded pieces stay const.
        BYTE B = BYTE(P.Bits);
        Ar << B;
        break;
      }
      case EKind::Word: {
        _WORD W = _WORD(P.Bits);
        Ar << W;
        break;
      }
      case EKind::Int:
      case EKind::Float: {
        DWORD D = P.Bits;
        Ar << D;
        break;
      }
      case EKind::LabelWord:
      case EKind::SkipWord: {
        _WORD W = _WORD(ResolveLabel(P));
        Ar << W;
        break;
      }
      case EKind::LabelInt: {
        INT V = ResolveLabel(P);
        Ar << V;
        break;
      }
      case EKind::Text: {
        Ar.Serialize(const_cast<char*>(P.Text.c_str()), INT(P.Text.size()) + 1);
        break;
      }
      case EKind::WideText: {
        for (size_t i = 0; i <= P.Wide.size(); ++i) {
          // The loop runs one step past the last unit to write the terminating zero.
          _WORD U = i < P.Wide.size() ? _WORD(P.Wide[i]) : 0;
          Ar << U;
        }
        break;
      }
      case EKind::Object: {
        const FScriptObject& O = P.Obj;
        if (!Package) {
          // A handle stored in the operand wins over its package reference. The resolver is needed
          // just for a nonzero reference without a handle; an operand with neither, or with
          // reference 0, is written as null.
          DWORD Handle = 0;
          if (O.HasHandle)
            Handle = O.Handle;
          else if (O.HasPackageRef && O.PackageRef != 0) {
            if (!Resolver || !Resolver->Handle)
              ScriptKitFail("object reference %d at offset %d has no handle", O.PackageRef, P.Offset);
            Handle = Resolver->Handle(O.PackageRef);
          }
          Ar << Handle;
        } else {
          // The mirror case: a stored reference wins, handle 0 becomes reference 0 without a
          // resolver, and another handle must be mapped.
          INT Ref = 0;
          if (O.HasPackageRef)
            Ref = O.PackageRef;
          else if (O.HasHandle && O.Handle != 0) {
            if (!Resolver || !Resolver->PackageRef)
              ScriptKitFail("object handle %u at offset %d has no package reference", O.Handle, P.Offset);
            Ref = Resolver->PackageRef(O.Handle);
          }
          // The compact index may be shorter than the 4 bytes counted in memory. Offsets written
          // elsewhere do not change, since they come from the recorded memory sizes.
          Ar << AR_INDEX(Ref);
        }
        break;
      }
      case EKind::Name: {
        const FScriptName& N = P.NameOp;
        if (!Package) {
          // A negative index means that the operand was given by text alone.
          INT Index = N.Index;
          if (Index < 0) {
            if (!Resolver || !Resolver->NameIndex)
              ScriptKitFail("name '%s' at offset %d has no name index", N.Text.c_str(), P.Offset);
            Index = Resolver->NameIndex(N.Text.c_str());
          }
          Ar << Index;
        } else {
          std::string Text = N.Text;
          if (!N.HasText) {
            if (!Resolver || !Resolver->NameText)
              ScriptKitFail("name index %d at offset %d has no text", N.Index, P.Offset);
            Text = Resolver->NameText(N.Index);
          }
          // PackageNameIndex may be null only when Package is false, as in MemoryForm, which never
          // reaches this branch.
          INT Index = (*PackageNameIndex)(Text.c_str());
          Ar << AR_INDEX(Index);
        }
        break;
      }
    }
  }
}

std::vector<BYTE> FScriptAssembler::MemoryForm(const FScriptResolver* Resolver) const {
  // Not persistent: numbers keep the host's order, as the script machine reads them.
  FBufferWriter W(PACKAGE_FILE_VERSION_LICENSEE, false);
  Write(W, false, nullptr, Resolver);
  return W.GetBytes();
}

std::vector<BYTE> FScriptAssembler::PackageForm(FPackageBuilder& Package, const FScriptResolver* Resolver) const {
  FBufferWriter W(Package.LicenseeVer(), true);
  // The archive takes the package's licensee version so that its compact indices get the matching
  // form. Names are entered while writing, so this call can add to the package's name table.
  WritePackageForm(W, [&Package](const char* Text) { return Package.Name(Text); }, Resolver);
  return W.GetBytes();
}

void FScriptAssembler::WritePackageForm(FArchive& Ar, const std::function<INT(const char*)>& PackageNameIndex,
                                        const FScriptResolver* Resolver) const {
  Write(Ar, true, &PackageNameIndex, Resolver);
}
