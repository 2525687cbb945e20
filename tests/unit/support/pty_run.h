// Runs a command on a pseudo-terminal of its own, as a user at a terminal runs
// it: standard input, output and error are the terminal, and the test reads what
// it shows and types answers.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class PtyRun {
 public:
  // Starts "sh -c command"; start the command with exec so that signals sent to
  // pid() reach the program itself.
  explicit PtyRun(const std::string& command) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Finish();
    }
    if (master_ >= 0) close(master_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  pid_t pid() const { return pid_; }
  // Everything the terminal showed so far.
  const std::string& output() const { return output_; }

  // Reads until text has been shown (true), or until the program closed the
  // terminal or a minute passed (false).
  bool WaitFor(const std::string& text) {
    const int kPatienceMs = 60000;
    while (output_.find(text) == std::string::npos) {
      if (!ReadSome(kPatienceMs)) return false;
    }
    return true;
  }
  // Reads what the program shows within ms milliseconds; false once it closed
  // the terminal.
  bool ReadSome(int ms) {
    pollfd poller{master_, POLLIN, 0};
    if (poll(&poller, 1, ms) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<size_t>(got));
    return true;
  }
  void Type(const std::string& text) {
    ssize_t written = write(master_, text.data(), text.size());
    (void)written;
  }
  // Reads the rest and returns the exit status (128 + N after signal N).
  int Finish() {
    while (!ended_ && ReadSome(100)) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) Ended(status);
    }
    if (!ended_) {
      int status;
      waitpid(pid_, &status, 0);
      Ended(status);
    }
    while (ReadSome(0) && HasMore()) {
    }
    return status_;
  }

 private:
  bool HasMore() {
    pollfd poller{master_, POLLIN, 0};
    return poll(&poller, 1, 0) > 0;
  }
  void Ended(int status) {
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string output_;
};
