// The launcher's entry in a page: the page hands it the payload a launcher carries (its
// window's form and pictures, as setup_pack writes them) and awaits its end.
#include <emscripten.h>

#include <string>

#include "Carried.h"
#include "Forms.h"
#include "SETUP.h"
#include "Seam.h"

extern "C" EMSCRIPTEN_KEEPALIVE int run_launcher(const unsigned char* payload, int size) {
  vcl::Application->Title = "SETUP";
  std::string problem;
  const auto parts = carried::ReadPayload(payload, std::size_t(size), problem);
  if (!parts)
    // Said as a launcher whose carried data is damaged says it.
    return SETUP::Main([problem](const char*, std::string& why) -> std::optional<carried::View> {
      why = problem;
      return std::nullopt;
    });
  return SETUP::Main(carried::Among(*parts));
}
