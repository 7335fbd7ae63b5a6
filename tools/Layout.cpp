// A publisher's layout: read from INI, checked rule by rule, and turned into the
// launcher window's description.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "Pictures.h"
#include "Publisher.h"
#include "Text.h"

namespace publisher {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return s;
}

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// A comment is a line of its own whose first mark is ; or #. A value is never cut:
// "Release notes #2" is a name, and https://example.org/#top an address.
bool IsComment(const std::string& line) {
  const std::string t = Trim(line);
  return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// What a refused value gets when it looks like it carries a comment after it.
std::string CommentHint(const std::string& value) {
  return value.find(" ;") != std::string::npos || value.find(" #") != std::string::npos ||
                 value.find("\t;") != std::string::npos || value.find("\t#") != std::string::npos
             ? " (a comment stands on a line of its own, starting with ; or #)"
             : "";
}

// A whole number of at most six digits, nothing else.
std::optional<int> Number(const std::string& s) {
  const std::string t = Trim(s);
  if (t.empty() || t.size() > 6 ||
      !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(t);
}

// "W x H": two numbers with an x between them.
std::optional<std::pair<int, int>> Size(const std::string& s) {
  const std::size_t x = Lower(s).find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = Number(s.substr(0, x)), h = Number(s.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// How many UTF-16 units Windows counts for a text: two for a character beyond U+FFFF.
std::size_t Utf16Length(const std::string& utf8) {
  std::size_t n = 0;
  for (const char32_t c : vcl::DecodeUtf8(utf8)) n += c > 0xFFFF ? 2 : 1;
  return n;
}

std::string CodePoint(char32_t c) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
  return hex;
}

// What keeps a path from naming the same file on Windows and on Linux, or from being
// carried on the disc by that name; std::nullopt when nothing does. Letters of every
// script are taken: the launchers hand names on as Unicode on both systems.
std::optional<std::string> NameProblem(const std::string& path) {
  for (const char32_t c : vcl::DecodeUtf8(path)) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
      return "holds a control character; a file's name is text";
    if (c < 0x80 && std::string(":*?\"<>|").find(char(c)) != std::string::npos)
      return "holds a character Windows does not allow in a name (: * ? \" < > |)";
    if (c == 0xFEFF || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE ||
        c == 0xFFFF || c == 0xFFFD)
      return "holds " + CodePoint(c) +
             ", an invisible or replacement mark that shows the name other than it is";
    if (c > 0xFFFF)
      return "holds " + CodePoint(c) +
             ", a character beyond those the disc's names for Windows (Joliet) can hold "
             "(emoji and some rare letters); name the file without it";
  }
  return std::nullopt;
}

// A name of a part of a path that Windows cannot hold as a file's name: one ending in
// a dot or a space (Windows drops them), or a device's name (CON, NUL, COM1, ...).
std::optional<std::string> PartProblem(const std::string& part) {
  if (part == ".") return std::nullopt;
  if (part.back() == '.' || part.back() == ' ')
    return "has a name ending in a dot or a space ('" + part +
           "'), which Windows drops, so it would look for another file";
  std::string stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static const std::set<std::string> devices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  if (devices.count(stem))
    return "has a name Windows keeps for a device ('" + part + "'); rename it";
  return std::nullopt;
}

// Whether `text` reads as a host name with nothing before it: www.example.com or
// example.org/path, a dot-separated name of letters, digits and hyphens whose last part
// is letters, with no backslash, space or file-like extension of the medium's kind.
bool LooksLikeHost(const std::string& text) {
  const std::string host = Lower(text.substr(0, text.find('/')));
  if (host.rfind("www.", 0) == 0 && host.size() > 4) return true;
  const std::size_t dot = host.rfind('.');
  if (dot == std::string::npos || dot == 0 || host.find(' ') != std::string::npos ||
      host.find('\\') != std::string::npos)
    return false;
  const std::string last = host.substr(dot + 1);
  static const std::set<std::string> domains = {"com",  "org", "net", "de", "fr", "uk", "io",
                                                "info", "biz", "eu",  "jp", "cn", "ru", "id"};
  return domains.count(last) && std::all_of(host.begin(), host.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
         });
}

// A batch file: Windows starts it through cmd.exe, which reads its command line again.
bool IsBatch(const std::string& path) {
  const std::string l = Lower(path);
  const auto ends = [&](const char* e) {
    return l.size() >= 4 && l.compare(l.size() - 4, 4, e) == 0;
  };
  return ends(".bat") || ends(".cmd");
}

// What cmd.exe would read otherwise in a batch file's name or its arguments than Linux
// passes them: it expands %...% (inside quotes too) and !...!, drops ^, runs what
// follows & or | as a command of its own, redirects at < and >, and splits a word at
// = , ; and at brackets where no quotes hold it. None of these can be escaped so that
// every batch file receives the very words (%1 and %~1 read them differently), so they
// are refused; std::nullopt when there are none.
std::optional<std::string> BatchProblem(const std::string& text, bool arguments) {
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (std::string("%!^&|<>").find(c) != std::string::npos)
      return std::string("holds '") + c +
             "', which cmd.exe reads as a command of its own when it starts a batch file "
             "(% ! ^ & | < > are not passed on as written); leave it out, or start a "
             "program that is not a .bat or .cmd";
    if (arguments && !quoted && std::string("=,;()").find(c) != std::string::npos)
      return std::string("holds '") + c +
             "' outside quotes, where cmd.exe splits a batch file's arguments; quote the "
             "word, as \"/dir=C:\\X\"";
  }
  return std::nullopt;
}

// The longest command line Windows gives a program, in UTF-16 units with its ending
// zero, and the longest cmd.exe reads for a batch file. The launcher names its program
// relative to the medium's folder, which Windows makes whole, so room is kept for a
// folder of up to 260 characters (MAX_PATH).
inline constexpr std::size_t kFolderRoom = 260;
// The longest name the disc carries for Windows (Joliet), in UTF-16 units.
inline constexpr std::size_t kMaxDiscName = 64;
inline constexpr std::size_t kMaxCommandLine = 32767 - 1 - kFolderRoom;
inline constexpr std::size_t kMaxBatchLine = 8191 - 1 - kFolderRoom - 2;

std::string Describe(const vcl::TRect& r) {
  return std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + Times(r.Width, r.Height);
}

struct Entry {
  std::string value;
  int line = 0;
};

struct Section {
  std::string id;  // "" for [window]
  int line = 0;
  std::map<std::string, Entry> keys;
  std::vector<std::string> comments;  // the comment lines since the section before
};

class Reader {
 public:
  Reader(const std::string& file, const std::string& content, Report& report)
      : file_(file), content_(content), report_(report) {}

  std::optional<Layout> Read(const std::string& text);
  // The sections as written, once Parse has read them: [window] first.
  std::vector<WrittenSection> Sections(const std::string& text) {
    Parse(text);
    std::vector<WrittenSection> out;
    for (const Section* s : {window_ ? &*window_ : nullptr}) {
      if (!s) continue;
      WrittenSection w{"", s->line, {}, s->comments, {}};
      for (const auto& [k, e] : s->keys) w.keys[k] = e.value;
      out.push_back(w);
    }
    for (const Section& s : buttons_) {
      WrittenSection w{s.id, s.line, {}, s.comments, {}};
      for (const auto& [k, e] : s.keys) w.keys[k] = e.value;
      out.push_back(w);
    }
    if (!out.empty()) out.back().comments_after = trailing_comments_;
    return out;
  }

 private:
  void Refuse(int line, const std::string& what) {
    report_.Refuse(line ? file_ + ":" + std::to_string(line) : file_, what);
  }
  bool Parse(const std::string& text);
  std::optional<Action> ReadAction(const Entry& e, const std::string& key);
  std::optional<std::string> ContentPath(const std::string& path, bool run, int line);
  // Whether `path` (with \ or /) names a file in the content folder.
  bool Exists(std::string path) const {
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat st {};
    return !content_.empty() && lstat((content_ + "/" + path).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
  }

  std::string file_;
  std::string content_;
  Report& report_;
  std::optional<Section> window_;
  std::vector<Section> buttons_;
  std::vector<std::string> trailing_comments_;  // comment lines after the last section
};

bool Reader::Parse(const std::string& text) {
  const int before = report_.Refusals();
  // What is no layout at all is said once, before any line is read.
  if (text.size() > kMaxLayoutBytes) {
    Refuse(0, "the file is " + std::to_string(text.size()) +
                  " bytes; a layout is a few kilobytes of text, at most " +
                  std::to_string(kMaxLayoutBytes / 1024) + " KB: is it the right file?");
    return false;
  }
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0 ||
      text.find('\0') != std::string::npos) {
    Refuse(0, "the layout is UTF-16 text (or holds NUL bytes); save it as UTF-8");
    return false;
  }
  std::string body = text;
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
  std::istringstream lines(body);
  Section* section = nullptr;
  bool skipping = false;
  std::set<std::string> seen;
  int n = 0;
  for (std::string raw; std::getline(lines, raw);) {
    ++n;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (vcl::EncodeUtf8(vcl::DecodeUtf8(raw)) != raw) {
      Refuse(n, "the line is not UTF-8 text; save the layout as UTF-8");
      continue;
    }
    const std::string line = Trim(raw);
    if (IsComment(line)) trailing_comments_.push_back(line);
    if (line.empty() || IsComment(line)) continue;
    if (line.front() == '[') {
      section = nullptr;
      // Until the next header that is read, its keys belong to a section already
      // refused: one mistake, one message.
      skipping = true;
      if (line.back() != ']') {
        Refuse(n, "a section's name ends with ']', as in [button install]");
        continue;
      }
      std::istringstream words(Lower(line.substr(1, line.size() - 2)));
      std::string kind, id, extra;
      words >> kind >> id >> extra;
      const bool id_ok =
          !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
          });
      if (kind == "window" && id.empty()) {
        if (window_) {
          Refuse(n, "a second [window] section; give the window's settings once");
          continue;
        }
        window_ = Section{"", n, {}, std::move(trailing_comments_)};
        trailing_comments_.clear();
        section = &*window_;
        skipping = false;
      } else if (kind == "button" && id_ok && extra.empty()) {
        if (!seen.insert(id).second) {
          Refuse(n, "a second [button " + id + "] section; give each button its own name");
          continue;
        }
        buttons_.push_back(Section{id, n, {}, std::move(trailing_comments_)});
        trailing_comments_.clear();
        section = &buttons_.back();
        skipping = false;
      } else if (kind == "button") {
        Refuse(n,
               "a button's section is [button NAME], its name 1 to 32 letters A to Z, digits, "
               "_ or -");
      } else {
        Refuse(n, "unknown section '" + Shown(line) +
                      "'; a layout has [window] and [button NAME] sections");
      }
      continue;
    }
    if (skipping) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      Refuse(n, "'" + Shown(line) + "' is neither a [section] nor a 'key = value' line");
      continue;
    }
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    if (!section) {
      Refuse(n, "'" + Shown(key) +
                    "' stands outside a section; put it under [window] or [button NAME]");
      continue;
    }
    const bool in_window = section->id.empty();
    const std::set<std::string> known =
        in_window ? std::set<std::string>{"size", "band", "picture", "place"}
                  : std::set<std::string>{"place", "name", "action", "linux", "then"};
    if (!known.count(key)) {
      Refuse(n, "unknown key '" + Shown(key) + "' in " +
                    (in_window ? "[window]; it takes size, band, picture and place"
                               : "[button " + section->id +
                                     "]; it takes place, name, action, linux and then"));
      continue;
    }
    if (!section->keys.emplace(key, Entry{value, n}).second)
      Refuse(n, "'" + key + "' is given twice in this section (first on line " +
                    std::to_string(section->keys[key].line) + ")");
  }
  return report_.Refusals() == before;
}

// A path to a file or folder on the medium, relative to its root, with \ or / between
// names: checked against the content folder. The path as the launcher names it (with
// \), or std::nullopt after a refusal.
std::optional<std::string> Reader::ContentPath(const std::string& path, bool run, int line) {
  const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
    Refuse(line, "'" + Shown(path) + "' " + why);
    return std::nullopt;
  };
  if (path.front() == '/' || path.front() == '\\' || (path.size() >= 2 && path[1] == ':'))
    return refuse("is an absolute path; name it relative to the medium's root (CONTENT)");
  if (const auto why = NameProblem(path)) return refuse(*why);
  std::string launcher = path, posix = path;
  std::replace(launcher.begin(), launcher.end(), '/', '\\');
  std::replace(posix.begin(), posix.end(), '\\', '/');
  std::string trimmed = posix;
  if (!run && trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::istringstream parts(trimmed);
  for (std::string part; std::getline(parts, part, '/');) {
    if (part == "..") return refuse("leaves the medium's root (..); name a file inside CONTENT");
    if (part.empty()) return refuse("has an empty name between two separators");
    if (const auto why = PartProblem(part)) return refuse(*why);
    if (Utf16Length(part) > kMaxDiscName)
      return refuse("has a name longer than " + std::to_string(kMaxDiscName) + " characters ('" +
                    part +
                    "'): the disc's names for Windows (Joliet) hold no more, so Windows would "
                    "find another; shorten it");
  }
  if (content_ == kBuildsContent) return launcher;
  if (content_.empty())
    return refuse("names a file of the medium, but no CONTENT folder was given (CONTENT=dir)");
  // Name by name from the root: a link anywhere on the way (a folder linked to /etc)
  // leads out of the medium, and a name that differs in case only is named as it is.
  std::string where = content_;
  std::istringstream names(trimmed);
  struct stat st {};
  for (std::string part; std::getline(names, part, '/');) {
    const std::string parent = where;
    where += "/" + part;
    if (lstat(where.c_str(), &st) != 0) {
      std::string other;
      if (DIR* d = opendir(parent.c_str())) {
        while (const dirent* entry = readdir(d))
          if (Lower(entry->d_name) == Lower(part)) other = entry->d_name;
        closedir(d);
      }
      if (!other.empty())
        return refuse("is not in CONTENT; it holds '" + other +
                      "': names are matched exactly, case included, as Linux tells them apart");
      return refuse("is not in CONTENT ('" + content_ +
                    "'); names are matched exactly, case included");
    }
    if (S_ISLNK(st.st_mode))
      return refuse((where.size() == content_.size() + 1 + trimmed.size()
                         ? std::string("is a symbolic link")
                         : "leads through a symbolic link ('" + part + "')") +
                    "; the medium carries files and folders only");
  }
  if (run && !S_ISREG(st.st_mode))
    return refuse("is not a file; run starts a program (open shows a folder)");
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return refuse("is neither a file nor a folder");
  return launcher;
}

// The words of a command line as Windows' programs read them, kept to what reads the
// same on Linux: words between blanks, a quoted stretch keeping its blanks. A quote
// after a backslash, or two quotes inside a word, read differently on the two
// systems, so they are refused with an unbalanced quote (the message says why).
std::optional<std::vector<std::string>> CommandWords(const std::string& text, std::string& why) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      why = "holds a control character; give words of text between spaces";
      return std::nullopt;
    }
    if (c == '"') {
      if (i > 0 && text[i - 1] == '\\') {
        why =
            "has a quote after a backslash, which Windows reads as a quote inside the word and "
            "Linux does not; leave the backslash out before a closing quote";
        return std::nullopt;
      }
      if (i + 1 < text.size() && text[i + 1] == '"' &&
          (any || (i + 2 < text.size() && text[i + 2] != ' '))) {
        why = "has two quotes together inside a word, which Windows and Linux read differently";
        return std::nullopt;
      }
      quoted = !quoted;
      any = true;
    } else if (!quoted && c == ' ') {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (quoted) {
    why =
        "has a quote that is not closed; quote a word with spaces whole, as \"/dir=C:\\Program "
        "Files\\X\"";
    return std::nullopt;
  }
  if (any) words.push_back(word);
  return words;
}

std::optional<Action> Reader::ReadAction(const Entry& e, const std::string& key) {
  const std::string v = e.value;
  const std::size_t space = v.find_first_of(" \t");
  const std::string verb = Lower(v.substr(0, space));
  const std::string rest = space == std::string::npos ? "" : Trim(v.substr(space));
  Action a;
  if (verb == "exit" && rest.empty()) {
    a.kind = Action::kExit;
    return a;
  }
  if ((verb == "run" || verb == "open") && !rest.empty()) {
    a.kind = verb == "run" ? Action::kRun : Action::kOpen;
    // An address is a whole target with a scheme; an argument may hold one.
    const auto address = [](const std::string& t) {
      const std::string scheme = Lower(t.substr(0, 8));
      return scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0 ||
             (t.find("://") != std::string::npos && t.find_first_of(" \\") > t.find("://"));
    };
    if (a.kind == Action::kOpen) {
      if (address(rest)) {
        a.address = true;
        a.target = CheckUrl(rest, report_, file_ + ":" + std::to_string(e.line));
        if (a.target.empty()) return std::nullopt;
        return a;
      }
      // What a publisher means as an address but wrote otherwise is said as such, not
      // as a file the medium lacks or a name Windows cannot hold.
      if (Lower(rest).rfind("mailto:", 0) == 0) {
        Refuse(e.line, "'" + Shown(rest) +
                           "' is a mail address: the launcher opens web addresses, documents "
                           "and folders; give a web page that shows the address instead");
        return std::nullopt;
      }
      if (LooksLikeHost(rest) && !Exists(rest)) {
        Refuse(e.line, "'" + Shown(rest) + "' looks like a web address without its https://; " +
                           "write it whole: open https://" + Shown(rest) +
                           (rest.find('/') == std::string::npos ? "/" : ""));
        return std::nullopt;
      }
      const auto path = ContentPath(rest, false, e.line);
      if (!path) return std::nullopt;
      if (IsBatch(*path))
        if (const auto why = BatchProblem(*path, false)) {
          Refuse(e.line, "'" + Shown(rest) + "' " + *why);
          return std::nullopt;
        }
      a.target = *path;
      return a;
    }
    // run PROGRAM ARGUMENTS: the program is the first word (quoted when its name has
    // spaces), unless the whole text names a file: a name with spaces written as it
    // stands is that file, never a shorter one that happens to exist beside it.
    std::string why;
    const auto words = CommandWords(rest, why);
    if (!words) {
      Refuse(e.line, "'" + Shown(rest) + "' " + why);
      return std::nullopt;
    }
    std::string program, parameters;
    std::size_t end = 0;
    if (rest.front() == '"') {
      end = rest.find('"', 1);  // there is one: the quotes are balanced
      program = rest.substr(1, end - 1);
      if (++end < rest.size() && rest[end] != ' ') {
        Refuse(e.line, "'" + Shown(rest) +
                           "': a quoted program's name ends at its closing quote; " +
                           "put a space before its arguments");
        return std::nullopt;
      }
    } else {
      end = std::min(rest.find(' '), rest.size());
      program = rest.substr(0, end);
      if (end < rest.size() && Exists(rest)) program = rest, end = rest.size();
    }
    if (address(program)) {
      Refuse(e.line, "run starts a program on the medium; to show an address, open it");
      return std::nullopt;
    }
    // What follows the program, as written: Windows' shell hands it on as it stands,
    // and Linux splits it into the same words.
    parameters = Trim(rest.substr(end));
    if (program.empty()) {
      Refuse(e.line, "'" + Shown(rest) + "' names no program; give run PROGRAM ARGUMENTS");
      return std::nullopt;
    }
    const auto path = ContentPath(program, true, e.line);
    if (!path) return std::nullopt;
    const bool batch = IsBatch(*path);
    if (batch)
      for (const bool arguments : {false, true})
        if (const auto problem = BatchProblem(arguments ? parameters : program, arguments)) {
          Refuse(e.line, "'" + Shown(rest) + "' " + *problem);
          return std::nullopt;
        }
    // The command line Windows makes: the program quoted, a space, the arguments.
    const std::size_t line =
        Utf16Length(*path) + 2 + (parameters.empty() ? 0 : 1 + Utf16Length(parameters));
    const std::size_t most = batch ? kMaxBatchLine : kMaxCommandLine;
    if (line > most) {
      Refuse(e.line, "the command line is " + std::to_string(line) +
                         " characters long (the program quoted, a space and its arguments); " +
                         (batch ? "cmd.exe reads a batch file's" : "Windows gives a program a") +
                         " command line of at most " + std::to_string(most) +
                         " here, keeping room for the folder the medium stands in");
      return std::nullopt;
    }
    a.target = *path;
    a.parameters = parameters;
    return a;
  }
  Refuse(e.line, "'" + key + " = " + Shown(v) +
                     "' is not an action; give 'run PROGRAM', 'open DOCUMENT, FOLDER or "
                     "ADDRESS' or 'exit'");
  return std::nullopt;
}

std::optional<Layout> Reader::Read(const std::string& text) {
  if (!Parse(text)) return std::nullopt;
  const int before = report_.Refusals();
  Layout layout;
  if (!window_ || !window_->keys.count("size")) {
    Refuse(window_ ? window_->line : 0,
           "the window's size is missing; give it under [window] as 'size = WIDTH x HEIGHT'");
    return std::nullopt;
  }
  const Entry& size = window_->keys["size"];
  const auto wh = Size(size.value);
  if (!wh || wh->first < kMinSide || wh->first > kMaxSide || wh->second < kMinSide ||
      wh->second > kMaxSide) {
    Refuse(size.line, "size '" + Shown(size.value) + "' is not WIDTH x HEIGHT with each side " +
                          std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
                          " pixels (at 96 pixels per inch)" + CommentHint(size.value));
    return std::nullopt;
  }
  layout.width = wh->first;
  layout.height = wh->second;
  if (layout.width > kFitsWidth || layout.height > kFitsHeight) {
    // Screens in common use, at 100 %; at 150 % a 1920 x 1080 screen holds 1280 x 720.
    const int screens[][2] = {{1280, 800}, {1366, 768}, {1440, 900},
                              {1536, 864}, {1600, 900}, {1920, 1080}};
    std::string misfits;
    for (const auto& sc : screens)
      if (layout.width > sc[0] || layout.height > sc[1])
        misfits += (misfits.empty() ? "" : ", ") + Times(sc[0], sc[1]);
    report_.Warn(size.line ? file_ + ":" + std::to_string(size.line) : file_,
                 "the window is " + Times(layout.width, layout.height) +
                     ": it does not fit whole on " +
                     (misfits.empty() ? "" : "screens of " + misfits + ", nor on ") +
                     "a 1920 x 1080 screen at 150 %; there it stands partly off the screen, "
                     "its band too. A window of at most " +
                     Times(kFitsWidth, kFitsHeight) + " fits them all");
  }
  layout.picture_width = layout.width;
  layout.picture_height = layout.height;
  if (window_->keys.count("picture")) {
    // A picture designed larger than the window, which shows its top-left.
    const Entry& picture = window_->keys["picture"];
    const auto pwh = Size(picture.value);
    if (!pwh || pwh->first < layout.width || pwh->second < layout.height ||
        pwh->first > kMaxSide + 16 || pwh->second > kMaxSide + 16) {
      Refuse(picture.line, "picture '" + Shown(picture.value) +
                               "' is not WIDTH x HEIGHT of the artwork as designed, at least "
                               "the window's size, " +
                               Times(layout.width, layout.height) + CommentHint(picture.value));
      return std::nullopt;
    }
    layout.picture_width = pwh->first;
    layout.picture_height = pwh->second;
  }
  if (window_->keys.count("place")) {
    // Where the window is made before it centres itself: "LEFT, TOP".
    const Entry& place = window_->keys["place"];
    const std::size_t comma = place.value.find(',');
    const auto left =
        comma == std::string::npos ? std::nullopt : Number(place.value.substr(0, comma));
    const auto top =
        comma == std::string::npos ? std::nullopt : Number(place.value.substr(comma + 1));
    if (!left || !top || *left > kMaxSide || *top > kMaxSide) {
      Refuse(place.line, "place '" + Shown(place.value) +
                             "' is not LEFT, TOP: where the window is made before it centres "
                             "itself, each 0 to " +
                             std::to_string(kMaxSide) + CommentHint(place.value));
      return std::nullopt;
    }
    layout.left = *left;
    layout.top = *top;
  }
  if (window_->keys.count("band")) {
    const Entry& band = window_->keys["band"];
    // "40 fixed": rows of the screen, whatever its density; otherwise rows of the
    // layout, scaled with the window.
    std::string rows_text = band.value;
    const std::size_t fixed_at = Lower(rows_text).rfind(" fixed");
    if (fixed_at != std::string::npos && fixed_at + 6 == rows_text.size()) {
      rows_text = Trim(rows_text.substr(0, fixed_at));
      layout.band_fixed = true;
    }
    const auto rows = Number(rows_text);
    if (!rows || *rows > layout.height) {
      Refuse(band.line, "band '" + Shown(band.value) + "' is not a number of rows from 0 to the " +
                            "window's height, " + std::to_string(layout.height) +
                            CommentHint(band.value));
      return std::nullopt;
    }
    layout.band = *rows;
  }
  if (int(buttons_.size()) > kMaxHotSpots) {
    Refuse(buttons_[kMaxHotSpots].line, "more than " + std::to_string(kMaxHotSpots) +
                                            " buttons; a launcher has at most " +
                                            std::to_string(kMaxHotSpots));
    return std::nullopt;
  }
  const vcl::TRect window{0, 0, layout.width, layout.height};
  for (Section& b : buttons_) {
    HotSpot h;
    h.id = b.id;
    h.line = b.line;
    const std::string section = "[button " + b.id + "]";
    const auto missing = [&](const char* key, const char* how) {
      Refuse(b.line, section + " has no " + key + "; give it as '" + key + " = " + how + "'");
    };
    bool ok = true;
    if (!b.keys.count("place")) {
      missing("place", "LEFT, TOP, WIDTH x HEIGHT");
      ok = false;
    } else {
      const Entry& p = b.keys["place"];
      const std::optional<vcl::TRect> place = ReadPlace(p.value);
      if (!place) {
        Refuse(p.line, "place '" + Shown(p.value) +
                           "' is not 'LEFT, TOP, WIDTH x HEIGHT' in pixels at 96 pixels per "
                           "inch, like 40, 330, 160 x 44" +
                           CommentHint(p.value));
        ok = false;
      } else {
        h.place = *place;
        if (h.place.Left + h.place.Width > window.Width ||
            h.place.Top + h.place.Height > window.Height) {
          Refuse(p.line, "place " + Describe(h.place) + " reaches outside the window (" +
                             Times(layout.width, layout.height) + ")");
          ok = false;
        } else if (h.place.Top < layout.band) {
          Refuse(p.line, "place " + Describe(h.place) + " reaches into the drag band (the top " +
                             std::to_string(layout.band) +
                             " rows take every press there, so it could never be clicked); "
                             "move it down or make the band smaller");
          ok = false;
        } else {
          for (const HotSpot& other : layout.buttons)
            if (h.place.Overlaps(other.place)) {
              Refuse(p.line, "place " + Describe(h.place) + " overlaps [button " + other.id +
                                 "] (" + Describe(other.place) + ", line " +
                                 std::to_string(other.line) + "); buttons may not overlap");
              ok = false;
              break;
            }
        }
      }
    }
    if (!b.keys.count("name")) {
      missing("name", "what a screen reader says");
      ok = false;
    } else {
      const Entry& n = b.keys["name"];
      const std::u32string chars = vcl::DecodeUtf8(n.value);
      if (chars.empty() || chars.size() > kMaxName ||
          std::any_of(chars.begin(), chars.end(),
                      [](char32_t c) { return c < 0x20 || c == 0x7F; })) {
        Refuse(n.line, "name '" + Shown(n.value) + "' is not 1 to " + std::to_string(kMaxName) +
                           " characters of text: it is what a screen reader says");
        ok = false;
      }
      h.name = n.value;
    }
    bool action_read = false;
    if (!b.keys.count("action")) {
      missing("action", "run PROGRAM, open DOCUMENT or ADDRESS, or exit");
      ok = false;
    } else if (auto a = ReadAction(b.keys["action"], "action")) {
      h.action = *a;
      action_read = true;
    } else {
      ok = false;
    }
    if (b.keys.count("then")) {
      const Entry& t = b.keys["then"];
      if (Lower(t.value) != "exit") {
        Refuse(t.line,
               "then '" + Shown(t.value) + "' is not what a button does next; give 'then = exit'");
        ok = false;
      } else if (action_read && h.action.kind == Action::kExit) {
        // Said only of an action that was read: a refused one is one mistake, said once.
        Refuse(t.line, section + " exits already; 'then = exit' goes with run or open");
        ok = false;
      }
      h.then_exit = true;
    }
    if (b.keys.count("linux")) {
      if (auto a = ReadAction(b.keys["linux"], "linux"))
        h.linux_action = *a;
      else
        ok = false;
    }
    // A button with a bad place still takes part in the overlap checks of the rest
    // only when its place was read.
    if (ok || h.place.Width > 0) layout.buttons.push_back(h);
  }
  if (report_.Refusals() != before) return std::nullopt;
  if (layout.buttons.empty())
    report_.Warn(file_,
                 "the layout has no button: the launcher can only be dragged and closed "
                 "through the window manager");
  return layout;
}

// The bytes of `s` as a C++ string literal; every byte other than plain letters,
// digits and a few safe marks as a three-digit octal escape, so no text of the
// publisher's can end the literal or form an escape of its own.
}  // namespace

std::optional<vcl::TRect> ReadPlace(const std::string& value) {
  const std::size_t c1 = value.find(','), c2 = value.find(',', c1 + 1);
  const auto left = c1 == std::string::npos ? std::nullopt : Number(value.substr(0, c1));
  const auto top =
      c2 == std::string::npos ? std::nullopt : Number(value.substr(c1 + 1, c2 - c1 - 1));
  const auto wh = c2 == std::string::npos ? std::nullopt : Size(value.substr(c2 + 1));
  if (!left || !top || !wh || wh->first < 1 || wh->second < 1) return std::nullopt;
  return vcl::TRect{*left, *top, wh->first, wh->second};
}

std::optional<std::pair<int, int>> ReadSize(const std::string& value) {
  return Size(value);
}

void CheckContent(const std::string& content, Report& report) {
  // A link anywhere below the root, the first one found in name order.
  std::vector<std::string> folders = {""};
  std::string link;
  while (!folders.empty() && link.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    std::vector<std::string> names;
    if (DIR* d = opendir((content + "/" + folder).c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.rbegin(), names.rend());
    for (const std::string& name : names) {
      const std::string below = folder.empty() ? name : folder + "/" + name;
      struct stat st {};
      if (lstat((content + "/" + below).c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode))
        link = below;
      else if (S_ISDIR(st.st_mode))
        folders.push_back(below);
    }
  }
  if (!link.empty())
    report.Refuse("CONTENT", "holds a symbolic link, '" + link + "': put the file itself there");
  std::vector<std::string> root;
  if (DIR* d = opendir(content.c_str())) {
    while (const dirent* e = readdir(d)) root.push_back(e->d_name);
    closedir(d);
  }
  std::sort(root.begin(), root.end());
  for (const char* own :
       {"SETUP.EXE", "SETUP.x86_64", "SETUP.aarch64", "autorun", "autorun.inf", "SHA256SUMS"})
    for (const std::string& name : root)
      if (Lower(name) == Lower(own))
        report.Refuse("CONTENT", "holds '" + name + "', a name the medium's own " + own +
                                     " takes (on Windows names are one in either case)");
}

std::string Shown(const std::string& value) {
  if (value.size() <= 120) return value;
  std::size_t cut = 120;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return value.substr(0, cut) + "...";
}

std::vector<WrittenSection> ReadSections(const std::string& text) {
  Report quiet;
  quiet.print = false;
  return Reader("layout.ini", "", quiet).Sections(text);
}

std::optional<std::string> PictureSizeProblem(const std::string& what, std::int64_t w,
                                              std::int64_t h) {
  if (w * h <= vcl::kMaxPicturePixels) return std::nullopt;
  return "the " + what + " is " + Times(w, h) +
         "; the launcher reads pictures of at most 16 M pixels (4096 x 4096): make it smaller";
}

std::optional<Layout> ReadLayout(const std::string& file, const std::string& text,
                                 const std::string& content, Report& report) {
  return Reader(file, content, report).Read(text);
}

}  // namespace publisher
