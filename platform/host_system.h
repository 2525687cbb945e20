// What the host tool needs of the system beyond the core's seam: the console,
// interruptions, randomness, local time, code page conversion and the steps of
// writing its own output file. platform/posix/ and platform/windows_host/ each
// implement it.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <string>
#include <vector>

// The program's arguments as UTF-8 text.
std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv);
// Makes the console show UTF-8 text as it is written.
void PrepareConsole();
// From here on an interruption (Ctrl-C, the terminal or console closed, a request
// to end) removes the temporary file in flight and ends the process with 128 +
// the number of the signal that stands for it (SIGINT, SIGHUP, SIGTERM).
void RemoveDebrisOnInterruption();

// True when the stream is an interactive terminal or console.
bool IsTerminal(FILE* stream);
// Turns the echo of what is typed on standard input on or off; false when it is
// no terminal.
bool SetInputEcho(bool on);

// Fills out with count bytes of the system's cryptographic randomness.
bool FillWithSystemRandom(unsigned char* out, size_t count);
// The local time of seconds since 1970; false when the system cannot tell it.
bool LocalTimeOf(int64_t seconds, struct tm& parts);

// What tells one file or folder from another: device and inode on POSIX, volume
// and file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator<(const FileIdentity& other) const {
    return volume != other.volume ? volume < other.volume : file < other.file;
  }
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
};
// The identity of what path names, links followed; false when it cannot be told.
bool IdentifyFile(const std::string& path, FileIdentity& identity);

// The process's number, for names of temporary files.
long ProcessNumber();
// True when the file exists and can be read.
bool CanReadFile(const std::string& path);
// Opens a file for reading by position, in binary mode and not inherited by
// programs the tool starts; -1 with errno set when it cannot.
int OpenInputByPosition(const std::string& path);
// Reads up to length bytes at offset of a file opened so; the count read, 0 at
// the end of the file, -1 with errno set on failure.
long ReadAtPosition(int descriptor, void* buffer, size_t length, uint64_t offset);
// Opens a new output file of the host tool for writing, replacing a file of that
// name; an interruption can remove it while it is open.
FILE* OpenOutputFile(const std::string& path);
// Writes the stream's buffers and the file's data to the disk.
bool FlushToDisk(FILE* file);
// Gives the file the permissions of a new program (executable where that means
// anything).
void MarkAsProgram(FILE* file);
// Gives the file at from the name to, replacing a file of that name.
bool ReplaceFileByRename(const std::string& from, const std::string& to);

// One character of UTF-8 in the Windows code page: false when the code page
// lacks it or could only approximate it.
bool EncodeInCodePage(const std::string& character, int codePage, std::string& out);
// Text of the Windows code page as UTF-8; a byte the code page leaves undefined
// is shown as \xNN.
std::string DecodeFromCodePage(const std::string& text, int codePage);
