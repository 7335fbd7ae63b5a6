// Asks the Windows backend's shell to open a file with parameters, as a run button
// does, under Wine: the file and the folder as arguments, the parameters read from a
// file as UTF-8 (as the launcher carries them), so no code page stands between.
// Prints the shell's answer. Usage: shell_probe FILE PARAMETERS_FILE [FOLDER]
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "Win32Shell.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ifstream in(argv[2], std::ios::binary);
  const std::string parameters((std::istreambuf_iterator<char>(in)), {});
  win32::Win32Shell shell;
  seam::ShellRequest r;
  r.verb = "open";
  r.file = argv[1];
  r.parameters = parameters;
  r.directory = argc > 3 ? argv[3] : "";
  r.show_command = 1;
  std::cout << shell.Open(r) << "\n";
  return 0;
}
