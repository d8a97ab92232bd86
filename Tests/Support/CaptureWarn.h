// A feedback context for tests that collects the warning and error lines.
#pragma once

#include <string>
#include <vector>

#include "Core/Foundation/OutputDevice.h"

// Collects warning lines; answers everything else quietly.
class FCaptureWarn : public FFeedbackContext {
public:
  std::vector<std::string> Lines;
  void Serialize(const TCHAR* Text, EName Event) override {
    if (Event == NAME_Warning || Event == NAME_Error)
      Lines.push_back(Text);
  }
  UBOOL YesNof(const TCHAR*, ...) override { return 0; }
  void BeginSlowTask(const TCHAR*, INT) override {}
  void EndSlowTask() override {}
  UBOOL StatusUpdatef(INT, INT, const TCHAR*, ...) override { return 1; }
  void SetContext(FContextSupplier*) override {}
  std::string All() const {
    std::string Out;
    for (const std::string& L : Lines) Out += L + "\n";
    return Out;
  }
};
