// The read-only text box of the command line and the makefile: it shows
// exactly what a read-only QPlainTextEdit shows (pixel for pixel, wrapped
// or not, at the top and scrolled), finds its lines where the toolkit's
// layout breaks the whole paragraph, and selects, copies and speaks its
// text.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest>

#include "ui/application.h"
#include "ui/text/text_view.h"
#include "ui/text/visual_lines.h"

namespace velmoran::ui {
namespace {

// The fixed-pitch font the window uses, or the one of `family` (a font a
// Debian desktop has, which monospace may resolve to) at its size.
QFont BoxFont(const QString& family = {}) {
  QFont font = DisplayFont();
  if (!family.isEmpty()) font.setFamilies({family});
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

// The families the box is compared in: monospace on a Debian desktop is
// one of them (scripts/install-deps brings them).
const char* const kMonospaceFamilies[] = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono"};

// The box as QPlainTextEdit showed it before.
void ConfigureReference(QPlainTextEdit& edit, bool wrap, QSize size, const QFont& font = BoxFont()) {
  edit.setReadOnly(true);
  edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  edit.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit.setFont(font);
  edit.resize(size);
}

void Configure(TextView& view, bool wrap, QSize size, const QFont& font = BoxFont()) {
  view.SetWrap(wrap ? TextView::Wrap::WidgetWidth : TextView::Wrap::None);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setFont(font);
  view.resize(size);
}

// The box and a read-only QPlainTextEdit configured as the box was, side
// by side with the same text.
struct SideBySide {
  QPlainTextEdit reference;
  TextView view;

  SideBySide(const QString& text, bool wrap, QSize size, const QFont& font = BoxFont()) {
    ConfigureReference(reference, wrap, size, font);
    reference.setPlainText(text);
    Configure(view, wrap, size, font);
    view.SetText(text);
    reference.show();
    view.show();
  }
  bool Exposed() { return QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowExposed(&reference); }
};

QString Folders(int count, const QString& pattern) {
  QString text = QStringLiteral("fpc");
  for (int i = 0; i < count; ++i) text += pattern.arg(i);
  return text;
}

// Where two pictures differ, for the failure message.
QString Difference(const QImage& x, const QImage& y) {
  if (x.size() != y.size()) return QStringLiteral("sizes differ");
  QRect box;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column)
      if (x.pixel(column, row) != y.pixel(column, row)) box |= QRect(column, row, 1, 1);
  return box.isNull() ? QString() : QStringLiteral("differ in %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

class TextViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void looksLikeAReadOnlyPlainTextEdit_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("scrolled");  // lines; -1: to the end
    const QString fpc = Folders(400, QStringLiteral(" -Fu/home/developer/projects/library/units/folder%1"));
    QString dcc = QStringLiteral("DCC32.EXE -CC -H -W -O3 -U\"");
    for (int i = 0; i < 400; ++i) dcc += QStringLiteral("C:\\Projects\\Library\\Units\\Folder%1;").arg(i);
    dcc += QStringLiteral("\" \"Main.dpr\"");
    QString makefile = QStringLiteral("CC=DCC32.EXE\nCFLAGS= -CC -H -W -O3\nUNITS=") + dcc + QStringLiteral("\n\nall:\n\t$(CC) $(CFLAGS) Main.dpr\n");
    for (const char* family : kMonospaceFamilies) {
      const QString f = QString::fromLatin1(family);
      QTest::addRow("%s: short", family) << f << QStringLiteral("DCC32.EXE -CC -H -W -O3  \"Main.dpr\"") << true << 0;
      QTest::addRow("%s: empty", family) << f << QString() << true << 0;
      QTest::addRow("%s: many folders", family) << f << fpc << true << 0;
      QTest::addRow("%s: many folders, scrolled", family) << f << fpc << true << 7;
      QTest::addRow("%s: many folders, at the end", family) << f << fpc << true << -1;
      QTest::addRow("%s: one long word", family) << f << dcc << true << 3;
      QTest::addRow("%s: non-ASCII folders", family) << f
          << Folders(60, QStringLiteral(" -Fu/home/jürgen/проект/模块%1 -Fi\"/tmp/a b/%1\"")) << true << 2;
      QTest::addRow("%s: makefile", family) << f << makefile << false << 0;
      QTest::addRow("%s: makefile, scrolled", family) << f << makefile << false << 2;
      QTest::addRow("%s: line feeds, wrapped", family) << f << makefile << true << 1;
      QTest::addRow("%s: ends with a line feed", family) << f << QStringLiteral("one\ntwo\n") << false << 0;
    }
  }
  void looksLikeAReadOnlyPlainTextEdit() {
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(int, scrolled);
    const QFont font = BoxFont(family);
    QVERIFY2(QFontInfo(font).family() == family, qPrintable(family + QStringLiteral(" is not installed")));
    const QSize size = wrap ? QSize(528, 71) : QSize(531, 100);
    SideBySide both(text, wrap, size, font);
    QVERIFY(both.Exposed());
    QPlainTextEdit& reference = both.reference;
    TextView& view = both.view;
    if (scrolled != 0) {
      // The view finds its lines as it scrolls: the end is where its bar
      // ends once it has scrolled there.
      for (int i = 0; i < 3; ++i) {
        QScrollBar* theirs = reference.verticalScrollBar();
        QScrollBar* mine = view.verticalScrollBar();
        theirs->setValue(scrolled < 0 ? theirs->maximum() : scrolled);
        mine->setValue(scrolled < 0 ? mine->maximum() : scrolled);
      }
      QCOMPARE(view.verticalScrollBar()->value(), reference.verticalScrollBar()->value());
      if (scrolled < 0) QCOMPARE(view.verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
    }
    const QImage mine = view.grab().toImage();
    const QImage theirs = reference.grab().toImage();
    if (mine != theirs) {
      mine.save(QDir::temp().filePath(QStringLiteral("text_view_mine.png")));
      theirs.save(QDir::temp().filePath(QStringLiteral("text_view_theirs.png")));
    }
    QVERIFY2(mine == theirs, qPrintable(Difference(mine, theirs)));
  }

  // Lines found chunk by chunk are where one layout of the whole paragraph
  // breaks it, at several widths, for texts with spaces, slashes, quotes,
  // words longer than a line and line feeds.
  void linesBreakWhereTheWholeParagraphBreaks() {
    const QFont font = BoxFont();
    QRandomGenerator random(26);
    const QStringList pieces{QStringLiteral(" "), QStringLiteral("-Fu"), QStringLiteral("/home/dev"), QStringLiteral("\\"),
                             QStringLiteral("\""), QStringLiteral(";"), QStringLiteral("units"), QStringLiteral("-"),
                             QStringLiteral("1,000.5"), QStringLiteral("(x)"), QStringLiteral("ü"), QStringLiteral("模块"),
                             QStringLiteral("\n"), QStringLiteral("averyveryveryverylongfoldernamewithoutanybreakopportunity")};
    for (int round = 0; round < 12; ++round) {
      QString text;
      const int length = round < 4 ? 300 : 20000;
      while (text.size() < length) text += pieces[random.bounded(static_cast<int>(round % 3 == 0 ? pieces.size() - 1 : pieces.size()))];
      for (const qreal width : {40.0, 233.5, 516.0}) {
        QList<int> expected;
        qsizetype paragraph = 0;
        for (const QString& part : text.split(u'\n')) {
          QTextLayout layout(part, font);
          QTextOption option;
          option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
          layout.setTextOption(option);
          layout.beginLayout();
          for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            expected << static_cast<int>(paragraph + line.textStart());
          }
          layout.endLayout();
          paragraph += part.size() + 1;
        }
        VisualLines lines;
        lines.Reset(&text, font, width);
        lines.EnsureLine(std::numeric_limits<int>::max());
        QVERIFY(lines.Complete());
        QList<int> found;
        for (int i = 0; i < lines.Known(); ++i) found << lines.At(i).start;
        QCOMPARE(found, expected);
      }
    }
  }

  // A new text of 10,000 folders finds the lines in sight and a few more,
  // and the line of a position far down only when asked for.
  void findsOnlyTheLinesAskedFor() {
    const QString text = Folders(10000, QStringLiteral(" -Fu/home/developer/projects/library/units/folder%1"));
    VisualLines lines;
    lines.Reset(&text, BoxFont(), 516);
    lines.EnsureLine(5);
    QVERIFY(!lines.Complete());
    QVERIFY2(lines.Known() < 200, qPrintable(QString::number(lines.Known())));
    const int estimate = lines.EstimatedCount();
    const int last = lines.LineOf(static_cast<int>(text.size()));
    QVERIFY(lines.Complete());
    QCOMPARE(last, lines.Known() - 1);
    QVERIFY2(std::abs(estimate - lines.Known()) < lines.Known() / 20, qPrintable(QStringLiteral("%1 for %2").arg(estimate).arg(lines.Known())));
  }

  // Keys move the cursor and extend the selection as in a read-only
  // QPlainTextEdit, through wrapped lines and paragraphs.
  void keysMoveAsInAPlainTextEdit_data() {
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QTest::newRow("right, left") << true << 10 << QList<QKeyCombination>{Qt::Key_Right, Qt::Key_Right, shift | Qt::Key_Left};
    QTest::newRow("end of a wrapped line") << true << 3 << QList<QKeyCombination>{shift | Qt::Key_End};
    QTest::newRow("home, end") << true << 200 << QList<QKeyCombination>{Qt::Key_Home, shift | Qt::Key_End};
    QTest::newRow("down, up") << true << 30 << QList<QKeyCombination>{Qt::Key_Down, Qt::Key_Down, shift | Qt::Key_Up};
    QTest::newRow("down at a line's end") << true << 0 << QList<QKeyCombination>{Qt::Key_End, Qt::Key_Down, Qt::Key_Down};
    QTest::newRow("page down") << true << 5 << QList<QKeyCombination>{shift | Qt::Key_PageDown};
    QTest::newRow("document") << true << 50 << QList<QKeyCombination>{Qt::ControlModifier | shift | Qt::Key_End};
    QTest::newRow("document start") << true << 50 << QList<QKeyCombination>{Qt::ControlModifier | shift | Qt::Key_Home};
    QTest::newRow("words") << true << 0 << QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_Right, Qt::ControlModifier | Qt::Key_Right, Qt::ControlModifier | shift | Qt::Key_Left};
    QTest::newRow("unwrapped down") << false << 4 << QList<QKeyCombination>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, shift | Qt::Key_End};
  }
  void keysMoveAsInAPlainTextEdit() {
    QFETCH(bool, wrap);
    QFETCH(int, start);
    QFETCH(QList<QKeyCombination>, keys);
    const QString text = QStringLiteral("CC=fpc\nCFLAGS=-O2\n\n") + Folders(40, QStringLiteral(" -Fu/home/developer/units/folder%1"));
    const QSize size(528, 71);
    SideBySide both(text, wrap, size);
    QVERIFY(both.Exposed());
    QPlainTextEdit& reference = both.reference;
    TextView& view = both.view;
    QTextCursor cursor = reference.textCursor();
    cursor.setPosition(start);
    reference.setTextCursor(cursor);
    view.Select(start, start);
    for (const QKeyCombination key : keys) {
      QTest::keyClick(&reference, key.key(), key.keyboardModifiers());
      QTest::keyClick(&view, key.key(), key.keyboardModifiers());
      QCOMPARE(view.Position(), reference.textCursor().position());
      QCOMPARE(view.Anchor(), reference.textCursor().anchor());
    }
    QCOMPARE(view.SelectedText(), reference.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
  }

  // A click puts the cursor where it puts it in a read-only
  // QPlainTextEdit: inside a line, past a wrapped line's end, past a
  // paragraph's end, below the last line.
  void clicksPlaceTheCursorAsInAPlainTextEdit() {
    const QString text = QStringLiteral("CC=fpc\nCFLAGS=-O2\n") + Folders(12, QStringLiteral(" -Fu/home/developer/units/folder%1")) +
                         QStringLiteral(" -Fuaveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongfoldername");
    const QSize size(528, 200);
    SideBySide both(text, true, size);
    QVERIFY(both.Exposed());
    QPlainTextEdit& reference = both.reference;
    TextView& view = both.view;
    for (const QPoint at : {QPoint(30, 8), QPoint(500, 8), QPoint(500, 36), QPoint(507, 50), QPoint(60, 64), QPoint(3, 78),
                            QPoint(400, 120), QPoint(200, 190)}) {
      QTest::mouseClick(reference.viewport(), Qt::LeftButton, {}, at);
      QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
      QVERIFY2(view.Position() == reference.textCursor().position(),
               qPrintable(QStringLiteral("at %1,%2: %3, not %4 (%5)").arg(at.x()).arg(at.y()).arg(view.Position())
                              .arg(reference.textCursor().position()).arg(text.mid(view.Position() - 3, 6))));
    }
  }

  // An unwrapped line far longer than any screen (a makefile's UNITS line
  // of thousands of folders) is laid out only where it shows, and still
  // moves and takes clicks as in a read-only QPlainTextEdit: at its end, up
  // and down keeping the place, clicks there.
  void aLongUnwrappedLineShowsAndMovesAsInAPlainTextEdit() {
    const QString text = QStringLiteral("CC=fpc\nUNITS=") +
                         Folders(1500, QStringLiteral(" -Fu/home/developer/units/folder%1")) +
                         QStringLiteral("\nCFLAGS=") + Folders(1400, QStringLiteral(" -dDEFINE%1")) + QStringLiteral("\n");
    SideBySide both(text, false, QSize(531, 100));
    QVERIFY(both.Exposed());
    QPlainTextEdit& reference = both.reference;
    TextView& view = both.view;
    const QList<QKeyCombination> keys{Qt::Key_Down, Qt::Key_End, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up,
                                      Qt::ShiftModifier | Qt::Key_Left};
    for (const QKeyCombination key : keys) {
      QTest::keyClick(&reference, key.key(), key.keyboardModifiers());
      QTest::keyClick(&view, key.key(), key.keyboardModifiers());
      QCOMPARE(view.Position(), reference.textCursor().position());
    }
    QVERIFY(view.Position() > 40000);
    // Clicks along the line there find the characters a fixed step apart
    // (to the pixel a click is rounded to), whichever part of the line each
    // lays out.
    QTextLayout probe(QString(1024, u'x'), BoxFont());
    probe.beginLayout();
    const QTextLine probed = probe.createLine();
    probe.endLayout();
    const qreal advance = probed.naturalTextWidth() / 1024;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 25));
    const int left = view.Position();
    QVERIFY(left > 40000);
    for (const int columns : {5, 37, 60}) {
      // Apart in time too: a second click soon after is a double click.
      QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20 + static_cast<int>(std::lround(columns * advance)), 25),
                        QApplication::doubleClickInterval() + 50);
      QVERIFY2(std::abs(view.Position() - left - columns) <= 1, qPrintable(QString::number(view.Position() - left)));
    }
  }

  // The selection: by the mouse, a double click, Select All and Copy.
  void selectsAndCopies() {
    const QString text = QStringLiteral("DCC32.EXE -CC -H -W -O3  \"Main.dpr\"");
    SideBySide both(text, true, QSize(528, 71));
    QVERIFY(both.Exposed());
    QPlainTextEdit& reference = both.reference;
    TextView& view = both.view;
    const QPoint from = view.CursorRect(10).center().toPoint();
    const QPoint to = view.CursorRect(13).center().toPoint();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.viewport(), to);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(view.SelectedText(), QStringLiteral("-CC"));
    // A double click selects a word as QPlainTextEdit does.
    for (const int at : {1, 7, 11, 20, 28}) {
      QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.CursorRect(at).center().toPoint() + QPoint(2, 0));
      QTest::mouseDClick(reference.viewport(), Qt::LeftButton, {}, view.CursorRect(at).center().toPoint() + QPoint(2, 0));
      QCOMPARE(view.SelectedText(), reference.textCursor().selectedText());
    }
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text);
    // A new text starts unselected at its top.
    view.SetText(QStringLiteral("fpc"));
    QCOMPARE(view.SelectedText(), QString());
    QCOMPARE(view.Position(), 0);
  }

  // Copy, Select All and the moving keys are the box's own while it has
  // the focus, though the window has shortcuts on the same keys.
  void keepsItsKeysFromTheWindowsShortcuts() {
    QWidget window;
    auto* view = new TextView(&window);
    Configure(*view, true, QSize(528, 71));
    view->SetText(QStringLiteral("DCC32.EXE -CC -H"));
    int stolen = 0;
    for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::SelectAll, QKeySequence::MoveToEndOfLine}) {
      auto* action = new QAction(&window);
      action->setShortcut(key);
      action->setShortcutContext(Qt::WindowShortcut);
      window.addAction(action);
      connect(action, &QAction::triggered, [&] { ++stolen; });
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    view->Select(0, 5);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("DCC32"));
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->Position(), 16);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->SelectedText(), view->Text());
    QCOMPARE(stolen, 0);
  }

  // A screen reader reading line by line gets the lines as shown, wrapped,
  // as a read-only QPlainTextEdit gives them: at, before and after every
  // place of a wrapped paragraph, of short paragraphs and of an empty one.
  void givesItsLinesAsShown_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    const QString fpc = Folders(12, QStringLiteral(" -Fu/home/developer/units/folder%1"));
    const QString makefile = QStringLiteral("CC=fpc\nCFLAGS=-O2\n\nall:\n\t$(CC) ") + fpc + QStringLiteral("\n");
    QTest::newRow("a wrapped paragraph") << fpc << true;
    QTest::newRow("a long word") << QStringLiteral("fpc -Fu") + QString(300, u'x') + QStringLiteral(" Main.pas") << true;
    QTest::newRow("paragraphs, wrapped") << makefile << true;
    QTest::newRow("paragraphs, unwrapped") << makefile << false;
    QTest::newRow("empty") << QString() << true;
  }
  void givesItsLinesAsShown() {
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    SideBySide both(text, wrap, QSize(528, 71));
    QVERIFY(both.Exposed());
    QAccessibleTextInterface* mine = QAccessible::queryAccessibleInterface(&both.view)->textInterface();
    QAccessibleTextInterface* theirs = QAccessible::queryAccessibleInterface(&both.reference)->textInterface();
    QVERIFY(mine && theirs);
    using Read = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    const std::pair<const char*, Read> reads[] = {{"at", &QAccessibleTextInterface::textAtOffset},
                                                  {"before", &QAccessibleTextInterface::textBeforeOffset},
                                                  {"after", &QAccessibleTextInterface::textAfterOffset}};
    int lines = 0;
    for (int offset = 0; offset <= text.size(); ++offset) {
      for (const auto& [name, read] : reads) {
        int myStart = -2, myEnd = -2, theirStart = -2, theirEnd = -2;
        const QString got = (mine->*read)(offset, QAccessible::LineBoundary, &myStart, &myEnd);
        const QString wanted = (theirs->*read)(offset, QAccessible::LineBoundary, &theirStart, &theirEnd);
        QVERIFY2(got == wanted && myStart == theirStart && myEnd == theirEnd,
                 qPrintable(QStringLiteral("%1 %2: %3-%4 \"%5\", not %6-%7 \"%8\"").arg(QLatin1String(name)).arg(offset)
                                .arg(myStart).arg(myEnd).arg(got).arg(theirStart).arg(theirEnd).arg(wanted)));
        if (read == reads[0].second && theirStart == offset) ++lines;
      }
    }
    // A wrapped paragraph is several lines, not one.
    if (wrap && text.size() > 300) QVERIFY(lines > 3);
  }

  // A screen reader hears a read-only multi-line text, its whole text, the
  // cursor and the selection, and can select.
  void speaksItsText() {
    const QString text = Folders(3000, QStringLiteral(" -Fu/home/developer/units/folder%1"));
    TextView view;
    Configure(view, true, QSize(528, 71));
    view.setAccessibleName(QStringLiteral("The Commandline:"));
    view.SetText(text);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->state().readOnly);
    QVERIFY(face->state().multiLine);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("The Commandline:"));
    QCOMPARE(face->text(QAccessible::Value), text);
    QAccessibleTextInterface* reading = face->textInterface();
    QVERIFY(reading);
    QCOMPARE(reading->characterCount(), text.size());
    QCOMPARE(reading->text(4, 7), QStringLiteral("-Fu"));
    reading->setSelection(0, 4, 7);
    QCOMPARE(view.SelectedText(), QStringLiteral("-Fu"));
    int from = 0;
    int to = 0;
    reading->selection(0, &from, &to);
    QCOMPARE(QPair(from, to), QPair(4, 7));
    QCOMPARE(reading->cursorPosition(), 7);
    // A character far down is found, and scrolled to when asked.
    const int far = static_cast<int>(text.size()) - 2;
    reading->scrollToSubstring(far, far + 1);
    QVERIFY(view.verticalScrollBar()->value() > 0);
    const QRect character = reading->characterRect(far);
    QVERIFY(view.viewport()->rect().contains(view.viewport()->mapFromGlobal(character.center())));
    QCOMPARE(reading->offsetAtPoint(character.center()), far);
  }
};

}  // namespace
}  // namespace velmoran::ui

QTEST_MAIN(velmoran::ui::TextViewTest)
#include "text_view_test.moc"
