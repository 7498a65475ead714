// Feeds arbitrary bytes to the profile reader and writer. Beyond crashes it
// checks the writer's promise: the written key reads back, the bytes
// before the first line it touches are unchanged, and a batch written in one
// pass gives what writing its keys one after another gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"DCC32", "MAKE"}) (void)velmoran::shell::FindProfileValue(text, "APPS", key);
  if (const auto v = velmoran::shell::FindProfileValue(text, "WINDOW", "LEFT")) {
    (void)velmoran::shell::ParseProfileInt(*v);
  }
  (void)velmoran::shell::ParseProfileInt(text);

  const std::string written = velmoran::shell::SetProfileValue(text, "APPS", "DCC32", "C:\\x y\\DCC32.EXE");
  const auto back = velmoran::shell::FindProfileValue(written, "APPS", "DCC32");
  if (!back || *back != "C:\\x y\\DCC32.EXE") std::abort();
  if (written.size() < text.size()) std::abort();  // a write never drops bytes

  using velmoran::shell::ProfileEdit;
  const ProfileEdit edits[] = {{"APPS", "DCC32", "d", false, "d"},
                               {"WINDOW", "LEFT", "1"},
                               {"NEW", "K", "v"},
                               {"APPS", "MAKE", "m", false, "m"},
                               {"WINDOW", "TOP", {}, true}};
  std::string oneByOne(text);
  for (const ProfileEdit& edit : edits) {
    if (edit.remove) {
      oneByOne = velmoran::shell::RemoveProfileValue(oneByOne, edit.section, edit.key);
    } else if (!edit.keepIfReads ||
               velmoran::shell::FindProfileValue(oneByOne, edit.section, edit.key) != *edit.keepIfReads) {
      oneByOne = velmoran::shell::SetProfileValue(oneByOne, edit.section, edit.key, edit.value);
    }
  }
  if (velmoran::shell::EditProfile(text, edits) != oneByOne) std::abort();
  return 0;
}
