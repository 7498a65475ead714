/*
 * Lists and reads the objects of a CHM archive through chmlib, and pulls contents entries,
 * searchable text and titles out of HTML by scanning for tags, without building a document tree.
 * Opening an archive collects its object names once; the case-blind fallback in reading and the
 * search by extension both walk that list. The parsing functions touch no archive: they work on
 * text handed to them and share the helpers for lower-casing, attributes and entities. Offsets
 * found in a lower-cased copy are used on the original text, which holds only because lower-casing
 * here never changes the length.
 */
#include "readers/chm_file.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/posix.h"

namespace velmoran::ui {
namespace {

// Called by chmlib once per object, with the name list passed through `context`. The size check
// also guards the look at name[1], and drops the bare root "/".
int CollectName(chmFile*, chmUnitInfo* info, void* context) {
  auto& names = *static_cast<std::vector<std::string>*>(context);
  const std::string_view name(info->path);
  // Entries of the archive's own bookkeeping start with "#" or "$"; folders end in "/".
  if (name.size() > 1 && name[1] != '#' && name[1] != '$' && name.back() != '/')
    names.emplace_back(name);
  return CHM_ENUMERATOR_CONTINUE;
}

// Only A to Z change, so UTF-8 and code page bytes pass through untouched, whatever the process
// locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

// Picks the sequence length by range: 0xE9 takes two bytes, C3 A9, and 0x20AC three, E2 82 AC.
// Numbers from 0x110000 up append nothing.
void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x110000) {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The few named entities help pages use, and numeric ones.
std::string DecodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    // The semicolon must come within 10 bytes of the ampersand, which leaves room for "&#x10FFFF;"
    // while a stray ampersand in prose stays as it is.
    if (end == std::string_view::npos || end - i > 10) {
      out += text[i];
      continue;
    }
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    bool decoded = false;
    if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string digits(entity.substr(hex ? 2 : 1));
      char* stop = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      // The whole of the digits must parse: "&#12a;" stops at the "a" and "&#x;" has none, so both
      // stay as written.
      if (!digits.empty() && stop && *stop == '\0') {
        AppendUtf8(out, code);
        decoded = true;
      }
    } else {
      for (const auto& [name, value] : kNamed)
        if (entity == name) {
          out += value;
          decoded = true;
        }
    }
    // Landing on the semicolon lets the loop step past it. Output is never scanned again, so
    // "&amp;lt;" gives "&lt;" and not "<". When nothing decoded, just the ampersand is copied here
    // and the rest follows as plain text.
    if (decoded) i = end;
    else out += text[i];
  }
  return out;
}

// The value of attribute `name` in the tag text `tag` (lower-cased copy in `lowerTag`).
std::string Attribute(std::string_view tag, std::string_view lowerTag, std::string_view name) {
  // The search runs on the lower-cased copy, so `name` must be lower-case, while the value is cut
  // from `tag` and keeps its case.
  std::size_t at = 0;
  while ((at = lowerTag.find(name, at)) != std::string_view::npos) {
    const bool boundary = at > 0 && (lowerTag[at - 1] == ' ' || lowerTag[at - 1] == '\t' ||
                                     lowerTag[at - 1] == '\n' || lowerTag[at - 1] == '\r');
    std::size_t p = at + name.size();
    while (p < tag.size() && tag[p] == ' ') ++p;
    // A match counts only after a blank and before an equals sign, so looking for "name" passes
    // over "classname=" and goes on behind it.
    if (!boundary || p >= tag.size() || tag[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const std::size_t close = tag.find(tag[p], p + 1);
      if (close == std::string_view::npos) return {};
      return DecodeEntities(tag.substr(p + 1, close - p - 1));
    }
    std::size_t e = p;
    while (e < tag.size() && tag[e] != ' ' && tag[e] != '>') ++e;
    return DecodeEntities(tag.substr(p, e - p));
  }
  return {};
}

}  // namespace

// Takes over the handle, which the destructor closes. Names are kept in the order chmlib
// enumerates them.
ChmFile::ChmFile(chmFile* handle) : handle_(handle) {
  chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectName, &names_);
}

ChmFile::~ChmFile() { chm_close(handle_); }

std::unique_ptr<ChmFile> ChmFile::Open(const std::string& path, std::string& error) {
  // chmlib says nothing about why it failed; the system does.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Saved at once, since building the message could change errno.
    const int code = errno;
    error = code == ENOENT ? "The help file " + path + " does not exist."
                           : "The help file " + path + " cannot be read: " + base::SystemErrorText(code) + ".";
    return nullptr;
  }
  ::close(fd);
  chmFile* handle = chm_open(path.c_str());
  if (!handle) {
    error = "The help file " + path + " cannot be read: it is not a CHM help file, or it is damaged.";
    return nullptr;
  }
  return std::unique_ptr<ChmFile>(new ChmFile(handle));
}

std::optional<std::string> ChmFile::Read(std::string_view name) const {
  std::string path(name);
  // Object names in the archive start with a slash, so "index.htm" is looked up as "/index.htm".
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  chmUnitInfo info{};
  if (chm_resolve_object(handle_, path.c_str(), &info) != CHM_RESOLVE_SUCCESS) {
    // The archive keeps names as they were written; links may differ in case.
    const std::string lower = LowerAscii(path);
    const auto it = std::find_if(names_.begin(), names_.end(),
                                 [&](const std::string& n) { return LowerAscii(n) == lower; });
    // The second lookup uses the archive's own spelling and fills `info` for the read below. If
    // names differ only in case, the first one listed wins.
    if (it == names_.end() || chm_resolve_object(handle_, it->c_str(), &info) != CHM_RESOLVE_SUCCESS)
      return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.length), '\0');
  LONGINT64 offset = 0;
  // One call may deliver less than was asked for, so reading goes on from `offset`. A call that
  // delivers nothing fails the whole read instead of returning a cut-off page; an empty object
  // gives an empty string, not nullopt.
  while (offset < static_cast<LONGINT64>(info.length)) {
    const LONGINT64 got = chm_retrieve_object(
        handle_, &info, reinterpret_cast<unsigned char*>(bytes.data()) + offset,
        static_cast<LONGUINT64>(offset), static_cast<LONGINT64>(info.length) - offset);
    if (got <= 0) return std::nullopt;
    offset += got;
  }
  return bytes;
}

std::string ChmFile::FirstWithExtension(std::string_view extension) const {
  // This compares name endings, so the dot belongs in `extension`: "hhc" without it would also
  // match "/xhhc".
  const std::string wanted = LowerAscii(extension);
  for (const std::string& name : names_)
    if (LowerAscii(name).ends_with(wanted)) return name;
  return {};
}

std::vector<SitemapEntry> ParseSitemap(std::string_view text) {
  std::vector<SitemapEntry> entries;
  int depth = -1;  // the outermost <UL> is the top level
  bool inObject = false;
  SitemapEntry current;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::size_t end = text.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = text.substr(at, end - at + 1);
    const std::string lower = LowerAscii(tag);
    at = end + 1;
    if (lower.starts_with("<ul")) {
      ++depth;
    } else if (lower.starts_with("</ul")) {
      // Surplus closing tags stop at -1, so the next list is again level 0.
      if (depth >= 0) --depth;
    } else if (lower.starts_with("<object")) {
      inObject = LowerAscii(Attribute(tag, lower, "type")) == "text/sitemap";
      // Starting afresh keeps a name or target of the previous object from leaking into this one.
      // The level is taken here, and an object outside any list gets 0 rather than -1.
      current = SitemapEntry{{}, {}, std::max(depth, 0)};
    } else if (lower.starts_with("</object")) {
      // An entry without a name is dropped; one without a target is kept, with `local` empty.
      if (inObject && !current.name.empty()) entries.push_back(current);
      inObject = false;
    } else if (inObject && lower.starts_with("<param")) {
      const std::string name = LowerAscii(Attribute(tag, lower, "name"));
      // An index entry names its keyword first; a later "Name" is the page's title.
      if (name == "name" && current.name.empty()) current.name = Attribute(tag, lower, "value");
      else if (name == "local" && current.local.empty()) current.local = Attribute(tag, lower, "value");
    }
  }
  return entries;
}

std::string SearchableText(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    if (html[at] != '<') {
      const std::size_t next = html.find('<', at);
      const std::size_t stop = next == std::string_view::npos ? html.size() : next;
      text += html.substr(at, stop - at);
      at = stop;
      continue;
    }
    const std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    // Eight bytes are enough to recognise "<script" and "<style", and spare copying a long tag.
    const std::string lower = LowerAscii(html.substr(at, std::min<std::size_t>(end - at, 8)));
    at = end + 1;
    // What scripts and style sheets hold is no text of the page.
    for (std::string_view skipped : {"script", "style"}) {
      if (lower.starts_with("<" + std::string(skipped))) {
        const std::size_t close = LowerAscii(html.substr(at)).find("</" + std::string(skipped));
        // Stops on the closing tag, which the next round consumes like any other. Without one, the
        // rest of the page is skipped.
        at = close == std::string::npos ? html.size() : at + close;
      }
    }
    // Keeps words on either side of a tag apart: "one<br>two" must not become "onetwo".
    text += ' ';
  }
  // Entities are decoded only after the tags are gone, so "&lt;b&gt;" ends up as the text "<b>"
  // instead of being removed as a tag.
  return LowerAscii(DecodeEntities(text));
}

std::string PageTitle(std::string_view html) {
  const std::string lower = LowerAscii(html);
  const std::size_t open = lower.find("<title");
  if (open == std::string::npos) return {};
  const std::size_t start = lower.find('>', open);
  const std::size_t close = lower.find("</title", open);
  // In "<title</title>" the first ">" lies behind the closing tag; without the last check the
  // length below would wrap around.
  if (start == std::string::npos || close == std::string::npos || close < start) return {};
  std::string title = DecodeEntities(html.substr(start + 1, close - start - 1));
  // Line breaks and runs of blanks in the source are one space on screen.
  std::string out;
  for (char c : title) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank) {
      // Leading blanks are never added because `out` is still empty, and a run adds one space: "\n
      // My  Page" becomes "My Page".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace velmoran::ui
