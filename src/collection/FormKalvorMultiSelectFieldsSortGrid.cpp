/*
 * Shows the sort rows built by SortFieldRows in a three-column table (tick, caption, direction
 * arrow) and turns ticks, arrow clicks, the four move buttons and row drags into changes of
 * m_rows. Every change edits m_rows first and then calls refill, which re-sorts the rows by
 * position and rebuilds every table item, so the table only mirrors m_rows. Reordering goes
 * through MoveSortField on the list of positions instead of the table's own item moves, which is
 * why eventFilter takes over the drop. The m_filling flag keeps the rebuild from being read back
 * as user ticks.
 */
#include "collection/FormKalvorMultiSelectFieldsSortGrid.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The two pictures of the direction column: an arrow up for ascending, down
// for descending.
QIcon arrowIcon(bool up)
{
    // Drawn into a 16 by 16 transparent pixmap; the down arrow is the up arrow mirrored top to
    // bottom, and the two differ only in shape direction and colour.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(up ? QColor(0x2E, 0x7D, 0x32) : QColor(0x1F, 0x4E, 0x99));
    const QPolygonF arrow = up ? QPolygonF({QPointF(8, 2), QPointF(14, 10), QPointF(10, 10), QPointF(10, 14), QPointF(6, 14),
                                            QPointF(6, 10), QPointF(2, 10)})
                               : QPolygonF({QPointF(8, 14), QPointF(14, 6), QPointF(10, 6), QPointF(10, 2), QPointF(6, 2),
                                            QPointF(6, 6), QPointF(2, 6)});
    p.drawPolygon(arrow);
    return QIcon(pixmap);
}

QToolButton *moveButton(const QString &text, const QString &caption, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(caption);
    // The symbol is the button text and the caption only its tooltip; the size is fixed so the
    // four buttons line up.
    b->setFixedSize(28, 26);
    return b;
}

} // namespace

TfrmKalvorMultiSelectFieldsSortGrid::TfrmKalvorMultiSelectFieldsSortGrid(const QVector<std::pair<QString, QString>> &columns,
                                                                         const SortLists &lists, const SortColumnOptions &options,
                                                                         QWidget *parent)
    : QDialog(parent)
    , m_rows(SortFieldRows(columns, lists, options))
    , m_options(options)
{
    setObjectName(QStringLiteral("frmKalvorMultiSelectFieldsSortGrid"));
    setWindowTitle(QStringLiteral("Select Sort Fields"));
    resize(298, 472);
    auto *layout = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    // Column 0 holds the tick, column 1 the caption and column 2 the direction icon; column 2 is
    // fixed at 28 px so the icon cell never stretches.
    cxGridFields = new QTableWidget(this);
    cxGridFields->setObjectName(QStringLiteral("cxGridFields"));
    cxGridFields->setColumnCount(3);
    cxGridFields->horizontalHeader()->hide();
    cxGridFields->verticalHeader()->hide();
    cxGridFields->setShowGrid(false);
    cxGridFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridFields->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    cxGridFields->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGridFields->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    cxGridFields->horizontalHeader()->resizeSection(2, 28);
    cxGridFields->verticalHeader()->setDefaultSectionSize(22);
    // Drag and drop is enabled so the table shows the drag and its drop indicator; the viewport's
    // event filter handles the drop itself.
    cxGridFields->setDragEnabled(true);
    cxGridFields->setAcceptDrops(true);
    cxGridFields->setDropIndicatorShown(true);
    cxGridFields->setDragDropMode(QAbstractItemView::DragDrop);
    cxGridFields->setDefaultDropAction(Qt::MoveAction);
    cxGridFields->viewport()->installEventFilter(this);
    middle->addWidget(cxGridFields, 1);

    auto *buttons = new QVBoxLayout;
    // Each entry gives a button's object name, symbol, tooltip and the SortFieldMove it applies to
    // the current row.
    const struct
    {
        const char *name;
        const char *text;
        const char *caption;
        SortFieldMove move;
    } moves[] = {{"btnMoveFirst", "\u2912", "Move Field to First", SortFieldMove::First},
                 {"btnMoveUp", "\u25B2", "Move Field Up", SortFieldMove::Up},
                 {"btnMoveDown", "\u25BC", "Move Field Down", SortFieldMove::Down},
                 {"btnMoveLast", "\u2913", "Move Field to Last", SortFieldMove::Last}};
    for (const auto &m : moves) {
        QToolButton *b = moveButton(QString::fromUtf8(m.text), QString::fromUtf8(m.caption), this);
        b->setObjectName(QLatin1String(m.name));
        // Captured by value because moves is local to the constructor and no longer exists when a
        // button is clicked.
        const SortFieldMove move = m.move;
        connect(b, &QToolButton::clicked, this, [this, move] { moveCurrent(move); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A tick change in column 0 becomes setSelected; changes arriving while refill builds items
    // are skipped through m_filling.
    connect(cxGridFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 0)
            setSelected(item->row(), item->checkState() == Qt::Checked);
    });
    // Any click in the direction column asks for a flip; toggleSortOrder itself ignores unticked
    // rows.
    connect(cxGridFields, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 2)
            toggleSortOrder(row);
    });
    // The first row SortFieldRows returned becomes current after the first sort; with no rows the
    // position 0 is unused.
    refill(m_rows.isEmpty() ? 0 : m_rows.first().position);
}

void TfrmKalvorMultiSelectFieldsSortGrid::refill(int currentPosition)
{
    // Stable, so rows sharing a position keep their relative order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const SortFieldRow &a, const SortFieldRow &b) { return a.position < b.position; });
    m_filling = true;
    cxGridFields->setRowCount(int(m_rows.size()));
    // Built on the first refill and reused by every later one.
    static const QIcon up = arrowIcon(true);
    static const QIcon down = arrowIcon(false);
    // Stays 0 when no row has currentPosition, so the first row becomes current.
    int current = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        const SortFieldRow &row = m_rows[r];
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        check->setCheckState(row.selected ? Qt::Checked : Qt::Unchecked);
        auto *caption = new QTableWidgetItem(row.caption);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        auto *order = new QTableWidgetItem;
        order->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        // Only 1 (ascending) and 2 (descending) get an arrow; any other value, such as the -1
        // setSelected gives an unticked row, leaves the cell empty.
        if (row.sortOrder == 1 || row.sortOrder == 2) {
            order->setIcon(row.sortOrder == 1 ? up : down);
            order->setToolTip(row.sortOrder == 1 ? QStringLiteral("Ascending") : QStringLiteral("Descending"));
        }
        cxGridFields->setItem(r, 0, check);
        cxGridFields->setItem(r, 1, caption);
        cxGridFields->setItem(r, 2, order);
        if (row.position == currentPosition)
            current = r;
    }
    m_filling = false;
    // Skipped on an empty table; column 1 is used so the caption cell holds the focus.
    if (!m_rows.isEmpty())
        cxGridFields->setCurrentCell(current, 1);
}

int TfrmKalvorMultiSelectFieldsSortGrid::currentRow() const
{
    return cxGridFields->currentRow();
}

void TfrmKalvorMultiSelectFieldsSortGrid::setCurrentRow(int row)
{
    cxGridFields->setCurrentCell(row, 1);
}

void TfrmKalvorMultiSelectFieldsSortGrid::setSelected(int row, bool selected)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].selected = selected;
    // Ticking makes the row ascending (1); unticking sets -1, which refill draws with no arrow and
    // toggleSortOrder refuses to flip.
    m_rows[row].sortOrder = selected ? 1 : -1;
    refill(m_rows[row].position);
}

void TfrmKalvorMultiSelectFieldsSortGrid::toggleSortOrder(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_rows[row].selected)
        return;
    // Flips 1 to 2 and 2 to 1; any other value on a ticked row becomes 2.
    m_rows[row].sortOrder = m_rows[row].sortOrder == 2 ? 1 : 2;
    refill(m_rows[row].position);
}

namespace {

QVector<int> positionsOf(const QVector<SortFieldRow> &rows)
{
    QVector<int> out;
    for (const SortFieldRow &r : rows)
        out.append(r.position);
    return out;
}

void setPositions(QVector<SortFieldRow> &rows, const QVector<int> &positions)
{
    for (int i = 0; i < rows.size(); ++i)
        rows[i].position = positions[i];
}

} // namespace

void TfrmKalvorMultiSelectFieldsSortGrid::moveCurrent(SortFieldMove move)
{
    const int row = currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    QVector<int> positions = positionsOf(m_rows);
    const int p = m_rows[row].position;
    // SortFieldMoveTarget picks the destination position for the button's move from p, and
    // MoveSortField reorders the whole position list so the other fields shift around it.
    MoveSortField(positions, p, SortFieldMoveTarget(positions, p, move));
    setPositions(m_rows, positions);
    // m_rows is not re-sorted until refill, so index row still names the moved field, now holding
    // its new position, and refill makes that field current again.
    refill(m_rows[row].position);
}

void TfrmKalvorMultiSelectFieldsSortGrid::moveRow(int fromRow, int toRow)
{
    if (fromRow < 0 || toRow < 0 || fromRow >= m_rows.size() || toRow >= m_rows.size())
        return;
    QVector<int> positions = positionsOf(m_rows);
    // The dragged field takes the position of the field it was dropped on; the others shift
    // through MoveSortField.
    MoveSortField(positions, m_rows[fromRow].position, m_rows[toRow].position);
    setPositions(m_rows, positions);
    // As in moveCurrent, fromRow still indexes the moved field until refill sorts.
    refill(m_rows[fromRow].position);
}

bool TfrmKalvorMultiSelectFieldsSortGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxGridFields->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers the row under the press as the drag's source; indexAt gives -1 when the
            // press is outside every row.
            m_dragRow = cxGridFields->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row();
        } else if (event->type() == QEvent::Drop) {
            // The rows are moved by the rule of the positions, not by the
            // table: the drop itself changes nothing.
            auto *drop = static_cast<QDropEvent *>(event);
            int target = cxGridFields->indexAt(drop->position().toPoint()).row();
            // A drop below the last row counts as a drop on the last row.
            if (target < 0)
                target = int(m_rows.size()) - 1;
            // IgnoreAction with accept tells the drag the drop was handled without a move, so the
            // source removes no items; returning true keeps the table's own drop handling from
            // running.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            const int from = m_dragRow;
            // Cleared before moving so a later drop with no press on a row gives -1, which
            // moveRow's range check rejects.
            m_dragRow = -1;
            moveRow(from, target);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
