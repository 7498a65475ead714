// Which file a message names, where it is, and what opens it.
#include "ui/run/message_opener.h"

#include <QStringList>

#include "messages/code_page.h"
#include "messages/message.h"
#include "shell/files.h"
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

}  // namespace

MessageOpener::MessageOpener(RunPanel& panel, const CompositionKeeper& composition)
    : panel_(panel), composition_(composition) {
  // Double-click or Enter on a message opens its file at its line.
  connect(&panel_.List(), &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { Guarded([&] { Open(index.row()); })(); });
}

bool MessageOpener::Open(int row) {
  const OutputList& list = panel_.List();
  if (row < 0 || static_cast<std::size_t>(row) >= list.LineCount()) return false;
  const std::string line = list.Line(static_cast<std::size_t>(row));
  const messages::Message message = messages::ParseMessage(line);
  if (!HasLocation(message)) return false;
  // Wine gives Linux names in UTF-8; the compiler printed them in its code
  // page. Looked up by the line's bytes, never by the display's escapes.
  const std::string file = messages::OutputDecoder(list.CodePage()).DecodeName(message.file);
  // fpc names a unit's file without its folder: the folders the compiler
  // searched are searched too, units first.
  const compose::CompositionInput& input = composition_.Input();
  std::vector<std::string> searched = input.unitDirectories.Entries();
  const std::vector<std::string>& includes = input.includeDirectories.Entries();
  searched.insert(searched.end(), includes.begin(), includes.end());
  const auto path = LocateMessageFile(file, input.sourcePath, windowsPathMapper_, searched);
  if (!path) return true;
  // An editor would create the missing file there, empty, and the compiler
  // would then find it before the real unit.
  if (!shell::FileExistsDated(*path)) {
    panel_.ShowNotice(QStringLiteral("File not found: %1").arg(FromBytes(file)));
    return true;
  }
  const std::vector<std::string> argv =
      EditorArguments(editorCommand_, *path, message.line, message.column);
  if (argv.empty()) {
    CurrentPlatform().OpenUrl(LocalFileUrl(*path));
    return true;
  }
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << FromBytes(argv[i]);
  CurrentPlatform().StartDetached(FromBytes(argv[0]), arguments);
  return true;
}

void MessageOpener::GoTo(int step) {
  OutputList& list = panel_.List();
  const int rows = list.model()->rowCount();
  const QModelIndex current = list.currentIndex();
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
