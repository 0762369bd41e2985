/*
 * Builds the Home page. The left side is a card view of the newest records, each card showing both
 * picture sides; the right side is a scrollable column of link groups, the open file's facts and a
 * start-page checkbox. Cards come from ReadLatestAdded and go through LatestAddedModel, which asks
 * a CollectionPictureCache for pictures and repaints them when the cache emits picturesReady.
 * Links only emit signals for the host window to act on. Nothing is read until FirstShow; later
 * activations refill the labels and reload the cards only when a reload is needed.
 */
#include "app/FormKalvorHome.h"

#include "collection/CollectionPictureCache.h"
#include "common/IniFile.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "editing/FormKalvorDlgPicture.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/CardView.h"
#include "platform/widgets/NavigationPane.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Custom role the card view reads for its picture rows. It is offset from Qt::UserRole so it
// cannot collide with the standard roles, and setPictureRole in the constructor tells the view to
// use it.
constexpr int PictureRole = Qt::UserRole + 10;
// The same size is passed to the cache's request and to its picture lookup, and the card width is
// derived from it: 220 + 20 = 240 pixels.
const QSize CardPictureSize(220, 110);

// The cards' rows: the caption, then both sides decoded to card size by the
// picture cache, asked for as the view paints them.
class LatestAddedModel : public QAbstractTableModel
{
public:
    // Holds the cache but does not own it; the page parents both the cache and the model.
    LatestAddedModel(CollectionPictureCache *pictures, QObject *parent)
        : QAbstractTableModel(parent)
        , m_pictures(pictures)
    {
        // Each picturesReady marks every row's two picture columns (1 and 2) as changed for
        // PictureRole only, so the captions in column 0 are not repainted. With no cards, the last
        // row would be -1, so no signal is sent.
        connect(pictures, &CollectionPictureCache::picturesReady, this, [this] {
            if (!m_cards.isEmpty())
                emit dataChanged(index(0, 1), index(int(m_cards.size()) - 1, 2), {PictureRole});
        });
    }

    // Replaces all cards, then asks the cache for the card-size pictures of every id. The reset
    // comes first, so the rows already exist when the cache reports pictures.
    void setCards(const QVector<LatestAddedCard> &cards)
    {
        beginResetModel();
        m_cards = cards;
        endResetModel();
        // Ids are narrowed to int, the type the cache's request and picture calls take. An empty
        // card list still makes one request, with no ids.
        QVector<int> ids;
        for (const LatestAddedCard &c : cards)
            ids.append(int(c.id));
        m_pictures->request(ids, true, CardPictureSize);
    }

    // A flat table: a valid parent has no children, so the view sees one level of rows.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_cards.size()); }
    // Column 0 is the caption, column 1 the front side and column 2 the back side. The
    // constructor's CardView::Row entries use the same column numbers.
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Guards against an index left over from before the last reset.
        if (!index.isValid() || index.row() >= m_cards.size())
            return {};
        const LatestAddedCard &card = m_cards[index.row()];
        // The caption serves both as the card title and as its tooltip.
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return card.nameYear;
        // The second argument picks the side: true for column 1 (front), false for column 2
        // (back). Whatever the cache holds at paint time is returned; picturesReady triggers the
        // next repaint.
        if (index.column() > 0 && role == PictureRole)
            return m_pictures->picture(int(card.id), index.column() == 1, true, CardPictureSize);
        return {};
    }

private:
    CollectionPictureCache *m_pictures;
    QVector<LatestAddedCard> m_cards;
};

// A label that acts as a link: underlined while the pointer is over it.
class LinkLabel : public QLabel
{
public:
    // The click handler is stored and run on mouse release. The link colour comes from a fixed
    // style sheet, not from the palette.
    LinkLabel(const QString &text, QWidget *parent, std::function<void()> onClick)
        : QLabel(text, parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    }

protected:
    // Entering and leaving toggle underline on a copy of the current font, so the label's other
    // font settings are kept.
    void enterEvent(QEnterEvent *) override { setUnderline(true); }
    void leaveEvent(QEvent *) override { setUnderline(false); }
    // The handler runs on the release of any mouse button; an empty std::function is skipped.
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onClick)
            m_onClick();
    }

private:
    void setUnderline(bool on)
    {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }
    std::function<void()> m_onClick;
};

// Makes a titled box that owns a tightly spaced vertical layout. Callers add widgets through
// box->layout(), and the static_cast to QVBoxLayout further down relies on this layout type.
QGroupBox *group(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(4);
    return box;
}

} // namespace

// Builds both panes and the navigation-pane panel. No data is read here; FirstShow and
// FormActivate do the loading.
TfrmKalvorHome::TfrmKalvorHome(TDMKalvor &dataModule, QWidget *parent)
    : TQorTDIChildForm(QStringLiteral("Home"), parent)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("TfrmKalvorHome"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // Cards on the left, links on the right. Neither side can be collapsed, so dragging the handle
    // never hides a pane completely.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *recent = new QLabel(QStringLiteral("Recently Added"), left);
    recent->setObjectName(QStringLiteral("PageHeading"));
    leftLayout->addWidget(recent);
    // The cache and the model are children of the page and go with it.
    m_pictures = new CollectionPictureCache(this);
    m_model = new LatestAddedModel(m_pictures, this);
    m_cardView = new CardView(left);
    m_cardView->setObjectName(QStringLiteral("cvLatestAdded"));
    m_cardView->setModel(m_model);
    m_cardView->setPictureRole(PictureRole);
    m_cardView->setTitle(0, 2, Qt::AlignHCenter);
    // Both picture rows share every setting. The back row is a copy of the front row with only its
    // column and caption changed, so edits to front (lines, alignment, kind) before the copy apply
    // to both.
    CardView::Row front;
    front.column = 1;
    front.caption = QStringLiteral("Image (Front)");
    front.showCaption = false;
    front.kind = CardView::RowKind::Picture;
    front.lines = 7;
    front.alignment = Qt::AlignHCenter;
    CardView::Row back = front;
    back.column = 2;
    back.caption = QStringLiteral("Image (Back)");
    m_cardView->setRows({front, back});
    // One card is the picture width plus 20: 240 pixels.
    m_cardView->setCardWidth(CardPictureSize.width() + 20);
    m_cardView->setCaptionWidth(0);
    leftLayout->addWidget(m_cardView, 1);
    // A double-click opens both sides of that card's record at full size (openPictures).
    connect(m_cardView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { openPictures(index.row()); });

    auto *rightScroll = new QScrollArea(splitter);
    rightScroll->setWidgetResizable(true);
    rightScroll->setFrameShape(QFrame::NoFrame);
    auto *right = new QWidget(rightScroll);
    auto *rightLayout = new QVBoxLayout(right);
    // Every link is a LinkLabel whose click runs the lambda it is given; those lambdas only emit
    // this page's signals.
    const auto link = [this](const QString &text, QWidget *parent, std::function<void()> onClick) {
        return new LinkLabel(text, parent, std::move(onClick));
    };

    QGroupBox *manage = group(QStringLiteral("Manage Collections"), right);
    manage->layout()->addWidget(link(QStringLiteral("Browse Collections"), manage, [this] { emit browseRequested(); }));
    manage->layout()->addWidget(link(QStringLiteral("Add Single Record"), manage, [this] { emit addSingleRequested(); }));
    manage->layout()->addWidget(
        link(QStringLiteral("Add Records Using Automatic Import"), manage, [this] { emit addAutomaticRequested(); }));
    manage->layout()->addWidget(link(QStringLiteral("Search Records"), manage, [this] { emit searchRequested(); }));
    rightLayout->addWidget(manage);

    QGroupBox *database = group(QStringLiteral("Current Database"), right);
    labFile = new QLabel(database);
    labFile->setObjectName(QStringLiteral("labFile"));
    // Plain text, so characters in a file path are never read as markup.
    labFile->setTextFormat(Qt::PlainText);
    labFile->setWordWrap(true);
    database->layout()->addWidget(labFile);
    auto *facts = new QGridLayout;
    facts->addWidget(new QLabel(QStringLiteral("Last Backup:"), database), 0, 0);
    labLastBackup = new QLabel(database);
    labLastBackup->setObjectName(QStringLiteral("labLastBackup"));
    facts->addWidget(labLastBackup, 0, 1);
    facts->addWidget(new QLabel(QStringLiteral("Database Size:"), database), 1, 0);
    labSize = new QLabel(database);
    labSize->setObjectName(QStringLiteral("labSize"));
    facts->addWidget(labSize, 1, 1);
    facts->setColumnStretch(1, 1);
    // group() gave the box a QVBoxLayout, which makes this cast valid; addLayout is not on the
    // QLayout base.
    static_cast<QVBoxLayout *>(database->layout())->addLayout(facts);
    database->layout()->addWidget(link(QStringLiteral("Create Backup ..."), database, [this] { emit backupRequested(); }));
    database->layout()->addWidget(link(QStringLiteral("Restore Backup ..."), database, [this] { emit restoreRequested(); }));
    rightLayout->addWidget(database);

    QGroupBox *statistics = group(QStringLiteral("Statistics"), right);
    labCounts = new QLabel(statistics);
    labCounts->setObjectName(QStringLiteral("labCounts"));
    statistics->layout()->addWidget(labCounts);
    statistics->layout()->addWidget(link(QStringLiteral("More Statistics"), statistics, [this] { emit statisticsRequested(); }));
    rightLayout->addWidget(statistics);

    QGroupBox *help = group(QStringLiteral("Help"), right);
    help->layout()->addWidget(link(QStringLiteral("Get Help ..."), help, [this] { emit helpRequested(); }));
    help->layout()->addWidget(link(QStringLiteral("Online Support ..."), help, [this] { emit supportRequested(); }));
    help->layout()->addWidget(link(QStringLiteral("About ..."), help, [this] { emit aboutRequested(); }));
    rightLayout->addWidget(help);
    rightLayout->addStretch();

    chkStartHome = new QCheckBox(QStringLiteral("Always show this page when Kalvor is started"), right);
    chkStartHome->setObjectName(QStringLiteral("chkStartHome"));
    // The box starts from the in-memory setting; SettingsChanged and FormActivate keep it in step
    // later.
    chkStartHome->setChecked(Settings().FStartHomeModule);
    rightLayout->addWidget(chkStartHome);
    // Written at once: written when the page goes, it would come after the
    // main window has saved its settings and be lost.
    connect(chkStartHome, &QCheckBox::toggled, this, [](bool on) {
        // The in-memory setting changes even when the ini file cannot be loaded; in that case
        // nothing is written. Loading first keeps the file's other keys when it is saved.
        Settings().FStartHomeModule = on;
        IniFile ini(Settings().FIniGeneralUserSettings);
        if (ini.load()) {
            ini.setBool(QStringLiteral("Main"), QStringLiteral("START_HOME"), on);
            ini.save();
        }
    });
    rightScroll->setWidget(right);
    // The links are read whole; the cards take what is left.
    rightScroll->setMinimumWidth(right->sizeHint().width() + rightScroll->verticalScrollBar()->sizeHint().width());
    splitter->addWidget(left);
    splitter->addWidget(rightScroll);
    // Space is shared 3:1 between cards and links when the window grows.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    // The panel for the navigation pane has no parent here. It is handed over through
    // FNavBarControl, and the host reparents it into the Home group's container.
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    // The pane's header already names the page; the pin stands beside it.
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    m_pin = new NavigationPanePin(panel);
    titleRow->addWidget(m_pin);
    panelLayout->addLayout(titleRow);
    panelLayout->addStretch();
    FNavBarControl = panel;
    // At construction the host has not yet set FNavBar (it does so after creating the page), so
    // the pin is set again in FirstShow and on each activation.
    updatePin();
}

TfrmKalvorHome::~TfrmKalvorHome() = default;

void TfrmKalvorHome::updatePin()
{
    // Points the pin at whatever navigation pane the host assigned, which may still be none.
    m_pin->setPane(FNavBar);
}

void TfrmKalvorHome::FirstShow()
{
    // Deferred by one millisecond so the page is painted before the database is read. FFormShow
    // becomes true only after this first load, so FormActivate does nothing before then.
    QTimer::singleShot(1, this, [this] {
        updatePin();
        loadCards();
        fillLabels();
        FFormShow = true;
    });
}

void TfrmKalvorHome::SettingsChanged(const SettingsChange &change)
{
    // Blocks toggled, so taking over the dialog's value does not write the ini file a second time.
    const QSignalBlocker quiet(chkStartHome);
    chkStartHome->setChecked(change.startHome);
}

void TfrmKalvorHome::FormActivate(bool refresh)
{
    // Before FirstShow has finished there is nothing to refresh.
    if (!FFormShow)
        return;
    updatePin();
    {
        // Re-read every time, since the settings may have changed while another page was shown.
        const QSignalBlocker blocker(chkStartHome);
        chkStartHome->setChecked(Settings().FStartHomeModule);
    }
    // Runs after the activation returns, under a wait cursor. The labels are always refilled; the
    // cards only when needed.
    QTimer::singleShot(1, this, [this, refresh] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fillLabels();
        const bool connected = m_dataModule.isConnected();
        const bool flagged = FbHomeLatestAddedRefresh && *FbHomeLatestAddedRefresh;
        // The cards reload in any of these cases: none have been loaded yet while a file is open;
        // the open file differs from the one the cards came from; the caller asks for a refresh;
        // or the host has set the shared flag. For example, switching from file A to file B makes
        // currentFile() differ from FDatabaseName, so the cards reload.
        if ((!m_cardsOpen && connected) || m_dataModule.currentFile() != FDatabaseName || refresh || flagged)
            loadCards();
        QApplication::restoreOverrideCursor();
    });
}

void TfrmKalvorHome::loadCards()
{
    // With no connection, the cards and the file name are cleared. The next connection then counts
    // as a new file and reloads.
    if (!m_dataModule.isConnected()) {
        m_cards.clear();
        m_cardsOpen = false;
        FDatabaseName.clear();
        static_cast<LatestAddedModel *>(m_model)->setCards(m_cards);
        return;
    }
    QVector<LatestAddedCard> cards;
    // The list is read in its own read-only transaction.
    try {
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        cards = ReadLatestAdded(tr);
        tr.commit();
    } catch (const KalvorError &) {
        cards.clear(); // a refused list shows no cards; the rest of the page still works
    }
    // Counts loads that reached the database (not the disconnected path); loadCount() exposes it.
    ++m_loadCount;
    // A new file, or the first load, points the cache at that file. Otherwise the cache is
    // cleared, so pictures changed in the same file are fetched again.
    if (FDatabaseName != m_dataModule.currentFile() || !m_cardsOpen)
        m_pictures->setDatabase(m_dataModule.currentFile(), m_dataModule.connectOptions());
    else
        m_pictures->clear();
    m_cards = cards;
    m_cardsOpen = true;
    FDatabaseName = m_dataModule.currentFile();
    // The host's flag is reset only after a successful reload, including one that found no cards.
    if (FbHomeLatestAddedRefresh)
        *FbHomeLatestAddedRefresh = false;
    static_cast<LatestAddedModel *>(m_model)->setCards(m_cards);
    // Makes the newest card current when there is one.
    if (!m_cards.isEmpty())
        m_cardView->setCurrentIndex(m_model->index(0, 0));
}

void TfrmKalvorHome::fillLabels()
{
    const bool connected = m_dataModule.isConnected();
    // With no connection the path label is blank, so it cannot show a file that failed to open.
    labFile->setText(connected ? m_dataModule.currentFile().trimmed() : QString());
    if (!connected) {
        labSize->clear();
        // With no connection the backup line gets the same text as a file that was never backed
        // up.
        labLastBackup->setText(LastBackupText({}));
        labCounts->clear();
        return;
    }
    // The size is read from the file system; for a path it cannot find, QFileInfo reports 0.
    labSize->setText(FormatFileSize(QFileInfo(m_dataModule.currentFile()).size()));
    HomeFacts facts;
    try {
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        facts = ReadHomeFacts(tr);
        tr.commit();
    } catch (const KalvorError &) {
        facts = HomeFacts(); // shown as never backed up and no counts
    }
    labLastBackup->setText(LastBackupText(facts.lastBackup));
    labCounts->setText(HomeCountsCaption(facts.recCount, facts.countryCount));
}

// Out-of-range rows and a closed connection do nothing.
void TfrmKalvorHome::openPictures(int row)
{
    if (row < 0 || row >= m_cards.size() || !m_dataModule.isConnected())
        return;
    // The card is copied, so a reload while the dialog is open cannot affect the caption being
    // shown.
    const LatestAddedCard card = m_cards[row];
    RecordPictureBytes sides;
    try {
        sides = ReadRecordViewerPictures(m_dataModule.ADConnection1, int(card.id));
    } catch (const KalvorError &) {
        return; // the record went meanwhile; nothing to show
    }
    TfrmKalvorDlgPictureDouble::Open(sides.front, sides.back, card.nameYear, this);
}
