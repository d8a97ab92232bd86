#include "Tests/Support/LogCapture.h"

bool FLogCapture::Has(const std::string& Text) const {
  for (const FLine& Line : Lines)
    if (Line.Text == Text) return true;
  return false;
}

bool FLogCapture::Contains(const std::string& Part) const {
  for (const FLine& Line : Lines)
    if (Line.Text.find(Part) != std::string::npos) return true;
  return false;
}
