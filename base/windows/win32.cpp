/*
 * Owns Windows handles, converts text between UTF-8 and UTF-16 and fetches the system's error
 * messages. Closing goes through one helper that prefers the handle's own closer, and the empty
 * values are filtered out before it is called. WindowsErrorText relies on Narrow for its UTF-8
 * result.
 */
#include "base/win32.h"

#include <windows.h>

#include <climits>
#include <stdexcept>
#include <utility>

#include "base/error_text.h"

namespace velmoran::base {
namespace {

bool IsHandle(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

bool CloseWith(HandleCloser* closer, Handle handle) noexcept {
  return closer != nullptr ? closer->CloseHandle(handle) : ::CloseHandle(handle) != FALSE;
}

// The conversion calls take an int length, so a longer text throws here instead of being cut to a
// wrong or negative size.
int Length(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long for the system");
  return static_cast<int>(size);
}

}  // namespace

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) {
    // The old handle is closed while closer_ is still its own; taking the other closer first would
    // send that close to the wrong one.
    Reset(other.Release());
    closer_ = other.closer_;
  }
  return *this;
}

bool UniqueHandle::Valid() const noexcept { return IsHandle(handle_); }

void UniqueHandle::Reset(Handle handle) noexcept {
  if (IsHandle(handle_)) CloseWith(closer_, handle_);
  handle_ = handle;
}

Handle UniqueHandle::Release() noexcept {
  Handle handle = handle_;
  handle_ = nullptr;
  return handle;
}

bool UniqueHandle::Close() noexcept {
  Handle handle = Release();
  return !IsHandle(handle) || CloseWith(closer_, handle);
}

std::wstring Wide(std::string_view utf8) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = Length(utf8.size());
  // The first call only measures and the second fills. With an explicit size no closing NUL is
  // counted, and NULs inside the text are kept.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = Length(utf16.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string WindowsErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer and stores its address in the pointer. IGNORE_INSERTS leaves
  // placeholders such as %1 as they are, because no arguments are supplied.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length == 0 ? "Unknown error " + std::to_string(error)
                                 : Narrow(std::wstring_view(buffer, length));
  // Freed only after Narrow has copied the text out.
  if (buffer != nullptr) ::LocalFree(buffer);
  return WithoutTrailingStop(std::move(text));
}

}  // namespace velmoran::base
