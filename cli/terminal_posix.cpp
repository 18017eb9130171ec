// Terminal services on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "terminal.h"

namespace tovik::cli {
namespace {

constexpr size_t kMaxSecret = 4096;

volatile sig_atomic_t g_interrupted = 0;
bool g_handler_installed = false;

// The terminal state to put back if the process is ended while echo is off.
// Only written outside the handler, with the handler reading it; tcsetattr
// may be called from a signal handler.
volatile sig_atomic_t g_restore_fd = -1;
struct termios g_restore_state;

void OnInterrupt(int signal_number) {
  if (g_interrupted) {
    // Second press: leave at once, with the terminal as it was.
    if (g_restore_fd >= 0) tcsetattr(g_restore_fd, TCSANOW, &g_restore_state);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  g_interrupted = 1;
}

int FdOf(StdStream stream) {
  switch (stream) {
    case StdStream::kIn:
      return STDIN_FILENO;
    case StdStream::kOut:
      return STDOUT_FILENO;
    case StdStream::kErr:
      break;
  }
  return STDERR_FILENO;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

bool IsTerminal(StdStream stream) { return ::isatty(FdOf(stream)) == 1; }

int TerminalWidth() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void InstallInterruptHandler() {
  if (g_handler_installed) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns EINTR
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  g_handler_installed = true;
}

bool Interrupted() { return g_interrupted != 0; }

SecretStatus ReadSecret(const std::string& prompt, std::string* secret) {
  secret->clear();
  // The controlling terminal, so that a password is never read from (or its
  // prompt written to) a redirected stream.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SecretStatus::kNoTerminal;
  struct termios saved {};
  if (::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return SecretStatus::kNoTerminal;
  }
  InstallInterruptHandler();
  g_restore_state = saved;
  g_restore_fd = fd;
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  quiet.c_lflag |= ICANON;
  ::tcsetattr(fd, TCSAFLUSH, &quiet);
  WriteAll(fd, prompt);

  // Reserved once so that the text is never copied by a reallocation and
  // only this buffer has to be wiped later.
  secret->reserve(kMaxSecret);
  SecretStatus status = SecretStatus::kEnd;
  for (;;) {
    if (g_interrupted) {
      status = SecretStatus::kInterrupted;
      break;
    }
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      status = SecretStatus::kOk;
      break;
    }
    if (c != '\r' && secret->size() < kMaxSecret) secret->push_back(c);
  }

  ::tcsetattr(fd, TCSAFLUSH, &saved);
  g_restore_fd = -1;
  WriteAll(fd, "\n");  // the line end the user typed was not echoed
  ::close(fd);
  if (status != SecretStatus::kOk) {
    for (char& c : *secret) c = 0;
    secret->clear();
  }
  return status;
}

bool ReadAnswerLine(std::string* line) {
  line->clear();
  for (;;) {
    if (g_interrupted) return false;
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    if (c != '\r') line->push_back(c);
  }
}

}  // namespace tovik::cli
