// The help window on the real velmoran.CHM built from help/: its contents,
// index and search, the pages F1 opens, and the box for a help file that
// cannot be shown.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "ui/help/help_window.h"
#include "ui/window/main_window.h"
#include "test_platform.h"

using velmoran::ui::HelpBrowser;
using velmoran::ui::HelpWindow;
using velmoran::ui::MainWindow;
namespace test = velmoran::ui::test;

namespace {

// A program folder with the help file beside the program, or without it.
struct Fixture {
  QTemporaryDir dir;
  test::ScriptedPlatform platform;
  std::unique_ptr<MainWindow> form;

  QString Path(const QString& name) const { return dir.filePath(name); }
  MainWindow& Open(bool withHelp) {
    // No installed copy elsewhere on the machine stands in for a missing one.
    qputenv("XDG_DATA_DIRS", Path(QStringLiteral("no-data")).toLocal8Bit());
    if (withHelp) QFile::copy(QStringLiteral(VELMORAN_CHM), Path(QStringLiteral("velmoran.CHM")));
    QFile ini(Path(QStringLiteral("velmoran.INI")));
    if (!ini.open(QIODevice::WriteOnly)) qFatal("cannot write the INI file");
    ini.close();
    form = std::make_unique<MainWindow>(Path(QStringLiteral("velmoran")).toStdString());
    form->show();
    Activate();
    return *form;
  }
  // F1 is the main window's key: it goes there once the window is active.
  void Activate() const {
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
  }
  HelpWindow* Help() const { return form->findChild<HelpWindow*>(QStringLiteral("HelpWindow")); }
};

QString ShownText(const HelpWindow& help) {
  return test::Find<HelpBrowser>(help, "HelpBrowser")->toPlainText();
}

}  // namespace

class HelpWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void contentsListEveryPage() {
    HelpWindow help;
    QString error;
    QVERIFY2(help.Load(VELMORAN_CHM, error), qPrintable(error));
    auto* contents = test::Find<QTreeWidget>(help, "HelpContents");
    QSet<QString> listed;
    for (QTreeWidgetItemIterator it(contents); *it; ++it) listed << (*it)->data(0, Qt::UserRole).toString();
    const QStringList pages = QDir(QStringLiteral(VELMORAN_HELP_SOURCES))
                                  .entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(pages.size() > 20);
    for (const QString& page : pages) QVERIFY2(listed.contains(page), qPrintable(page));
    // The nesting of the sources: the pages of the window under "The main window".
    const QList<QTreeWidgetItem*> window =
        contents->findItems(QStringLiteral("The main window"), Qt::MatchExactly);
    QCOMPARE(window.size(), 1);
    QVERIFY(window[0]->childCount() >= 5);
    QCOMPARE(window[0]->child(1)->text(0), QStringLiteral("Options page"));

    // Choosing an entry shows its page, read out of the file.
    contents->setCurrentItem(window[0]->child(1));
    QCOMPARE(help.CurrentPage(), QStringLiteral("page-options.html"));
    QVERIFY(ShownText(help).contains(QStringLiteral("The Options page")));
    QVERIFY(ShownText(help).contains(QStringLiteral("Detailed Mapfile")));
  }

  void indexSearchAndPictures() {
    HelpWindow help;
    QString error;
    QVERIFY2(help.Load(VELMORAN_CHM, error), qPrintable(error));
    auto* index = test::Find<QListWidget>(help, "HelpIndex");
    QVERIFY(index->count() > 20);
    test::Find<QLineEdit>(help, "HelpIndexFilter")->setText(QStringLiteral("additional f"));
    QVERIFY(index->currentItem());
    QCOMPARE(index->currentItem()->text(), QStringLiteral("Additional Flags"));
    QTest::keyClick(test::Find<QLineEdit>(help, "HelpIndexFilter"), Qt::Key_Return);
    QCOMPARE(help.CurrentPage(), QStringLiteral("page-options.html"));

    // Every word must be on a page; letter case does not matter.
    struct Case {
      const char* words;
      const char* page;  // one page that must be found; nullptr: none is
    };
    const Case cases[] = {{"Detailed MAPFILE", "The Options page"},
                          {"xdg_config_home velmoran.ini", "The configuration file velmoran.INI"},
                          {"mapfile zzzqqqx", nullptr}};
    auto* results = test::Find<QListWidget>(help, "HelpSearchResults");
    for (const Case& c : cases) {
      test::Find<QLineEdit>(help, "HelpSearchText")->setText(QString::fromLatin1(c.words));
      test::Find<QPushButton>(help, "HelpSearchButton")->click();
      if (!c.page) {
        QCOMPARE(results->count(), 1);
        QCOMPARE(results->item(0)->text(), QStringLiteral("No page holds every word."));
        QVERIFY(results->item(0)->data(Qt::UserRole).toString().isEmpty());
        continue;
      }
      QVERIFY2(!results->findItems(QString::fromLatin1(c.page), Qt::MatchExactly).isEmpty(), c.words);
    }
    test::Find<QLineEdit>(help, "HelpSearchText")->setText(QStringLiteral("Detailed Mapfile"));
    test::Find<QPushButton>(help, "HelpSearchButton")->click();
    // A result opens its page.
    const QList<QListWidgetItem*> found =
        results->findItems(QStringLiteral("The Options page"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    Q_EMIT results->itemActivated(found[0]);
    QCOMPARE(help.CurrentPage(), QStringLiteral("page-options.html"));

    // Pictures and the style sheet come out of the file too.
    auto* browser = test::Find<HelpBrowser>(help, "HelpBrowser");
    const QImage icon = browser->loadResource(QTextDocument::ImageResource,
                                              HelpWindow::PageUrl(QStringLiteral("velmoran.png")))
                            .value<QImage>();
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(browser->loadResource(QTextDocument::StyleSheetResource,
                                  HelpWindow::PageUrl(QStringLiteral("style.css")))
                .toString()
                .contains(QLatin1Char('{')));
    QVERIFY(browser->loadResource(QTextDocument::HtmlResource,
                                  HelpWindow::PageUrl(QStringLiteral("no-such-page.html")))
                .isNull());
  }

  void f1OpensThePageOfTheTabShowing() {
    Fixture f;
    MainWindow& form = f.Open(true);
    auto* tabs = test::Find<QTabWidget>(form, "PageControlCompiler");
    const std::pair<const char*, const char*> cases[] = {
        {"TabSheetOptions", "page-options.html"},   {"TabSheetMain", "page-main.html"},
        {"TabSheetDir", "page-directories.html"},   {"TabSheetMake", "page-makefile.html"},
        {"TabSheetConfigure", "page-configure.html"}};
    for (const auto& [sheet, page] : cases) {
      tabs->setCurrentWidget(test::Find<QWidget>(form, sheet));
      f.Activate();
      QTest::keyClick(&form, Qt::Key_F1);
      HelpWindow* help = f.Help();
      QVERIFY2(help && help->isVisible(), sheet);
      QCOMPARE(help->CurrentPage(), QString::fromLatin1(page));
    }
    QVERIFY(ShownText(*f.Help()).contains(QStringLiteral("Configure page")));
    // One window for all of them, and Help > Contents reuses it at the first page.
    QCOMPARE(form.findChildren<HelpWindow*>().size(), qsizetype{1});
    test::Find<QAction>(form, "MenuItemHelpContents")->trigger();
    QCOMPARE(f.Help()->CurrentPage(), QStringLiteral("index.html"));
    QCOMPARE(test::Find<QTabWidget>(*f.Help(), "HelpTabs")->currentIndex(), 0);
    QVERIFY(f.platform.messages.empty());
  }

  void aHelpFileThatCannotBeShownSaysSo() {
    struct Case {
      const char* content;  // nullptr: no file at all
      const char* says;
    };
    const Case cases[] = {
        {nullptr, "The help file %1 does not exist."},
        {"not a help file",
         "The help file %1 cannot be read: it is not a CHM help file, or it is damaged."},
    };
    for (const Case& c : cases) {
      Fixture f;
      if (c.content) {
        QFile file(f.Path(QStringLiteral("velmoran.CHM")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.content);
      }
      MainWindow& form = f.Open(false);
      for (const char* command : {"MenuItemHelpContents", "ActionHelpPage"}) {
        f.platform.messages.clear();
        test::Find<QAction>(form, command)->trigger();
        QCOMPARE(f.platform.messages.size(), std::size_t{1});
        const test::ShownMessage& box = f.platform.messages.front();
        QCOMPARE(box.caption, QStringLiteral("Velmoran Help"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, QString::fromLatin1(c.says).arg(f.Path(QStringLiteral("velmoran.CHM"))));
        QVERIFY(!f.Help() || !f.Help()->isVisible());
      }
      // Once the file is there, the next F1 shows it.
      QFile::remove(f.Path(QStringLiteral("velmoran.CHM")));
      QVERIFY(QFile::copy(QStringLiteral(VELMORAN_CHM), f.Path(QStringLiteral("velmoran.CHM"))));
      f.platform.messages.clear();
      test::Find<QAction>(form, "ActionHelpPage")->trigger();
      QVERIFY(f.platform.messages.empty());
      QVERIFY(f.Help() && f.Help()->isVisible());
    }
  }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
