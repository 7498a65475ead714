#pragma once
// The response file of a compile, written in the source's folder for the run
// and removed after it.
#include <string>

namespace velmoran::shell {

class ResponseFileOnDisk {
 public:
  // Writes `text` to `folder`/`name`, which must be a new file there: a
  // stale one of ours (a regular file, left by a run that was killed) is
  // replaced, anything else (a link, another user's file) refused. Throws
  // InOutError(`Cannot create file "<path>". <system text>`).
  ResponseFileOnDisk(const std::string& folder, const std::string& name, const std::string& text);
  ~ResponseFileOnDisk();
  ResponseFileOnDisk(const ResponseFileOnDisk&) = delete;
  ResponseFileOnDisk& operator=(const ResponseFileOnDisk&) = delete;

  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace velmoran::shell
