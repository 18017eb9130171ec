/*
 * Turns a password source into a usable password or a ToolError. ObtainPassword is the way in: a
 * named file goes through ReadPasswordFile and FirstLine, while an empty file name leads to
 * AskOnTerminal. Both routes reject a blank result, and buffers the code has finished with go
 * through Wipe. Failures travel as exceptions that carry the exit status, so a returned string is
 * a password that passed the blank check.
 */
#include "password.h"

#include <memory>

#include "exit_codes.h"
#include "paths.h"
#include "platform/platform.h"
#include "support/text.h"
#include "terminal.h"

namespace tovik::cli {
namespace {

// A password file is a small text file; anything longer is not one.
constexpr int64_t kMaxPasswordFile = 64 * 1024;

std::string ReadPasswordFile(const std::string& name) {
  std::string content;
  if (name == "-") {
    // An empty line returns true here and is refused later by the blank check in ObtainPassword.
    // Only a read that fails with nothing typed ends here, and the flag then tells an interrupt
    // from the end of input.
    if (!ReadAnswerLine(&content) && content.empty()) {
      if (Interrupted()) throw ToolError(kExitCanceled, "interrupted");
      throw ToolError(kExitUsage, "no password on standard input");
    }
    return content;
  }
  std::string error;
  std::unique_ptr<platform::File> file =
      platform::Current().OpenFile(ToEnginePath(name), platform::OpenMode::kRead, &error);
  if (!file) throw ToolError(kExitUsage, "cannot read the password file " + name + ": " + error);
  // Sized to the limit before reading, so the string does not grow in the loop and leave copies of
  // the password in released memory.
  content.resize(static_cast<size_t>(kMaxPasswordFile));
  int64_t total = 0;
  for (;;) {
    int64_t n = file->Read(&content[static_cast<size_t>(total)], kMaxPasswordFile - total);
    if (n < 0) {
      Wipe(&content);
      throw ToolError(kExitUsage, "cannot read the password file " + name);
    }
    if (n == 0) break;
    total += n;
    // With the buffer full, another round would ask Read for 0 bytes at the very end of the
    // string.
    if (total == kMaxPasswordFile) break;
  }
  file->Close();
  content.resize(static_cast<size_t>(total));
  return content;
}

std::string AskOnTerminal(const std::string& prompt) {
  std::string secret;
  switch (ReadSecret(prompt, &secret)) {
    case SecretStatus::kOk:
      return secret;
    case SecretStatus::kNoTerminal:
      throw ToolError(kExitUsage, "no terminal to ask for the password on; use --password-file FILE");
    case SecretStatus::kInterrupted:
      throw ToolError(kExitCanceled, "interrupted");
    // Leaves the switch for the throw below, which reports end of input as canceled rather than as
    // a usage error.
    case SecretStatus::kEnd:
      break;
  }
  throw ToolError(kExitCanceled, "no password given");
}

}  // namespace

void Wipe(std::string* text) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to a buffer that is
  // about to be released. The clear must come last, because size() drives the loop.
  volatile char* bytes = text->empty() ? nullptr : &(*text)[0];
  for (size_t i = 0; i < text->size(); ++i) bytes[i] = 0;
  text->clear();
}

std::string FirstLine(const std::string& content) {
  // Without a line end, find_first_of gives npos and substr returns the whole text; "pw\r\nnote"
  // gives "pw".
  size_t end = content.find_first_of("\r\n");
  return content.substr(0, end);
}

std::string ObtainPassword(const PasswordSource& source, bool confirm) {
  std::string password;
  if (!source.file.empty()) {
    std::string content = ReadPasswordFile(source.file);
    password = FirstLine(content);
    Wipe(&content);
    if (IsBlank(password)) {
      Wipe(&password);
      throw ToolError(kExitUsage, "the password file " + source.file + " holds no password on its first line");
    }
    return password;
  }
  password = AskOnTerminal("Password: ");
  if (IsBlank(password)) {
    Wipe(&password);
    throw ToolError(kExitUsage, "the password is empty");
  }
  if (confirm) {
    std::string again = AskOnTerminal("Verify password: ");
    // Compared before the wipe, since Wipe also empties the string.
    bool same = again == password;
    Wipe(&again);
    if (!same) {
      Wipe(&password);
      throw ToolError(kExitUsage, "the two passwords differ");
    }
  }
  return password;
}

}  // namespace tovik::cli
