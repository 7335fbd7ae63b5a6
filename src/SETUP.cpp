/*
 * Starts the launcher. It loads and checks the carried parts, gives them to the two form classes'
 * static descriptions, then creates the forms and runs the loop. Take must succeed before either
 * CreateForm, because the forms are built from what Describe and Picture received. Any exception
 * during start-up ends in ShowException and exit code 1.
 */
#include "SETUP.h"

#include <stdexcept>

#include "Forms.h"
#include "Process.h"
#include "fr_msg.h"
#include "fr_utama.h"

namespace SETUP {

bool Take(const carried::FindPart& find, std::string& problem, const carried::Release& release) {
  const std::optional<carried::Loaded> loaded = carried::Load(find, problem, release);
  if (!loaded) return false;
  Tfrm_utama::Describe(*loaded);
  Tfrm_msg::Picture = loaded->notice;
  return true;
}

bool Take(const unsigned char* payload, std::size_t size, std::string& problem) {
  const auto parts = carried::ReadPayload(payload, size, problem);
  // Among turns the parts held in memory into a finder by name; no release callback is passed.
  return parts && Take(carried::Among(*parts), problem);
}

int Main() {
  return Main(seam::CarriedPart, seam::CarriedRead);
}

int Main(const carried::FindPart& find, const carried::Release& release) {
  using vcl::Application;
  try {
    Application->Initialize();
    // The window is what the launcher carries; a copy that lost or damaged it says so
    // and starts nothing.
    std::string problem;
    if (!Take(find, problem, release))
      throw std::runtime_error("This launcher cannot show its window: " + problem +
                               ". Copy the medium again from where it came from.");
    Application->CreateForm<Tfrm_utama>(frm_utama);
    Application->CreateForm<Tfrm_msg>(frm_msg);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
  return 0;
}

}  // namespace SETUP
