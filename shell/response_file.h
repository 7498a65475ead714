#pragma once
// The response file of a compile, written for the run in a private folder of
// our own and removed, with that folder, after it.
#include <string>

namespace velmoran::shell {

class ResponseFileOnDisk {
 public:
  // Makes a new folder of our own (mode 0700) under $TMPDIR, else /tmp, and
  // writes `text` to a new file in it. Nothing in the source's folder is
  // made, followed or removed, so a planted file of any name there stays, a
  // read-only folder compiles and a long source name fits. Throws
  // InOutError(`Cannot create file "<path>". <system text>`).
  explicit ResponseFileOnDisk(const std::string& text);
  // Removes the file and the folder, and nothing else: an entry someone
  // else put in the folder keeps it.
  ~ResponseFileOnDisk();
  ResponseFileOnDisk(const ResponseFileOnDisk&) = delete;
  ResponseFileOnDisk& operator=(const ResponseFileOnDisk&) = delete;

  // Absolute: the compiler reads it as "@" and this path.
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// The folder temporary files go in: $TMPDIR when it is an absolute path,
// else /tmp.
std::string TemporaryFolder();

}  // namespace velmoran::shell
