// The expander's `main` in the CMake build.
#include "tools/norvane_expand.hpp"

int main(int argc, char** argv) { return nvm_expand_main(argc, argv); }
