#pragma once
// Reading a compiled HTML help file (CHM) with chmlib, and the sitemap text
// of its contents (.hhc) and index (.hhk). Plain C++: the help window puts
// Qt on top.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace velmoran::ui {

class ChmFile {
 public:
  // Opens `path`; nullptr with `error` set to a sentence for the user when
  // the file is missing, cannot be read or is no CHM file.
  static std::unique_ptr<ChmFile> Open(const std::string& path, std::string& error);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // The bytes of the entry `name` ("/page.html" or "page.html"); nullopt
  // when there is no such entry.
  std::optional<std::string> Read(std::string_view name) const;
  // The names of the ordinary files it holds ("/index.html" ...), without
  // the archive's own system entries.
  const std::vector<std::string>& Names() const { return names_; }
  // The first entry whose name ends with `extension` (".hhc"), or empty.
  std::string FirstWithExtension(std::string_view extension) const;

 private:
  explicit ChmFile(chmFile* handle);
  chmFile* handle_;
  std::vector<std::string> names_;
};

// One entry of a contents or index sitemap.
struct SitemapEntry {
  std::string name;   // the text shown
  std::string local;  // the page, possibly with #anchor; empty for a heading
  int depth = 0;      // 0 for the top level, one more per nested list
};
// The entries of a sitemap (<OBJECT type="text/sitemap"> with its Name and
// Local parameters, nested in <UL> lists), in document order, entities
// decoded.
std::vector<SitemapEntry> ParseSitemap(std::string_view text);

// The text of an HTML page as words are searched in it: tags, scripts and
// styles dropped, entities decoded, ASCII letters lower-cased.
std::string SearchableText(std::string_view html);
// The text of the page's <title>, entities decoded; empty when it has none.
std::string PageTitle(std::string_view html);

}  // namespace velmoran::ui
