// A library of its own holding the shell drop, as the plug-in does, for the test
// that unloads it while a window it installed on lives on.
#include "platform/shell_drop.h"

extern "C" __declspec(dllexport) bool probe_install_drop_target() {
  return zelvo::platform::install_drop_target(nullptr).installed;
}
