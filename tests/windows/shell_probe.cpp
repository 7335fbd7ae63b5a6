// Asks the Windows backend's shell to open a file with parameters, as a run button
// does, under Wine: the parameters read from a file as UTF-8 (as the launcher carries
// them), and the file's name too when given as @NAME_FILE, so no code page stands
// between. Prints the shell's answer.
// Usage: shell_probe FILE|@NAME_FILE PARAMETERS_FILE [FOLDER]
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "Win32Shell.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string parameters = read(argv[2]);
  const std::string file = argv[1][0] == '@' ? read(argv[1] + 1) : argv[1];
  win32::Win32Shell shell;
  seam::ShellRequest r;
  r.verb = "open";
  r.file = file;
  r.parameters = parameters;
  r.directory = argc > 3 ? argv[3] : "";
  r.show_command = 1;
  std::cout << shell.Open(r) << "\n";
  return 0;
}
