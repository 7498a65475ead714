// The About box: its texts, its keys, its link, and a fresh box each time.
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "test_platform.h"
#include "ui/window/about_box.h"

using namespace velmoran::ui;

// Each slot builds its own parentless box on the stack and finds the controls by object name, so
// the slots share no state and need no order. The first reads texts and geometry without showing
// the box; the second shows it and drives it with synthetic keys and clicks.
class AboutBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void showsItsTexts() {
    AboutBox about(nullptr);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(301, 126));
    QCOMPARE(test::Find<QLabel>(about, "LabelVelmoran")->text(), QStringLiteral("Velmoran"));
    QVERIFY(test::Find<QLabel>(about, "LabelVelmoran")->font().bold());
    // The box's own version, not the main caption's.
    QCOMPARE(test::Find<QLabel>(about, "LabelVersion")->text(), QStringLiteral("Version 1.9.1.1 (Beta)"));
    QCOMPARE(test::Find<QLabel>(about, "LabelURL")->text(), QString::fromLatin1(kHomePage));
    QCOMPARE(test::Find<QPushButton>(about, "ButtonOK")->geometry(), QRect(102, 96, 97, 25));
    QVERIFY(!test::Find<QPushButton>(about, "ButtonOK")->isDefault());
  }

  void keysAndLink() {
    // Declared before the box, so it outlives it; the link's clicks are counted in its `urls`.
    test::ScriptedPlatform platform;
    AboutBox about(nullptr);
    about.show();
    // Qt reports no focus widget until the window is active, so the focus check has to wait.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QCOMPARE(QApplication::focusWidget(), test::Find<QPushButton>(about, "ButtonOK"));

    QTest::keyClick(test::Find<QPushButton>(about, "ButtonOK"), Qt::Key_Escape);
    QVERIFY(about.isVisible());

    // Two clicks must give two entries: the link stays live after its first use.
    for (int i = 0; i < 2; ++i) QTest::mouseClick(test::Find<QLabel>(about, "LabelURL"), Qt::LeftButton);
    QCOMPARE(platform.urls.size(), 2);
    QCOMPARE(platform.urls.front(), QUrl(QString::fromLatin1(kHomePage)));
    QVERIFY(about.isVisible());

    QTest::keyClick(test::Find<QPushButton>(about, "ButtonOK"), Qt::Key_Return);
    // Closing may only hide the box: it is a stack object, still queried here.
    QVERIFY(!about.isVisible());
  }
};

// Supplies main with a QApplication, which widgets need, and runs the private slots.
QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
