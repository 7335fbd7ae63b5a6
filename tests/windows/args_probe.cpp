// Stands in for a program a layout's button runs, under Wine: appends to args.log
// beside itself two lines, the words of its command line as a Unicode program reads
// them (CommandLineToArgvW) and as a program of the system's code page reads them (the
// C runtime's argv), each word in brackets, in UTF-8.
// <windows.h> first: <shellapi.h> builds on its names.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(std::string(out.c_str()).size());
  return out;
}

std::string FromCodePage(const char* text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(std::size_t(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  return Utf8(wide.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring log = self;
  log = log.substr(0, log.find_last_of(L'\\')) + L"\\args.log";
  FILE* f = _wfopen(log.c_str(), L"ab");
  if (!f) return 1;
  int n = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &n);
  std::string line = "wide:";
  for (int i = 1; i < n; ++i) line += " [" + Utf8(words[i]) + "]";
  LocalFree(words);
  line += "\nansi:";
  for (int i = 1; i < argc; ++i) line += " [" + FromCodePage(argv[i]) + "]";
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
  return 0;
}
