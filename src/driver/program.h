#pragma once
// The whole program: start-up of the services, the run, and its exit code.

namespace vnt {

/// Runs vnt with the process's arguments and gives the exit code.
int ProgramMain(int argc, char** argv);

}  // namespace vnt
