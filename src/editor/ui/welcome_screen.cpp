// The welcome screen's layout: top bar, the recent-projects grid and its
// cards, the card menu, the bottom bar and the drop overlay.
#include "editor/ui/welcome_screen.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/io/project_layer_codec.h"
#include "editor/ui/elided_label.h"
#include "editor/ui/link_interception.h"
#include "editor/ui/new_project_dialog.h"

#include <QBuffer>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>

namespace vl {

namespace {

// The thumbnail is the card width less the card layout's 8-pixel margins on each side: 200 − 8 − 8
// = 184.
constexpr int kCardWidth = 200;
constexpr int kCardHeight = 170;
constexpr int kThumbWidth = 184;
constexpr int kThumbHeight = 116;
// Used both as the grid gap and in columnCount, so the two always agree on how many cards fit a
// row.
constexpr int kCardSpacing = 16;
// Larger files are not read on a drop: no image the editor opens is this big.
constexpr qint64 kMaxDroppedBytes = qint64(1) << 30;

// Colours the underscore after the product name in the top bar.
const char kAccent[] = "#6b8cff";

// The visible text doubles as the accessible name, and the description serves as both the tooltip
// and the accessible description.
QPushButton* barButton(const QString& text, const QString& objectName, const QString& description, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(text);
    b->setAccessibleDescription(description);
    b->setToolTip(description);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The card's picture: the stored JPEG scaled into the thumbnail box, or
// nothing when the data URL does not decode.
// A card's picture: the thumbnail decoded straight to the card's size (the
// JPEG decoder scales while decoding). Safe on any thread.
QImage thumbnailImage(const QString& dataUrl)
{
    // An empty or undecodable thumbnail gives a null image, which the card shows as a placeholder
    // glyph.
    if (dataUrl.isEmpty())
        return {};
    QByteArray bytes = QByteArray::fromBase64(dataUrlPayload(dataUrl));
    if (bytes.isEmpty())
        return {};
    // The reader works from a buffer over the local copy of the bytes, so nothing touches the
    // disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the header. A scaled size is set only for a picture bigger than the box,
    // so small ones keep their own size: 368×232 becomes 184×116, and 10000×1 would scale to
    // 184×0, which expandedTo raises to 184×1.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kThumbWidth || size.height() > kThumbHeight))
        reader.setScaledSize(size.scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // A failed decode returns a null image, which gets the same placeholder as a missing
    // thumbnail.
    return reader.read();
}

// One recent project: picture, name and "W×H · age". Clicks are handed to
// the screen by index; the card knows nothing of what they do.
class RecentCard : public QFrame {
public:
    // The three callbacks are set by showRecent after construction; any left unset is skipped by
    // the event handlers.
    std::function<void(int)> onSelect;
    std::function<void(int)> onOpen;
    std::function<void(int, QPoint)> onMenu;

    // `index` is the project's position in the list given to showRecent, and every callback
    // reports that index back.
    RecentCard(int index, const RecentProject& project, const QImage& picture, qint64 now, QWidget* parent)
        : QFrame(parent)
        , m_index(index)
    {
        setObjectName(QStringLiteral("recent-card"));
        // Starts unselected so the stylesheet's [selected="true"] rule does not apply until
        // setSelected changes it.
        setProperty("selected", false);
        setAttribute(Qt::WA_StyledBackground);
        setFixedSize(kCardWidth, kCardHeight);
        // Strong focus lets both Tab and a click focus the card, and focusInEvent then selects it.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // For example, an 800×600 project gives "800×600 · " followed by whatever recentAgeText
        // makes of its date relative to `now`.
        const QString info = QStringLiteral("%1\u00d7%2 \u00b7 %3")
                                 .arg(project.width)
                                 .arg(project.height)
                                 .arg(recentAgeText(project.date, now));
        setAccessibleName(project.name);
        setAccessibleDescription(info);
        setToolTip(project.name);

        auto* thumb = new QLabel(this);
        thumb->setObjectName(QStringLiteral("card-thumb"));
        thumb->setFixedSize(kThumbWidth, kThumbHeight);
        thumb->setAlignment(Qt::AlignCenter);
        // With no picture, the label shows a diamond and sets "empty", which the stylesheet uses
        // to grey and enlarge the glyph.
        if (picture.isNull()) {
            thumb->setText(QStringLiteral("\u25c7"));
            thumb->setProperty("empty", true);
        } else {
            thumb->setPixmap(QPixmap::fromImage(picture));
        }
        auto* name = new ElidedLabel(project.name, this);
        name->setObjectName(QStringLiteral("card-name"));
        auto* meta = new QLabel(info, this);
        meta->setObjectName(QStringLiteral("card-info"));

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(4);
        layout->addWidget(thumb);
        layout->addWidget(name);
        layout->addWidget(meta);
        layout->addStretch(1);
    }

    // Qt does not re-evaluate property selectors when a dynamic property changes, so unpolishing
    // and polishing again applies the selected border and background.
    void setSelected(bool selected)
    {
        setProperty("selected", selected);
        style()->unpolish(this);
        style()->polish(this);
    }

protected:
    // A left press selects and a right press opens the menu at the pointer. The press is accepted
    // in every case so it does not reach the grid host.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onSelect)
            onSelect(m_index);
        else if (event->button() == Qt::RightButton && onMenu)
            onMenu(m_index, event->globalPosition().toPoint());
        event->accept();
    }
    // The first press of a double click has already selected the card, so this only needs to ask
    // for the open.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onOpen)
            onOpen(m_index);
        event->accept();
    }
    // Return or Enter opens the card, the Menu key opens its menu at the card's centre and Space
    // selects it. Any other key, such as Tab, goes to QFrame and is not accepted here.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onOpen) {
            onOpen(m_index);
        } else if (event->key() == Qt::Key_Menu && onMenu) {
            onMenu(m_index, mapToGlobal(rect().center()));
        } else if (event->key() == Qt::Key_Space && onSelect) {
            onSelect(m_index);
        } else {
            QFrame::keyPressEvent(event);
            return;
        }
        event->accept();
    }
    // Selecting on focus makes Tab moves through the grid move the highlight as well.
    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        if (onSelect)
            onSelect(m_index);
    }

private:
    int m_index;
};

} // namespace

WelcomeScreen::WelcomeScreen(const QString& productName, const QString& version, Platform& platform, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcome-screen"));
    setAttribute(Qt::WA_StyledBackground);
    setAcceptDrops(true);
    // One stylesheet on the screen reaches every child by object name; the card, thumbnail and
    // menu rules depend on the names and properties set below.
    setStyleSheet(QStringLiteral(
        "QWidget#welcome-screen, QWidget#welcome-grid, QScrollArea#welcome-scroll { background: #111114; }"
        "QWidget#welcome-topbar, QWidget#welcome-bottombar { background: #1b1b20; }"
        "QWidget#welcome-topbar { border-bottom: 1px solid #2a2a32; }"
        "QWidget#welcome-bottombar { border-top: 1px solid #2a2a32; }"
        "QLabel { color: #c8c8d0; background: transparent; }"
        "QLabel#welcome-title { color: #f0f0f6; font-size: 18px; font-weight: 600; }"
        "QLabel#welcome-version { color: #8a8a96; font-size: 12px; }"
        "QLabel#welcome-heading { color: #e8e8f0; font-size: 15px; font-weight: 600; }"
        "QLabel#welcome-empty-symbol { color: #44445a; font-size: 48px; }"
        "QLabel#welcome-empty-title { color: #c8c8d0; font-size: 15px; }"
        "QLabel#welcome-empty-hint { color: #8a8a96; font-size: 12px; }"
        "QFrame#recent-card { background: #1b1b20; border: 1px solid #2a2a32; border-radius: 8px; }"
        "QFrame#recent-card:hover { border-color: #44445a; }"
        "QFrame#recent-card:focus { border-color: #6b8cff; }"
        "QFrame#recent-card[selected=\"true\"] { border: 2px solid #6b8cff; background: #20243a; }"
        "QLabel#card-thumb { background: #141418; border-radius: 4px; }"
        "QLabel#card-thumb[empty=\"true\"] { color: #44445a; font-size: 40px; }"
        "QLabel#card-name { color: #e8e8f0; font-size: 13px; font-weight: 600; }"
        "QLabel#card-info { color: #8a8a96; font-size: 11px; }"
        "QLabel#welcome-drop { background: rgba(17, 17, 20, 215); color: #e8e8f0; font-size: 22px;"
        " border: 2px dashed #6b8cff; border-radius: 12px; }"
        "QPushButton { background: #26262e; color: #e8e8f0; border: 1px solid #34343e; border-radius: 8px;"
        " padding: 7px 18px; font-size: 13px; }"
        "QPushButton:hover { background: #30303a; }"
        "QPushButton:focus { border-color: #6b8cff; }"
        "QPushButton#welcome-new { background: #3d5afe; border-color: #4d68ff; color: #ffffff; font-weight: 600; }"
        "QPushButton#welcome-new:hover { background: #536dfe; }"
        "QPushButton#welcome-new-doc { background: transparent; border-color: transparent; color: #8fa4ff; }"));

    // The grid host is kept as wide as the viewport and the horizontal bar is off, so cards wrap
    // into rows; columnCount reads that viewport width.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("welcome-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridHost = new QWidget;
    m_gridHost->setObjectName(QStringLiteral("welcome-grid"));
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kCardSpacing);
    // Left/top alignment keeps a partly filled grid packed in the corner instead of spread across
    // the space.
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setWidget(m_gridHost);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("welcome-empty"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(8);
    auto* symbol = new QLabel(QStringLiteral("\u25c7"), m_empty);
    symbol->setObjectName(QStringLiteral("welcome-empty-symbol"));
    auto* emptyTitle = new QLabel(QStringLiteral("No recent projects"), m_empty);
    emptyTitle->setObjectName(QStringLiteral("welcome-empty-title"));
    auto* hint = new QLabel(QStringLiteral("Click \"New Project\" or \"Open\" to get started"), m_empty);
    hint->setObjectName(QStringLiteral("welcome-empty-hint"));
    // A stretch of 1 above and 2 below sets the empty-state text about a third of the way down.
    emptyLayout->addStretch(1);
    for (QLabel* l : {symbol, emptyTitle, hint}) {
        l->setAlignment(Qt::AlignHCenter);
        emptyLayout->addWidget(l);
    }
    emptyLayout->addStretch(2);

    auto* heading = new QLabel(QStringLiteral("Projects"), this);
    heading->setObjectName(QStringLiteral("welcome-heading"));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(32, 24, 32, 16);
    body->setSpacing(16);
    body->addWidget(heading);
    body->addWidget(m_scroll, 1);
    body->addWidget(m_empty, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar(productName, version, platform));
    layout->addLayout(body, 1);
    layout->addWidget(buildBottomBar());

    // The overlay is outside the layouts; resizeEvent and dragEnterEvent set its geometry. It
    // ignores the mouse so it cannot take the drop itself.
    m_dropOverlay = new QLabel(QStringLiteral("Drop image to open"), this);
    m_dropOverlay->setObjectName(QStringLiteral("welcome-drop"));
    m_dropOverlay->setAlignment(Qt::AlignCenter);
    m_dropOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropOverlay->hide();

    // Starts with an empty list, which hides the scroll area and shows the empty state until the
    // controller supplies projects.
    showRecent({});
}

WelcomeScreen::~WelcomeScreen() = default;

QWidget* WelcomeScreen::buildTopBar(const QString& productName, const QString& version, Platform& platform)
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("welcome-topbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(52);
    auto* title = new QLabel(bar);
    title->setObjectName(QStringLiteral("welcome-title"));
    title->setTextFormat(Qt::RichText);
    // The name is lowercased and HTML-escaped before going into rich text; the accessible name
    // gets the same lowercased name without the markup.
    title->setText(QStringLiteral("%1<span style=\"color:%2\">_</span>")
                       .arg(productName.toLower().toHtmlEscaped(), QLatin1String(kAccent)));
    title->setAccessibleName(productName.toLower());
    m_version = new QLabel(QStringLiteral("v") + version, bar);
    m_version->setObjectName(QStringLiteral("welcome-version"));

    m_help = new QLabel(bar);
    m_help->setObjectName(QStringLiteral("welcome-help"));
    m_help->setText(QStringLiteral("<a href=\"%1\" style=\"color:#8fa4ff; text-decoration:none;\">Help &amp; guides</a>")
                        .arg(QLatin1String(kHelpAddress)));
    m_help->setAccessibleName(QStringLiteral("Help and guides"));
    interceptLinks(m_help, platform);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(m_version, 0, Qt::AlignBottom);
    layout->addStretch(1);
    layout->addWidget(m_help);
    // The version baseline sits under the title's.
    m_version->setContentsMargins(0, 0, 0, 16);
    return bar;
}

QWidget* WelcomeScreen::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("welcome-bottombar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    m_newDocument = barButton(QStringLiteral("New Document\u2026"), QStringLiteral("welcome-new-doc"),
                              QStringLiteral("Choose the size and background of a new document"), bar);
    m_open = barButton(QStringLiteral("Open"), QStringLiteral("welcome-open"),
                       QStringLiteral("Open an image file as a new project"), bar);
    m_newProject = barButton(QStringLiteral("New Project"), QStringLiteral("welcome-new"),
                             QStringLiteral("Create a new project of a chosen size"), bar);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 10, 24, 10);
    layout->setSpacing(10);
    layout->addWidget(m_newDocument);
    layout->addStretch(1);
    layout->addWidget(m_open);
    layout->addWidget(m_newProject);

    // New Project goes through the dialog. Open and New Document are turned straight into the
    // screen's own signals.
    connect(m_newProject, &QPushButton::clicked, this, [this] { newProjectDialog()->present(); });
    connect(m_open, &QPushButton::clicked, this, &WelcomeScreen::openImageRequested);
    connect(m_newDocument, &QPushButton::clicked, this, &WelcomeScreen::newDocumentRequested);
    return bar;
}

// The dialog is made on first use as a child of the window. Because m_newProjectDialog is a
// QPointer, it reads null again if the dialog is destroyed, and the next call makes a new one.
NewProjectDialog* WelcomeScreen::newProjectDialog()
{
    if (!m_newProjectDialog) {
        m_newProjectDialog = new NewProjectDialog(window());
        connect(m_newProjectDialog, &NewProjectDialog::createRequested, this, &WelcomeScreen::createProjectRequested);
    }
    return m_newProjectDialog;
}

void WelcomeScreen::showRecent(const std::vector<RecentProject>& list, qint64 now)
{
    // An open menu holds the index of a card about to be replaced, so it is closed first.
    closeCardMenu();
    // A `now` of 0 means the current time.
    if (now == 0)
        now = QDateTime::currentMSecsSinceEpoch();
    // Cards may be rebuilt from one of their own clicks: they go after it.
    for (QFrame* c : m_cards) {
        c->hide();
        m_grid->removeWidget(c);
        // Hiding takes the card off screen at once; deleteLater defers destruction until after any
        // click handler of that card that led here has returned.
        c->deleteLater();
    }
    m_cards.clear();
    // Any selection index would point into the old list, so it is reset.
    m_selected = -1;
    // The pictures decode side by side; the cards are made here.
    std::vector<QImage> pictures(list.size());
    // `pictures` is sized beforehand and each index is written only by the range that holds it, so
    // the decode jobs never share a slot.
    parallelRows(int(list.size()), 1, [&](int first, int last) {
        for (int i = first; i < last; ++i)
            pictures[size_t(i)] = thumbnailImage(list[size_t(i)].thumb);
    });
    // The widgets themselves are created here on the calling thread, in list order, so card i
    // matches list[i].
    for (size_t i = 0; i < list.size(); ++i) {
        auto* card = new RecentCard(int(i), list[i], pictures[i], now, m_gridHost);
        card->onSelect = [this](int index) { selectCard(index); };
        // Opening also selects, so the card that was opened is the one highlighted.
        card->onOpen = [this](int index) {
            selectCard(index);
            Q_EMIT openRecentRequested(index);
        };
        card->onMenu = [this](int index, QPoint at) { openCardMenu(index, at); };
        m_cards.push_back(card);
    }
    // columnCount is never below 1, so resetting to 0 forces placeCards to lay out the new cards
    // even when the width has not changed.
    m_placedColumns = 0;
    placeCards();
    // Exactly one of the grid and the empty state is visible.
    m_scroll->setVisible(!m_cards.empty());
    m_empty->setVisible(m_cards.empty());
}

QWidget* WelcomeScreen::card(int index) const
{
    // Gives null for any index outside the current cards.
    return index >= 0 && index < cardCount() ? m_cards[size_t(index)] : nullptr;
}

void WelcomeScreen::selectCard(int index)
{
    // -1 clears the selection; any other out-of-range index is ignored and leaves the selection as
    // it was.
    if (index < -1 || index >= cardCount())
        return;
    // The old index is checked again because it may refer to a list that has since been shortened.
    if (m_selected >= 0 && m_selected < cardCount())
        static_cast<RecentCard*>(m_cards[size_t(m_selected)])->setSelected(false);
    m_selected = index;
    if (index >= 0)
        static_cast<RecentCard*>(m_cards[size_t(index)])->setSelected(true);
}

void WelcomeScreen::openCardMenu(int index, const QPoint& globalPos)
{
    // An index with no card opens nothing.
    if (index < 0 || index >= cardCount())
        return;
    selectCard(index);
    closeCardMenu();
    // A popup: any click outside it closes it.
    auto* menu = new QFrame(this, Qt::Popup);
    menu->setObjectName(QStringLiteral("card-menu"));
    // Closing deletes the popup, and the QPointer m_menu then reads null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Project menu"));
    menu->setStyleSheet(QStringLiteral(
        "QFrame#card-menu { background: #1f1f26; border: 1px solid #34343e; border-radius: 6px; }"
        "QPushButton { background: transparent; color: #e0e0e8; border: none; border-radius: 4px;"
        " padding: 6px 14px; text-align: left; font-size: 13px; }"
        "QPushButton:hover, QPushButton:focus { background: #2e2e3a; }"
        "QPushButton#card-delete { color: #ff5c5c; }"));
    auto* layout = new QVBoxLayout(menu);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    // Each item pairs its text with a pointer to the signal it emits, so one loop builds and
    // connects all four buttons.
    struct Item {
        const char* text;
        const char* name;
        void (WelcomeScreen::*signal)(int);
    };
    const Item items[] = {
        {"\u25b8 Open Project", "card-open", &WelcomeScreen::openRecentRequested},
        {"\u270e Rename", "card-rename", &WelcomeScreen::renameRecentRequested},
        {"\u2295 Duplicate", "card-duplicate", &WelcomeScreen::duplicateRecentRequested},
        {"\u2715 Delete", "card-delete", &WelcomeScreen::deleteRecentRequested},
    };
    for (const Item& item : items) {
        auto* b = new QPushButton(QString::fromUtf8(item.text), menu);
        b->setObjectName(QString::fromLatin1(item.name));
        // mid(2) drops the leading symbol and its space: "▸ Open Project" is read out as "Open
        // Project".
        b->setAccessibleName(QString::fromUtf8(item.text).mid(2));
        b->setCursor(Qt::PointingHandCursor);
        layout->addWidget(b);
        // The index is captured by value. The menu closes before the signal is emitted, so a
        // handler that rebuilds the cards finds no menu left open.
        connect(b, &QPushButton::clicked, this, [this, index, signal = item.signal] {
            closeCardMenu();
            Q_EMIT(this->*signal)(index);
        });
    }
    m_menu = menu;
    menu->adjustSize();
    // The popup is a top-level window, so it is placed with the global position as given.
    menu->move(globalPos);
    menu->show();
}

void WelcomeScreen::closeCardMenu()
{
    if (m_menu)
        m_menu->close();
    m_menu = nullptr;
}

// n cards fit when n·200 + (n−1)·16 ≤ width, that is n ≤ (width + 16) / 216. At 864 that gives 880
// / 216 = 4 (4·200 + 3·16 = 848); a very narrow viewport still gets 1 column.
int WelcomeScreen::columnCount() const
{
    const int width = m_scroll->viewport()->width();
    return std::max(1, (width + kCardSpacing) / (kCardWidth + kCardSpacing));
}

// Cards are moved only when the column count changes. They are placed row by row: with 3 columns,
// card 4 goes to row 1, column 1.
void WelcomeScreen::placeCards()
{
    const int columns = columnCount();
    if (columns == m_placedColumns)
        return;
    m_placedColumns = columns;
    for (QFrame* c : m_cards)
        m_grid->removeWidget(c);
    for (size_t i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], int(i) / columns, int(i) % columns);
}

void WelcomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
    // The overlay follows the screen's size, inset 24 pixels on each side.
    m_dropOverlay->setGeometry(rect().adjusted(24, 24, -24, -24));
}

void WelcomeScreen::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with no URLs is not accepted, so it shows no overlay and never reaches dropEvent.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_dropOverlay->setGeometry(rect().adjusted(24, 24, -24, -24));
    m_dropOverlay->raise();
    m_dropOverlay->show();
}

void WelcomeScreen::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropOverlay->hide();
    QWidget::dragLeaveEvent(event);
}

void WelcomeScreen::dropEvent(QDropEvent* event)
{
    m_dropOverlay->hide();
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only a drop whose first URL is a local file is taken.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // Only the first file counts, and only when it is an image.
    const QFileInfo info(urls.first().toLocalFile());
    ChosenFile file;
    file.name = info.fileName();
    file.mediaType = mediaTypeForName(file.name);
    // The media type comes from the file name alone. A non-image type or a file over 1 GiB is
    // dropped without reading its contents.
    if (!file.mediaType.startsWith(QLatin1String("image/")) || info.size() > kMaxDroppedBytes)
        return;
    QFile f(info.filePath());
    // An unreadable file emits nothing.
    if (!f.open(QIODevice::ReadOnly))
        return;
    file.bytes = f.readAll();
    Q_EMIT imageDropped(file);
}

} // namespace vl
