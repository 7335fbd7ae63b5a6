// The report every publisher check writes to: refusals and warnings kept and
// printed, notes printed.
#include <cstdio>
#include <string>

#include "Publisher.h"

namespace publisher {

// A file of thousands of mistakes is answered with the first of them and a count, not
// with millions of lines (a page holding them all would stall for a minute).
void Report::Refuse(const std::string& where, const std::string& what) {
  ++refused_;
  if (refusals_.size() < kMostSaid) {
    refusals_.push_back(where + ": " + what);
    if (print) std::fprintf(stderr, "medium: refused: %s: %s\n", where.c_str(), what.c_str());
  } else if (refusals_.size() == kMostSaid) {
    refusals_.push_back(where + ": and more refusals: only the first " + std::to_string(kMostSaid) +
                        " are said; mend those and check again");
    if (print) std::fprintf(stderr, "medium: refused: %s\n", refusals_.back().c_str());
  }
}

void Report::Warn(const std::string& where, const std::string& what) {
  if (warnings_.size() >= kMostSaid) return;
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
