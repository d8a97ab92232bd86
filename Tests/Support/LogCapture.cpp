/*
 * Searches the captured lines from first to last by whole text, part or prefix, and counts them by
 * category.
 */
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

bool FLogCapture::HasPrefix(const std::string& Prefix) const {
  // A line shorter than Prefix compares unequal, so it does not match; an empty Prefix matches any
  // line.
  for (const FLine& Line : Lines)
    if (Line.Text.compare(0, Prefix.size(), Prefix) == 0) return true;
  return false;
}

INT FLogCapture::Count(EName Event) const {
  INT N = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const FLine& Line : Lines) N += Line.Event == Event;
  return N;
}
