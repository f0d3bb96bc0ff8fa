/*
 * Passes the command line to ProgramMain, whose result becomes the exit status.
 */
#include "driver/program.h"

int main(int argc, char** argv) { return vnt::ProgramMain(argc, argv); }
