// Tovik.dll as a foreign host program uses it: loaded with LoadLibraryA,
// every function fetched with GetProcAddress and called with the stdcall
// convention through a hand-made call frame, so a convention mismatch shows
// up as a moved stack pointer instead of passing unnoticed.
//
//   dll_host_test [path of Tovik.dll]
//
// Prints one line per failed check and "N passed, M failed"; exits 0 when
// nothing failed, 1 otherwise (Wine passes on only the low 8 bits of an exit
// code, and a crash there gives 3 or 5).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("failed: %s\n", what.c_str());
  }
}

// The call frame, in static storage so that the assembly below can reach it
// with absolute addresses while the stack pointer is its own.
struct Frame {
  void* function;
  const uint32_t* args;
  uint32_t count;
  uint32_t misalign;       // bytes taken off a 16-aligned ESP before the pushes
  uint32_t saved_esp;
  uint32_t reference_esp;  // ESP before the arguments were pushed
  uint32_t after_esp;      // ESP after the call returned
  uint32_t result;         // EAX
  uint32_t ebx, esi, edi;  // callee-saved registers after the call
};
Frame frame;

constexpr uint32_t kEbx = 0x1BADB002u, kEsi = 0x5EED5EEDu, kEdi = 0x0DDBA11u;

struct CallResult {
  int32_t esp_delta;  // 0 when the callee removed its arguments (stdcall)
  bool registers_kept;
  uint32_t eax;
};

// Pushes `args` right to left onto a stack whose alignment at the call is
// `alignment` (0, 4, 8 or 12 bytes past a multiple of 16), calls, and
// reports how far ESP moved and whether EBX, ESI and EDI survived.
CallResult CallStdcall(void* function, const std::vector<uint32_t>& args, uint32_t alignment) {
  frame = Frame{};
  frame.function = function;
  frame.args = args.data();
  frame.count = static_cast<uint32_t>(args.size());
  frame.misalign = (16u - (alignment + 4u * frame.count) % 16u) % 16u;
  __asm__ volatile(
      "movl %%esp, %[saved]\n\t"
      "andl $-16, %%esp\n\t"
      "subl %[misalign], %%esp\n\t"
      "movl %%esp, %[reference]\n\t"
      "movl %[count], %%ecx\n\t"
      "movl %[args], %%edx\n"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "movl %[function], %%eax\n\t"
      "movl $0x1BADB002, %%ebx\n\t"
      "movl $0x5EED5EED, %%esi\n\t"
      "movl $0x0DDBA11, %%edi\n\t"
      "call *%%eax\n\t"
      "movl %%eax, %[result]\n\t"
      "movl %%esp, %[after]\n\t"
      "movl %%ebx, %[ebx]\n\t"
      "movl %%esi, %[esi]\n\t"
      "movl %%edi, %[edi]\n\t"
      "movl %[saved], %%esp"
      : [saved] "=m"(frame.saved_esp), [reference] "=m"(frame.reference_esp), [after] "=m"(frame.after_esp),
        [result] "=m"(frame.result), [ebx] "=m"(frame.ebx), [esi] "=m"(frame.esi), [edi] "=m"(frame.edi)
      : [misalign] "m"(frame.misalign), [count] "m"(frame.count), [args] "m"(frame.args),
        [function] "m"(frame.function)
      : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
  CallResult r;
  r.esp_delta = static_cast<int32_t>(frame.after_esp - frame.reference_esp);
  r.registers_kept = frame.ebx == kEbx && frame.esi == kEsi && frame.edi == kEdi;
  r.eax = frame.result;
  return r;
}

uint32_t Arg(const char* text) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)); }

// A Boolean argument with junk in the three upper bytes of its stack slot:
// the callee may look at the low byte only.
uint32_t BoolArg(uint8_t value) { return 0xFFFFFF00u | value; }

// Calls at every stack alignment a host might use and checks the
// convention each time; answers the result byte of the last call.
int CallAllAlignments(FARPROC function, const std::vector<uint32_t>& args, const std::string& what,
                      uint32_t* eax = nullptr) {
  int result = -1;
  for (uint32_t alignment = 0; alignment < 16; alignment += 4) {
    const CallResult r = CallStdcall(reinterpret_cast<void*>(function), args, alignment);
    const std::string where = what + " (ESP " + std::to_string(alignment) + " past 16)";
    Check(r.esp_delta == 0, where + ": callee left " + std::to_string(-r.esp_delta) + " bytes on the stack");
    Check(r.registers_kept, where + ": EBX, ESI or EDI changed");
    if (eax) *eax = r.eax;
    result = static_cast<int>(r.eax & 0xFF);
  }
  return result;
}

struct Export {
  const char* name;
  int ordinal;
  int arguments;
};
const Export kExports[] = {
    {"Get_Website", 1, 0}, {"Get_Version", 2, 0}, {"Get_Author", 3, 0},
    {"Get_Software", 4, 0}, {"UnZipTo", 5, 4},    {"ZipTo", 6, 5},
};

void CheckExportTable(HMODULE dll) {
  for (const Export& e : kExports) {
    const FARPROC by_name = ::GetProcAddress(dll, e.name);
    const FARPROC by_ordinal = ::GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal));
    Check(by_name != nullptr, std::string(e.name) + " is exported by name");
    Check(by_name == by_ordinal, std::string(e.name) + " is ordinal " + std::to_string(e.ordinal));
    const std::string decorated = std::string(e.name) + "@" + std::to_string(4 * e.arguments);
    Check(::GetProcAddress(dll, decorated.c_str()) == nullptr, decorated + " is not exported");
    Check(::GetProcAddress(dll, ("_" + decorated).c_str()) == nullptr, "_" + decorated + " is not exported");
  }
  Check(::GetProcAddress(dll, MAKEINTRESOURCEA(7)) == nullptr, "there is no ordinal 7");
}

void CheckIdentification(HMODULE dll) {
  struct {
    const char* name;
    const char* expected;  // null: checked below
  } const kStrings[] = {
      {"Get_Software", "Tovik DLL Enterprise Edition"},
      {"Get_Author", "Orvandel"},
      {"Get_Version", "2.0 ( build 20080614 )"},
      {"Get_Website", nullptr},
  };
  for (const auto& s : kStrings) {
    uint32_t eax = 0;
    CallAllAlignments(::GetProcAddress(dll, s.name), {}, s.name, &eax);
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(eax));
    if (!text) {
      Check(false, std::string(s.name) + " returned null");
      continue;
    }
    if (s.expected) {
      Check(std::strcmp(text, s.expected) == 0, std::string(s.name) + " returned \"" + text + "\"");
    } else {
      const std::string url = text;
      const bool web = (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) &&
                       url.find('.') != std::string::npos && url.find(' ') == std::string::npos;
      Check(web, std::string(s.name) + " returned \"" + url + "\", not a web address");
    }
    // The pointer stays valid and equal while the library is loaded.
    const CallResult again = CallStdcall(reinterpret_cast<void*>(::GetProcAddress(dll, s.name)), {}, 0);
    Check(again.eax == eax, std::string(s.name) + " returns the same string each time");
  }
}

// Calls that must answer false and touch nothing: null pointers, names of
// files that do not exist. Each runs at every alignment, with the Boolean
// in a slot full of junk.
void CheckRefusals(HMODULE dll, const std::string& work) {
  const FARPROC zip = ::GetProcAddress(dll, "ZipTo");
  const FARPROC unzip = ::GetProcAddress(dll, "UnZipTo");
  const std::string missing = work + "\\no such file.txt";
  const std::string missing_archive = work + "\\no such archive.zip";
  const std::string archive = work + "\\refused.zip";
  const std::string dest = work + "\\refused-out";
  const std::string with_empty_pieces = "||" + missing + "|";
  const std::string not_an_archive = work + "\\text.zip";
  const HANDLE text = ::CreateFileA(not_an_archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  Check(text != INVALID_HANDLE_VALUE && ::WriteFile(text, "just text\r\n", 11, &written, nullptr) &&
            ::CloseHandle(text),
        "a text file named like an archive");
  struct ZipCase {
    const char* what;
    const char* files;
    const char* archive;
    uint8_t with_paths;
  } const kZipCases[] = {
      {"ZipTo with every pointer null", nullptr, nullptr, 1},
      {"ZipTo with null files", nullptr, archive.c_str(), 1},
      {"ZipTo with a null archive", missing.c_str(), nullptr, 0},
      {"ZipTo of a missing file", missing.c_str(), archive.c_str(), 1},
      {"ZipTo of missing files and empty pieces", with_empty_pieces.c_str(), archive.c_str(), 0},
  };
  for (const ZipCase& c : kZipCases) {
    const int result = CallAllAlignments(zip, {Arg(c.files), Arg(c.archive), BoolArg(c.with_paths), 0, 0}, c.what);
    Check(result == 0, std::string(c.what) + " answered " + std::to_string(result) + ", want 0");
  }
  struct UnZipCase {
    const char* what;
    const char* archive;
    const char* dest;
  } const kUnZipCases[] = {
      {"UnZipTo with every pointer null", nullptr, nullptr},
      {"UnZipTo of a null archive", nullptr, dest.c_str()},
      {"UnZipTo into a null folder", missing_archive.c_str(), nullptr},
      {"UnZipTo of a missing archive", missing_archive.c_str(), dest.c_str()},
      {"UnZipTo of a file that is not an archive", not_an_archive.c_str(), dest.c_str()},
      {"UnZipTo into an empty folder name", not_an_archive.c_str(), ""},
  };
  for (const UnZipCase& c : kUnZipCases) {
    const int result = CallAllAlignments(unzip, {Arg(c.archive), Arg(c.dest), BoolArg(1), 0}, c.what);
    Check(result == 0, std::string(c.what) + " answered " + std::to_string(result) + ", want 0");
  }
  Check(::GetFileAttributesA(missing.c_str()) == INVALID_FILE_ATTRIBUTES, "no file appeared for a missing name");
}

// --- Files and archives, read the way a host would -------------------------

bool WriteBytes(const std::string& path, const std::string& bytes) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return ::CloseHandle(file) && ok;
}

// The whole file, or "<missing>".
std::string ReadBytes(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::CloseHandle(file);
  return bytes;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SetUnixTime(const std::string& path, int64_t unix_time) {
  const HANDLE file =
      ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const uint64_t ticks = static_cast<uint64_t>(unix_time + 11644473600) * 10000000u;  // 100 ns since 1601
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(ticks);
  written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const bool ok = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
  return ::CloseHandle(file) && ok;
}

uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

struct Stored {
  std::string name;
  uint32_t flags = 0;
  uint32_t dos_date = 0;  // high word of the packed DOS value
  uint32_t dos_time = 0;
};

// The central directory of an archive: the end record (22 bytes, signature
// 0x06054B50; entry count at +10, directory offset at +16), then 46-byte
// central headers (signature 0x02014B50; flags +8, time +12, date +14, name
// length +28, extra +30, comment +32, name at +46). Null when unreadable.
bool ListArchive(const std::string& path, std::vector<Stored>* entries) {
  entries->clear();
  const std::string b = ReadBytes(path);
  if (b.size() < 22 || b == "<missing>") return false;
  size_t end = b.size() - 22;
  while (U32(b, end) != 0x06054B50u) {
    if (end == 0 || b.size() - end > 22 + 65535) return false;
    --end;
  }
  const uint32_t count = U16(b, end + 10);
  size_t at = U32(b, end + 16);
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 46 > b.size() || U32(b, at) != 0x02014B50u) return false;
    Stored e;
    e.flags = U16(b, at + 8);
    e.dos_time = U16(b, at + 12);
    e.dos_date = U16(b, at + 14);
    const uint32_t name = U16(b, at + 28), extra = U16(b, at + 30), comment = U16(b, at + 32);
    if (at + 46 + name > b.size()) return false;
    e.name = b.substr(at + 46, name);
    entries->push_back(e);
    at += 46 + name + extra + comment;
  }
  return true;
}

std::string Names(const std::vector<Stored>& entries) {
  std::vector<std::string> names;
  for (const Stored& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : " ") + n;
  return joined;
}

std::string Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "entry ", "deflate ", "window ", "the ", "of ", "data\r\n"};
  std::string text;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 7];
  }
  text.resize(size);
  return text;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

int alignment_turn = 0;

// One call of a working export, checked for the convention; the stack
// alignment changes from call to call.
int CallOnce(FARPROC function, const std::vector<uint32_t>& args, const std::string& what) {
  const uint32_t alignment = 4u * static_cast<uint32_t>(alignment_turn++ % 4);
  const CallResult r = CallStdcall(reinterpret_cast<void*>(function), args, alignment);
  Check(r.esp_delta == 0 && r.registers_kept, what + ": calling convention");
  return static_cast<int>(r.eax & 0xFF);
}

int ZipTo(HMODULE dll, const std::string& files, const std::string& archive, uint8_t with_paths,
          const std::string& root, const std::string& password) {
  return CallOnce(::GetProcAddress(dll, "ZipTo"),
                  {Arg(files.c_str()), Arg(archive.c_str()), BoolArg(with_paths), Arg(root.c_str()),
                   Arg(password.c_str())},
                  "ZipTo(" + files + ")");
}

int UnZipTo(HMODULE dll, const std::string& archive, const std::string& dest, uint8_t with_paths,
            const std::string& password) {
  return CallOnce(::GetProcAddress(dll, "UnZipTo"),
                  {Arg(archive.c_str()), Arg(dest.c_str()), BoolArg(with_paths), Arg(password.c_str())},
                  "UnZipTo(" + dest + ")");
}

// Archives made and unpacked through the exports: what goes in, under which
// names, and what comes out.
void CheckRoundTrips(HMODULE dll, const std::string& work) {
  const std::string src = work + "\\src";
  const std::string alpha = "alpha\r\n", text = Text(20000, 7), noise = Noise(5000, 3), old = "from 1975";
  Check(::CreateDirectoryA(src.c_str(), nullptr) && ::CreateDirectoryA((src + "\\sub").c_str(), nullptr) &&
            WriteBytes(src + "\\a.txt", alpha) && WriteBytes(src + "\\sub\\b.txt", text) &&
            WriteBytes(src + "\\c.dat", noise) && WriteBytes(src + "\\old.txt", old) &&
            SetUnixTime(src + "\\old.txt", 172065600),  // 1975-06-15
        "source files");
  // The stored form of a folder without its drive: "users/root/Temp/x/src/".
  std::string full = src.substr(src.find('\\') + 1) + "\\";
  for (char& c : full)
    if (c == '\\') c = '/';
  std::string slashed = src;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const std::string archive = work + "\\made.zip";
  ::SetCurrentDirectoryA(work.c_str());

  struct ZipCase {
    std::string what, files;
    uint8_t with_paths;
    std::string root, names;  // names sorted, space-separated
  } const kZipCases[] = {
      {"a relative list", "src\\a.txt|src\\c.dat", 0, "", "a.txt c.dat"},
      {"a wildcard without paths", src + "\\*.txt", 0, "", "a.txt old.txt"},
      {"a wildcard with paths below rootDir", src + "\\*.txt", 1, src, "a.txt old.txt sub/b.txt"},
      {"forward slashes", slashed + "/*.txt", 1, slashed + "/", "a.txt old.txt sub/b.txt"},
      {"withPaths 255 ignores rootDir", src + "\\*.txt", 255, src,
       full + "a.txt " + full + "old.txt " + full + "sub/b.txt"},
      {"a rootDir that does not exist", src + "\\*.txt", 1, work + "\\missing",
       full + "a.txt " + full + "old.txt " + full + "sub/b.txt"},
      {"empty pieces and missing files", src + "\\a.txt||" + work + "\\nothing.txt|" + src + "\\c.dat|", 0, "",
       "a.txt c.dat"},
      // "C:src\a.txt": relative to the current folder of drive C:, which is `work`.
      {"a drive-relative list", src.substr(0, 2) + "src\\a.txt|" + src + "\\sub\\b.txt", 0, "", "a.txt b.txt"},
  };
  for (const ZipCase& c : kZipCases) {
    Check(ZipTo(dll, c.files, archive, c.with_paths, c.root, "") == 1, "ZipTo of " + c.what + " answered true");
    std::vector<Stored> entries;
    Check(ListArchive(archive, &entries), "ZipTo of " + c.what + " wrote a readable archive");
    Check(Names(entries) == c.names, "ZipTo of " + c.what + " stored \"" + Names(entries) + "\", want \"" + c.names + "\"");
  }

  // The archive from the last case is replaced, not updated.
  Check(ZipTo(dll, src + "\\*.txt", archive, 1, src, "") == 1, "ZipTo for the extraction");
  std::vector<Stored> entries;
  ListArchive(archive, &entries);
  for (const Stored& e : entries) {
    if (e.name == "old.txt")
      Check(e.dos_date == (1u << 5 | 1u) && e.dos_time == 0, "a file of 1975 is stored as 1980-01-01 00:00:00");
  }

  struct UnZipCase {
    std::string what, dest;
    uint8_t with_paths;
    std::vector<std::pair<std::string, std::string>> files;  // path below dest, content
  } const kUnZipCases[] = {
      {"with paths", work + "\\out1", 1, {{"a.txt", alpha}, {"sub\\b.txt", text}, {"old.txt", old}}},
      {"without paths", work + "\\out2", 0, {{"a.txt", alpha}, {"b.txt", text}, {"sub\\b.txt", "<missing>"}}},
      {"junk in withPaths", work + "\\out3", 255, {{"sub\\b.txt", text}}},
      {"into new folders, forward slashes", slashed.substr(0, slashed.size() - 4) + "/deep/x/y", 1,
       {{"sub\\b.txt", text}}},
  };
  for (const UnZipCase& c : kUnZipCases) {
    Check(UnZipTo(dll, archive, c.dest, c.with_paths, "") == 1, "UnZipTo " + c.what + " answered true");
    std::string dest = c.dest;
    for (char& ch : dest)
      if (ch == '/') ch = '\\';
    for (const auto& f : c.files)
      Check(ReadBytes(dest + "\\" + f.first) == f.second, "UnZipTo " + c.what + ": " + f.first);
  }
  Check(UnZipTo(dll, archive, "", 1, "") == 0, "UnZipTo into \"\" answers false");
  Check(!Exists(work + "\\a.txt") && !Exists(work + "\\sub"), "UnZipTo into \"\" wrote nothing");

  // Encryption: the password as given (trailing space included) opens it,
  // another does not, and a blank one means none.
  const std::string sealed = work + "\\sealed.zip";
  Check(ZipTo(dll, src + "\\c.dat|" + src + "\\a.txt", sealed, 0, "", "s3cret ") == 1, "ZipTo with a password");
  ListArchive(sealed, &entries);
  bool all_encrypted = entries.size() == 2;
  for (const Stored& e : entries) all_encrypted = all_encrypted && (e.flags & 1) != 0;
  Check(all_encrypted, "every entry is encrypted");
  Check(UnZipTo(dll, sealed, work + "\\open", 0, "s3cret ") == 1 && ReadBytes(work + "\\open\\c.dat") == noise &&
            ReadBytes(work + "\\open\\a.txt") == alpha,
        "UnZipTo with the password");
  Check(UnZipTo(dll, sealed, work + "\\shut", 0, "s3cret") == 0 && !Exists(work + "\\shut\\c.dat"),
        "UnZipTo with another password answers false and leaves no file");
  Check(ZipTo(dll, src + "\\a.txt", sealed, 0, "", "   ") == 1 && ListArchive(sealed, &entries) &&
            entries.size() == 1 && (entries[0].flags & 1) == 0,
        "a blank password means none");

  // Nothing to add: the old archive is gone, an empty one is left.
  Check(ZipTo(dll, work + "\\nothing.txt", archive, 0, "", "") == 0, "ZipTo of missing files only answers false");
  Check(ListArchive(archive, &entries) && entries.empty(), "and leaves an archive with no entries");
  ::SetCurrentDirectoryA("C:\\");
}

std::string MakeWorkFolder() {
  char temp[MAX_PATH];
  ::GetTempPathA(sizeof temp, temp);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = std::string(temp) + "tovik-host-" + std::to_string(::GetCurrentProcessId()) +
                               "-" + std::to_string(attempt);
    if (::CreateDirectoryA(folder.c_str(), nullptr)) return folder;
  }
  return std::string();
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  const HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryA(folder.c_str());
}

// One call for a script that checks the archives with other tools:
//   --zip <files> <archive> <withPaths> <rootDir> <password>
//   --unzip <archive> <destDir> <withPaths> <password>
// Prints the result byte; exits 0 when it is 1.
int RunOne(HMODULE dll, int argc, char** argv) {
  const std::string mode = argv[1];
  int result = -1;
  if (mode == "--zip" && argc == 7)
    result = ZipTo(dll, argv[2], argv[3], static_cast<uint8_t>(std::atoi(argv[4])), argv[5], argv[6]);
  else if (mode == "--unzip" && argc == 6)
    result = UnZipTo(dll, argv[2], argv[3], static_cast<uint8_t>(std::atoi(argv[4])), argv[5]);
  else
    std::printf("usage: dll_host_test [Tovik.dll] | --zip files archive withPaths rootDir password"
                " | --unzip archive destDir withPaths password\n");
  std::printf("%s answered %d\n", mode.c_str(), result);
  return result == 1 && failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // msvcrt text mode would end every line in CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  const bool one_call = argc > 1 && argv[1][0] == '-';
  const char* path = argc > 1 && !one_call ? argv[1] : "Tovik.dll";
  const HMODULE dll = ::LoadLibraryA(path);
  if (!dll) {
    std::printf("failed: LoadLibraryA(\"%s\"), error %lu\n0 passed, 1 failed\n", path,
                static_cast<unsigned long>(::GetLastError()));
    return 1;
  }
  if (one_call) return RunOne(dll, argc, argv);
  const std::string work = MakeWorkFolder();
  Check(!work.empty(), "a work folder in the temporary folder");

  CheckExportTable(dll);
  CheckIdentification(dll);
  if (!work.empty()) CheckRefusals(dll, work);
  if (!work.empty()) CheckRoundTrips(dll, work);

  if (!work.empty()) RemoveTree(work);
  Check(::FreeLibrary(dll) != 0, "FreeLibrary");
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
