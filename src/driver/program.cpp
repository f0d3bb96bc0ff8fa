#include "driver/program.h"

#include <cstdio>

namespace vnt {

int ProgramMain(int, char**) {
  std::puts("vnt: not built yet");
  return 1;
}

}  // namespace vnt
