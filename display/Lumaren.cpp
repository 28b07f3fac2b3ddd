// The display program's entry point.

#include "display/RunLumaren.h"

int main(int argc, char* argv[]) { return lumaren::RunLumaren(argc, argv); }
