/*
 * Shows the pictures a PictureSet lists as cards in a CardView, with the current one drawn large
 * in a PictureCanvas beside them. reload() and reset() only record the wanted row and mark the tab
 * stale. fill() rebuilds the model at once when the tab is visible, otherwise on its next
 * showEvent. Thumbnails are cached per key-field id together with the bytes they were made from.
 * An unchanged picture is therefore not decoded again, and ids missing after a fill are evicted.
 * While the tab is stale, currentRow() and setCurrentRow() work on the wanted row instead of the
 * view's selection.
 */
#include "editing/EditorImagesTab.h"

#include "common/QorFunctions.h"
#include "editing/FormKalvorDlgPicture.h"
#include "editing/PictureSet.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/CardView.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Item data role that holds each card's thumbnail pixmap; setPictureRole() tells the CardView to
// read pictures from it.
constexpr int PictureRole = Qt::UserRole + 1;
}

EditorImagesTab::EditorImagesTab(PictureSet &pictures, QWidget *parent)
    : QWidget(parent)
    , m_pictures(pictures)
{
    setObjectName(QStringLiteral("tabImagesPage"));
    auto *layout = new QHBoxLayout(this);

    auto *listBox = new QGroupBox(QStringLiteral("Image List:"), this);
    // The buttons stand beside the cards, which keep the whole height.
    auto *listLayout = new QHBoxLayout(listBox);
    m_cards = new CardView(listBox);
    m_cards->setObjectName(QStringLiteral("cvImages"));
    // One column: each item carries the 1-based row number as its text and the thumbnail under
    // PictureRole.
    m_model = new QStandardItemModel(0, 1, m_cards);
    m_cards->setModel(m_model);
    m_cards->setCardWidth(CardWidth);
    m_cards->setTitle(0, 1, Qt::AlignHCenter);
    CardView::Row picture;
    picture.column = 0;
    picture.showCaption = false;
    picture.kind = CardView::RowKind::Picture;
    picture.lines = CardLines;
    picture.alignment = Qt::AlignCenter;
    m_cards->setRows({picture});
    m_cards->setPictureRole(PictureRole);
    m_cards->setSelectionMode(QAbstractItemView::SingleSelection);
    // At least one card wide, with 30 px to spare.
    m_cards->setMinimumWidth(CardWidth + 30);
    listLayout->addWidget(m_cards, 1);
    m_buttons = new QWidget(listBox);
    auto *buttonLayout = new QVBoxLayout(m_buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(2);
    // The stretch goes in first; setActions() inserts buttons ahead of it, so they stack at the
    // top of the column.
    buttonLayout->addStretch(1);
    listLayout->addWidget(m_buttons);

    auto *largeBox = new QGroupBox(QStringLiteral("Image:"), this);
    auto *largeLayout = new QVBoxLayout(largeBox);
    m_large = new PictureCanvas(largeBox);
    m_large->setObjectName(QStringLiteral("imgImage"));
    m_large->setMinimumSize(200, 150);
    m_large->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter() see double clicks on the large view.
    m_large->installEventFilter(this);
    largeLayout->addWidget(m_large, 1);

    layout->addWidget(listBox, 3);
    layout->addWidget(largeBox, 2);

    // fill() blocks this signal while it rebuilds, so it fires once for the final current row; -1
    // means no card is current.
    connect(m_cards->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        showLarge();
        emit currentRowChanged(current.isValid() ? current.row() : -1);
    });
    connect(m_cards, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit openRequested(index.row());
    });
}

void EditorImagesTab::setActions(const QList<QAction *> &actions)
{
    // Relies on the QVBoxLayout the constructor put on m_buttons.
    auto *column = static_cast<QVBoxLayout *>(m_buttons->layout());
    int at = 0;
    for (QAction *action : actions) {
        auto *button = new QToolButton(m_buttons);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Increasing indices keep the actions' order above the stretch; a second call starts at 0
        // again, so its buttons go above the earlier ones.
        column->insertWidget(at++, button);
    }
}

void EditorImagesTab::reset()
{
    // No pixmap of the previous record survives, so even a repeated id is decoded afresh; row 0
    // becomes current.
    m_thumbs.clear();
    reload(0);
}

void EditorImagesTab::reload(int currentRow)
{
    m_wantedRow = currentRow;
    m_stale = true;
    // A hidden tab only stays stale; showEvent() fills it when it appears.
    if (isVisible())
        fill();
}

void EditorImagesTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        fill();
}

QPixmap EditorImagesTab::thumbnail(qint64 id, const QByteArray &bytes)
{
    auto it = m_thumbs.find(id);
    // A hit needs the same id and identical bytes; new bytes under an old id are decoded again and
    // replace the entry.
    if (it != m_thumbs.end() && it->bytes == bytes)
        return it->pixmap;
    const qreal dpr = devicePixelRatioF();
    // Box in device pixels: 112 wide (120 - 8), and with a line height of 16 at ratio 2 it is 224
    // × 192.
    const QSize box = QSize(CardWidth - 8, m_cards->lineHeight() * CardLines) * dpr;
    QImage image;
    try {
        // A decoding KalvorError yields a null image, which is treated like unreadable bytes
        // below.
        LoadPictureScaled(bytes, box, image);
    } catch (const KalvorError &) {
        image = QImage();
    }
    QPixmap pm;
    if (image.isNull()) {
        // Bytes no reader understands say so on their card.
        pm = QPixmap(box);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(palette().color(QPalette::WindowText));
        // Empty bytes give a blank card; only non-empty bytes that failed to decode get the text.
        p.drawText(QRect(QPoint(0, 0), box), Qt::AlignCenter | Qt::TextWordWrap, bytes.isEmpty() ? QString() : QStringLiteral("Invalid image"));
    } else {
        pm = QPixmap::fromImage(image);
    }
    // The pixmap then paints at the box's logical size.
    pm.setDevicePixelRatio(dpr);
    m_thumbs.insert(id, Thumb{bytes, pm});
    return pm;
}

void EditorImagesTab::fill()
{
    m_stale = false;
    const CachedDataSet &set = m_pictures.images();
    const int count = m_pictures.listCount();
    // Keeps currentRowChanged quiet while the rows are cleared and appended; the later
    // setCurrentRow() emits once instead.
    QSignalBlocker block(m_cards->selectionModel());
    m_model->setRowCount(0);
    QSet<qint64> present;
    for (int row = 0; row < count; ++row) {
        const qint64 id = set.value(row, set.keyField()).toLongLong();
        present.insert(id);
        auto *item = new QStandardItem(QString::number(row + 1));
        item->setEditable(false);
        item->setData(thumbnail(id, m_pictures.listPicture(row)), PictureRole);
        m_model->appendRow(item);
    }
    // Evicts thumbnails whose id is no longer in the list.
    for (auto it = m_thumbs.begin(); it != m_thumbs.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_thumbs.erase(it);
    }
    block.unblock();
    // Clamped: wanted row 5 with 3 rows gives 2; an empty list gives -1, which clears the
    // selection.
    setCurrentRow(qBound(-1, m_wantedRow, count - 1));
    // Brings the large view in line even when no selection signal fired; identical non-empty bytes
    // are skipped there.
    showLarge();
}

int EditorImagesTab::currentRow() const
{
    // The model still shows the old list, so the answer comes from the wanted row, clamped against
    // the current count.
    if (m_stale)
        return qBound(-1, m_wantedRow, m_pictures.listCount() - 1);
    const QModelIndex current = m_cards->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void EditorImagesTab::setCurrentRow(int row)
{
    if (m_stale) {
        m_wantedRow = row;
        return;
    }
    // Out of range, -1 included, clears the selection; the large view is updated directly because
    // clearing need not change the current row.
    if (row < 0 || row >= m_model->rowCount()) {
        m_cards->selectionModel()->clear();
        showLarge();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_cards->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_cards->scrollTo(index);
}

void EditorImagesTab::showLarge()
{
    const int row = currentRow();
    const QByteArray bytes = row >= 0 ? m_pictures.listPicture(row) : QByteArray();
    // Repeated non-empty bytes are not redrawn; empty bytes always pass, so the canvas gets
    // cleared.
    if (bytes == m_largeBytes && !bytes.isEmpty())
        return;
    m_largeBytes = bytes;
    // Asks for at least 400×300 logical pixels, times device ratio, times 2: a 300×200 canvas at
    // ratio 1 gets 800×600.
    m_large->setPicture(bytes, m_large->size().expandedTo(QSize(400, 300)) * devicePixelRatioF() * 2);
}

bool EditorImagesTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only with a current row; the event still goes on to the base filter and is not consumed.
    if (watched == m_large && event->type() == QEvent::MouseButtonDblClick && currentRow() >= 0)
        emit openRequested(currentRow());
    return QWidget::eventFilter(watched, event);
}
