/*
 * Gets a password from the terminal with echo off, or from the first line of a file.
 * AskNewPassword reads it twice through ReadPasswordFromTerminal and compares the two answers.
 */
#include "tools/qpsfx/password_input.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iostream>

#include "platform/host_system.h"

std::string ReadPasswordFromTerminal(const char* prompt) {
  if (!IsTerminal(stdin)) return std::string();
  // Echo goes off, and what was typed before is dropped, before the prompt
  // shows: what is typed after it is the answer, and is never shown.
  bool restore = SetInputEcho(false);
  fputs(prompt, stderr);
  fflush(stderr);
  std::string line;
  std::getline(std::cin, line);
  // Echo comes back only when SetInputEcho reported that it had turned it off.
  if (restore) SetInputEcho(true);
  // The Enter key was not echoed, so the cursor is moved to a new line here.
  fputs("\n", stderr);
  return line;
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the password file " + path + " (" + strerror(errno) + ")";
    return false;
  }
  std::getline(in, password);
  // A file saved with CRLF line ends gives the same password as one with LF.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    error = "the password file " + path + " holds no password on its first line";
    return false;
  }
  return true;
}

bool AskNewPassword(std::string& password, std::string& error) {
  if (!IsTerminal(stdin)) {
    error = "-e asks for the password on a terminal; use --password-file FILE without one";
    return false;
  }
  password = ReadPasswordFromTerminal("Enter password: ");
  if (password.empty()) {
    error = "the password must not be empty";
    return false;
  }
  // The two answers must match exactly; there is no second try.
  if (ReadPasswordFromTerminal("Verify password: ") != password) {
    error = "the two passwords differ";
    return false;
  }
  return true;
}
