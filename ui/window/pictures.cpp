/*
 * Finds a picture by a linear search of the built-in table and turns its pixels into a pixmap,
 * which the icon form wraps.
 */
#include "ui/window/pictures.h"

#include <QImage>
#include <QLatin1StringView>

#include "ui/window/picture_table.h"

namespace velmoran::ui {

QPixmap Picture(QStringView path) {
  for (std::size_t i = 0; i < pictures::kPictureCount; ++i) {
    const pictures::Picture& picture = pictures::kPictures[i];
    // The whole path must match, case included; the first match wins.
    if (path != QLatin1StringView(picture.path)) continue;
    // The image borrows the table's pixels; the pixmap takes a copy.
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                       QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image);
  }
  return {};
}

QIcon PictureIcon(QStringView path) {
  const QPixmap pixmap = Picture(path);
  // An unknown path gives a null icon, which callers can test with isNull().
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace velmoran::ui
