#include "tools/qpsfx/voice.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

void PrintError(const std::string& text) { fprintf(stderr, "qpsfx: error: %s\n", text.c_str()); }

void PrintWarning(const std::string& text) {
  fprintf(stderr, "qpsfx: warning: %s\n", text.c_str());
}

std::string SystemReason() { return strerror(errno); }
