// A console program for the runner's tests, built natively and for Windows.
// It runs its arguments as a little script of commands:
//   emit TEXT       writes TEXT with \r \n \0 \\ and \xNN decoded
//   err TEXT        the same on standard error
//   cwd             writes its current folder, CR LF
//   repeat N LEN    writes N lines of LEN bytes each, CR LF included, in 1 MiB writes
//   args ...        writes every further argument as "[arg]" CR LF
//   exit N          ends with exit code N
//   signal N        kills itself with signal N (not on Windows)
//   linger SECS     closes its output and standard error, then keeps running SECS seconds
//   linger-until F  the same until the file F exists (polled every 20 ms)
//   grandchild MS   leaves a background process holding the output, which
//                   writes "late" CR LF after MS milliseconds
//   fds             writes its open descriptors, one a line (not on Windows)
//   cmdline         writes GetCommandLineA() as it is, CR LF, and ends with 0:
//                   what follows is only there to be seen (Windows only)
//   tree            leaves a silent background process holding the output
//                   and writes "<own pid> <its pid>" CR LF
//   ignore-term     ignores SIGTERM from here on, and so does what it
//                   starts afterwards (not on Windows)
//   hang            stays silent and never ends
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

void Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Writes `count` copies of `line` as fast as the output takes them, in
// writes of about 1 MiB, as a compiler with much to say does: no pause to
// build the whole output first.
void Stream(const std::string& line, long count) {
  std::fflush(stdout);
  const long perBlock = std::max<long>(1, (1L << 20) / static_cast<long>(line.size()));
  std::string block;
  for (long k = 0; k < std::min(perBlock, count); ++k) block += line;
  for (long left = count; left > 0;) {
    const long lines = std::min(left, perBlock);
    const std::size_t size = static_cast<std::size_t>(lines) * line.size();
#ifdef _WIN32
    std::fwrite(block.data(), 1, size, stdout);
#else
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(1, block.data() + done, size - done);
      if (n <= 0) return;  // the reader has gone
      done += static_cast<std::size_t>(n);
    }
#endif
    left -= lines;
  }
  std::fflush(stdout);
}

std::string Decode(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '\\' || p[1] == '\0') {
      out.push_back(*p);
      continue;
    }
    ++p;
    switch (*p) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case '0': out.push_back('\0'); break;
      case 'x': {
        const char hex[3] = {p[1], p[1] ? p[2] : '\0', '\0'};
        out.push_back(static_cast<char>(std::strtol(hex, nullptr, 16)));
        p += 2;
        break;
      }
      default: out.push_back(*p); break;
    }
  }
  return out;
}

#ifdef _WIN32
// Starts this program again with `arguments`, handing it our standard
// output and error; returns its process id.
DWORD StartSelf(const std::string& arguments) {
  std::fflush(stdout);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = "\"" + std::string(self) + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) return 0;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return info.dwProcessId;
}
#endif

// Closes standard output and error (they may share the output's pipe).
void CloseOutput() {
  std::fclose(stdout);
  std::fclose(stderr);
#ifdef _WIN32
  // Closing the C runtime's stream need not close the handle the program
  // was given (a runtime may work on a duplicate of it): that one goes too.
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
#else
  close(1);
  close(2);
#endif
}

void SleepMs(long ms) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(ms));
#else
  usleep(static_cast<useconds_t>(ms) * 1000);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as the native twin
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string command = argv[i];
    const char* arg = i + 1 < argc ? argv[i + 1] : "";
    if (command == "emit") {
      Write(Decode(arg));
      ++i;
    } else if (command == "err") {
      const std::string bytes = Decode(arg);
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
      std::fflush(stderr);
      ++i;
    } else if (command == "repeat") {
      const long count = std::atol(arg);
      const long length = i + 2 < argc ? std::atol(argv[i + 2]) : 80;
      std::string line(static_cast<std::size_t>(length - 2), 'x');
      line += "\r\n";
      Stream(line, count);
      i += 2;
    } else if (command == "args") {
      for (++i; i < argc; ++i) Write("[" + std::string(argv[i]) + "]\r\n");
    } else if (command == "exit") {
      return std::atoi(arg);
#ifdef _WIN32
    } else if (command == "grandchild") {
      Write("early\r\n");
      StartSelf("late " + std::string(arg));
      ++i;
    } else if (command == "late") {  // the grandchild's part
      SleepMs(std::atol(arg));
      Write("late\r\n");
      ++i;
    } else if (command == "tree") {
      const DWORD grandchild = StartSelf("hang");
      Write(std::to_string(GetCurrentProcessId()) + " " + std::to_string(grandchild) + "\r\n");
    } else if (command == "cmdline") {
      Write(std::string(GetCommandLineA()) + "\r\n");
      return 0;
    } else if (command == "hang") {
      for (;;) Sleep(INFINITE);
    } else if (command == "cwd") {
      // In UTF-8, whatever the ANSI code page: a folder's name may hold any letter.
      wchar_t folder[MAX_PATH];
      const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
      char utf8[4 * MAX_PATH];
      const int size = WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), utf8, sizeof utf8, nullptr, nullptr);
      Write(std::string(utf8, static_cast<std::size_t>(size)) + "\r\n");
#endif
    } else if (command == "linger") {
      CloseOutput();
      SleepMs(std::atol(arg) * 1000);
      ++i;
    } else if (command == "linger-until") {
      CloseOutput();
      for (;;) {
        if (std::FILE* file = std::fopen(arg, "rb")) {
          std::fclose(file);
          break;
        }
        SleepMs(20);
      }
      ++i;
#ifndef _WIN32
    } else if (command == "signal") {
      std::fflush(stdout);
      signal(std::atoi(arg), SIG_DFL);
      raise(std::atoi(arg));
      ++i;
    } else if (command == "grandchild") {
      std::fflush(stdout);
      if (fork() == 0) {
        SleepMs(std::atol(arg));
        Write("late\r\n");
        _exit(0);
      }
      Write("early\r\n");
      ++i;
    } else if (command == "tree") {
      std::fflush(stdout);
      const pid_t grandchild = fork();
      if (grandchild == 0) {
        for (;;) pause();
      }
      Write(std::to_string(getpid()) + " " + std::to_string(grandchild) + "\r\n");
    } else if (command == "ignore-term") {
      signal(SIGTERM, SIG_IGN);
    } else if (command == "hang") {
      for (;;) pause();
    } else if (command == "cwd") {
      char folder[4096];
      Write(std::string(getcwd(folder, sizeof folder) ? folder : "?") + "\r\n");
    } else if (command == "fds") {
      DIR* dir = opendir("/proc/self/fd");
      const int own = dirfd(dir);
      std::string list;
      while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != own) list += std::string(e->d_name) + "\r\n";
      }
      closedir(dir);
      Write(list);
#endif
    } else {
#ifdef _WIN32
      // A Windows program's line ends in CR LF (standard error is binary here).
      std::fprintf(stderr, "standin: unknown command %s\r\n", command.c_str());
#else
      std::fprintf(stderr, "standin: unknown command %s\n", command.c_str());
#endif
      return 99;
    }
  }
  return 0;
}
