// The report every publisher check writes to: refusals and warnings kept and
// printed, notes printed.
#include <cstdio>
#include <string>

#include "Publisher.h"

namespace publisher {

void Report::Refuse(const std::string& where, const std::string& what) {
  refusals_.push_back(where + ": " + what);
  if (print) std::fprintf(stderr, "medium: refused: %s: %s\n", where.c_str(), what.c_str());
}

void Report::Warn(const std::string& where, const std::string& what) {
  warnings_.push_back(where + ": " + what);
  if (print) std::fprintf(stderr, "medium: warning: %s: %s\n", where.c_str(), what.c_str());
}

void Report::Note(const std::string& where, const std::string& what) {
  if (print) std::fprintf(stderr, "medium: note: %s: %s\n", where.c_str(), what.c_str());
}

std::string Times(long long width, long long height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace publisher
