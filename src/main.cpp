#include "Forms.h"
#include "Process.h"
#include "SETUP.h"

int main(int, char** argv) {
  // The default title comes from the executable's own file name.
  vcl::Application->Title = vcl::TitleFromExecutable(seam::PrepareProcess(argv[0]));
  return SETUP::Main();
}
