// The command-line expander as a function, so that the program's `main` can
// be C++'s (norvane_expand_main.cpp, the CMake build) or Rust's (the cargo
// package tools/norvane-expand).
#pragma once

// Runs the expander on the program's arguments (`argv[0]` its name) and
// returns its exit status; what it prints goes to the standard streams.
extern "C" int nvm_expand_main(int argc, char** argv);
