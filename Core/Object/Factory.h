// Factories and exporters. Registered now; importing and exporting come with
// their own files.
#pragma once

#include "Object.h"

class UFactory : public UObject {
  DECLARE_CLASS(UFactory, UObject, CLASS_Abstract, "Core")
};

class UTextBufferFactory : public UFactory {
  DECLARE_CLASS(UTextBufferFactory, UFactory, 0, "Core")
};

class UExporter : public UObject {
  DECLARE_CLASS(UExporter, UObject, CLASS_Abstract, "Core")

public:
  // Exports Object whole in the given format; false when no exporter handles it.
  static UBOOL ExportToOutputDevice(UObject* Object, UExporter* Exporter, FOutputDevice& Out, const TCHAR* FileType,
                                    INT Indent);
};
