// Which file a message names, where it is, and what opens it.
#include "ui/run/message_opener.h"

#include <QStringList>

#include "messages/code_page.h"
#include "messages/message.h"
#include "ui/application.h"
#include "ui/output/output_list.h"
#include "ui/platform.h"
#include "ui/window/file_names.h"
#include "ui/run/run_panel.h"
#include "ui/window/composition_keeper.h"

namespace velmoran::ui {
namespace {

// A message that names a file and a line, so that it can be opened there.
bool HasLocation(const messages::Message& message) {
  return message.kind != messages::MessageKind::None && !message.file.empty() && message.line != 0;
}

// Said once when a file is opened without an editor set.
constexpr std::string_view kNoEditorNote =
    "Velmoran: the desktop's default application opens the file but cannot be told the line; a Message Editor "
    "set on the Configure page (%f file, %l line, %c column) opens it at the line.";

}  // namespace

MessageOpener::MessageOpener(RunPanel& panel, const CompositionKeeper& composition)
    : panel_(panel), composition_(composition) {
  // Double-click or Enter on a message opens its file at its line.
  connect(&panel_.List(), &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { Guarded([&] { Open(index.row()); })(); });
}

void MessageOpener::CompileStarted(shell::MessageFileSearch search) {
  compiled_ = std::move(search);
  unopenedFirst_ = -1;
}

shell::MessageFileSearch MessageOpener::SearchFor(int row) const {
  shell::MessageFileSearch search;
  if (compiled_) {
    search = *compiled_;
  } else {
    const compose::CompositionInput& input = composition_.Input();
    search.sourcePath = input.sourcePath;
    search.unitFolders = input.unitDirectories.Entries();
    search.includeFolders = input.includeDirectories.Entries();
  }
  const OutputList& list = panel_.List();
  messages::OutputDecoder decoder(list.CodePage());
  for (int above = 0; above < row; ++above) {
    const std::string line = list.Line(static_cast<std::size_t>(above));
    if (const std::string_view file = messages::CompiledFile(line); !file.empty())
      search.compiledFiles.push_back(decoder.DecodeName(file));
  }
  return search;
}

bool MessageOpener::Open(int row) {
  const OutputList& list = panel_.List();
  if (row < 0 || static_cast<std::size_t>(row) >= list.LineCount()) return false;
  const std::string line = list.Line(static_cast<std::size_t>(row));
  const messages::Message message = messages::ParseMessage(line);
  if (!HasLocation(message)) return false;
  unopenedFirst_ = -1;
  // Wine gives Linux names in UTF-8; the compiler printed them in its code
  // page. Looked up by the line's bytes, never by the display's escapes.
  const std::string file = messages::OutputDecoder(list.CodePage()).DecodeName(message.file);
  // An editor would create a missing file, empty, where the compiler would
  // then find it before the real unit; another file of the name would be
  // the wrong one. Neither is opened.
  const auto path = shell::LocateMessageFile(file, SearchFor(row), windowsPathMapper_);
  if (!path) {
    panel_.ShowNotice(QStringLiteral("File not found: %1").arg(FromBytes(file)));
    return true;
  }
  OpenAt(*path, message.line, message.column);
  return true;
}

void MessageOpener::TryEditor(const std::string& path) { OpenAt(path, 1, 1); }

void MessageOpener::OpenAt(const std::string& path, std::uint32_t line, std::uint32_t column) {
  const std::vector<std::string> argv = shell::EditorArguments(editorCommand_, path, line, column);
  if (argv.empty()) {
    // A desktop file's %f takes no line: said once in the output console.
    panel_.Note(std::string(kNoEditorNote));
    CurrentPlatform().OpenUrl(LocalFileUrl(path));
    return;
  }
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << FromBytes(argv[i]);
  CurrentPlatform().StartDetached(FromBytes(argv[0]), arguments);
}

void MessageOpener::GoTo(int step) {
  OutputList& list = panel_.List();
  const int rows = list.model()->rowCount();
  const QModelIndex current = list.currentIndex();
  // The message a compile made current is opened by the first F8, so that
  // Compile, F8, F8 ... walks every error from the first.
  if (step > 0 && current.isValid() && current.row() == unopenedFirst_ && list.RowShown(current.row()) &&
      Open(current.row()))
    return;
  int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
  for (; row >= 0 && row < rows; row += step) {
    if (!list.RowShown(row)) continue;  // the filter hides it
    const std::string line = list.Line(static_cast<std::size_t>(row));
    const messages::Message message = messages::ParseMessage(line);
    if (!HasLocation(message)) continue;
    const QModelIndex index = list.model()->index(row, 0);
    list.setCurrentIndex(index);
    list.scrollTo(index);
    Open(row);
    return;
  }
}

}  // namespace velmoran::ui
