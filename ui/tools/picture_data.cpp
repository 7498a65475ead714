// Build step: decodes the PNG pictures that resources.qrc lists and writes
// them as C++ arrays of premultiplied ARGB pixels, keyed by resource path,
// so that the program shows them without an image reader.
//   velmoran_picture_data <resources.qrc> <output.cpp>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QXmlStreamReader>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One picture: the resource path it is looked up by, and the file it is decoded from during the
// build.
struct Entry {
  QString path;  // ":/prefix/alias"
  QString file;
};

// Lists the PNG files in document order. On failure `ok` is false and the entries may be
// incomplete, so the caller must check it before using them.
std::vector<Entry> ReadQrc(const QString& qrcPath, bool& ok) {
  std::vector<Entry> entries;
  QFile qrc(qrcPath);
  ok = qrc.open(QIODevice::ReadOnly);
  if (!ok) return entries;
  // The file names in the list are relative to the list's own folder, not to the working
  // directory.
  const QString folder = QFileInfo(qrcPath).absolutePath();
  QXmlStreamReader xml(&qrc);
  QString prefix;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("qresource")) {
      // Kept for the file elements that follow, until the next qresource element replaces it.
      prefix = xml.attributes().value(QLatin1String("prefix")).toString();
    } else if (xml.name() == QLatin1String("file")) {
      // The alias must be read before the element's text, because readElementText moves the reader
      // on to the end tag.
      const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
      const QString file = xml.readElementText();
      const QString name = alias.isEmpty() ? file : alias;
      if (!file.endsWith(QLatin1String(".png"))) continue;
      QString path = QStringLiteral(":") + prefix;
      // Prefix "/icons" and name "a.png" give ":/icons/a.png"; prefix "/" already ends with the
      // slash and gets no second one.
      if (!path.endsWith(u'/')) path += u'/';
      entries.push_back({path + name, folder + u'/' + file});
    }
  }
  // The loop also ends at malformed XML, and only this tells that from the real end.
  ok = !xml.hasError();
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmoran_picture_data <resources.qrc> <output.cpp>\n");
    return 2;
  }
  bool ok = false;
  const std::vector<Entry> entries = ReadQrc(QString::fromLocal8Bit(argv[1]), ok);
  if (!ok) {
    std::fprintf(stderr, "velmoran_picture_data: cannot read %s\n", argv[1]);
    return 1;
  }
  // Everything is gathered in memory and written at the end, so a picture that cannot be decoded
  // leaves an existing output file untouched.
  std::string out =
      "// Written by velmoran_picture_data from resources.qrc when the program is built.\n"
      "#include \"ui/window/picture_table.h\"\n\n"
      "namespace velmoran::ui::pictures {\n\n";
  // Built apart from the pixel arrays, because its rows name them and must come after them.
  std::string table = "const Picture kPictures[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QImage image(entries[i].file);
    if (image.isNull()) {
      std::fprintf(stderr, "velmoran_picture_data: cannot decode %s\n", qPrintable(entries[i].file));
      return 1;
    }
    // Gives every pixel 32 bits whatever the PNG held, which reading the rows as quint32 below
    // relies on.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::string name = "kPixels" + std::to_string(i);
    out += "static const std::uint32_t " + name + "[] = {";
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        char word[16];
        // Breaks the line after every eight pixels, counted across rows: at width 20, pixel 4 of
        // row 1 is number 24 and starts a line. The longest result is 15 characters, which with
        // the terminating null just fills the buffer.
        std::snprintf(word, sizeof word, "%s0x%08x", (y * image.width() + x) % 8 == 0 ? "\n    " : " ", row[x]);
        out += word;
        out += ',';
      }
    }
    out += "\n};\n";
    table += "    {\"" + entries[i].path.toStdString() + "\", " + std::to_string(image.width()) + ", " +
             std::to_string(image.height()) + ", " + name + "},\n";
  }
  table += "};\nconst std::size_t kPictureCount = " + std::to_string(entries.size()) + ";\n";
  out += "\n" + table + "\n}  // namespace velmoran::ui::pictures\n";
  FILE* file = std::fopen(argv[2], "wb");
  // The close is checked too, since buffered data may fail to reach the disk only then.
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "velmoran_picture_data: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
