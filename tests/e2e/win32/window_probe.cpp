/*
 * Inspects another process's windows from outside and turns what its dialogs show into transcript
 * lines. EnumWindows with CollectDialog picks top-level windows by process id, visibility and
 * class. KindOf sorts a dialog by the control IDs it holds, and Describe hands it to a formatter
 * for that kind, which reads texts and list states through Ask, TextOf and ItemText. Each message
 * uses SendMessageTimeout with kAnswerTimeoutMs, so a stub that does not answer yields -1 or "<no
 * answer>" instead of blocking. Texts are fetched as UTF-16 and stored as UTF-8.
 */
#include "window_probe.h"

#include <cstdio>

#include "resources/resource_ids.h"

std::string ClassOf(HWND window) {
  // Zeroed so that a failed call returns an empty name, and a longer class name is cut to 63
  // characters.
  char name[64] = {0};
  GetClassNameA(window, name, sizeof name);
  return name;
}

namespace {

// This is the limit for one message, so TextOf, which sends two, can wait up to twice this long.
const UINT kAnswerTimeoutMs = 5000;

// The identifier the system's message box gives its static texts.
const int kStaticId = 0xFFFF;

const char kMainCaption[] = "Quillpack 2.0 SFX";
const char kPasswordCaption[] = "Quillpack SFX";

// Context for CollectDialog. With both flags false it keeps only visible #32770 windows; hiddenToo
// also keeps hidden ones, and anyClass drops the class test.
struct ProcessWindows {
  DWORD processId;
  std::vector<HWND> found;
  bool hiddenToo = false;
  bool anyClass = false;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
  auto* windows = reinterpret_cast<ProcessWindows*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == windows->processId && (windows->hiddenToo || IsWindowVisible(window)) &&
      (windows->anyClass || ClassOf(window) == "#32770")) {
    windows->found.push_back(window);
  }
  // Always TRUE, so every top-level window of the desktop is checked.
  return TRUE;
}

BOOL CALLBACK FindTreeView(HWND window, LPARAM context) {
  if (ClassOf(window) == "SysTreeView32") {
    *reinterpret_cast<bool*>(context) = true;
    // FALSE ends the walk at the first tree view. EnumChildWindows also visits nested children, so
    // a tree view inside a child panel counts too.
    return FALSE;
  }
  return TRUE;
}

const char* Shown(HWND control) { return control && IsWindowVisible(control) ? "shown" : "hidden"; }

// Gives -1 both for a missing list and for one that times out, so ListItems then loops zero times
// and yields an empty string.
int ItemCount(HWND list) { return list ? static_cast<int>(Ask(list, LB_GETCOUNT, 0, 0)) : -1; }

// "+name" for a selected item, "-name" for one that is not, in list order.
std::string ListItems(HWND list) {
  std::string items;
  int count = ItemCount(list);
  for (int i = 0; i < count; ++i) {
    if (!items.empty()) items += ' ';
    // A -1 from a timed-out LB_GETSEL counts as unselected. Two items with only the first selected
    // read "+a.txt -b.txt".
    items += (Ask(list, LB_GETSEL, i, 0) > 0 ? "+" : "-") + ItemText(list, i);
  }
  return items;
}

std::string DescribeMain(HWND dialog) {
  HWND box = GetDlgItem(dialog, IDC_OVERWRITE);
  const char* overwrite = "absent";
  if (box) overwrite = Ask(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked";
  char line[2048];
  std::snprintf(
      line, sizeof line, "main folder=%s intro=%s overwrite=%s filelist=%s hint=%s lists=%d/%d",
      Quote(TextOf(GetDlgItem(dialog, IDC_FOLDER))).c_str(),
      Quote(TextOf(GetDlgItem(dialog, IDC_INTRO))).c_str(), overwrite,
      Shown(GetDlgItem(dialog, IDC_FILELIST)), Shown(GetDlgItem(dialog, IDC_HINT_FILELIST)),
      ItemCount(GetDlgItem(dialog, IDC_ENTRIES)), ItemCount(GetDlgItem(dialog, IDC_ENTRIES_SPARE)));
  return line;
}

std::string DescribeFileList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_ENTRIES);
  HWND second = GetDlgItem(dialog, IDC_ENTRIES_SPARE);
  std::string line = "filelist";
  // Only the first list is ever meant to be seen, and the second stays empty.
  if (!IsWindowVisible(list)) line += " list301=hidden";
  // The second list is reported only if it is shown or holds items, for example "
  // list302=shown/0".
  if (second && (IsWindowVisible(second) || ItemCount(second) != 0)) {
    line += " list302=" + std::string(Shown(second)) + "/" + std::to_string(ItemCount(second));
  }
  std::string items = ListItems(list);
  return line + (items.empty() ? " (empty)" : " " + items);
}

std::string DescribePassword(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_PASSWORD);
  LONG style = GetWindowLongA(edit, GWL_STYLE);
  // Both the ES_PASSWORD style and a nonzero password character are needed for "yes".
  bool masked = (style & ES_PASSWORD) && Ask(edit, EM_GETPASSWORDCHAR, 0, 0) != 0;
  return std::string("password masked=") + (masked ? "yes" : "no") + " text=" + Quote(TextOf(edit));
}

}  // namespace

std::string ItemText(HWND list, int index) {
  // Across processes Wine hands list items over as UTF-16 whatever the caller's
  // character set: ask for them so, and convert.
  LRESULT length = Ask(list, LB_GETTEXTLEN, index, 0);
  // -1 covers both a timeout and LB_ERR for a bad index.
  if (length < 0) return "<no answer>";
  // One extra unit for the terminator that LB_GETTEXT writes.
  std::wstring wide(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&wide[0]), SMTO_NORMAL,
                           kAnswerTimeoutMs, &copied)) {
    return "<no answer>";
  }
  // copied is the character count without the terminator.
  wide.resize(copied);
  return Utf8FromWide(wide);
}

const char* KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::kMain:
      return "main";
    case DialogKind::kFileList:
      return "filelist";
    case DialogKind::kPassword:
      return "password";
    case DialogKind::kMessage:
      return "message";
    case DialogKind::kBrowse:
      return "browse";
    case DialogKind::kOther:
      return "other";
  }
  // Reached only for a value outside the enumerators.
  return "other";
}

bool ParseKind(const std::string& name, DialogKind* kind) {
  // kOther is left out, so "other" does not parse.
  const DialogKind kinds[] = {DialogKind::kMain, DialogKind::kFileList, DialogKind::kPassword,
                              DialogKind::kMessage, DialogKind::kBrowse};
  for (DialogKind k : kinds) {
    if (name == KindName(k)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

std::vector<HWND> VisibleDialogs(DWORD processId) {
  // The flags keep their default false, so this returns visible dialogs only.
  ProcessWindows windows{processId, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&windows));
  return windows.found;
}

std::vector<HWND> VisibleWindows(DWORD processId) {
  ProcessWindows windows{processId, {}, false, true};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&windows));
  return windows.found;
}

std::vector<HWND> AllDialogs(DWORD processId) {
  ProcessWindows windows{processId, {}, true};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&windows));
  return windows.found;
}

DialogKind KindOf(HWND dialog) {
  // The order matters. A main dialog also holds IDC_ENTRIES, since DescribeMain counts it, so
  // testing entries first would call it a file list. The message static ID is tested last.
  if (GetDlgItem(dialog, IDC_INTRO)) return DialogKind::kMain;
  if (GetDlgItem(dialog, IDC_ENTRIES)) return DialogKind::kFileList;
  if (GetDlgItem(dialog, IDC_PASSWORD)) return DialogKind::kPassword;
  bool tree = false;
  EnumChildWindows(dialog, FindTreeView, reinterpret_cast<LPARAM>(&tree));
  if (tree) return DialogKind::kBrowse;
  if (GetDlgItem(dialog, kStaticId)) return DialogKind::kMessage;
  return DialogKind::kOther;
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* answered) {
  DWORD_PTR result = 0;
  LRESULT ok =
      SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs, &result);
  if (answered) *answered = ok != 0;
  // A message whose real answer is -1 looks the same as a timeout; pass answered to tell the two
  // apart.
  return ok ? static_cast<LRESULT>(result) : -1;
}

// Texts travel as UTF-16 and are written to the transcript in UTF-8, whatever
// code page the stub or the driver runs in: the transcript shows the characters
// the user sees.
std::string Utf8FromWide(const std::wstring& wide) {
  // Four bytes per UTF-16 unit is more than any encoding needs. The length is passed explicitly,
  // so no terminator is written, and a failure leaves the string empty.
  std::string text(wide.size() * 4 + 1, '\0');
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0],
                                  static_cast<int>(text.size()), nullptr, nullptr);
  text.resize(bytes > 0 ? bytes : 0);
  return text;
}

std::wstring WideFromUtf8(const std::string& text) {
  // With -1 the count includes the terminator, so the returned string holds a trailing L'\0' in
  // its size. Empty input gives one unit.
  int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units > 0 ? units : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
  return wide;
}

std::string TextOf(HWND window) {
  if (!window) return "<no control>";
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs,
                           &length)) {
    return "<no answer>";
  }
  // The buffer size passed below includes room for the terminator.
  std::wstring wide(length + 1, L'\0');
  DWORD_PTR copied = 0;
  // This call's result is not checked. If it times out, copied stays 0 and the text comes back
  // empty.
  SendMessageTimeoutW(window, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(&wide[0]),
                      SMTO_NORMAL, kAnswerTimeoutMs, &copied);
  wide.resize(copied);
  return Utf8FromWide(wide);
}

bool SetTextOf(HWND window, const std::string& text) {
  std::wstring wide = WideFromUtf8(text);
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                             SMTO_NORMAL, kAnswerTimeoutMs, &result) != 0;
}

std::string Describe(HWND dialog, DialogKind kind) {
  std::string caption = TextOf(dialog);
  std::string line;
  // Main and file-list dialogs share the main caption. Kinds without an expected caption always
  // print theirs.
  const char* expectedCaption = kMainCaption;
  switch (kind) {
    case DialogKind::kMain:
      line = DescribeMain(dialog);
      break;
    case DialogKind::kFileList:
      line = DescribeFileList(dialog);
      break;
    case DialogKind::kPassword:
      line = DescribePassword(dialog);
      expectedCaption = kPasswordCaption;
      break;
    default:
      line = KindName(kind);
      expectedCaption = nullptr;
      break;
  }
  // The caption is part of what is checked, but shown only when it is off.
  if (!expectedCaption || caption != expectedCaption) line += " caption=" + Quote(caption);
  return line;
}

std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  // Read as unsigned so UTF-8 bytes of 0x80 and above pass through unchanged and only bytes below
  // 0x20 are escaped; a tab becomes \x09.
  for (unsigned char c : text) {
    if (c == '"') {
      quoted += "\\\"";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}
