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
#include <QTextDocument>
#include <QRegularExpression>
#include <QAction>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "readers/chm_file.h"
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

// The bytes this process has read so far, as the kernel counts them.
qint64 BytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return 0;
}

// The rows of the `which`-th table of a help page's sources: each cell's
// text, and for a cell with a link, the page it leads to after it.
std::vector<QStringList> HelpTableRows(const QString& page, int which) {
  QFile file(QStringLiteral(VELMORAN_HELP_SOURCES) + u'/' + page);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(page));
  const QString html = QString::fromUtf8(file.readAll());
  qsizetype at = -1;
  for (int i = 0; i <= which; ++i) at = html.indexOf(QStringLiteral("<table"), at + 1);
  const QString table = html.mid(at, html.indexOf(QStringLiteral("</table>"), at) - at);
  std::vector<QStringList> rows;
  static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  for (auto r = row.globalMatch(table); r.hasNext();) {
    QStringList cells;
    const QString text = r.next().captured(1);
    for (auto c = cell.globalMatch(text); c.hasNext();) {
      const QString inner = c.next().captured(1);
      cells << QString(inner).remove(tag).simplified();
      if (const auto l = link.match(inner); l.hasMatch()) cells << l.captured(1);
    }
    if (!cells.isEmpty()) rows.push_back(cells);
  }
  return rows;
}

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
    // A page the file does not hold is empty, and nothing else is read for it.
    QVERIFY(browser->loadResource(QTextDocument::HtmlResource,
                                  HelpWindow::PageUrl(QStringLiteral("no-such-page.html")))
                .toString()
                .isEmpty());
  }

  // A page names a local file, as a picture, a style sheet or a link: the
  // help window reads nothing of it (a picture of /dev/zero grew the window
  // past a gigabyte), and opens no such link either. Web links still go to
  // the desktop.
  void nothingBesideTheHelpFileIsRead() {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    {
      QFile file(big);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(qint64{64} << 20));
    }
    std::string error;
    const std::unique_ptr<velmoran::ui::ChmFile> chm = velmoran::ui::ChmFile::Open(VELMORAN_CHM, error);
    QVERIFY2(chm, error.c_str());
    test::ScriptedPlatform platform;
    HelpBrowser browser;
    browser.SetFile(chm.get());
    const QString url = QUrl::fromLocalFile(big).toString();
    const qint64 before = BytesRead();
    browser.setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
                                   "<img src=\"%1\"><img src=\"%2\"><a href=\"%1\">local</a></body></html>")
                        .arg(url, big));
    browser.resize(400, 300);
    browser.show();
    QVERIFY(browser.document()->size().width() > 0);
    for (const QUrl& name : {QUrl(url), QUrl(big)})
      for (const int type : {QTextDocument::ImageResource, QTextDocument::StyleSheetResource, QTextDocument::HtmlResource})
        browser.document()->resource(type, name);
    QVERIFY2(BytesRead() - before < (qint64{16} << 20), qPrintable(QString::number(BytesRead() - before)));
    Q_EMIT browser.anchorClicked(QUrl(url));
    QVERIFY(platform.urls.isEmpty());
    Q_EMIT browser.anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    QCOMPARE(platform.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    // The file's own pictures still show.
    QCOMPARE(browser.loadResource(QTextDocument::ImageResource, HelpWindow::PageUrl(QStringLiteral("velmoran.png")))
                 .value<QImage>()
                 .size(),
             QSize(32, 32));
  }

  // A page of the file names a picture the file does not hold: a device, a
  // FIFO, a relative path climbing out of the file, a name missing from it.
  // The loader answers with an empty value of the kind asked for, so the
  // toolkit opens nothing on disk in its place (a FIFO froze the window).
  void aNameTheFileDoesNotHoldOpensNothingOnDisk() {
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.png"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(outside, "PNG"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    // Whoever opens the FIFO to read is seen by a writer that can then open it.
    std::atomic<bool> opened = false;
    std::atomic<bool> done = false;
    std::thread watcher([&] {
      while (!done) {
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          opened = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::string error;
    const std::unique_ptr<velmoran::ui::ChmFile> chm = velmoran::ui::ChmFile::Open(VELMORAN_CHM, error);
    QVERIFY2(chm, error.c_str());
    HelpBrowser browser;
    browser.SetFile(chm.get());
    browser.setSource(HelpWindow::PageUrl(QStringLiteral("index.html")));
    const QString up = QStringLiteral("../../../../../../../../../..");
    const QString names[] = {QStringLiteral("no-such-picture.png"), QStringLiteral("/dev/zero"), fifo, outside,
                             up + fifo, up + outside};
    for (const QString& name : names) {
      for (const int type :
           {QTextDocument::ImageResource, QTextDocument::StyleSheetResource, QTextDocument::HtmlResource}) {
        const QVariant value = browser.document()->resource(type, QUrl(name));
        const bool empty = value.typeId() == QMetaType::QImage     ? value.value<QImage>().isNull()
                           : value.typeId() == QMetaType::QString  ? value.toString().isEmpty()
                           : value.typeId() == QMetaType::QByteArray ? value.toByteArray().isEmpty()
                                                                   : false;
        QVERIFY2(empty, qPrintable(name + u' ' + QString::number(type) + u' ' + value.typeName()));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;
    watcher.join();
    QVERIFY(!opened);
    // The file's own pictures still show.
    QCOMPARE(browser.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("velmoran.png")))
                 .value<QImage>()
                 .size(),
             QSize(32, 32));
  }

  // F1 opens, for each tab, the page the help's own table names for it.
  void f1OpensThePageOfTheTabShowing() {
    Fixture f;
    MainWindow& form = f.Open(true);
    auto* tabs = test::Find<QTabWidget>(form, "PageControlCompiler");
    const std::vector<QStringList> documented = HelpTableRows(QStringLiteral("cmd-help.html"), 0);
    QCOMPARE(static_cast<int>(documented.size()), tabs->count());
    for (int i = tabs->count() - 1; i >= 0; --i) {
      const QString caption = tabs->tabText(i).remove(u'&').remove(u':');
      const auto row = std::find_if(documented.begin(), documented.end(),
                                    [&](const QStringList& cells) { return cells.value(0) == caption; });
      QVERIFY2(row != documented.end(), qPrintable(caption));
      tabs->setCurrentIndex(i);
      f.Activate();
      QTest::keyClick(&form, Qt::Key_F1);
      HelpWindow* help = f.Help();
      QVERIFY2(help && help->isVisible(), qPrintable(caption));
      QCOMPARE(help->CurrentPage(), row->value(2));
    }
    tabs->setCurrentWidget(test::Find<QWidget>(form, "TabSheetConfigure"));
    f.Activate();
    QTest::keyClick(&form, Qt::Key_F1);
    QVERIFY(ShownText(*f.Help()).contains(QStringLiteral("Configure page")));
    // One window for all of them, and Help > Contents reuses it at the first page.
    QCOMPARE(form.findChildren<HelpWindow*>().size(), qsizetype{1});
    test::Find<QAction>(form, "MenuItemHelpContents")->trigger();
    QCOMPARE(f.Help()->CurrentPage(), QStringLiteral("index.html"));
    QCOMPARE(test::Find<QTabWidget>(*f.Help(), "HelpTabs")->currentIndex(), 0);
    QVERIFY(f.platform.messages.empty());
  }

  // The help's table of shortcut keys is the window's own: every key of
  // every command in the window, and no other.
  void helpNamesEveryShortcutOfTheWindow() {
    Fixture f;
    MainWindow& form = f.Open(false);
    QStringList keys;
    for (const QAction* action : form.findChildren<QAction*>())
      for (const QKeySequence& key : action->shortcuts())
        if (!key.isEmpty() && !keys.contains(key.toString(QKeySequence::PortableText)))
          keys << key.toString(QKeySequence::PortableText);
    QStringList documented;
    for (const QStringList& cells : HelpTableRows(QStringLiteral("menus.html"), 1)) documented << cells.value(0);
    keys.sort();
    documented.sort();
    QCOMPARE(documented, keys);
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
