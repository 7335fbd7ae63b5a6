// The rules a publisher's inputs are held to before a medium is built, written once:
// the checks use them to refuse or warn, and what they accept is the layout value the
// builder writes into the launchers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Carried.h"
#include "Types.h"

namespace publisher {

// The colour key of the launcher window: pixels of exactly this colour are see-through.
inline constexpr vcl::TColor kKey = vcl::clFuchsia;

// What the checks found: each refusal and warning names where (a file, a file and
// line, or an input) and says what to change.
class Report {
 public:
  // The most refusals (and warnings) said one by one; of more, that there are more.
  static constexpr std::size_t kMostSaid = 100;
  void Refuse(const std::string& where, const std::string& what);
  void Warn(const std::string& where, const std::string& what);
  void Note(const std::string& where, const std::string& what);
  // Every refusal, said or not.
  int Refusals() const { return refused_; }
  const std::vector<std::string>& RefusalTexts() const { return refusals_; }
  const std::vector<std::string>& WarningTexts() const { return warnings_; }
  // Print as they come (the tool), or only collect (the tests).
  bool print = true;

 private:
  std::vector<std::string> refusals_;
  std::vector<std::string> warnings_;
  int refused_ = 0;
};

// A value as the messages quote it: its first 120 bytes, cut between characters, so a
// line of a megabyte is not said back whole.
std::string Shown(const std::string& value);

// A size as the checks write it: "640 x 400".
std::string Times(long long width, long long height);

// The longest address the launcher carries (see Url.cpp).
inline constexpr std::size_t kMaxUrl = 900;

// The address as the launcher will carry it: ASCII only, as browsers send it.
// Refuses what cannot be carried, saying why, and returns "" then. `where` names the
// input in the messages ("URL", or a layout's file and line).
std::string CheckUrl(const std::string& url, Report& report, const std::string& where = "");

// The Punycode form (RFC 3492) of one label of a host name, without its "xn--".
std::string Punycode(const std::u32string& label);

// --- a publisher's PNG ---------------------------------------------------------------

// A PNG read whole as 8-bit RGBA.
struct Rgba {
  int width = 0, height = 0;
  std::vector<unsigned char> bytes;
  const unsigned char* At(int x, int y) const { return &bytes[(std::size_t(y) * width + x) * 4]; }
};

// Reads `bytes`, the contents of `file`; refused (std::nullopt) when it is not RGB or
// RGBA at 8 bits, has more pixels than the launcher's readers take, or cannot be
// decoded within bounds. `what` names it in what is said: "artwork" or "2x artwork".
std::optional<Rgba> ReadPng(const std::string& file, const std::vector<unsigned char>& bytes,
                            const std::string& what, Report& report);

// --- a publisher's layout ------------------------------------------------------------

// The layout value, as the launcher carries it.
using Action = carried::Action;
using HotSpot = carried::Button;
using Layout = carried::Layout;

inline constexpr int kMinSide = 100, kMaxSide = 4000;
inline constexpr int kMaxHotSpots = carried::kMaxButtons;
// A layout is a few kilobytes; a file larger than this is none.
inline constexpr std::size_t kMaxLayoutBytes = 1024 * 1024;
inline constexpr std::size_t kMaxName = 100;
// The largest window that fits whole on the screens in common use (1366 x 768 at
// 100 %, 1920 x 1080 at 150 %); a larger one is warned of.
inline constexpr int kFitsWidth = 1280, kFitsHeight = 720;

// The content folder of a layout whose files the build itself puts on the medium (the
// demo's installer): its paths are checked as names, not looked for.
inline const std::string kBuildsContent = "\n";

// Reads a layout (INI: [window] and [button ID] sections) from `text`, the contents of
// `file`, checking every rule; the run and open paths must name what `content` (a
// folder; empty when none was given) holds. std::nullopt when anything was refused.
std::optional<Layout> ReadLayout(const std::string& file, const std::string& text,
                                 const std::string& content, Report& report);

// The content folder as the medium's root holds it: refused where it holds a symbolic
// link (the medium carries files and folders only) or, at its root, a name the
// medium's own files take (SETUP.EXE, autorun.inf, ...), in either case as Windows
// reads names. `content` is a folder of this machine.
void CheckContent(const std::string& content, Report& report);

// A layout's sections as written, keys in lower case and values trimmed, read with the
// INI form's rules alone: what an editor shows of a layout the other rules refuse.
struct WrittenSection {
  std::string id;  // "" for [window]
  int line = 0;
  std::map<std::string, std::string> keys;
  // Comment lines, as written: those since the section before (or the file's start),
  // and on the last section those after it, so an editor can write them back.
  std::vector<std::string> comments;
  std::vector<std::string> comments_after;
};
std::vector<WrittenSection> ReadSections(const std::string& text);

// A place, "LEFT, TOP, WIDTH x HEIGHT", and a size, "WIDTH x HEIGHT", as a layout
// reads them.
std::optional<vcl::TRect> ReadPlace(const std::string& value);
std::optional<std::pair<int, int>> ReadSize(const std::string& value);

// What is said of a picture (`what`: "artwork", "2x artwork") with more pixels than
// the launcher's readers take; std::nullopt when it has no more.
std::optional<std::string> PictureSizeProblem(const std::string& what, std::int64_t w,
                                              std::int64_t h);

}  // namespace publisher
