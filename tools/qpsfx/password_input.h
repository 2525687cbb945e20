// Passwords from where a user keeps them: the terminal (never echoed) or the
// first line of a file, so that no password need stand in the process list.
#pragma once

#include <string>

// One line from the terminal without echo, after prompt; empty without a terminal.
std::string ReadPasswordFromTerminal(const char* prompt);
// The first line of the file, without its line end. False, with error set, when
// the file cannot be read or the line is empty.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);
// A new password, asked twice on the terminal. False, with error set, without a
// terminal, for an empty answer, or when the two answers differ.
bool AskNewPassword(std::string& password, std::string& error);
