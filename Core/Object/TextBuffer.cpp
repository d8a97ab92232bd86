// Text buffers: text held by an object that anything can print into.
#include "Core/Object/TextBuffer.h"

#include "Core/Foundation/Archive.h"

UTextBuffer::UTextBuffer(const TCHAR* InText) : Text(InText) {}

void UTextBuffer::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  Ar << Pos << Top << Text;
}

void UTextBuffer::Serialize(const TCHAR* Data, EName Event) {
  if (Data)
    Text += Data;
}
