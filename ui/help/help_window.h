#pragma once
// Velmoran's own help window: the contents, index and search of a CHM help
// file beside the page they lead to, shown by a text browser that reads the
// pages, pictures and style sheet out of the file.
#include <QString>
#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <string>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmoran::ui {

class ChmFile;

// Pages come from the help file under the chm: scheme; links out of it go
// to the desktop.
class HelpBrowser final : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpBrowser(QWidget* parent = nullptr);
  void SetFile(const ChmFile* file) { file_ = file; }
  QVariant loadResource(int type, const QUrl& url) override;

 private:
  const ChmFile* file_ = nullptr;
};

class HelpWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  ~HelpWindow() override;

  // Reads the help file at `path`; false with `error` set when it cannot be
  // shown. What was shown before stays until a file opens.
  bool Load(const std::string& path, QString& error);
  // Shows `page` ("page-options.html", an anchor allowed) and the window.
  void ShowPage(const QString& page);
  // Shows the first page of the contents, with the Contents tab.
  void ShowContents();
  // The page shown ("page-options.html"), without the scheme.
  QString CurrentPage() const;

  // The address of `page` inside the help file.
  static QUrl PageUrl(const QString& page);

 private:
  void FillContents(const std::string& sitemap);
  void FillIndex(const std::string& sitemap);
  void FilterIndex(const QString& text);
  void Search();
  void FollowItem(const QString& page);
  void MarkContentsPage(const QUrl& url);
  void Present();

  std::unique_ptr<ChmFile> file_;
  std::string path_;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* indexFilter_ = nullptr;
  QListWidget* index_ = nullptr;
  QLineEdit* searchText_ = nullptr;
  QListWidget* searchResults_ = nullptr;
  HelpBrowser* browser_ = nullptr;
};

}  // namespace velmoran::ui
