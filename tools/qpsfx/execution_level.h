// The execution level that the stub's manifest asks Windows for. The stub is
// built asking for the invoker's rights; --admin rewrites the level in place, in
// the bytes of the manifest resource, without moving or resizing anything.
#pragma once

#include <string>

// The manifest's level text in the built stub, and what --admin writes over it:
// the same length, so no other byte of the image changes.
const char kInvokerLevel[] = "level=\"asInvoker\"           ";
const char kAdministratorLevel[] = "level=\"requireAdministrator\"";
static_assert(sizeof kInvokerLevel == sizeof kAdministratorLevel, "rewritten in place");

// Makes the image ask for administrator rights. False when the image does not
// hold the invoker level exactly once.
bool RequireAdministrator(std::string& image);

// "asInvoker", "requireAdministrator", or "unknown" when the image holds neither
// level exactly once.
std::string ExecutionLevel(const std::string& image);
