#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host_system.h"
#include "platform/posix/posix_host.h"

std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsole() {}

// An interrupted command leaves no temporary file behind and ends as a shell
// reports a death by that signal.
void EndByInterruption(int signal) {
  RemoveTemporaryFileInFlight();
  const int kSignalExitBase = 128;
  _exit(kSignalExitBase + signal);
}

namespace {

void RemoveDebrisAndExit(int signal) {
  if (!DeferInterruption(signal)) EndByInterruption(signal);
}

}  // namespace

void RemoveDebrisOnInterruption() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    struct sigaction previous;
    action.sa_handler = RemoveDebrisAndExit;
    sigemptyset(&action.sa_mask);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)); }

bool SetInputEcho(bool on) {
  termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return false;
  if (on) {
    settings.c_lflag |= ECHO;
  } else {
    settings.c_lflag &= static_cast<tcflag_t>(~ECHO);
  }
  return tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings) == 0;
}

bool FillWithSystemRandom(unsigned char* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = getrandom(out + done, count - done, 0);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool LocalTimeOf(int64_t seconds, struct tm& parts) {
  time_t t = static_cast<time_t>(seconds);
  return localtime_r(&t, &parts) != nullptr;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
  return true;
}

long ProcessNumber() { return static_cast<long>(getpid()); }

bool CanReadFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

FILE* OpenOutputFile(const std::string& path) { return fopen(path.c_str(), "wb"); }

bool FlushToDisk(FILE* file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

void MarkAsProgram(FILE* file) {
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fileno(file), 0777 & ~mask);
}

bool ReplaceFileByRename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// iconv's name of a Windows code page.
std::string IconvName(int codePage) { return "CP" + std::to_string(codePage); }

// Runs iconv over the rest of the input, appending to out, until it is all
// converted (true) or a byte sequence cannot be (false; source stands at it).
// replaced counts the characters iconv could only approximate.
bool ConvertWhatItCan(iconv_t converter, char*& source, size_t& left, std::string& out,
                      size_t& replaced) {
  char buffer[64];
  while (left > 0) {
    char* target = buffer;
    size_t room = sizeof buffer;
    size_t result = iconv(converter, &source, &left, &target, &room);
    out.append(buffer, target - buffer);
    if (result == static_cast<size_t>(-1)) {
      if (errno != E2BIG) return false;
    } else {
      replaced += result;
    }
  }
  return true;
}

}  // namespace

bool EncodeInCodePage(const std::string& character, int codePage, std::string& out) {
  iconv_t converter = iconv_open(IconvName(codePage).c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char* source = const_cast<char*>(character.data());
  size_t left = character.size();
  size_t replaced = 0;
  bool converted = ConvertWhatItCan(converter, source, left, out, replaced) && replaced == 0;
  iconv_close(converter);
  return converted;
}

std::string DecodeFromCodePage(const std::string& text, int codePage) {
  iconv_t converter = iconv_open("UTF-8", IconvName(codePage).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  char* source = const_cast<char*>(text.data());
  size_t left = text.size();
  size_t replaced = 0;
  while (!ConvertWhatItCan(converter, source, left, out, replaced)) {
    // A byte the code page leaves undefined, or the end of a cut sequence.
    char escaped[5];
    snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(*source));
    out += escaped;
    ++source;
    --left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return out;
}

int OpenInputByPosition(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

long ReadAtPosition(int descriptor, void* buffer, size_t length, uint64_t offset) {
  return pread(descriptor, buffer, length, static_cast<off_t>(offset));
}
