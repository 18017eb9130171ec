// Terminal services on Windows: the console.
#include <windows.h>

#include "terminal.h"

namespace tovik::cli {
namespace {

// Bytes beyond this are read and dropped, up to the end of the line.
constexpr size_t kMaxSecret = 4096;

// Set by the control handler, which Windows runs on a thread of its own, and polled by the reading
// loops.
volatile LONG g_interrupted = 0;
bool g_handler_installed = false;

// The console input mode to put back if the process is ended while echo is
// off.
HANDLE volatile g_restore_handle = INVALID_HANDLE_VALUE;
// Meaningful only while g_restore_handle is valid; ReadSecret therefore stores the mode first and
// the handle second.
DWORD g_restore_mode = 0;

BOOL WINAPI OnControl(DWORD type) {
  // Close, logoff and shutdown events are passed on to the next handler.
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  // The exchange sets the flag and returns its old value in one step: 0 on the first press, which
  // is then swallowed with TRUE, and 1 on later ones.
  if (InterlockedExchange(&g_interrupted, 1) != 0) {
    // Second press: let the default handler end the process, with the
    // console as it was.
    if (g_restore_handle != INVALID_HANDLE_VALUE) SetConsoleMode(g_restore_handle, g_restore_mode);
    return FALSE;
  }
  return TRUE;
}

DWORD StdHandleOf(StdStream stream) {
  switch (stream) {
    case StdStream::kIn:
      return STD_INPUT_HANDLE;
    case StdStream::kOut:
      return STD_OUTPUT_HANDLE;
    case StdStream::kErr:
      break;
  }
  return STD_ERROR_HANDLE;
}

void WriteConsoleText(HANDLE out, const std::string& text) {
  DWORD written = 0;
  WriteConsoleA(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

bool IsTerminal(StdStream stream) {
  HANDLE handle = GetStdHandle(StdHandleOf(stream));
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, so a stream redirected to a file or pipe
  // gives false. The handle is null when the process has no such stream.
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

int TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    // Both window edges are inclusive: columns 0 to 119 make a width of 120. The window is
    // measured, not the screen buffer, which can be wider.
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return 80;
}

void InstallInterruptHandler() {
  // Session's constructor and ReadSecret both call this; the flag keeps OnControl from being
  // registered twice.
  if (g_handler_installed) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
  g_handler_installed = true;
}

bool Interrupted() { return g_interrupted != 0; }

SecretStatus ReadSecret(const std::string& prompt, std::string* secret) {
  secret->clear();
  // The console itself, so that a password is never read from (or its
  // prompt written to) a redirected stream.
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return SecretStatus::kNoTerminal;
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD saved = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &saved)) {
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    CloseHandle(in);
    return SecretStatus::kNoTerminal;
  }
  InstallInterruptHandler();
  g_restore_mode = saved;
  g_restore_handle = in;
  // Processed input makes Ctrl-C reach OnControl instead of arriving as a character, and line
  // input lets the user correct the text with backspace before Enter.
  SetConsoleMode(in, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                         ENABLE_PROCESSED_INPUT);
  WriteConsoleText(out, prompt);

  // Room for the longest secret up front: push_back then never reallocates, so no stray copy
  // escapes the wipe at the end.
  secret->reserve(kMaxSecret);
  SecretStatus status = SecretStatus::kEnd;
  for (;;) {
    if (g_interrupted) {
      status = SecretStatus::kInterrupted;
      break;
    }
    char c = 0;
    DWORD n = 0;
    if (!ReadConsoleA(in, &c, 1, &n, nullptr)) break;
    // Ctrl-C can end the read successfully with no characters; the flag tells that from an
    // ordinary end of input.
    if (n == 0) {
      if (g_interrupted) status = SecretStatus::kInterrupted;
      break;
    }
    if (c == '\n') {
      status = SecretStatus::kOk;
      break;
    }
    // Applies anywhere in the line: status stays kEnd, so text already typed before it is wiped
    // below.
    if (c == 26) break;  // Ctrl-Z: end of input
    // Enter arrives as "\r\n" in line mode, so the "\r" is skipped and the "\n" ends the loop.
    if (c != '\r' && secret->size() < kMaxSecret) secret->push_back(c);
  }

  // The mode goes back before the handle is cleared, so a second press between the two steps still
  // finds what it needs to restore the console.
  SetConsoleMode(in, saved);
  g_restore_handle = INVALID_HANDLE_VALUE;
  WriteConsoleText(out, "\r\n");
  CloseHandle(out);
  CloseHandle(in);
  if (status != SecretStatus::kOk) {
    // SecureZeroMemory is not optimized away as a plain memset before clear() could be. For an
    // empty secret the length is 0 and nothing is written.
    SecureZeroMemory(&(*secret)[0], secret->size());
    secret->clear();
  }
  return status;
}

bool ReadAnswerLine(std::string* line) {
  line->clear();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    if (g_interrupted) return false;
    char c = 0;
    DWORD n = 0;
    // ReadFile also works on pipes and files. A last line without a line end still counts: "yes"
    // followed by end of input returns true, and the next call returns false.
    if (!ReadFile(in, &c, 1, &n, nullptr) || n == 0) return !g_interrupted && !line->empty();
    if (c == '\n') return true;
    if (c != '\r') line->push_back(c);
  }
}

}  // namespace tovik::cli
