// Names of the stub's resources, identifiers of the dialog templates' controls and
// the results of the dialogs, shared by quillpack.rc and the dialog procedures.
// Plain macros, so that the resource compiler reads them too.
#pragma once

// Dialog templates and the icon, by name: bare words for the resource compiler
// (which stores names in capitals, so they are given so), and as text through
// RESOURCE_NAME for the code, e.g. RESOURCE_NAME(IDD_MAIN) is "MAINDIALOG".
#define IDD_MAIN MAINDIALOG
#define IDD_FILELIST FILELIST
#define IDD_PASSWORD PASSWD
#define IDI_PROGRAM QUILLPACK
// The string that, when a distributor gave one, stands for the caption of every
// message box (the dialogs carry it in their templates).
#define IDS_TITLE 1
#define RESOURCE_NAME(name) RESOURCE_NAME_TEXT(name)
#define RESOURCE_NAME_TEXT(name) #name

// Results of the dialogs, as they end. The main dialog and the file list end with
// RESULT_EXTRACTED once every selected entry is extracted and the run command has
// been started; the main dialog ends with RESULT_EXTRACTED_IN_FILELIST when its file
// list did so. The password prompt only ends by taking the password.
#define RESULT_EXTRACTED 1
#define RESULT_CANCELLED 2
#define RESULT_EXTRACTED_IN_FILELIST 3
#define RESULT_PASSWORD_TAKEN 1

// The default push button (Extract, or OK in the password prompt) and Cancel;
// the dialog manager also sends these for Enter, Esc and the close box.
#define IDC_EXTRACT 1
#define IDC_OK 1
#define IDC_CANCEL 2
// Main dialog.
#define IDC_FILELIST 3
#define IDC_FOLDER 101
#define IDC_OVERWRITE 501
#define IDC_BROWSE 775
#define IDC_INTRO 901
#define IDC_HINT_EXTRACT 701
#define IDC_HINT_FILELIST 702
// Main dialog and file list: the entry list whose selection is the work list of an
// extraction, and a second one filled only when the file list is turned off.
#define IDC_ENTRIES 301
#define IDC_ENTRIES_SPARE 302
// Password prompt.
#define IDC_PASSWORD 101
// Static texts the program never addresses.
#define IDC_UNUSED (-1)
