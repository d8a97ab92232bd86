// Stand-in for the bytecode serializer until it lands: bytecode travels as raw
// bytes.
#include "Archive.h"
#include "Class.h"

INT UStruct::SerializeExpr(INT& CodePos, FArchive& Ar) {
  const INT Rest = Script.Num() - CodePos;
  if (Rest > 0)
    Ar.Serialize(Script.GetData() + CodePos, Rest);
  CodePos = Script.Num();
  return 0;
}
