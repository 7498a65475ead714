/* Starts a Windows program under Wine with an exact command line.
 *
 * Wine's own "wine program args..." joins its arguments into a new command
 * line with its own quoting, and DCC32 parses its command line itself, so a
 * switch like -U"C:\Lib\" reached it changed. This launcher takes the program
 * and the command line as hexadecimal bytes in two environment variables
 * (never through its own argument quoting), starts the program with exactly
 * that command line and the standard handles it was given, waits, and ends
 * with the program's exit code.
 *
 *   VELMORAN_EXACT_PROGRAM       the program's Windows path
 *   VELMORAN_EXACT_COMMAND_LINE  the whole command line, program included
 *
 * The bytes are read as UTF-8 when they are valid UTF-8 (Linux file names,
 * as Wine itself reads arguments), else in the ANSI code page. The program
 * runs in a job that ends it when the launcher ends, so that stopping the
 * launcher stops the program whatever process group Wine gave it.
 * Exit code 127 when the launcher itself fails. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static const char kProgram[] = "VELMORAN_EXACT_PROGRAM";
static const char kCommandLine[] = "VELMORAN_EXACT_COMMAND_LINE";

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* The variable's hexadecimal bytes as a wide string; NULL when it is
 * missing or malformed. */
static wchar_t* ReadHexVariable(const char* name) {
  DWORD size = GetEnvironmentVariableA(name, NULL, 0);
  if (size == 0) return NULL;
  char* hex = malloc(size);
  if (!hex || GetEnvironmentVariableA(name, hex, size) != size - 1 || (size - 1) % 2 != 0) return NULL;
  int length = (int)((size - 1) / 2);
  char* bytes = malloc((size_t)length + 1);
  if (!bytes) return NULL;
  for (int i = 0; i < length; ++i) {
    int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return NULL;
    bytes[i] = (char)(high * 16 + low);
  }
  free(hex);
  UINT codePage = CP_UTF8;
  int wide = length ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, NULL, 0) : 0;
  if (length && wide == 0) {
    codePage = CP_ACP;
    wide = MultiByteToWideChar(CP_ACP, 0, bytes, length, NULL, 0);
  }
  wchar_t* text = malloc(((size_t)wide + 1) * sizeof(wchar_t));
  if (!text) return NULL;
  if (length) MultiByteToWideChar(codePage, 0, bytes, length, text, wide);
  text[wide] = L'\0';
  free(bytes);
  return text;
}

static int Fail(const char* what) {
  fprintf(stderr, "exact_launch: %s (error %lu)\n", what, (unsigned long)GetLastError());
  return 127;
}

int main(void) {
  wchar_t* program = ReadHexVariable(kProgram);
  wchar_t* commandLine = ReadHexVariable(kCommandLine);
  if (!program || !commandLine) return Fail("the program or its command line is missing");
  /* The program sees the environment it would have seen without us. */
  SetEnvironmentVariableA(kProgram, NULL);
  SetEnvironmentVariableA(kCommandLine, NULL);

  HANDLE job = CreateJobObjectW(NULL, NULL);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(program, commandLine, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup, &process)) {
    return Fail("the program could not be started");
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 127;
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) return Fail("the exit code could not be had");
  return (int)exitCode;
}
