// Stand-in for the tagged property serializer until it lands: tagged properties
// are not read or written.
#include "Archive.h"
#include "Class.h"

void UStruct::SerializeTaggedProperties(FArchive& Ar, BYTE* Data, UClass* DefaultsClass) {}
