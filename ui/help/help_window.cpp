/*
 * Turns a CHM file into a page view with three ways to reach a page. Load opens the file, lends it
 * to the browser and fills the contents and index from the sitemaps inside. A choice in the tree,
 * the index or the search results carries its page name to FollowItem, which sets the browser's
 * source; the browser then asks loadResource for the bytes. sourceChanged leads back to
 * MarkContentsPage, which moves the tree's selection without starting another jump. Load must
 * succeed before a page is shown, since without a file each request yields an empty value.
 */
#include "ui/help/help_window.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

#include "readers/chm_file.h"
#include "ui/platform.h"

namespace velmoran::ui {
namespace {

const QString kScheme = QStringLiteral("chm");
// Item role holding the page name that FollowItem turns into an address.
constexpr int kPageRole = Qt::UserRole;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpBrowser"));
  // Stops the text browser from following links itself, so the handler below alone decides where a
  // click goes.
  setOpenLinks(false);
  // Pages inside the file are followed here; web addresses go to the
  // desktop, and nothing else a page may name is opened.
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // A relative link is resolved against the page showing: page-build.html clicked on
    // chm:/page-main.html gives chm:/page-build.html.
    if (link.scheme() == kScheme || link.isRelative()) setSource(source().resolved(link));
    else if (link.scheme() == u"http" || link.scheme() == u"https" || link.scheme() == u"mailto")
      CurrentPlatform().OpenUrl(link);
  });
}

// The url's path, leading slash included, is the name looked up in the file. The variant's type
// must fit the kind asked for: an image, text for pages and style sheets, raw bytes for the rest.
QVariant HelpBrowser::loadResource(int type, const QUrl& url) {
  // Only the help file's own pages, pictures and style sheets: a page that
  // names anything else (file:///dev/zero) gets nothing read for it.
  // An empty value, not a null one: for a null one the text document would
  // read a local file itself.
  // The same for a name the file does not hold (chm:/dev/zero, a FIFO's
  // path, ../../ out of the file): an empty value of the kind asked for.
  const auto bytes = file_ && url.scheme() == kScheme ? file_->Read(url.path().toStdString()) : std::nullopt;
  if (!bytes) {
    if (type == QTextDocument::ImageResource) return QImage();
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) return QString();
    return QByteArray();
  }
  const QByteArray content(bytes->data(), static_cast<qsizetype>(bytes->size()));
  if (type == QTextDocument::ImageResource) return QImage::fromData(content);
  if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
    return QString::fromUtf8(content);
  return content;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Velmoran Help"));
  resize(860, 600);

  // The widgets are made without a parent; the tabs, layouts and splitter they are added to give
  // them one, so Qt deletes them with the window.
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("HelpTabs"));
  contents_ = new QTreeWidget;
  contents_->setObjectName(QStringLiteral("HelpContents"));
  contents_->setHeaderHidden(true);
  tabs_->addTab(contents_, QStringLiteral("&Contents"));

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexFilter_ = new QLineEdit;
  indexFilter_->setObjectName(QStringLiteral("HelpIndexFilter"));
  indexFilter_->setPlaceholderText(QStringLiteral("Type a keyword"));
  index_ = new QListWidget;
  index_->setObjectName(QStringLiteral("HelpIndex"));
  indexLayout->addWidget(indexFilter_);
  indexLayout->addWidget(index_);
  tabs_->addTab(indexPage, QStringLiteral("&Index"));

  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  auto* searchRow = new QHBoxLayout;
  searchText_ = new QLineEdit;
  searchText_->setObjectName(QStringLiteral("HelpSearchText"));
  searchText_->setPlaceholderText(QStringLiteral("Words to find"));
  auto* searchButton = new QPushButton(QStringLiteral("&Search"));
  searchButton->setObjectName(QStringLiteral("HelpSearchButton"));
  searchRow->addWidget(searchText_);
  searchRow->addWidget(searchButton);
  searchResults_ = new QListWidget;
  searchResults_->setObjectName(QStringLiteral("HelpSearchResults"));
  searchLayout->addLayout(searchRow);
  searchLayout->addWidget(searchResults_);
  tabs_->addTab(searchPage, QStringLiteral("&Search"));

  browser_ = new HelpBrowser;
  auto* back = new QToolButton;
  back->setObjectName(QStringLiteral("HelpBack"));
  back->setText(QStringLiteral("< &Back"));
  // Disabled while there is no history; the browser's availability signals switch both buttons
  // later.
  back->setEnabled(false);
  auto* forward = new QToolButton;
  forward->setObjectName(QStringLiteral("HelpForward"));
  forward->setText(QStringLiteral("&Forward >"));
  forward->setEnabled(false);
  auto* pageSide = new QWidget;
  auto* pageLayout = new QVBoxLayout(pageSide);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  pageLayout->addLayout(buttons);
  pageLayout->addWidget(browser_);

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(pageSide);
  // Gives the page side the extra width when the window grows.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 620});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);

  connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::MarkContentsPage);
  // Follows the current item rather than clicks, so moving through the tree with the arrow keys
  // shows pages too. The item is null when nothing is current.
  connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) FollowItem(item->data(0, kPageRole).toString());
  });
  connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::FilterIndex);
  connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
    if (QListWidgetItem* item = index_->currentItem()) FollowItem(item->data(kPageRole).toString());
  });
  // One double click can send both signals; the second finds its page already showing and
  // FollowItem ignores it.
  for (QListWidget* list : {index_, searchResults_}) {
    connect(list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { FollowItem(item->data(kPageRole).toString()); });
    connect(list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { FollowItem(item->data(kPageRole).toString()); });
  }
  connect(searchButton, &QPushButton::clicked, this, &HelpWindow::Search);
  connect(searchText_, &QLineEdit::returnPressed, this, &HelpWindow::Search);
}

HelpWindow::~HelpWindow() = default;

// An anchor has to be split off first, because setPath would take the # as part of the file name.
// "page-main.html#top" becomes path "/page-main.html" with fragment "top".
QUrl HelpWindow::PageUrl(const QString& page) {
  QUrl url;
  url.setScheme(kScheme);
  const qsizetype hash = page.indexOf(QLatin1Char('#'));
  url.setPath(QLatin1Char('/') + (hash < 0 ? page : page.left(hash)));
  if (hash >= 0) url.setFragment(page.mid(hash + 1));
  return url;
}

bool HelpWindow::Load(const std::string& path, QString& error) {
  // Asking for the open file again keeps its page, history and search results.
  if (file_ && path == path_) return true;
  std::string why;
  std::unique_ptr<ChmFile> file = ChmFile::Open(path, why);
  if (!file) {
    error = QString::fromLocal8Bit(why.data(), static_cast<qsizetype>(why.size()));
    return false;
  }
  // The browser gets the new file before file_ lets go of the old one, so it does not point at a
  // deleted file in between. It only borrows the pointer; file_ owns it.
  browser_->SetFile(file.get());
  file_ = std::move(file);
  path_ = path;
  const std::string contentsName = file_->FirstWithExtension(".hhc");
  const std::string indexName = file_->FirstWithExtension(".hhk");
  // A missing or unreadable sitemap counts as empty text, and both fill methods clear first, so no
  // entries of the former file remain.
  FillContents(contentsName.empty() ? std::string() : file_->Read(contentsName).value_or(""));
  FillIndex(indexName.empty() ? std::string() : file_->Read(indexName).value_or(""));
  searchResults_->clear();
  // Back must not lead to addresses visited in the former file.
  browser_->clearHistory();
  return true;
}

// Rebuilds the tree from a flat list of entries with depths, keeping the chain of open items in
// parents.
void HelpWindow::FillContents(const std::string& sitemap) {
  contents_->clear();
  std::vector<QTreeWidgetItem*> parents;  // the open item at each depth
  for (const SitemapEntry& entry : ParseSitemap(sitemap)) {
    const auto depth = static_cast<std::size_t>(entry.depth);
    // Closes the items at this depth or deeper. With depths 0, 1, 1, 0 the third entry cuts the
    // chain to one item and joins the second under the first; the fourth cuts it to none and
    // becomes a top item.
    if (parents.size() > depth) parents.resize(depth);
    auto* item = parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
    item->setText(0, FromUtf8(entry.name));
    item->setData(0, kPageRole, FromUtf8(entry.local));
    // An entry more than one level deeper than its parent hangs under the deepest one there is.
    parents.push_back(item);
  }
  contents_->expandAll();
}

void HelpWindow::FillIndex(const std::string& sitemap) {
  index_->clear();
  for (const SitemapEntry& entry : ParseSitemap(sitemap)) {
    auto* item = new QListWidgetItem(FromUtf8(entry.name), index_);
    item->setData(kPageRole, FromUtf8(entry.local));
  }
}

// Only moves the selection; Enter in the filter field then opens the current item. Empty text
// matches the first row, and text that matches nothing leaves the selection where it was.
void HelpWindow::FilterIndex(const QString& text) {
  // The first keyword that starts with what was typed, as help indexes do.
  for (int row = 0; row < index_->count(); ++row) {
    QListWidgetItem* item = index_->item(row);
    if (item->text().startsWith(text, Qt::CaseInsensitive)) {
      index_->setCurrentItem(item);
      index_->scrollToItem(item, QAbstractItemView::PositionAtTop);
      return;
    }
  }
}

// Reads each HTML page of the file anew for every search and lists those that contain all the
// words, in any order.
void HelpWindow::Search() {
  searchResults_->clear();
  if (!file_) return;
  // The words are lowered here and compared case-sensitively below, so matching relies on
  // SearchableText giving lower-case text.
  const QStringList words =
      searchText_->text().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  for (const std::string& name : file_->Names()) {
    if (!name.ends_with(".html") && !name.ends_with(".htm")) continue;
    const auto html = file_->Read(name);
    if (!html) continue;
    const QString text = FromUtf8(SearchableText(*html));
    bool all = true;
    // Matches parts of words as well: "make" is found in "makefile".
    for (const QString& word : words) all = all && text.contains(word);
    if (!all) continue;
    std::string title = PageTitle(*html);
    // Names in the file start with a slash; it is dropped here, and PageUrl puts it back when the
    // row is followed.
    if (title.empty()) title = name.substr(1);
    auto* item = new QListWidgetItem(FromUtf8(title), searchResults_);
    item->setData(kPageRole, FromUtf8(name.substr(1)));
  }
  // The message row has no page name, so a click on it reaches FollowItem with empty text and does
  // nothing.
  if (searchResults_->count() == 0)
    new QListWidgetItem(QStringLiteral("No page holds every word."), searchResults_);
}

// Compares the whole address, anchor included, so another anchor on the same page is still
// followed.
void HelpWindow::FollowItem(const QString& page) {
  if (!page.isEmpty() && PageUrl(page) != browser_->source()) browser_->setSource(PageUrl(page));
}

void HelpWindow::MarkContentsPage(const QUrl& url) {
  // The contents follow the page, however it was reached.
  QTreeWidgetItem* current = contents_->currentItem();
  // Only paths are compared, so anchors do not matter. When several entries name one page, this
  // keeps the one the reader chose instead of jumping to the first.
  if (current && PageUrl(current->data(0, kPageRole).toString()).path() == url.path()) return;
  for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
    if (PageUrl((*it)->data(0, kPageRole).toString()).path() == url.path()) {
      // Without the blocker the new selection would call FollowItem, which could replace an
      // address with an anchor by the entry's plain page.
      const QSignalBlocker quiet(contents_);
      contents_->setCurrentItem(*it);
      return;
    }
  }
}

void HelpWindow::ShowPage(const QString& page) {
  browser_->setSource(PageUrl(page));
  Present();
}

void HelpWindow::ShowContents() {
  tabs_->setCurrentWidget(contents_);
  QTreeWidgetItemIterator first(contents_);
  // The iterator gives null for an empty tree, and index.html is asked for instead.
  browser_->setSource(PageUrl(*first ? (*first)->data(0, kPageRole).toString() : QStringLiteral("index.html")));
  Present();
}

// Reverses PageUrl: drops the leading slash and puts the anchor back after a #.
QString HelpWindow::CurrentPage() const {
  const QUrl url = browser_->source();
  QString page = url.path().mid(1);
  if (url.hasFragment()) page += QLatin1Char('#') + url.fragment();
  return page;
}

// show alone would not bring forward a window that is already open behind others.
void HelpWindow::Present() {
  show();
  raise();
  activateWindow();
}

}  // namespace velmoran::ui
