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

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
  // msvcrt text mode would end every line in CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  const char* path = argc > 1 ? argv[1] : "Tovik.dll";
  const HMODULE dll = ::LoadLibraryA(path);
  if (!dll) {
    std::printf("failed: LoadLibraryA(\"%s\"), error %lu\n0 passed, 1 failed\n", path,
                static_cast<unsigned long>(::GetLastError()));
    return 1;
  }
  const std::string work = MakeWorkFolder();
  Check(!work.empty(), "a work folder in the temporary folder");

  CheckExportTable(dll);
  CheckIdentification(dll);
  if (!work.empty()) CheckRefusals(dll, work);

  if (!work.empty()) RemoveTree(work);
  Check(::FreeLibrary(dll) != 0, "FreeLibrary");
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
