// The commands of qpsfx: each lives in a file of its own and adds itself to the
// application through its Add function; main.cpp holds the one table of them.
#pragma once

#include <CLI/CLI.hpp>

// Adds a subcommand to the application; its callback stores the exit code with
// SetExitCode.
void AddCreate(CLI::App& app);
void AddWrap(CLI::App& app);
void AddInfo(CLI::App& app);
void AddList(CLI::App& app);
void AddTest(CLI::App& app);
void AddExtract(CLI::App& app);

void SetExitCode(int code);

// Exit codes of every command (an interruption by signal N exits 128 + N).
const int kExitOk = 0;
const int kExitFailed = 1;    // entries not extracted or not intact
const int kExitBadInput = 2;  // usage, input or output errors
