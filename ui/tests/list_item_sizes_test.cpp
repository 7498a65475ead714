// Kept entry sizes lay a folder list out exactly as measuring every entry
// at every layout does: the same rectangles and the same scroll ranges,
// after adds, edits and removals, also of the widest entry.
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "ui/window/list_item_sizes.h"

using namespace velmoran::ui;

class ListItemSizesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void keptSizesLayTheListOutAsMeasuredOnes() {
    QListWidget measured, kept;
    KeepItemSizes(kept);
    for (QListWidget* list : {&measured, &kept}) {
      list->resize(250, 100);
      list->show();
    }
    const auto same = [&](const char* when) {
      QApplication::processEvents();
      QCOMPARE(kept.count(), measured.count());
      for (int row = 0; row < kept.count(); ++row) {
        QVERIFY2(kept.visualItemRect(kept.item(row)) == measured.visualItemRect(measured.item(row)), when);
        QVERIFY2(kept.item(row)->sizeHint().isValid(), when);
      }
      QVERIFY2(kept.horizontalScrollBar()->maximum() == measured.horizontalScrollBar()->maximum(), when);
      QVERIFY2(kept.verticalScrollBar()->maximum() == measured.verticalScrollBar()->maximum(), when);
    };
    // Short and long entries, the longest neither first nor last, and an empty one.
    const QStringList folders = {QStringLiteral("/u"), QStringLiteral("/home/developer/projects/a very long folder/units/generics"),
                                 QString(), QStringLiteral("C:\\Lib\\"), QStringLiteral("/grüße/ünits")};
    for (int i = 0; i < 40; ++i) {
      for (QListWidget* list : {&measured, &kept}) list->addItem(folders[i % folders.size()]);
    }
    same("after adds");
    for (QListWidget* list : {&measured, &kept}) list->item(3)->setText(QStringLiteral("/now/much/longer/than/every/other/entry/of/the/list/by/far/and/away"));
    same("after an edit");
    for (QListWidget* list : {&measured, &kept}) delete list->takeItem(1);
    same("after a removal");
    // The list narrows again once the widest entry is gone.
    for (QListWidget* list : {&measured, &kept}) delete list->takeItem(2);
    same("after the widest is removed");
    for (QListWidget* list : {&measured, &kept}) {
      for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == folders[1]) list->item(row)->setText(QStringLiteral("/short"));
      }
    }
    same("after edits that narrow");
    for (QListWidget* list : {&measured, &kept}) list->insertItem(0, QStringLiteral("/first"));
    same("after an insert at the top");
  }
};

QTEST_MAIN(ListItemSizesTest)
#include "list_item_sizes_test.moc"
