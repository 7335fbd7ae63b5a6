/*
 * Picks the primary monitor, shifts root coordinates into screen metrics, finds where a window
 * lost off every monitor should go, and reads pixels per inch from resource text. The rectangle
 * PrimaryMonitor returns is what MetricsFor and RescuePosition take as their primary.
 */
#include "Monitors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace seam {

TRect PrimaryMonitor(const std::vector<Monitor>& monitors, TRect root) {
  const Monitor* pick = nullptr;
  for (const Monitor& m : monitors) {
    if (m.bounds.Width <= 0 || m.bounds.Height <= 0) continue;
    // A flagged primary replaces an earlier unflagged pick, so the first valid monitor wins only
    // when none is flagged.
    if (!pick || (m.primary && !pick->primary)) pick = &m;
  }
  return pick ? pick->bounds : root;
}

ScreenMetrics MetricsFor(TRect primary, TRect root, int pixels_per_inch) {
  return {primary.Width,
          primary.Height,
          {root.Left - primary.Left, root.Top - primary.Top, root.Width, root.Height},
          pixels_per_inch};
}

std::optional<TPoint> RescuePosition(TRect window, const std::vector<Monitor>& monitors,
                                     TRect primary, TRect root) {
  const auto overlaps = [&](TRect m) {
    return m.Width > 0 && m.Height > 0 && window.Left < m.Left + m.Width &&
           m.Left < window.Left + window.Width && window.Top < m.Top + m.Height &&
           m.Top < window.Top + window.Height;
  };
  if (monitors.empty() ? overlaps(root)
                       : std::any_of(monitors.begin(), monitors.end(),
                                     [&](auto& m) { return overlaps(m.bounds); }))
    return std::nullopt;
  return TPoint{primary.Left + vcl::Div(primary.Width - window.Width, 2),
                primary.Top + vcl::Div(primary.Height - window.Height, 2)};
}

int PixelsPerInchFromResources(const char* db) {
  for (const char* line = db; line && *line;) {
    while (*line == ' ' || *line == '\t') ++line;
    if (std::strncmp(line, "Xft.dpi", 7) == 0) {
      const char* p = line + 7;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p == ':') {
        const double dpi = std::strtod(p + 1, nullptr);
        // An out-of-range value skips the line and scanning goes on; 119.6 becomes 120.
        if (dpi >= 24 && dpi <= 960) return int(dpi + 0.5);
      }
    }
    line = std::strchr(line, '\n');
    if (line) ++line;
  }
  return 96;
}

}  // namespace seam
