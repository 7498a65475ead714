#pragma once
// The Windows helpers shared by the process layer and the shell: a handle
// that closes itself, UTF-8 and UTF-16 text, and the system's error text.
// Paths and texts are UTF-8 inside the program and UTF-16 at the system's
// wide calls, so that every name works whatever the ANSI code page holds.
#include <string>
#include <string_view>

namespace velmoran::base {

// A Windows HANDLE, without <windows.h> in every file that holds one.
using Handle = void*;

// Closes handles for a UniqueHandle; the process layer's system-call seam is
// one, so that tests see every close.
class HandleCloser {
 public:
  virtual bool CloseHandle(Handle handle) = 0;

 protected:
  HandleCloser() = default;
  HandleCloser(const HandleCloser&) = default;
  HandleCloser& operator=(const HandleCloser&) = default;
  ~HandleCloser() = default;
};

// A handle closed when it goes out of scope, by `closer` when given and by
// CloseHandle otherwise. Both null and INVALID_HANDLE_VALUE count as none.
class UniqueHandle {
 public:
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle, HandleCloser* closer = nullptr) noexcept
      : handle_(handle), closer_(closer) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()), closer_(other.closer_) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  ~UniqueHandle() { Reset(); }

  Handle Get() const noexcept { return handle_; }
  bool Valid() const noexcept;
  // Closes the held handle, if any, and holds `handle` instead.
  void Reset(Handle handle = nullptr) noexcept;
  // Gives the handle up without closing it.
  Handle Release() noexcept;
  // Closes now and reports the result.
  bool Close() noexcept;

 private:
  Handle handle_ = nullptr;
  HandleCloser* closer_ = nullptr;
};

// UTF-8 to UTF-16 and back. A byte sequence that is not UTF-8 (or a lone
// surrogate) becomes U+FFFD rather than failing: a name is shown, not lost.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's message for a Windows error code (GetLastError), in UTF-8,
// with trailing blanks, control characters and full stops removed;
// "Unknown error N" when the system has none.
std::string WindowsErrorText(unsigned long error);

}  // namespace velmoran::base
