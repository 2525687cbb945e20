// The system's own file calls behind the read-ahead of read_ahead.cpp: each
// platform provides these, and files.h's reading calls are built on them.
#pragma once

#include "platform/types.h"

FileHandle SystemOpenForReading(const char* path);
int32_t SystemRead(FileHandle file, void* buffer, int32_t count);
int32_t SystemSetPosition(FileHandle file, int32_t offset);
bool SystemClose(FileHandle file);
