// Stand-ins for the tagged property and bytecode serializers until they land:
// tagged properties are not read or written, and bytecode travels as raw bytes.
#include "Archive.h"
#include "Class.h"

void UStruct::SerializeTaggedProperties(FArchive& Ar, BYTE* Data, UClass* DefaultsClass) {}

INT UStruct::SerializeExpr(INT& CodePos, FArchive& Ar) {
  const INT Rest = Script.Num() - CodePos;
  if (Rest > 0)
    Ar.Serialize(Script.GetData() + CodePos, Rest);
  CodePos = Script.Num();
  return 0;
}
