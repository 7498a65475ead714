#pragma once
// The program a build wrote, as the compiler says it ("Linking bin/Hello",
// fpc's and through it lazbuild's), and whether a program lies in the
// source's folder: Run starts what the last compile made, and asks before
// it starts a program from elsewhere.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::shell {

// The file an output line says the compiler linked: "Linking <file>", also
// with fpc's message number in front ("(9015) Linking <file>"); nullopt for
// any other line.
std::optional<std::string_view> LinkedFile(std::string_view line) noexcept;

// `file` as the compiler running in `folder` meant it: absolute as it is,
// else taken from that folder.
std::string FromFolder(std::string_view file, const std::string& folder);

// Whether `path` lies in `folder` or a folder below it, by the real names
// of both (links and ".." followed as the kernel follows them).
bool InsideFolder(const std::string& path, const std::string& folder);

}  // namespace velmoran::shell
