/*
 * Builds the Collection page's two detail areas for one record at a time. The right panel has a
 * fixed width and holds the front and back pictures, a name line, and tabs for Details, Keywords /
 * Status, Images and, in debug runs, a "D" tab. The bottom panel can fold and holds tabs for
 * Linked Series, Quantities, Purchases and Sales. Each panel keeps the attachment and record ID
 * passed to showRecord and reads lazily: a part is read only when its tab is shown, and bit masks
 * and flags record what was already read, so a tab switch (loadTab) fetches only what is missing.
 * A KalvorError during a read is caught and emitted as readFailed. The money tabs get their grids
 * only through setMoneyContext, and double-clicking a details row asks the page for an editor,
 * which placeRowEditor swaps into that row's cell.
 */
#include "collection/FormKalvorCollectionDetails.h"

#include "collection/CollectionMoneyPage.h"
#include "collection/CollectionQuantitiesPanel.h"
#include "collection/CollectionStatusPanel.h"
#include "collection/GridViews.h"
#include "editing/MoneyRowsGrid.h"

#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "editing/FormKalvorDlgPicture.h"
#include "platform/KalvorError.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Fixed height of each of the two picture boxes; with PanelWidth it is also the size their
// pictures are decoded at.
constexpr int PictureHeight = 112;
// Thumbnail size on the Images tab; the list's grid cell adds 4 pixels of width and one caption
// line plus 12 pixels of height.
constexpr QSize ImageThumbSize(120, 72);
// One face of a linked-series card; a card stacks front over back with a 4-pixel gap, giving 126 x
// 116 logical pixels.
constexpr QSize CardPictureSize(126, 56);

// Blends each channel linearly: share 0 gives a, share 1 gives b, and black mixed with white at
// 0.5 gives (0.5, 0.5, 0.5). The result is always opaque, because no alpha is passed.
QColor mixColours(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share), float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// The built-in "no picture" face: a note outline with a caption, drawn so it
// matches any size and colour scheme.
void paintNoPicture(QPainter &p, const QRect &area, const QPalette &palette, const QString &caption = QStringLiteral("No Picture"))
{
    // The painter's state is restored at the end, because callers such as cardPixmap keep drawing
    // with the same painter afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = area.adjusted(4, 4, -4, -4);
    QColor line = palette.color(QPalette::Mid);
    p.setPen(QPen(line, 1, Qt::DashLine));
    p.setBrush(palette.color(QPalette::Base));
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // The note outline is half the box height, capped at 28, and at most twice as wide as it is
    // tall. For a card face of 126 x 56 the box is 118 x 48, so noteH = 24 and noteW = min(59, 48)
    // = 48.
    const int noteH = qMin(box.height() / 2, 28);
    const int noteW = qMin(box.width() / 2, noteH * 2);
    // Boxes less than about 20 pixels tall skip the outline and show only the caption.
    if (noteH >= 10) {
        // The note's bottom edge ends 2 pixels below the box centre, and the caption starts 4
        // pixels below it, so the outline sits just above the text.
        const QRect note(box.center().x() - noteW / 2, box.center().y() - noteH + 2, noteW, noteH);
        p.setPen(QPen(line, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(note), 2, 2);
        // A circle half the note's height, centred in the note.
        p.drawEllipse(QRectF(note.center().x() - noteH / 4.0, note.center().y() - noteH / 4.0, noteH / 2.0, noteH / 2.0));
    }
    QFont f = p.font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    p.setFont(f);
    p.setPen(palette.color(QPalette::PlaceholderText));
    // The caption gets the lower half of the box, from 4 pixels under the centre down to the
    // bottom edge.
    const QRect textArea(box.left(), box.center().y() + 4, box.width(), box.bottom() - box.center().y() - 4);
    p.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop, caption);
    p.restore();
}

// Decodes a stored picture no larger than it is shown; a picture that cannot
// be read gives a null image and its reason.
QImage decodeFor(const QByteArray &bytes, const QSize &size, QString *error = nullptr)
{
    // Only a KalvorError from LoadPictureScaled is turned into a null image. Any other exception
    // passes on to the caller.
    QImage image;
    try {
        LoadPictureScaled(bytes, size, image);
    } catch (const KalvorError &e) {
        if (error)
            *error = e.message();
        // Reset so that an image partly filled before the throw is not shown.
        image = QImage();
    }
    return image;
}

QRect fitted(const QSize &image, const QRect &area)
{
    // Keeps the aspect ratio and centres the result. An image of 200 x 100 in an area of 126 x 56
    // scales to 112 x 56 at x offset 7.
    const QSize s = image.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(), s.height());
}

// Renders both faces of a card into one transparent pixmap at the screen's device pixel ratio. At
// dpr 2 the 126 x 116 logical card is 252 x 232 physical pixels. A face that cannot be decoded
// gets the "No Picture" drawing.
QPixmap cardPixmap(const QByteArray &front, const QByteArray &back, qreal dpr, const QPalette &palette)
{
    const QSize size(CardPictureSize.width(), CardPictureSize.height() * 2 + 4);
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect areas[2] = {QRect(QPoint(0, 0), CardPictureSize), QRect(QPoint(0, CardPictureSize.height() + 4), CardPictureSize)};
    const QByteArray *sources[2] = {&front, &back};
    for (int i = 0; i < 2; ++i) {
        // Decoded at physical size so the face stays sharp on high-density screens. No error text
        // is asked for, so an unreadable face reads as "No Picture".
        const QImage image = decodeFor(*sources[i], CardPictureSize * dpr);
        if (image.isNull())
            paintNoPicture(p, areas[i], palette);
        else
            p.drawImage(fitted(image.size(), areas[i]), image);
    }
    return pm;
}

// An invalid date, including a null one, shows as empty text; otherwise the locale's short date
// format is used.
QString dateText(const QDate &date) { return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString(); }

// A year that is not set shows as empty text rather than 0.
QString yearText(const std::optional<qint64> &year) { return year ? QString::number(*year) : QString(); }

// A linked-series card: its two pictures on a framed face that shows the
// focused card in the highlight colour.
class CardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the card face itself and does not call the base paint, so item text is never drawn.
    // The selected card gets a 2-pixel highlight border over the highlight colour at alpha 48 of
    // 255; the others get a 1-pixel Midlight border over Base.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The 2.5-pixel inset keeps the 2-pixel pen inside the cell and on half-pixel lines.
        const QRectF face = QRectF(option.rect).adjusted(2.5, 2.5, -2.5, -2.5);
        const bool selected = option.state & QStyle::State_Selected;
        QColor fill = option.palette.color(QPalette::Highlight);
        fill.setAlpha(48);
        p->setPen(QPen(option.palette.color(selected ? QPalette::Highlight : QPalette::Midlight), selected ? 2 : 1));
        p->setBrush(selected ? QBrush(fill) : option.palette.base());
        p->drawRoundedRect(face, 3, 3);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Must match the pixmap size built by cardPixmap and the list's icon size, or the icon
        // would be scaled.
        const QSize size(CardPictureSize.width(), CardPictureSize.height() * 2 + 4);
        const QRect target(option.rect.x() + (option.rect.width() - size.width()) / 2,
                           option.rect.y() + (option.rect.height() - size.height()) / 2, size.width(), size.height());
        icon.paint(p, target, Qt::AlignCenter, QIcon::Normal);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // 134 is the 126-pixel face plus 8 of margin; the height is the 116-pixel card plus 10.
        return QSize(134, CardPictureSize.height() * 2 + 14);
    }
};

} // namespace

// A caption of the details grid, the band of a category, or a one-line
// value that is cut with an ellipsis at whatever width it gets (its tooltip
// holds the whole text). Painted from the palette at paint time, so that it
// follows a change of colour scheme and is left alone by the application's
// style sheet.
class DetailsCaption : public QWidget
{
public:
    enum Kind { Caption, Band, Value };

    // Bands and values are bold. A Value's width policy is Ignored, so a long text never widens
    // the layout and is elided instead. The tooltip always carries the full text.
    DetailsCaption(const QString &text, Kind kind, QWidget *parent)
        : QWidget(parent), m_text(text), m_kind(kind)
    {
        if (kind != Caption) {
            QFont f = font();
            f.setBold(true);
            setFont(f);
        }
        setSizePolicy(kind == Value ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
        setToolTip(text);
    }
    QString text() const { return m_text; }
    // updateGeometry is needed because sizeHint depends on the text's width.
    void setText(const QString &text)
    {
        m_text = text;
        setToolTip(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm = fontMetrics();
        // Width is the text advance plus the kind's indent plus 4. Height is one font line plus 7
        // for a band (3 of it above the text) or plus 4 otherwise.
        return QSize(fm.horizontalAdvance(m_text) + indent() + 4, fm.height() + (m_kind == Band ? 7 : 4));
    }
    // A minimum width of 40 lets the layout squeeze the widget and leave the rest to elision.
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette &pal = palette();
        // A band gets a 14 % highlight tint over Base and a top rule at 15 % toward Text. A
        // caption's text is dimmed 38 % toward Base. Values use WindowText.
        if (m_kind == Band) {
            p.fillRect(rect(), mixColours(pal.color(QPalette::Base), pal.color(QPalette::Highlight), 0.14));
            p.setPen(mixColours(pal.color(QPalette::Base), pal.color(QPalette::Text), 0.15));
            p.drawLine(0, 0, width(), 0);
            p.setPen(pal.color(QPalette::Text));
        } else if (m_kind == Caption) {
            p.setPen(mixColours(pal.color(QPalette::Text), pal.color(QPalette::Base), 0.38));
        } else {
            p.setPen(pal.color(QPalette::WindowText));
        }
        const QRect area = rect().adjusted(indent(), m_kind == Band ? 3 : 2, -2, 0);
        // Eliding happens at paint time against the current width, so a resize needs no new text.
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop, fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()));
    }

private:
    // Indent in pixels: 6 for bands, 14 for captions so they sit under their band, 0 for values.
    int indent() const { return m_kind == Band ? 6 : m_kind == Caption ? 14 : 0; }

    QString m_text;
    Kind m_kind = Caption;
};

// One of the two pictures on top of the right panel.
class DetailsPictureBox : public QWidget
{
public:
    explicit DetailsPictureBox(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(PictureHeight);
        // The width follows the panel, while the height is fixed at PictureHeight.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setPicture(const QByteArray &bytes)
    {
        m_error.clear();
        const qreal dpr = devicePixelRatioF();
        // The panel's width is fixed, so decoding at the shown size is final.
        m_image = decodeFor(bytes, QSize(TfrmKalvorCollectionDetailsRight::PanelWidth, PictureHeight) * dpr, &m_error);
        // With its pixel ratio set, the image reports logical size through deviceIndependentSize,
        // which paintEvent uses for fitting.
        m_image.setDevicePixelRatio(dpr);
        // An unreadable picture explains itself in the tooltip; a readable one clears it.
        setToolTip(m_error);
        update();
    }
    void clearPicture()
    {
        m_image = QImage();
        m_error.clear();
        setToolTip(QString());
        update();
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect area = rect().adjusted(2, 2, -2, -2);
        if (m_image.isNull()) {
            // A stored picture that cannot be read says so instead of
            // passing for a missing one.
            paintNoPicture(p, area, palette(), m_error.isEmpty() ? QStringLiteral("No Picture") : m_error);
            return;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits by logical size, so a 2x image is drawn at its intended size inside the 2-pixel
        // inset.
        p.drawImage(fitted(m_image.deviceIndependentSize().toSize(), area), m_image);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acts like a button: only a left release inside the box counts, and only when a handler
        // has been set.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }

private:
    QImage m_image;
    QString m_error;
};

// ---------------------------------------------------------------------------
// Right panel

TfrmKalvorCollectionDetailsRight::TfrmKalvorCollectionDetailsRight(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("panRightDetail"));
    // The width never changes, which is what lets DetailsPictureBox decode once at final size and
    // keeps the tabs' caption fitting below valid.
    setFixedWidth(PanelWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    dbeImageFront = new DetailsPictureBox(this);
    dbeImageBack = new DetailsPictureBox(this);
    for (DetailsPictureBox *box : {dbeImageFront, dbeImageBack}) {
        box->setCursor(Qt::PointingHandCursor);
        box->onClick = [this] {
            // Clicking a picture does nothing while no record is shown (m_id is -1 after clear).
            if (m_id >= 0)
                emit picturesClicked(m_id);
        };
        layout->addWidget(box);
    }
    dbeImageFront->setObjectName(QStringLiteral("dbeImageFront"));
    dbeImageBack->setObjectName(QStringLiteral("dbeImageBack"));

    dblNameYear = new QLabel(this);
    dblNameYear->setObjectName(QStringLiteral("dblNameYear"));
    // Plain text, so a stored name is never read as markup; it wraps instead of widening the fixed
    // panel.
    dblNameYear->setTextFormat(Qt::PlainText);
    dblNameYear->setWordWrap(true);
    dblNameYear->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    dblNameYear->setContentsMargins(4, 2, 4, 2);
    QFont nameFont = dblNameYear->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.1);
    dblNameYear->setFont(nameFont);
    // Keeps one line plus 6 pixels of height even when the text is empty, so the tabs below do not
    // jump as records change.
    dblNameYear->setMinimumHeight(dblNameYear->fontMetrics().height() + 6);
    layout->addWidget(dblNameYear);

    pcRightDetail = new QTabWidget(this);
    pcRightDetail->setObjectName(QStringLiteral("pcRightDetail"));
    pcRightDetail->setDocumentMode(true);
    pcRightDetail->setUsesScrollButtons(false);
    // Stretch 1: the tabs take whatever height the pictures and name leave.
    layout->addWidget(pcRightDetail, 1);

    // "Details"
    auto *scroll = new QScrollArea(pcRightDetail);
    scroll->setObjectName(QStringLiteral("vgDetails"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *gridHost = new QWidget(scroll);
    gridHost->setObjectName(QStringLiteral("vgDetailsHost"));
    // The host paints Base behind the rows, the same colour the category bands are tinted from.
    gridHost->setAutoFillBackground(true);
    gridHost->setBackgroundRole(QPalette::Base);
    buildDetailsGrid(gridHost);
    scroll->setWidget(gridHost);
    pcRightDetail->addTab(scroll, QStringLiteral("Details"));

    // "Keywords / Status"
    auto *keywordsPage = new QWidget(pcRightDetail);
    auto *kl = new QVBoxLayout(keywordsPage);
    kl->setContentsMargins(4, 6, 4, 4);
    auto *keywordsBox = new QGroupBox(QStringLiteral("Keywords"), keywordsPage);
    auto *kbl = new QVBoxLayout(keywordsBox);
    labAssignedKeywords = new QLabel(keywordsBox);
    labAssignedKeywords->setObjectName(QStringLiteral("labAssignedKeywords"));
    labAssignedKeywords->setTextFormat(Qt::PlainText);
    labAssignedKeywords->setWordWrap(true);
    labAssignedKeywords->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labAssignedKeywords->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Reserves three lines, so assigning keywords does not shift the Status box below.
    labAssignedKeywords->setMinimumHeight(labAssignedKeywords->fontMetrics().lineSpacing() * 3);
    kbl->addWidget(labAssignedKeywords);
    auto *editKeywords = new QPushButton(QStringLiteral("Edit Keywords..."), keywordsBox);
    editKeywords->setObjectName(QStringLiteral("btnEditKeywords"));
    // The page handles the editing; this panel only forwards the click.
    connect(editKeywords, &QPushButton::clicked, this, &TfrmKalvorCollectionDetailsRight::editKeywordsRequested);
    kbl->addWidget(editKeywords, 0, Qt::AlignLeft);
    kl->addWidget(keywordsBox);
    auto *statusBox = new QGroupBox(QStringLiteral("Status"), keywordsPage);
    auto *sbl = new QVBoxLayout(statusBox);
    m_statusPanel = new CollectionStatusPanel(statusBox);
    // tvStatus is the status panel's own tree, kept for direct access.
    tvStatus = m_statusPanel->tree();
    sbl->addWidget(m_statusPanel);
    kl->addWidget(statusBox, 1);
    // Scrolled rather than squeezed: the panel is as tall as the page, and
    // its smallest height must leave the window room on a low screen.
    auto *keywordsScroll = new QScrollArea(pcRightDetail);
    keywordsScroll->setWidgetResizable(true);
    keywordsScroll->setFrameShape(QFrame::NoFrame);
    keywordsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keywordsScroll->setWidget(keywordsPage);
    pcRightDetail->addTab(keywordsScroll, QStringLiteral("Keywords / Status"));

    // "Images"
    lvImages = new QListWidget(pcRightDetail);
    lvImages->setObjectName(QStringLiteral("lvImages"));
    lvImages->setViewMode(QListView::IconMode);
    lvImages->setIconSize(ImageThumbSize);
    // The cell's width and height leave room around the thumbnail and one caption line, which is
    // elided rather than wrapped.
    lvImages->setGridSize(QSize(ImageThumbSize.width() + 4, ImageThumbSize.height() + lvImages->fontMetrics().height() + 12));
    lvImages->setResizeMode(QListView::Adjust);
    lvImages->setMovement(QListView::Static);
    lvImages->setWordWrap(false);
    lvImages->setTextElideMode(Qt::ElideRight);
    lvImages->setFrameShape(QFrame::NoFrame);
    // The list keeps only thumbnails; openImage reads the full picture again by its ID.
    connect(lvImages, &QListWidget::itemDoubleClicked, this, &TfrmKalvorCollectionDetailsRight::openImage);
    pcRightDetail->addTab(lvImages, QStringLiteral("Images"));

    // "D": timings and window figures for whoever debugs the program.
    if (Settings().FIsDebugged) {
        auto *debugPage = new QWidget(pcRightDetail);
        auto *dl = new QVBoxLayout(debugPage);
        dl->setContentsMargins(4, 4, 4, 4);
        memDebug = new QPlainTextEdit(debugPage);
        memDebug->setObjectName(QStringLiteral("memDebug"));
        memDebug->setReadOnly(true);
        memDebug->setLineWrapMode(QPlainTextEdit::NoWrap);
        dl->addWidget(memDebug, 1);
        auto *buttons = new QHBoxLayout;
        auto *position = new QPushButton(QStringLiteral("Pos. Res."), debugPage);
        auto *exportButton = new QPushButton(QStringLiteral("Export"), debugPage);
        // Both debug buttons are forwarded as signals for the page to handle.
        connect(position, &QPushButton::clicked, this, &TfrmKalvorCollectionDetailsRight::debugPositionRequested);
        connect(exportButton, &QPushButton::clicked, this, &TfrmKalvorCollectionDetailsRight::debugExportRequested);
        buttons->addWidget(position);
        buttons->addWidget(exportButton);
        buttons->addStretch(1);
        dl->addLayout(buttons);
        pcRightDetail->addTab(debugPage, QStringLiteral("D"));
        // A fourth tab does not fit the panel's width beside the others.
        pcRightDetail->setUsesScrollButtons(true);
    }

    // A tab switch reads the parts that tab shows and that are not yet loaded.
    connect(pcRightDetail, &QTabWidget::currentChanged, this, [this](int tab) { loadTab(tab); });
    // The three tab captions must fit the fixed width side by side; a
    // slightly smaller face does it where the style's padding is generous.
    QTabBar *tabs = pcRightDetail->tabBar();
    // Shrinks the tab font in 5 % steps and stops before 80 %. The first size whose tab bar fits
    // PanelWidth is kept; if none fits, the last size tried stays.
    for (qreal scale = 1.0; scale > 0.8; scale -= 0.05) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * scale);
        tabs->setFont(f);
        if (tabs->sizeHint().width() <= PanelWidth)
            break;
    }
    // Starts in the no-record state with every field, list and picture empty.
    clear();
}

TfrmKalvorCollectionDetailsRight::~TfrmKalvorCollectionDetailsRight() = default;

// A band spanning both columns on the next free row of the grid.
void TfrmKalvorCollectionDetailsRight::addCategory(QGridLayout *grid, const QString &caption)
{
    auto *band = new DetailsCaption(caption, DetailsCaption::Band, grid->parentWidget());
    band->setObjectName(QStringLiteral("DetailsCategory"));
    const int row = grid->rowCount();
    grid->addWidget(band, row, 0, 1, 2);
}

// Adds one caption/value row in the next free grid row and records its widgets in m_rows under the
// field name. That name is the key that setValue, detailsValue, rowWidget and placeRowEditor use
// later. Notes (memo) get a read-only text box of five lines; other fields get a wrapping,
// selectable label.
void TfrmKalvorCollectionDetailsRight::addRow(QGridLayout *grid, const QString &field, const QString &caption, bool memo)
{
    QWidget *host = grid->parentWidget();
    Row r;
    r.caption = new DetailsCaption(caption, DetailsCaption::Caption, host);
    const int row = grid->rowCount();
    grid->addWidget(r.caption, row, 0, Qt::AlignTop);
    if (memo) {
        r.memo = new QPlainTextEdit(host);
        r.memo->setReadOnly(true);
        r.memo->setFrameShape(QFrame::NoFrame);
        // Five lines plus 8 pixels; placeRowEditor gives a note's editor the same height.
        r.memo->setFixedHeight(r.memo->fontMetrics().lineSpacing() * 5 + 8);
        r.memo->setBackgroundVisible(false);
        grid->addWidget(r.memo, row, 1);
    } else {
        r.value = new QLabel(host);
        r.value->setTextFormat(Qt::PlainText);
        r.value->setWordWrap(true);
        r.value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        r.value->setContentsMargins(2, 2, 4, 2);
        r.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Ignored width makes long text wrap inside the value column instead of widening the fixed
        // panel.
        r.value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(r.value, row, 1);
    }
    // A double-click on the caption or the value asks for the row's editor.
    for (QWidget *w : {static_cast<QWidget *>(r.caption), r.memo ? r.memo->viewport() : static_cast<QWidget *>(r.value)}) {
        // The field name travels as a dynamic property, so one eventFilter serves every row.
        w->setProperty("detailsField", field);
        w->installEventFilter(this);
    }
    m_rows.insert(field, r);
}

bool TfrmKalvorCollectionDetailsRight::eventFilter(QObject *watched, QEvent *event)
{
    // A left double-click on a tagged caption or value, while a record is shown, is consumed and
    // reported as rowDoubleClicked. Bands carry no property and pass through, as do all other
    // events.
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QString field = watched->property("detailsField").toString();
        if (!field.isEmpty() && m_id >= 0) {
            emit rowDoubleClicked(field);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *TfrmKalvorCollectionDetailsRight::rowWidget(const QString &field) const
{
    // Returns the widget that shows the field's value: a note's viewport or the label.
    const Row r = m_rows.value(field);
    if (r.memo)
        return r.memo->viewport();
    return r.value;
}

// Shows an editor in place of a row's value. Any editor already placed is removed first. The new
// editor is put in the same grid cell as the value widget, which is hidden. The panel takes
// ownership: an editor that cannot be placed (unknown field or null editor) is deleted here, and a
// placed one is deleted by removeRowEditor.
void TfrmKalvorCollectionDetailsRight::placeRowEditor(const QString &field, QWidget *editor)
{
    removeRowEditor();
    const Row r = m_rows.value(field);
    QWidget *shown = r.memo ? static_cast<QWidget *>(r.memo) : static_cast<QWidget *>(r.value);
    auto *grid = shown ? qobject_cast<QGridLayout *>(shown->parentWidget()->layout()) : nullptr;
    if (!grid || !editor) {
        delete editor;
        return;
    }
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // Looks up the value widget's cell, so the editor lands exactly where the value was.
    grid->getItemPosition(grid->indexOf(shown), &row, &column, &rowSpan, &columnSpan);
    editor->setParent(shown->parentWidget());
    // A note's editor takes the five lines the note shows.
    if (r.memo)
        editor->setFixedHeight(r.memo->minimumHeight());
    else
        editor->setMinimumHeight(editor->sizeHint().height());
    grid->addWidget(editor, row, column);
    shown->hide();
    editor->show();
    m_rowEditor = editor;
    m_editedField = field;
    // The editor may sit below the visible part of the scrolled grid.
    if (auto *scroll = qobject_cast<QScrollArea *>(pcRightDetail->widget(TabDetails)))
        scroll->ensureWidgetVisible(editor);
}

// Shows the field's value widget again and disposes of the editor. It may be called with no editor
// placed, in which case only the empty field name is looked up.
void TfrmKalvorCollectionDetailsRight::removeRowEditor()
{
    const Row r = m_rows.value(m_editedField);
    if (QWidget *shown = r.memo ? static_cast<QWidget *>(r.memo) : static_cast<QWidget *>(r.value))
        shown->show();
    if (m_rowEditor) {
        QWidget *editor = m_rowEditor;
        m_rowEditor = nullptr;
        editor->hide();
        // deleteLater rather than delete, so this can run from inside the editor's own signal or
        // event handling.
        editor->deleteLater();
    }
    m_editedField.clear();
}

// Lays out the Details tab as two columns: captions at least 112 pixels wide and values taking the
// rest. Rows appear in the order added, each category band followed by its fields.
void TfrmKalvorCollectionDetailsRight::buildDetailsGrid(QWidget *host)
{
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    grid->setColumnMinimumWidth(0, 112);
    grid->setColumnStretch(1, 1);

    addCategory(grid, QStringLiteral("General"));
    addRow(grid, QStringLiteral("NAME"), QStringLiteral("Name"));
    addRow(grid, QStringLiteral("COU_ID"), QStringLiteral("Country"));
    addRow(grid, QStringLiteral("SERIES"), QStringLiteral("Series"));
    addRow(grid, QStringLiteral("ISSUED_YEAR"), QStringLiteral("Year of Issue"));
    addRow(grid, QStringLiteral("DENOMINATION"), QStringLiteral("Denomination"));
    addRow(grid, QStringLiteral("CURRENCY"), QStringLiteral("Currency"));
    addRow(grid, QStringLiteral("MINTAGE"), QStringLiteral("Mintage"));
    addCategory(grid, QStringLiteral("Catalog"));
    addRow(grid, QStringLiteral("WORLD_PAPER_MONEY_NUMBER"), QStringLiteral("World Paper M. No."));
    addRow(grid, QStringLiteral("CATALOG_NUMBER"), QStringLiteral("Catalog No."));
    addCategory(grid, QStringLiteral("Size / Shape"));
    addRow(grid, QStringLiteral("SIZE"), QStringLiteral("Size"));
    addRow(grid, QStringLiteral("SHAPE"), QStringLiteral("Shape"));
    addCategory(grid, QStringLiteral("Issued / Expiry"));
    addRow(grid, QStringLiteral("FIRST_ISSUED_YEAR"), QStringLiteral("First Year of Issue"));
    addRow(grid, QStringLiteral("FIRST_ISSUED_DATE"), QStringLiteral("First Date of Issue"));
    addRow(grid, QStringLiteral("LAST_ISSUED_YEAR"), QStringLiteral("Last Year of Issue"));
    addRow(grid, QStringLiteral("LAST_ISSUED_DATE"), QStringLiteral("Last Date of Issue"));
    addCategory(grid, QStringLiteral("Index"));
    addRow(grid, QStringLiteral("INDEX_AUTO_SHOW"), QStringLiteral("Auto Index"));
    addRow(grid, QStringLiteral("INDEX_CUSTOM"), QStringLiteral("Custom Index"));
    addRow(grid, QStringLiteral("UNIQUE_NUMBER"), QStringLiteral("Unique No."));
    addCategory(grid, QStringLiteral("Custom"));
    addRow(grid, QStringLiteral("GROUP_NAME"), QStringLiteral("Group"));
    addRow(grid, QStringLiteral("CUSTOM1"), QStringLiteral("Custom 1"));
    addRow(grid, QStringLiteral("CUSTOM2"), QStringLiteral("Custom 2"));
    addRow(grid, QStringLiteral("CUSTOM3"), QStringLiteral("Custom 3"));
    addCategory(grid, QStringLiteral("Links"));
    addRow(grid, QStringLiteral("WEB_LINK1"), QStringLiteral("Web Link 1"));
    addRow(grid, QStringLiteral("WEB_LINK2"), QStringLiteral("Web Link 2"));
    // The two link rows turn into clickable links. External opening is turned off, so each click
    // goes through the handler below.
    for (const char *field : {"WEB_LINK1", "WEB_LINK2"}) {
        QLabel *value = m_rows.value(QLatin1String(field)).value;
        value->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        value->setOpenExternalLinks(false);
        // The stored text is checked again on the click: only web and mail
        // addresses are ever handed to the desktop.
        connect(value, &QLabel::linkActivated, this, [value] {
            // The href the label holds is ignored: the raw stored text kept in the tooltip by
            // setLink is checked again by OpenableWebLink before anything is opened.
            const QUrl url = OpenableWebLink(value->toolTip());
            if (url.isValid())
                QDesktopServices::openUrl(url);
        });
    }
    addCategory(grid, QStringLiteral("Notes"));
    addRow(grid, QStringLiteral("DESCRIPTION"), QStringLiteral("Description"), true);
    addRow(grid, QStringLiteral("NOTE"), QStringLiteral("Note"), true);
    // An empty stretching row below the last field keeps the rows packed at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    // Custom rows get their renamed captions as soon as they exist.
    SetCustomFieldName();
}

void TfrmKalvorCollectionDetailsRight::SetCustomFieldName()
{
    // The same renamed captions as the grid's columns.
    const CustomFieldNames names = CustomFieldNamesOf(Settings());
    // Renames the captions of CUSTOM1 to CUSTOM3 from the current settings.
    for (int n = 1; n <= 3; ++n)
        m_rows.value(QStringLiteral("CUSTOM%1").arg(n)).caption->setText(CustomFieldCaption(n, names));
}

QString TfrmKalvorCollectionDetailsRight::detailsValue(const QString &field) const
{
    const Row r = m_rows.value(field);
    if (r.memo)
        return r.memo->toPlainText();
    if (!r.value)
        return QString();
    // A link label holds HTML, so its stored text is read from the tooltip. An unknown field gives
    // empty text.
    return r.value->textFormat() == Qt::RichText ? r.value->toolTip() : r.value->text();
}

QString TfrmKalvorCollectionDetailsRight::detailsCaption(const QString &field) const
{
    const Row r = m_rows.value(field);
    return r.caption ? r.caption->text() : QString();
}

// Shows text as plain text. For a label, the rich-text format and the tooltip left by an earlier
// setLink are reset, so a value shown after a link is not treated as markup. Unknown fields are
// ignored.
void TfrmKalvorCollectionDetailsRight::setValue(const QString &field, const QString &text)
{
    const Row r = m_rows.value(field);
    if (r.memo) {
        r.memo->setPlainText(text);
    } else if (r.value) {
        r.value->setTextFormat(Qt::PlainText);
        r.value->setText(text);
        r.value->setToolTip(QString());
    }
}

// Shows a field as a link only when OpenableWebLink accepts the stored text; anything else goes
// through setValue as plain text.
void TfrmKalvorCollectionDetailsRight::setLink(const QString &field, const QString &link)
{
    QLabel *value = m_rows.value(field).value;
    const QUrl url = OpenableWebLink(link);
    if (!url.isValid()) {
        setValue(field, link);
        return;
    }
    // The stored text is escaped for display; the address is the checked URL.
    value->setTextFormat(Qt::RichText);
    // The accent colour reads well on the light and the dark schemes alike.
    value->setText(QStringLiteral("<a href=\"%1\" style=\"color: %3\">%2</a>")
                       .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(), link.toHtmlEscaped(),
                            palette().color(QPalette::Highlight).name()));
    value->setToolTip(link);
}

void TfrmKalvorCollectionDetailsRight::clear()
{
    // Forgets the attachment and record. A fresh RecordDetails also resets the record of which
    // parts were read.
    m_db = nullptr;
    m_id = -1;
    m_details = RecordDetails();
    dbeImageFront->clearPicture();
    dbeImageBack->clearPicture();
    dblNameYear->clear();
    showRecordFields();
    showKeywordsAndStatuses();
    showImages();
}

void TfrmKalvorCollectionDetailsRight::appendDebugLine(const QString &line)
{
    if (memDebug)
        memDebug->appendPlainText(line);
}

// Tells which detail parts a tab shows beyond the record's own fields. The Details tab and the
// debug tab need nothing more, so they get 0.
int TfrmKalvorCollectionDetailsRight::partsOfTab(int tab) const
{
    switch (tab) {
    case TabKeywordsStatus: return DetailsKeywords | DetailsStatuses;
    case TabImages: return DetailsPictures;
    default: return 0;
    }
}

// Reads the record's fields plus whatever the visible tab needs and shows them. A negative ID, a
// failed read or a missing record leaves the panel cleared, and a failed read is also reported
// through readFailed. The attachment is kept as a pointer for later tab loads, so it must stay
// valid while this record is shown.
void TfrmKalvorCollectionDetailsRight::showRecord(FbAttachment &attachment, qint64 id)
{
    if (id < 0) {
        clear();
        return;
    }
    // For example, on the Images tab this reads DetailsRecord | DetailsPictures; on the Details
    // tab it reads DetailsRecord alone, and the other parts wait for loadTab.
    const int parts = DetailsRecord | partsOfTab(pcRightDetail->currentIndex());
    RecordDetails details;
    try {
        details = ReadRecordDetails(attachment, id, parts);
    } catch (const KalvorError &e) {
        // Cleared before reporting, so the previous record's details never stay visible under an
        // error.
        clear();
        reportFailure(e.message());
        return;
    }
    if (!details.found) {
        clear();
        return;
    }
    m_db = &attachment;
    m_id = id;
    m_details = std::move(details);
    dbeImageFront->setPicture(m_details.imageFront);
    dbeImageBack->setPicture(m_details.imageBack);
    // The bytes served their purpose; the decoded pictures are what stays.
    m_details.imageFront.clear();
    m_details.imageBack.clear();
    dblNameYear->setText(m_details.nameYear);
    dblNameYear->setToolTip(m_details.nameYear);
    showRecordFields();
    showKeywordsAndStatuses();
    showImages();
}

void TfrmKalvorCollectionDetailsRight::refresh()
{
    // Reads the same record again, taking the parts from whichever tab is now shown.
    if (m_db && m_id >= 0)
        showRecord(*m_db, m_id);
}

// Reads only the parts the tab needs that were not read yet, and merges them into m_details.
// Example: with only DetailsRecord loaded, switching to Keywords / Status reads keywords and
// statuses; switching back and forth later reads nothing. A tab that needs nothing returns at
// once, because (parts & 0) == 0.
void TfrmKalvorCollectionDetailsRight::loadTab(int tab)
{
    const int wanted = partsOfTab(tab);
    if (!m_db || m_id < 0 || (m_details.parts & wanted) == wanted)
        return;
    try {
        RecordDetails more = ReadRecordDetails(*m_db, m_id, wanted);
        // The parts are marked only after a successful read; a failed read leaves them unmarked,
        // so the next switch tries again.
        m_details.parts |= wanted;
        if (wanted & DetailsKeywords)
            m_details.keywords = more.keywords;
        if (wanted & DetailsStatuses)
            m_details.statuses = more.statuses;
        if (wanted & DetailsPictures)
            m_details.pictures = std::move(more.pictures);
    } catch (const KalvorError &e) {
        reportFailure(e.message());
        return;
    }
    // Both views are refreshed whichever part arrived.
    showKeywordsAndStatuses();
    showImages();
}

void TfrmKalvorCollectionDetailsRight::reportFailure(const QString &message)
{
    emit readFailed(message);
}

// Fills every row of the Details grid from m_details by field name. Optional numbers and invalid
// dates show as empty text, and the mintage uses FormatWholeNumber.
void TfrmKalvorCollectionDetailsRight::showRecordFields()
{
    const RecordDetails &d = m_details;
    const bool has = d.found;
    setValue(QStringLiteral("NAME"), d.name);
    setValue(QStringLiteral("COU_ID"), d.countryName);
    setValue(QStringLiteral("SERIES"), d.series);
    setValue(QStringLiteral("ISSUED_YEAR"), yearText(d.issuedYear));
    setValue(QStringLiteral("DENOMINATION"), d.denomination);
    setValue(QStringLiteral("CURRENCY"), d.currency);
    setValue(QStringLiteral("MINTAGE"), d.mintage ? FormatWholeNumber(*d.mintage) : QString());
    setValue(QStringLiteral("WORLD_PAPER_MONEY_NUMBER"), d.worldPaperMoneyNumber);
    setValue(QStringLiteral("CATALOG_NUMBER"), d.catalogNumber);
    setValue(QStringLiteral("SIZE"), d.size);
    setValue(QStringLiteral("SHAPE"), d.shape);
    setValue(QStringLiteral("FIRST_ISSUED_YEAR"), yearText(d.firstIssuedYear));
    setValue(QStringLiteral("FIRST_ISSUED_DATE"), dateText(d.firstIssuedDate));
    setValue(QStringLiteral("LAST_ISSUED_YEAR"), yearText(d.lastIssuedYear));
    setValue(QStringLiteral("LAST_ISSUED_DATE"), dateText(d.lastIssuedDate));
    // The auto index is shown only when a record was found.
    setValue(QStringLiteral("INDEX_AUTO_SHOW"), has ? d.indexAuto : QString());
    setValue(QStringLiteral("INDEX_CUSTOM"), d.indexCustom);
    setValue(QStringLiteral("UNIQUE_NUMBER"), d.uniqueNumber ? QString::number(*d.uniqueNumber) : QString());
    setValue(QStringLiteral("GROUP_NAME"), d.groupName);
    setValue(QStringLiteral("CUSTOM1"), d.custom1);
    setValue(QStringLiteral("CUSTOM2"), d.custom2);
    setValue(QStringLiteral("CUSTOM3"), d.custom3);
    setLink(QStringLiteral("WEB_LINK1"), d.webLink1);
    setLink(QStringLiteral("WEB_LINK2"), d.webLink2);
    setValue(QStringLiteral("DESCRIPTION"), d.description);
    setValue(QStringLiteral("NOTE"), d.note);
}

void TfrmKalvorCollectionDetailsRight::showKeywordsAndStatuses()
{
    // Assigned keywords are shown as one comma-separated line, with the same text as tooltip.
    const QString keywords = m_details.keywords.join(QStringLiteral(", "));
    labAssignedKeywords->setText(keywords);
    labAssignedKeywords->setToolTip(keywords);

    // Every status of the file, the record's ones ticked; read only while
    // the tab shows them.
    if (!m_db || m_id < 0 || !(m_details.parts & DetailsStatuses)) {
        m_statusPanel->clear();
        return;
    }
    QSet<qint64> linked;
    for (const DetailsStatus &s : std::as_const(m_details.statuses))
        linked.insert(s.statusId);
    QString error;
    // A failed status read is reported like any other read failure.
    if (!m_statusPanel->showTicks(*m_db, linked, &error))
        reportFailure(error);
}

// Rebuilds the Images list from m_details.pictures. Each picture becomes a thumbnail drawn into a
// transparent pixmap at the screen's pixel ratio, with the "No Picture" face for one that cannot
// be decoded. The picture's ID is stored on the item for openImage.
void TfrmKalvorCollectionDetailsRight::showImages()
{
    lvImages->clear();
    const qreal dpr = devicePixelRatioF();
    for (DetailsPicture &picture : m_details.pictures) {
        QPixmap pm(ImageThumbSize * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage image = decodeFor(picture.bytes, ImageThumbSize * dpr);
            const QRect area(QPoint(0, 0), ImageThumbSize);
            if (image.isNull())
                paintNoPicture(p, area, palette());
            else
                p.drawImage(fitted(image.size(), area), image);
        }
        // Only the thumbnail stays; the window that shows it large reads the
        // picture again.
        picture.bytes.clear();
        // A picture without a name is captioned with its position number.
        const QString caption = picture.name.isEmpty() ? QStringLiteral("%1").arg(picture.pos) : picture.name;
        auto *item = new QListWidgetItem(QIcon(pm), caption, lvImages);
        item->setData(Qt::UserRole, picture.id);
        // Notes, when present, follow the caption on a second tooltip line.
        item->setToolTip(picture.notes.isEmpty() ? caption : QString(caption + QLatin1Char('\n') + picture.notes));
        item->setTextAlignment(Qt::AlignHCenter);
    }
}

// Reads the full picture by the ID stored on the item, because only thumbnails were kept, and
// opens it in the picture dialog titled with the record's name and year.
void TfrmKalvorCollectionDetailsRight::openImage(QListWidgetItem *item)
{
    if (!item || !m_db)
        return;
    QByteArray bytes;
    try {
        bytes = ReadDetailsPictureBytes(*m_db, item->data(Qt::UserRole).toLongLong());
    } catch (const KalvorError &e) {
        reportFailure(e.message());
        return;
    }
    TfrmKalvorDlgPicture::Open(bytes, m_details.nameYear, this);
}

// ---------------------------------------------------------------------------
// Bottom panel

TfrmKalvorCollectionDetailsBottom::TfrmKalvorCollectionDetailsBottom(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("panBottomDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pcBottomDetail = new QTabWidget(this);
    pcBottomDetail->setObjectName(QStringLiteral("pcBottomDetail"));
    pcBottomDetail->setDocumentMode(true);
    layout->addWidget(pcBottomDetail);

    // The fold button sits in the tab bar's corner. Its arrow points down while the panel is open
    // and up while it is folded.
    btnFold = new QToolButton(pcBottomDetail);
    btnFold->setObjectName(QStringLiteral("imgBottomDetail"));
    btnFold->setAutoRaise(true);
    btnFold->setArrowType(Qt::DownArrow);
    btnFold->setToolTip(QStringLiteral("Show Bottom Details"));
    connect(btnFold, &QToolButton::clicked, this, [this] { setFolded(!m_folded); });
    pcBottomDetail->setCornerWidget(btnFold, Qt::TopRightCorner);

    // "Linked Series"
    auto *linkedPage = new QWidget(pcBottomDetail);
    auto *ll = new QHBoxLayout(linkedPage);
    ll->setContentsMargins(4, 4, 4, 4);
    lvLinkedSeries = new QListWidget(linkedPage);
    lvLinkedSeries->setObjectName(QStringLiteral("cvLinkedSeries"));
    lvLinkedSeries->setViewMode(QListView::IconMode);
    lvLinkedSeries->setFlow(QListView::LeftToRight);
    lvLinkedSeries->setWrapping(false);
    lvLinkedSeries->setMovement(QListView::Static);
    // Equal to the card pixmap's size, so icons are drawn unscaled.
    lvLinkedSeries->setIconSize(QSize(CardPictureSize.width(), CardPictureSize.height() * 2 + 4));
    // The delegate draws the framed face and marks the focused card; the list owns it.
    lvLinkedSeries->setItemDelegate(new CardDelegate(lvLinkedSeries));
    lvLinkedSeries->setUniformItemSizes(true);
    lvLinkedSeries->setSpacing(2);
    // One unwrapped row of cards that scrolls sideways only.
    lvLinkedSeries->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvLinkedSeries->setSelectionMode(QAbstractItemView::SingleSelection);
    ll->addWidget(lvLinkedSeries, 1);

    auto *info = new QWidget(linkedPage);
    info->setFixedWidth(300);
    auto *il = new QGridLayout(info);
    il->setContentsMargins(8, 0, 0, 0);
    il->setHorizontalSpacing(8);
    il->setVerticalSpacing(3);
    // Five captions. Their order must match the order of the texts stored for each card in
    // showLinkedSeries: name, denomination, currency, World Paper Money number, catalogue number.
    const QStringList captions{QStringLiteral("Name:"), QStringLiteral("Denomination:"), QStringLiteral("Currency:"),
                               QStringLiteral("World Paper M. No.:"), QStringLiteral("Catalog No.:")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *caption = new QLabel(captions[i], info);
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Value captions elide long texts and keep the full text in their tooltip.
        auto *value = new DetailsCaption(QString(), DetailsCaption::Value, info);
        il->addWidget(caption, i, 0);
        il->addWidget(value, i, 1);
        m_linkedValues.append(value);
    }
    il->setColumnStretch(1, 1);
    btnGotoLinkedBanknote = new QPushButton(QStringLiteral("Go to Banknote"), info);
    btnGotoLinkedBanknote->setObjectName(QStringLiteral("btnGotoLinkedBanknote"));
    // Stays disabled until showLinkedCard finds a focused card that is not the record already
    // shown.
    btnGotoLinkedBanknote->setEnabled(false);
    il->addWidget(btnGotoLinkedBanknote, int(captions.size()), 1, Qt::AlignLeft);
    il->setRowStretch(int(captions.size()) + 1, 1);
    ll->addWidget(info);
    pcBottomDetail->addTab(linkedPage, QStringLiteral("Linked Series"));
    // Moving the focus to another card shows that card's texts.
    connect(lvLinkedSeries, &QListWidget::currentRowChanged, this, [this] { showLinkedCard(); });
    connect(lvLinkedSeries, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Items and m_cards are built together, but the row is still bounds-checked. The card's
        // name (texts[0]) goes along with its ID.
        const int row = lvLinkedSeries->row(item);
        if (row >= 0 && row < m_cards.size())
            emit linkedCardActivated(m_cards[row].id, m_cards[row].texts.value(0));
    });
    connect(btnGotoLinkedBanknote, &QPushButton::clicked, this, [this] {
        const int row = lvLinkedSeries->currentRow();
        // Going to the record that is already current would be pointless, so that card emits
        // nothing.
        if (row >= 0 && row < m_cards.size() && m_cards[row].id != m_id)
            emit goToRecord(m_cards[row].id);
    });

    // "Quantities"
    m_quantities = new CollectionQuantitiesPanel(pcBottomDetail);
    m_quantities->setObjectName(QStringLiteral("panQuantities"));
    pcBottomDetail->addTab(m_quantities, QStringLiteral("Quantities"));

    // "Purchases", "Sales"
    // Their grids come with setMoneyContext, into the page's first place.
    const auto moneyPage = [this](QLabel *&totals, const QString &name) {
        auto *page = new QWidget(pcBottomDetail);
        page->setObjectName(name);
        auto *pl = new QVBoxLayout(page);
        pl->setContentsMargins(4, 4, 4, 2);
        pl->setSpacing(2);
        totals = new QLabel(page);
        totals->setTextFormat(Qt::PlainText);
        totals->setContentsMargins(2, 0, 2, 0);
        pl->addWidget(totals);
        return page;
    };
    // The tab indexes TabLinkedSeries, TabPurchases and TabSales used below follow this order:
    // Linked Series, Quantities, Purchases, Sales.
    pcBottomDetail->addTab(moneyPage(labPurchaseTotals, QStringLiteral("tabPurchases")), QStringLiteral("Purchases"));
    pcBottomDetail->addTab(moneyPage(labSaleTotals, QStringLiteral("tabSales")), QStringLiteral("Sales"));

    // A click on a tab of the folded panel opens it first.
    connect(pcBottomDetail->tabBar(), &QTabBar::tabBarClicked, this, [this](int tab) {
        if (m_folded)
            setFolded(false);
        // The user came for the rows: their grid takes the keys.
        if (CollectionMoneyPage *page = tab == TabPurchases ? m_purchasePage : tab == TabSales ? m_salePage : nullptr)
            page->grid()->setFocus();
    });
    // The second loadTab after unfolding finds the linked series or the quantities already read
    // and returns early.
    connect(pcBottomDetail, &QTabWidget::currentChanged, this, [this](int tab) {
        if (m_folded)
            setFolded(false);
        loadTab(tab);
    });
    // Starts with no record: empty cards, quantities and totals.
    clear();
}

TfrmKalvorCollectionDetailsBottom::~TfrmKalvorCollectionDetailsBottom() = default;

QSize TfrmKalvorCollectionDetailsBottom::sizeHint() const
{
    // The page's splitter sees the folded or the open height through this hint.
    return QSize(QWidget::sizeHint().width(), m_folded ? FoldedHeight : OpenHeight);
}

// Folding fixes the height to FoldedHeight. Opening lifts the maximum, keeps FoldedHeight as the
// minimum and resizes to OpenHeight. foldedChanged lets the page follow. Since loads are skipped
// while folded, opening reads the current tab.
void TfrmKalvorCollectionDetailsBottom::setFolded(bool folded)
{
    if (folded == m_folded)
        return;
    m_folded = folded;
    btnFold->setArrowType(folded ? Qt::UpArrow : Qt::DownArrow);
    if (folded) {
        setFixedHeight(FoldedHeight);
    } else {
        setMinimumHeight(FoldedHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), OpenHeight);
    }
    updateGeometry();
    emit foldedChanged(folded);
    if (!folded)
        loadTab(pcBottomDetail->currentIndex());
}

bool TfrmKalvorCollectionDetailsBottom::hideEmptyQuantities() const
{
    // The Quantities tab's hide-empty check box is the stored value.
    return m_quantities->hideEmptyBox()->isChecked();
}

void TfrmKalvorCollectionDetailsBottom::setHideEmptyQuantities(bool hide)
{
    m_quantities->hideEmptyBox()->setChecked(hide);
}

ConditionGridView *TfrmKalvorCollectionDetailsBottom::quantitiesGrid() const
{
    return m_quantities->grid();
}

// Forgets what was read for the previous record so that the next loadTab reads for m_id. Both
// money pages are pointed at m_id, which is -1 after clear. showTotals then counts only pages that
// report themselves loaded.
void TfrmKalvorCollectionDetailsBottom::clearContents()
{
    m_loadedParts = 0;
    m_linkedLoaded = false;
    m_quantities->clear();
    for (CollectionMoneyPage *page : {m_purchasePage, m_salePage}) {
        if (page)
            page->setRecord(m_id);
    }
    showTotals();
}

void TfrmKalvorCollectionDetailsBottom::clear()
{
    m_db = nullptr;
    // m_id is reset before clearContents, so the money pages are pointed at no record.
    m_id = -1;
    // Forgetting the key makes the next linked-series read rebuild the cards even for the same
    // series.
    m_linkedKey.reset();
    m_cards.clear();
    lvLinkedSeries->clear();
    showLinkedCard();
    clearContents();
}

void TfrmKalvorCollectionDetailsBottom::refresh()
{
    if (!m_db || m_id < 0)
        return;
    // The key is reset, so refresh re-reads the cards even within the same series.
    m_linkedKey.reset();
    showRecord(*m_db, m_id);
}

// Switches to another record and reads its current tab at once unless the panel is folded; other
// tabs are read when shown.
void TfrmKalvorCollectionDetailsBottom::showRecord(FbAttachment &attachment, qint64 id)
{
    if (id < 0) {
        clear();
        return;
    }
    m_db = &attachment;
    m_id = id;
    clearContents();
    if (!m_folded)
        loadTab(pcBottomDetail->currentIndex());
}

void TfrmKalvorCollectionDetailsBottom::reportFailure(const QString &message)
{
    emit readFailed(message);
}

// Reads what a tab shows for the current record; nothing is read while folded or with no record.
// On failure the tab's loaded flag stays unset and the message goes to readFailed, so the next
// call tries again.
void TfrmKalvorCollectionDetailsBottom::loadTab(int tab)
{
    if (!m_db || m_id < 0 || m_folded)
        return;
    try {
        if (tab == TabLinkedSeries) {
            if (m_linkedLoaded)
                return;
            const std::optional<LinkedSeriesKey> key = ReadLinkedSeriesKey(*m_db, m_id);
            // With no key, the record has no linked series and the card list is emptied.
            if (!key) {
                m_linkedKey.reset();
                showLinkedSeries({});
            } else if (!(m_linkedKey && key->sameCards(*m_linkedKey))) {
                // Stepping through one series keeps its cards and their focus.
                showLinkedSeries(ReadLinkedSeries(*m_db, *key));
                m_linkedKey = key;
            } else {
                showLinkedCard();
            }
            m_linkedLoaded = true;
            return;
        }
        // The totals combine both lists, so either money tab makes both pages load.
        if (tab == TabPurchases || tab == TabSales) {
            // The totals need both lists, so either tab reads both.
            for (CollectionMoneyPage *page : {m_purchasePage, m_salePage}) {
                if (page)
                    page->ensureLoaded();
            }
            showTotals();
            return;
        }
        // Any other tab, the Quantities tab, needs only the quantities part, read once per record.
        const int wanted = int(DetailsQuantities);
        if ((m_loadedParts & wanted) == wanted)
            return;
        RecordDetails d = ReadRecordDetails(*m_db, m_id, wanted);
        m_loadedParts |= wanted;
        if (wanted & DetailsQuantities) {
            m_quantities->showRows(*m_db, m_id, d.conditionList, d.quantities);
        }
    } catch (const KalvorError &e) {
        reportFailure(e.message());
    }
}

// Rebuilds the cards: one icon pixmap per card with its name as tooltip, and the five label texts
// kept in m_cards in caption order. The first card becomes current.
void TfrmKalvorCollectionDetailsBottom::showLinkedSeries(const QVector<LinkedSeriesCard> &cards)
{
    lvLinkedSeries->clear();
    m_cards.clear();
    const qreal dpr = devicePixelRatioF();
    for (const LinkedSeriesCard &card : cards) {
        auto *item = new QListWidgetItem(QIcon(cardPixmap(card.imageFront, card.imageBack, dpr, palette())), QString(), lvLinkedSeries);
        item->setToolTip(card.name);
        m_cards.append({card.id, {card.name, card.denomination, card.currency, card.worldPaperMoneyNumber, card.catalogNumber}});
    }
    // setCurrentRow updates the labels through currentRowChanged; the explicit call below also
    // covers an empty list.
    if (!m_cards.isEmpty())
        lvLinkedSeries->setCurrentRow(0);
    showLinkedCard();
}

void TfrmKalvorCollectionDetailsBottom::showLinkedCard()
{
    // Fills the five labels from the focused card, or empties them when no card is focused.
    const int row = lvLinkedSeries->currentRow();
    const bool has = row >= 0 && row < m_cards.size();
    for (int i = 0; i < m_linkedValues.size(); ++i) {
        const QString t = has ? m_cards[row].texts.value(i) : QString();
        m_linkedValues[i]->setText(t);
    }
    // Enabled only for a focused card other than the record shown.
    btnGotoLinkedBanknote->setEnabled(has && m_cards[row].id != m_id);
}

QStringList TfrmKalvorCollectionDetailsBottom::linkedLabelTexts() const
{
    QStringList out;
    // The five label texts as currently shown, in caption order.
    for (const DetailsCaption *l : m_linkedValues)
        out.append(l->text());
    return out;
}

void TfrmKalvorCollectionDetailsBottom::SetCurrencyFormat()
{
    // The totals line is rebuilt in the new currency.
    showTotals();
    // The money grids format their sums when painted.
    for (CollectionMoneyPage *page : {m_purchasePage, m_salePage}) {
        if (page)
            page->update();
    }
}

// Sums the rows of the loaded money pages only; a page not yet loaded or not created adds no rows.
// Both tabs show the same line, built with the currency from Settings.
void TfrmKalvorCollectionDetailsBottom::showTotals()
{
    const QString currency = Settings().FCurrency;
    const auto rowsOf = [](const CollectionMoneyPage *page) {
        return page && page->isLoaded() ? MoneyRowsOf(page->dataSet(), page->kind()) : QVector<MoneyRow>();
    };
    const MoneyTotals t = ComputeMoneyTotals(rowsOf(m_purchasePage), rowsOf(m_salePage));
    const QString text = QStringLiteral("Purchase Sum: %1     Sale Sum: %2     SUM: %3     Average:  Purchase Values: %4     Sale Values: %5")
                             .arg(FormatMoney(t.purchaseSum, currency), FormatMoney(t.saleSum, currency), FormatMoney(t.balance, currency),
                                  FormatMoney(t.purchaseAverage, currency), FormatMoney(t.saleAverage, currency));
    labPurchaseTotals->setText(text);
    labSaleTotals->setText(text);
}

QString TfrmKalvorCollectionDetailsBottom::moneyTotalsText() const
{
    // The purchase and sale labels always hold the same text, so either one serves.
    return labPurchaseTotals->text();
}

// Creates the Purchases and Sales grids for a data module, its lookup lists and a viewBy callback,
// replacing any earlier pages. Each page is inserted above its totals label with stretch 1 and
// pointed at the current record. Row changes recompute the totals, and grouping changes are
// forwarded.
void TfrmKalvorCollectionDetailsBottom::setMoneyContext(TDMKalvor &dm, TDMKalvorList &lists, std::function<int()> viewBy)
{
    delete m_purchasePage;
    delete m_salePage;
    const auto make = [&](MoneyKind kind, QLabel *totals) {
        auto *page = new CollectionMoneyPage(dm, lists, kind, viewBy, totals->parentWidget());
        // The cast relies on the vertical layout moneyPage gave each money tab.
        static_cast<QVBoxLayout *>(totals->parentWidget()->layout())->insertWidget(0, page, 1);
        page->setRecord(m_id);
        connect(page, &CollectionMoneyPage::rowsChanged, this, &TfrmKalvorCollectionDetailsBottom::showTotals);
        connect(page, &CollectionMoneyPage::groupingChanged, this, &TfrmKalvorCollectionDetailsBottom::moneyGroupingChanged);
        return page;
    };
    m_purchasePage = make(MoneyKind::Purchases, labPurchaseTotals);
    m_salePage = make(MoneyKind::Sales, labSaleTotals);
    // When a money tab is already shown on an open panel no tab change will come, so it is loaded
    // here.
    if (!m_folded && (pcBottomDetail->currentIndex() == TabPurchases || pcBottomDetail->currentIndex() == TabSales))
        loadTab(pcBottomDetail->currentIndex());
}
