// Placeholder until the board files are read.
#include "driver/board_files.h"

namespace vnt {

void LoadPcboardFiles(Run&) {}

}  // namespace vnt
