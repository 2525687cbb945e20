// The host tool's system services on Windows: arguments and console in UTF-8,
// Ctrl-C and a closed console handled as signals are on Linux, and the tool's
// own output file written so that an interruption can remove it.
// windows.h first: the other headers of Windows build on its types.
#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/host_system.h"
#include "platform/posix/posix_host.h"
#include "platform/windows_host/wide_path.h"

std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv) {
  // The wide command line, so that a name outside the code page arrives whole
  // on every Windows, and the runtime expands no wildcards.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  // Lines end in '\n' alone, as on Linux: the console starts a new line for it,
  // and output sent to a file has the same bytes on both systems.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// The signals whose exit codes a Linux shell would report for the same end.
const int kSignalExitBase = 128;
const int kSignalInterrupt = 2;
const int kSignalHangUp = 1;
const int kSignalTerminate = 15;

BOOL WINAPI RemoveDebrisAndExit(DWORD event) {
  int signal = kSignalTerminate;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) signal = kSignalInterrupt;
  if (event == CTRL_CLOSE_EVENT) signal = kSignalHangUp;
  RemoveTemporaryFileInFlight();
  ExitProcess(static_cast<UINT>(kSignalExitBase + signal));
}

HANDLE HandleOf(FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

void RemoveDebrisOnInterruption() { SetConsoleCtrlHandler(RemoveDebrisAndExit, TRUE); }

bool IsTerminal(FILE* stream) {
  DWORD mode;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

bool SetInputEcho(bool on) {
  HANDLE input = HandleOf(stdin);
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) return false;
  mode = on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  return SetConsoleMode(input, mode) != 0;
}

bool FillWithSystemRandom(unsigned char* out, size_t count) {
  return BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, out, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool LocalTimeOf(int64_t seconds, struct tm& parts) {
  __time64_t t = seconds;
  return _localtime64_s(&parts, &t) == 0;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  // Backup semantics, so that a folder opens too.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return false;
  const int kHighShift = 32;
  identity.volume = information.dwVolumeSerialNumber;
  identity.file =
      static_cast<uint64_t>(information.nFileIndexHigh) << kHighShift | information.nFileIndexLow;
  return true;
}

long ProcessNumber() { return static_cast<long>(GetCurrentProcessId()); }

bool CanReadFile(const std::string& path) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

FILE* OpenOutputFile(const std::string& path) {
  // Shared for deletion, so that the console's control handler can remove it
  // while the main thread still holds it open.
  HANDLE handle =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromLastError();
    return nullptr;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) _close(descriptor);
  return file;
}

bool FlushToDisk(FILE* file) { return fflush(file) == 0 && FlushFileBuffers(HandleOf(file)); }

// Windows runs a program by its name, not by a permission.
void MarkAsProgram(FILE*) {}

bool ReplaceFileByRename(const std::string& from, const std::string& to) {
  if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  errno = ErrnoFromLastError();
  return false;
}

bool EncodeInCodePage(const std::string& character, int codePage, std::string& out) {
  std::wstring wide = WideFromUtf8(character);
  if (wide.empty()) return false;
  char bytes[8];
  BOOL usedDefault = FALSE;
  int length = WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, wide.data(),
                                   static_cast<int>(wide.size()), bytes, sizeof bytes, nullptr,
                                   &usedDefault);
  if (length <= 0 || usedDefault) return false;
  // A character that does not come back as itself was only approximated.
  wchar_t back[4];
  int units = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes, length,
                                  back, 4);
  if (units != static_cast<int>(wide.size()) || wide.compare(0, wide.size(), back, units) != 0) {
    return false;
  }
  out.append(bytes, static_cast<size_t>(length));
  return true;
}

std::string DecodeFromCodePage(const std::string& text, int codePage) {
  const wchar_t kFirstC1Control = 0x80;
  const wchar_t kLastC1Control = 0x9F;
  UINT page = static_cast<UINT>(codePage);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    BYTE lead = static_cast<BYTE>(text[i]);
    size_t length = IsDBCSLeadByteEx(page, lead) && i + 1 < text.size() ? 2 : 1;
    wchar_t wide[2];
    int units = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &text[i], static_cast<int>(length),
                                    wide, 2);
    // Windows maps a byte that the code page leaves undefined to the control
    // character of the same value; it is shown as the byte it is.
    bool undefined = units <= 0 || (units == 1 && lead >= kFirstC1Control &&
                                    wide[0] >= kFirstC1Control && wide[0] <= kLastC1Control);
    if (undefined) {
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02X", lead);
      out += escaped;
      ++i;
      continue;
    }
    out += Utf8FromWide(std::wstring(wide, static_cast<size_t>(units)));
    i += length;
  }
  return out;
}

// The C runtime opens files in text mode unless told otherwise, and has no
// pread: the one reader of a descriptor positions it before each read.
int OpenInputByPosition(const std::string& path) {
  return _wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long ReadAtPosition(int descriptor, void* buffer, size_t length, uint64_t offset) {
  if (_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  return _read(descriptor, buffer, static_cast<unsigned>(length));
}
