// qpdrive: runs inside Wine beside the stub. It starts an SFX file, works its
// dialogs as a user would, by a script of steps, and writes down what it sees.
//
//   qpdrive.exe SCRIPT TRANSCRIPT
//
// Script: one step a line, "#" starts a comment line. KIND is one of main, filelist,
// password, message, browse; ID a control identifier; TEXT the rest of the line.
//   program PATH        the SFX file to start
//   cwd PATH            its current folder
//   env NAME=VALUE      an environment variable of its process
//   args TEXT           its command line arguments
//   lock                hold the file open without read sharing while it starts
//   timeout MS          how long a wait may take from here on (default 10000)
//   start               start the program
//   wait KIND           wait for a new dialog of that kind; records what it shows
//   show KIND           records again what the dialog shows
//   message [keep]      wait for a new message box; records icon and text; OK unless keep
//   answer TEXT         wait for the password prompt, record it, enter TEXT, click OK
//   set KIND ID TEXT    WM_SETTEXT to a control
//   type KIND ID TEXT   WM_CHAR for each character, as if typed
//   key KIND ID NAME    a key press (escape, return, tab) posted to a control
//   click KIND ID       BM_CLICK posted to a control (posted: the stub nests modal loops)
//   command KIND ID     WM_COMMAND with ID posted to the dialog
//   toggle KIND ID NAME toggles the selection of the list item NAME
//   snap KIND PATH      writes a picture of the dialog as the screen shows it (PNG)
//   drawn KIND ID       records "drawn KIND ID yes" when the screen shows more than
//                       one colour inside the control, "no" when only its background
//   write PATH TEXT     writes a file (TEXT, no line end) while the stub runs
//   remove PATH         removes a file or an empty folder while the stub runs
//   hold PATH           opens the file without any sharing until the script ends
//   probe KIND          until a new message box of the program shows, asks the dialog
//                       every 100 ms whether it answers within 200 ms, as the system
//                       does before it calls a window hung (SendMessageTimeout, WM_NULL,
//                       SMTO_ABORTIFHUNG); records "probe KIND asked=N unanswered=M"
//   sync                waits until the stub has handled everything posted so far and
//                       records any dialog that appeared meanwhile
//   gone KIND           wait until the dialog has closed
//   painted KIND        wait for a new dialog of that kind, polling every millisecond, until
//                       it is visible and neither it nor a visible control of it has any
//                       region left to paint (GetUpdateRect empty: its first WM_PAINT has
//                       run); records "painted KIND shown=MS drawn=MS", the milliseconds
//                       since start at which it was first seen visible and seen painted.
//                       A message box is then OKed, as by message
//   appears PATH        wait until the file exists, polling every millisecond; records
//                       "appears MS", the milliseconds since start
//   mark NAME           records "mark NAME MS", the milliseconds since start
//   exit [cancel]       wait for the process to end; records its exit code and how many
//                       processes it started; with cancel, a main dialog that shows is
//                       closed with Cancel
//   exit windowless     the same, watching for any window of the process from the start
//                       on: each one that shows is recorded ("window CLASS \"CAPTION\"")
//   reply TEXT          the next answer to a password prompt of "extract" (TEXT may be
//                       empty); the last one is given again once they are used up
//   extract             the whole Extract of the main dialog, without knowing the archive:
//                       records every message box (and OKs it) and every password prompt
//                       (answered by the replies) from the start on; presses Extract; once
//                       the walk is over, records the entries still selected; ends the
//                       program and records "run" if it started one. See Extract().
// A dialog that appears while the script waits for another is recorded as
// "unexpected" (a message box is then dismissed) and the wait goes on.
//
//   qpdrive.exe --batch LIST
//
// Runs many scripts in one Wine session: LIST holds one "SCRIPT<TAB>TRANSCRIPT" a line.
// A failing script is recorded in its transcript; the next one runs all the same.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "icon_probe.h"
#include "resources/resource_ids.h"
#include "window_probe.h"

namespace {

struct Failure {
  std::string what;
};

// The first item whose text is exactly text, -1 for none. The list box's own
// search (without regard to letter case) leads from one candidate to the next,
// so that a list of thousands of items is not read item by item.
int FirstItemWithText(HWND list, const std::string& text) {
  std::wstring name = WideFromUtf8(text);
  int after = -1;
  for (;;) {
    DWORD_PTR found = static_cast<DWORD_PTR>(LB_ERR);
    if (!SendMessageTimeoutW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(after),
                             reinterpret_cast<LPARAM>(name.c_str()), SMTO_NORMAL, 5000, &found)) {
      return -1;
    }
    int index = static_cast<int>(static_cast<LRESULT>(found));
    // Not found, or wrapped round to a candidate already seen.
    if (index < 0 || index <= after) return -1;
    if (ItemText(list, index) == text) return index;
    after = index;
  }
}

class Driver {
 public:
  explicit Driver(const std::string& transcriptPath) : transcriptPath_(transcriptPath) {
    std::ofstream(transcriptPath_, std::ios::trunc);
  }
  ~Driver() {
    if (job_) {
      TerminateJobObject(job_, 1);
      CloseHandle(job_);
    }
    if (process_) CloseHandle(process_);
    if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
    for (HANDLE held : held_) CloseHandle(held);
  }

  void Run(const std::string& line) {
    std::istringstream words(line);
    std::string step;
    words >> step;
    std::string rest = RestOf(words);
    if (step == "program") {
      program_ = rest;
    } else if (step == "cwd") {
      cwd_ = rest;
    } else if (step == "env") {
      size_t equals = rest.find('=');
      if (equals == std::string::npos) throw Failure{"env needs NAME=VALUE"};
      environment_[rest.substr(0, equals)] = rest.substr(equals + 1);
    } else if (step == "args") {
      args_ = rest;
    } else if (step == "lock") {
      lockFile_ = true;
    } else if (step == "timeout") {
      timeoutMs_ = std::strtoul(rest.c_str(), nullptr, 10);
    } else if (step == "start") {
      Start();
    } else if (step == "wait") {
      DialogKind kind = KindArg(rest);
      HWND dialog = WaitFor(kind);
      Record(Describe(dialog, kind));
    } else if (step == "show") {
      DialogKind kind = KindArg(rest);
      Record(Describe(Current(kind), kind));
    } else if (step == "message") {
      HWND box = WaitFor(DialogKind::kMessage);
      Record(DescribeMessage(box));
      if (rest != "keep") Dismiss(box);
    } else if (step == "answer") {
      HWND prompt = WaitFor(DialogKind::kPassword);
      Record(Describe(prompt, DialogKind::kPassword));
      SetTextOf(GetDlgItem(prompt, IDC_PASSWORD), rest);
      PostMessageA(GetDlgItem(prompt, IDC_OK), BM_CLICK, 0, 0);
    } else if (step == "set" || step == "type" || step == "key" || step == "click" ||
               step == "toggle") {
      ControlStep(step, rest);
    } else if (step == "command") {
      std::istringstream args(rest);
      std::string kind;
      int id = 0;
      args >> kind >> id;
      PostMessageA(Current(KindArg(kind)), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    } else if (step == "snap") {
      std::istringstream args(rest);
      std::string kind;
      args >> kind;
      std::string path = RestOf(args);
      Sync();
      if (!SnapWindow(Current(KindArg(kind)), path)) throw Failure{"cannot write " + path};
    } else if (step == "drawn") {
      std::istringstream args(rest);
      std::string kind;
      int id = 0;
      args >> kind >> id;
      Sync();
      HWND control = GetDlgItem(Current(KindArg(kind)), id);
      Record("drawn " + kind + " " + std::to_string(id) + " " +
             (CountShownColours(control) > 1 ? "yes" : "no"));
    } else if (step == "write") {
      size_t blank = rest.find(' ');
      std::ofstream(rest.substr(0, blank), std::ios::binary | std::ios::trunc)
          << (blank == std::string::npos ? std::string() : rest.substr(blank + 1));
    } else if (step == "hold") {
      HANDLE held = CreateFileA(rest.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (held == INVALID_HANDLE_VALUE) throw Failure{"cannot hold " + rest};
      held_.push_back(held);
    } else if (step == "remove") {
      if (!DeleteFileA(rest.c_str()) && !RemoveDirectoryA(rest.c_str())) {
        throw Failure{"cannot remove " + rest};
      }
    } else if (step == "probe") {
      Probe(KindArg(rest), rest);
    } else if (step == "sync") {
      Sync();
    } else if (step == "gone") {
      WaitGone(KindArg(rest));
    } else if (step == "painted") {
      WaitPainted(KindArg(rest), rest);
    } else if (step == "appears") {
      WaitAppears(rest);
    } else if (step == "mark") {
      Record("mark " + rest + " " + SinceStart());
    } else if (step == "exit") {
      WaitExit(rest == "cancel", rest == "windowless");
    } else if (step == "reply") {
      replies_.push_back(rest);
    } else if (step == "extract") {
      Extract();
    } else {
      throw Failure{"unknown step: " + step};
    }
  }

  void Record(const std::string& line) {
    std::ofstream out(transcriptPath_, std::ios::app | std::ios::binary);
    out << line << "\n";
  }

 private:
  static std::string RestOf(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    size_t first = rest.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : rest.substr(first);
  }

  static DialogKind KindArg(const std::string& name) {
    DialogKind kind;
    if (!ParseKind(name, &kind)) throw Failure{"unknown dialog kind: " + name};
    return kind;
  }

  std::vector<char> EnvironmentBlock() {
    std::map<std::string, std::string> merged;
    char* strings = GetEnvironmentStringsA();
    for (char* p = strings; *p; p += std::strlen(p) + 1) {
      std::string entry = p;
      size_t equals = entry.find('=', 1);
      if (equals != std::string::npos) merged[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    FreeEnvironmentStringsA(strings);
    for (auto& [name, value] : environment_) {
      // Windows names are not case sensitive: drop other spellings of the name.
      for (auto it = merged.begin(); it != merged.end();) {
        it = lstrcmpiA(it->first.c_str(), name.c_str()) == 0 ? merged.erase(it) : std::next(it);
      }
      merged[name] = value;
    }
    std::vector<char> block;
    for (auto& [name, value] : merged) {
      std::string entry = name + "=" + value;
      block.insert(block.end(), entry.begin(), entry.end());
      block.push_back('\0');
    }
    block.push_back('\0');
    return block;
  }

  void Start() {
    std::string commandLine = "\"" + program_ + "\"";
    if (!args_.empty()) commandLine += " " + args_;
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    std::vector<char> environment = EnvironmentBlock();
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    QueryPerformanceCounter(&started_);
    job_ = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (!CreateProcessA(program_.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        environment.data(), cwd_.empty() ? nullptr : cwd_.c_str(), &startup,
                        &info)) {
      throw Failure{"cannot start " + program_ + ": error " + std::to_string(GetLastError())};
    }
    AssignProcessToJobObject(job_, info.hProcess);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    if (lockFile_) {
      // Taken between the process's creation and its first instruction, when the
      // image is mapped but the program has not opened its own file yet.
      lock_ = CreateFileA(program_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
      if (lock_ == INVALID_HANDLE_VALUE) {
        throw Failure{"cannot hold " + program_ + ": error " + std::to_string(GetLastError())};
      }
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
  }

  bool Expired(DWORD since) const { return GetTickCount() - since > timeoutMs_; }

  // Takes note of dialogs not seen before; returns the first of the wanted kind
  // (nullptr if none), recording and dismissing the others.
  HWND Look(DialogKind wanted, bool any) {
    for (HWND dialog : VisibleDialogs(processId_)) {
      if (seen_.count(dialog)) continue;
      seen_.insert(dialog);
      DialogKind kind = KindOf(dialog);
      current_[kind] = dialog;
      if (!any && kind == wanted) return dialog;
      if (kind == DialogKind::kMessage) {
        Record("unexpected " + DescribeMessage(dialog));
        Dismiss(dialog);
      } else {
        Record("unexpected " + Describe(dialog, kind));
      }
    }
    return nullptr;
  }

  HWND WaitFor(DialogKind kind) {
    if (!process_) throw Failure{"not started"};
    DWORD since = GetTickCount();
    for (;;) {
      if (HWND found = Look(kind, false)) return found;
      if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
        // One last look: the window may have come and gone between two polls.
        throw Failure{std::string("process ended while waiting for ") + KindName(kind)};
      }
      if (Expired(since)) throw Failure{std::string("no ") + KindName(kind) + " dialog appeared"};
      Sleep(20);
    }
  }

  HWND Current(DialogKind kind) {
    auto it = current_.find(kind);
    if (it == current_.end() || !IsWindow(it->second)) {
      throw Failure{std::string("no ") + KindName(kind) + " dialog is open"};
    }
    return it->second;
  }

  HWND Control(DialogKind kind, int id) {
    HWND control = GetDlgItem(Current(kind), id);
    if (!control)
      throw Failure{std::string(KindName(kind)) + " has no control " + std::to_string(id)};
    return control;
  }

  std::string DescribeMessage(HWND box) {
    std::string line =
        "message " + IdentifyMessageIcon(box, 3000) + " " + Quote(TextOf(GetDlgItem(box, 0xFFFF)));
    std::string caption = TextOf(box);
    if (caption != "Quillpack 2.0 SFX") line += " caption=" + Quote(caption);
    // A box of type MB_OK has an OK button and no other.
    if (!GetDlgItem(box, IDOK) || GetDlgItem(box, IDCANCEL) || GetDlgItem(box, IDYES) ||
        GetDlgItem(box, IDNO) || GetDlgItem(box, IDRETRY)) {
      line += " buttons=other";
    }
    return line;
  }

  // True when a message box of the program shows that no step has seen yet; it
  // stays unseen, for the next "message" step.
  bool NewMessageShows() {
    for (HWND dialog : VisibleDialogs(processId_)) {
      if (!seen_.count(dialog) && KindOf(dialog) == DialogKind::kMessage) return true;
    }
    return false;
  }

  void Probe(DialogKind kind, const std::string& name) {
    const UINT kAnswerLimitMs = 200;
    const DWORD kGapMs = 100;
    HWND dialog = Current(kind);
    int asked = 0;
    int unanswered = 0;
    DWORD since = GetTickCount();
    while (!NewMessageShows()) {
      if (Ended()) throw Failure{"process ended while probing " + name};
      if (Expired(since)) throw Failure{"no message box ended the probing of " + name};
      DWORD_PTR result = 0;
      ++asked;
      if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs, &result)) {
        ++unanswered;
      }
      Sleep(kGapMs);
    }
    Record("probe " + name + " asked=" + std::to_string(asked) +
           " unanswered=" + std::to_string(unanswered));
  }

  void Dismiss(HWND box) { PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0); }

  void PostKey(HWND control, const std::string& name) {
    UINT key = 0;
    if (name == "escape")
      key = VK_ESCAPE;
    else if (name == "return")
      key = VK_RETURN;
    else if (name == "tab")
      key = VK_TAB;
    else
      key = std::strtoul(name.c_str(), nullptr, 0);
    UINT scan = MapVirtualKeyA(key, 0);
    PostMessageA(control, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageA(control, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
  }

  void ControlStep(const std::string& step, const std::string& rest) {
    std::istringstream args(rest);
    std::string kindName;
    int id = 0;
    args >> kindName >> id;
    std::string text = RestOf(args);
    HWND control = Control(KindArg(kindName), id);
    if (step == "set") {
      if (!SetTextOf(control, text)) throw Failure{"set: no answer"};
    } else if (step == "type") {
      for (unsigned char c : text) PostMessageA(control, WM_CHAR, c, 1);
    } else if (step == "key") {
      PostKey(control, text);
    } else if (step == "click") {
      PostMessageA(control, BM_CLICK, 0, 0);
    } else if (step == "toggle") {
      int i = FirstItemWithText(control, text);
      if (i < 0) throw Failure{"toggle: no item " + text};
      bool selected = Ask(control, LB_GETSEL, i, 0) > 0;
      Ask(control, LB_SETSEL, selected ? FALSE : TRUE, i);
    }
  }

  // Posted messages of one thread are handled in the order posted: once a change
  // posted now has taken effect, everything posted before has been handled.
  void Sync() {
    HWND probe = nullptr;
    for (DialogKind kind : {DialogKind::kMain, DialogKind::kPassword}) {
      auto it = current_.find(kind);
      if (it != current_.end() && IsWindow(it->second)) {
        // The two edits share one identifier; each is named for the reader.
        probe = GetDlgItem(it->second,
                           kind == DialogKind::kMain ? IDC_FOLDER  // NOLINT(bugprone-branch-clone)
                                                     : IDC_PASSWORD);
      }
      if (probe) break;
    }
    if (!probe) throw Failure{"sync: no edit control to post to"};
    LRESULT limit = 0x7000 + (++syncCount_ % 0x100);
    PostMessageA(probe, EM_SETLIMITTEXT, limit, 0);
    DWORD since = GetTickCount();
    while (Ask(probe, EM_GETLIMITTEXT, 0, 0) != limit) {
      if (Expired(since) || !IsWindow(probe)) throw Failure{"sync: the stub does not answer"};
      Sleep(10);
    }
    Look(DialogKind::kOther, true);
  }

  // Milliseconds since the start step, to a tenth: the clock starts just before
  // the program's process is created.
  std::string SinceStart() const {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<double>(now.QuadPart - started_.QuadPart) * 1000.0 /
                      static_cast<double>(frequency.QuadPart));
    return text;
  }

  static BOOL CALLBACK FindUnpainted(HWND control, LPARAM unpainted) {
    if (!IsWindowVisible(control) || !GetUpdateRect(control, nullptr, FALSE)) return TRUE;
    *reinterpret_cast<bool*>(unpainted) = true;
    return FALSE;
  }

  // Visible, and nothing of the window or its visible controls waits to be painted.
  static bool Painted(HWND window) {
    if (!IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE)) return false;
    bool unpainted = false;
    EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
  }

  // Timed waits poll every millisecond: their figures are as fine as that.
  static const DWORD kTimedPollMs = 1;

  void WaitPainted(DialogKind kind, const std::string& name) {
    if (!process_) throw Failure{"not started"};
    DWORD since = GetTickCount();
    HWND dialog = nullptr;
    std::string shown;
    for (;;) {
      if (!dialog && (dialog = Look(kind, false))) shown = SinceStart();
      if (dialog && Painted(dialog)) break;
      if (Ended()) throw Failure{"process ended while waiting for " + name + " to be painted"};
      if (Expired(since)) throw Failure{"no " + name + " dialog was painted"};
      Sleep(kTimedPollMs);
    }
    Record("painted " + name + " shown=" + shown + " drawn=" + SinceStart());
    if (kind == DialogKind::kMessage) Dismiss(dialog);
  }

  void WaitAppears(const std::string& path) {
    DWORD since = GetTickCount();
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (Expired(since)) throw Failure{"no file " + path + " appeared"};
      Sleep(kTimedPollMs);
    }
    Record("appears " + SinceStart());
  }

  void WaitGone(DialogKind kind) {
    auto it = current_.find(kind);
    if (it == current_.end())
      throw Failure{std::string("no ") + KindName(kind) + " dialog was seen"};
    HWND dialog = it->second;
    DWORD since = GetTickCount();
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
      Look(kind, true);
      if (Expired(since)) throw Failure{std::string(KindName(kind)) + " did not close"};
      Sleep(20);
    }
  }

  // Records every visible window of the process not seen before; a message box
  // is dismissed, so that the process can go on to its end.
  void RecordNewWindows() {
    for (HWND window : VisibleWindows(processId_)) {
      if (!seen_.insert(window).second) continue;
      Record("window " + ClassOf(window) + " " + Quote(TextOf(window)));
      if (KindOf(window) == DialogKind::kMessage) Dismiss(window);
    }
  }

  void WaitExit(bool cancelMain, bool watchWindows) {
    DWORD since = GetTickCount();
    // Watching polls often: a window that shows must not come and go unseen.
    DWORD poll = watchWindows ? 2 : 20;
    while (WaitForSingleObject(process_, poll) == WAIT_TIMEOUT) {
      if (watchWindows) {
        RecordNewWindows();
        if (Expired(since)) throw Failure{"the process did not end"};
        continue;
      }
      if (HWND main = Look(DialogKind::kMain, !cancelMain)) {
        Record(Describe(main, DialogKind::kMain));
        PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
      }
      if (Expired(since)) throw Failure{"the process did not end"};
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    // Processes it started are in its job; wait for them to end too, so that
    // their effects are there when the scenario looks.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    for (;;) {
      QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                sizeof accounting, nullptr);
      if (accounting.ActiveProcesses == 0 || Expired(since)) break;
      Sleep(20);
    }
    Record("exit " + std::to_string(code) + " started=" +
           std::to_string(accounting.TotalProcesses ? accounting.TotalProcesses - 1 : 0));
  }

  bool Ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

  // A file-list dialog exists, shown or still in its WM_INITDIALOG.
  HWND FileListDialog() const {
    for (HWND dialog : AllDialogs(processId_)) {
      if (KindOf(dialog) == DialogKind::kFileList) return dialog;
    }
    return nullptr;
  }

  std::string NextReply() {
    if (replies_.empty()) return std::string();
    std::string reply = replies_[std::min(replyIndex_, replies_.size() - 1)];
    ++replyIndex_;
    return reply;
  }

  // One look at the dialogs not seen before: message boxes are recorded (unless
  // quiet) and OKed, password prompts recorded and answered; returns the first
  // main or file-list dialog.
  HWND Observe(bool quiet) {
    for (HWND dialog : VisibleDialogs(processId_)) {
      if (seen_.count(dialog)) continue;
      seen_.insert(dialog);
      DialogKind kind = KindOf(dialog);
      current_[kind] = dialog;
      if (kind == DialogKind::kMessage) {
        if (!quiet) Record(DescribeMessage(dialog));
        Dismiss(dialog);
      } else if (kind == DialogKind::kPassword) {
        Record("password");
        SetTextOf(GetDlgItem(dialog, IDC_PASSWORD), NextReply());
        PostMessageA(GetDlgItem(dialog, IDC_OK), BM_CLICK, 0, 0);
      } else if (kind == DialogKind::kMain || kind == DialogKind::kFileList) {
        return dialog;
      } else if (!quiet) {
        Record("unexpected " + Describe(dialog, kind));
      }
    }
    return nullptr;
  }

  // Waits until the main edit has handled a message posted now, or the program ended.
  void SyncWith(HWND edit) {
    LRESULT limit = 0x7000 + (++syncCount_ % 0x100);
    PostMessageA(edit, EM_SETLIMITTEXT, limit, 0);
    DWORD since = GetTickCount();
    while (!Ended() && IsWindow(edit) && Ask(edit, EM_GETLIMITTEXT, 0, 0) != limit) {
      if (Expired(since)) throw Failure{"extract: the stub does not answer"};
      Observe(FileListDialog() != nullptr);
      Sleep(5);
    }
  }

  // Extract pressed, with nothing known of the archive. The walk's end cannot be seen
  // from outside, so a FileList command is posted again and again: the main dialog
  // refuses commands while a walk runs, so the file list opens only once the walk is
  // over; the message boxes of the file list's own listing are not recorded. A
  // complete extraction ends the program instead.
  void Extract() {
    if (!process_) Start();
    DWORD since = GetTickCount();
    HWND main = nullptr;
    while (!(main = Observe(false))) {
      if (Ended()) return Finish();
      if (Expired(since)) throw Failure{"extract: no main dialog appeared"};
      Sleep(10);
    }
    HWND edit = GetDlgItem(main, IDC_FOLDER);
    PostMessageA(GetDlgItem(main, IDC_EXTRACT), BM_CLICK, 0, 0);
    since = GetTickCount();
    for (;;) {
      HWND shown = Observe(FileListDialog() != nullptr);
      if (shown && KindOf(shown) == DialogKind::kFileList) break;
      if (Ended()) return Finish();
      if (FileListDialog()) break;
      if (Expired(since)) throw Failure{"extract: the walk does not end"};
      PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_FILELIST, 0), 0);
      SyncWith(edit);
    }
    RecordSelected(GetDlgItem(main, IDC_ENTRIES));
    // Closes the file list (its listing may still run and refuse) and then the main dialog.
    since = GetTickCount();
    while (!Ended()) {
      Observe(true);
      HWND fileList = FileListDialog();
      PostMessageA(fileList ? fileList : main, WM_COMMAND, MAKEWPARAM(IDC_CANCEL, 0), 0);
      if (Expired(since)) throw Failure{"extract: the program does not end"};
      Sleep(20);
    }
    Finish();
  }

  void RecordSelected(HWND list) {
    int count = static_cast<int>(Ask(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      if (Ask(list, LB_GETSEL, i, 0) > 0) Record("selected " + Quote(ItemText(list, i)));
    }
  }

  // The program has ended: waits for what it started, records "run" if anything.
  void Finish() {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    DWORD since = GetTickCount();
    for (;;) {
      QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                sizeof accounting, nullptr);
      if (accounting.ActiveProcesses == 0 || Expired(since)) break;
      Sleep(20);
    }
    if (accounting.TotalProcesses > 1) Record("run");
  }

  std::string transcriptPath_;
  std::vector<std::string> replies_;
  size_t replyIndex_ = 0;
  std::string program_;
  std::string cwd_;
  std::string args_;
  std::map<std::string, std::string> environment_;
  bool lockFile_ = false;
  DWORD timeoutMs_ = 10000;
  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  LARGE_INTEGER started_ = {};
  HANDLE lock_ = INVALID_HANDLE_VALUE;
  std::vector<HANDLE> held_;
  std::set<HWND> seen_;
  std::map<DialogKind, HWND> current_;
  unsigned syncCount_ = 0;
};

}  // namespace

namespace {

int RunScript(const char* scriptPath, const char* transcriptPath) {
  std::ifstream script(scriptPath, std::ios::binary);
  if (!script) {
    std::fprintf(stderr, "qpdrive: cannot read %s\n", scriptPath);
    return 2;
  }
  Driver driver(transcriptPath);
  std::string line;
  int number = 0;
  try {
    while (std::getline(script, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#') continue;
      driver.Run(line);
    }
  } catch (const Failure& failure) {
    driver.Record("FAILED at line " + std::to_string(number) + " (" + line + "): " + failure.what);
    return 1;
  }
  return 0;
}

int RunBatch(const char* listPath) {
  std::ifstream list(listPath, std::ios::binary);
  if (!list) {
    std::fprintf(stderr, "qpdrive: cannot read %s\n", listPath);
    return 2;
  }
  int failed = 0;
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (RunScript(line.substr(0, tab).c_str(), line.substr(tab + 1).c_str()) != 0) ++failed;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool batch = argc == 3 && std::strcmp(argv[1], "--batch") == 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: qpdrive SCRIPT TRANSCRIPT | qpdrive --batch LIST\n");
    return 2;
  }
  // The first window of a Wine session starts the desktop process; have it started
  // here, outside the job of the program under test, where it would be counted.
  GetDesktopWindow();
  return batch ? RunBatch(argv[2]) : RunScript(argv[1], argv[2]);
}
