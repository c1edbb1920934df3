// A working directory for one fuzz input, with a sentinel beside it: the
// harness enters a fresh directory, runs a phase that writes files there, and
// then checks that nothing beside that directory was created, changed or
// removed.
#pragma once

#include <string>

struct Sandbox {
    std::string home;  // the fuzzer's own working directory, where its corpus paths start
    std::string base;  // the scratch directory: the sentinel, the input, "work"
    std::string work;  // base + "/work", fresh for every input
};

// Creates the scratch directory with its sentinel file.
Sandbox MakeSandbox(const char* label);

// Writes the input beside the working directory under `name`.
void PutBesideWork(const Sandbox& sandbox, const char* name, const unsigned char* data, size_t size);

// Creates the working directory afresh and makes it the current directory.
void EnterWork(const Sandbox& sandbox);

// Returns to the fuzzer's own directory, aborts when anything beside the working
// directory differs from before (the sentinel, the input file named `name`
// with its bytes unless `name` is null, no other entry), and removes the
// working directory.
void LeaveWork(const Sandbox& sandbox, const char* name, const unsigned char* data, size_t size);
