// The pictures decoded at build time are the PNG files of resources.qrc,
// pixel for pixel, every one of them.
#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QTest>

#include "ui/application.h"
#include "ui/window/picture_table.h"
#include "ui/window/pictures.h"

using namespace velmoran::ui;

class PicturesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyPngOfTheResourcesIsDecodedAsItIs() {
    InitResources();
    int seen = 0;
    // Our prefixes in resources.qrc; the toolkit keeps pictures of its own under ":/".
    for (const char* folder : {":/icons", ":/images", ":/buttons"}) {
      QDirIterator it(QLatin1String(folder), {QStringLiteral("*.png")}, QDir::Files);
      while (it.hasNext()) {
        const QString path = it.next();
        const QImage file = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(!file.isNull(), qPrintable(path));
        const QImage built = Picture(path).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(built == file, qPrintable(path));
        QVERIFY2(!PictureIcon(path).isNull(), qPrintable(path));
        ++seen;
      }
    }
    // And the table holds nothing else.
    QCOMPARE(static_cast<std::size_t>(seen), pictures::kPictureCount);
  }

  void aPathThatIsNoPictureGivesNone() {
    QVERIFY(Picture(u":/buttons/none.png").isNull());
    QVERIFY(PictureIcon(u":/icons/velmoran.svg").isNull());
  }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
