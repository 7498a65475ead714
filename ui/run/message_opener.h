#pragma once
// Opening a message's file at its line: on a double-click or Enter in the
// output list, and F8 / Shift+F8 walking the messages that have a location.
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/message_files.h"

namespace velmoran::ui {

class CompositionKeeper;
class RunPanel;

class MessageOpener final : public QObject {
  Q_OBJECT

 public:
  // The source and the folder lists come from `composition`; a file not
  // found is a notice in `panel`.
  MessageOpener(RunPanel& panel, const CompositionKeeper& composition);

  // Maps the Windows drive paths of a compiler run under Wine back to Linux
  // paths; by default through the Wine prefix in use.
  void SetWindowsPathMapper(shell::WindowsPathMapper mapper) { windowsPathMapper_ = std::move(mapper); }
  // TOOLS/EDITOR.
  void SetEditorCommand(const std::string& command) { editorCommand_ = command; }
  // Opens `path` at its first line as a message's file would be opened: how
  // Set Editor shows the command works.
  void TryEditor(const std::string& path);
  // Opens the file of the message at `row` at its line, in the configured
  // editor or with the desktop's default application; false when the line
  // has no location.
  bool Open(int row);
  // Selects and opens the next (or previous) message with a location; the
  // first F8 after a compile opens the message the compile made current.
  void GoTo(int step);
  // A compile starts: its messages are looked up against `search` (its
  // source and folders), whatever is opened afterwards.
  void CompileStarted(shell::MessageFileSearch search);
  // The compile made the message at `row` current; the first F8 opens it.
  void FirstMessageShown(int row) { unopenedFirst_ = row; }
  // The output list holds other lines now.
  void OutputCleared() { unopenedFirst_ = -1; }

 private:
  // The search for the file of the message at `row`: the compile's source
  // and folders, and the files of its "Compiling" lines above the row.
  shell::MessageFileSearch SearchFor(int row) const;
  // Opens `path` at `line` and `column` in the editor, or with the desktop's
  // default application, which takes no line (said once in the console).
  void OpenAt(const std::string& path, std::uint32_t line, std::uint32_t column);

  RunPanel& panel_;
  const CompositionKeeper& composition_;
  std::string editorCommand_;
  shell::WindowsPathMapper windowsPathMapper_ = shell::MapThroughWinePrefix;
  // Before the first compile, lines are looked up against the window's own
  // source and folders.
  std::optional<shell::MessageFileSearch> compiled_;
  int unopenedFirst_ = -1;
};

}  // namespace velmoran::ui
