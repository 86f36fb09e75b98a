#pragma once

// Runs the program with its window (or answers --help and --version) and
// returns its exit status. It lives in a module of its own, beside the
// program, which loads it only when the command line asks for no work
// without a window: the command line's work then starts without the
// window's libraries.
extern "C" __attribute__((visibility("default"))) int parvaneWindowMain(int argc, char *argv[]);

// The module's file name, beside the program.
#define PARVANE_WINDOW_MODULE "mp3parvane-window.so"
