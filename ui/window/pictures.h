#pragma once
// The window's own pictures, by their path in resources.qrc. They were
// decoded when the program was built: showing one reads no file and starts
// no image reader, whose first use looks through every image-format and
// icon-engine plug-in installed, a cost at every start of the program.
#include <QIcon>
#include <QPixmap>
#include <QStringView>

namespace velmoran::ui {

// The picture at `path` (":/buttons/run.png"); a null pixmap for a path that
// is no picture of ours.
QPixmap Picture(QStringView path);
// The same as an icon.
QIcon PictureIcon(QStringView path);

}  // namespace velmoran::ui
