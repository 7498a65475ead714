// What the help reader makes of sitemap and page text that chmcmd did not
// write.
#include <QTest>
#include <string>
#include <tuple>

#include "readers/chm_file.h"

// Feeds one sitemap string and one HTML page, both written out in the test, to ParseSitemap,
// PageTitle and SearchableText and compares the results with fixed values. The same page goes to
// both page functions, so its title and its search text are checked against one input.
class ChmFileTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sitemapAndPageText() {
    const std::string sitemap =
        "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Tom &amp; Jerry\">"
        "<param name=\"Local\" value=\"a.html#x\"></object>"
        "<UL><LI><OBJECT TYPE='text/sitemap'><PARAM NAME=Name VALUE=\"&#x4E2D;&#20013;\">"
        "<PARAM NAME=Local VALUE=b.html></OBJECT></UL>"
        "<li><object type=\"text/site properties\"><param name=\"Name\" value=\"not an entry\"></object>"
        "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"keyword\">"
        "<param name=\"Name\" value=\"page title\"><param name=\"Local\" value=\"c.html\"></object>"
        "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"heading\"></object></ul>";
    const auto entries = velmoran::ui::ParseSitemap(sitemap);
    // QCOMPARE leaves the function when it fails, so the loop below cannot index past the four
    // rows of want. Five objects give four entries, as the site properties one is no entry.
    QCOMPARE(entries.size(), std::size_t{4});
    // Hex 4E2D and decimal 20013 are one character, hence the same three UTF-8 bytes twice. Of two
    // Name values the first stands.
    const std::tuple<const char*, const char*, int> want[] = {
        {"Tom & Jerry", "a.html#x", 0},
        {"\xE4\xB8\xAD\xE4\xB8\xAD", "b.html", 1},
        {"keyword", "c.html", 0},
        {"heading", "", 0}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      QCOMPARE(entries[i].name, std::string(std::get<0>(want[i])));
      QCOMPARE(entries[i].local, std::string(std::get<1>(want[i])));
      QCOMPARE(entries[i].depth, std::get<2>(want[i]));
    }

    const std::string page =
        "<html><head><title>\n  A &lt;B&gt;\n page </title><style>p { hidden: 1 }</style>"
        "<script>var hidden = 2;</script></head><body><p>Visible&nbsp;TEXT</p></body></html>";
    QCOMPARE(velmoran::ui::PageTitle(page), std::string("A <B> page"));
    const std::string text = velmoran::ui::SearchableText(page);
    // The search text is in lower case, and the no-break space counts as a plain blank.
    QVERIFY(text.find("visible text") != std::string::npos);
    QVERIFY(text.find("hidden") == std::string::npos);
    QVERIFY(text.find("<p>") == std::string::npos);
    QCOMPARE(velmoran::ui::PageTitle("<p>no title</p>"), std::string());
  }
};

QTEST_GUILESS_MAIN(ChmFileTest)
#include "chm_file_test.moc"
