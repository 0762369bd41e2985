/*
 * Shows every keyword as a checkable row and reports what the user picked. The constructor reads
 * all keywords in one read-only transaction and passes them through OrderSelectable with the given
 * IDs. It then builds the list, with plain ticks in mode 0 and Qt's three-state ticks in mode 1. A
 * double click steps a row through the same states as a click. stateOf turns a row's check mark
 * into the numeric state that SelectedKeywords and States return after the dialog closes.
 */
#include "lists/FormKalvorMultiSelectKeywords.h"

#include "db/DataModuleKalvor.h"
#include "lists/KalvorStatus.h"
#include "lists/ListDialogSupport.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Maps a numeric state to a check mark: TriAdd gives a tick, TriRemove gives a clear box, and any
// other value gives the grey partial mark.
Qt::CheckState checkStateFor(int state)
{
    return state == TriAdd ? Qt::Checked : state == TriRemove ? Qt::Unchecked : Qt::PartiallyChecked;
}

} // namespace

TfrmKalvorMultiSelectKeywords::TfrmKalvorMultiSelectKeywords(TDMKalvor &dm, const QList<int> &AKeyStringListID, int AListType,
                                                             QWidget *parent)
    : QDialog(parent)
    , m_listType(AListType)
{
    setObjectName(QStringLiteral("frmKalvorMultiSelectKeywords"));
    PrepareListDialog(this, QStringLiteral("Keywords"), 380, 520);

    QVector<SelectableTag> rows;
    try {
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        // Every keyword row gets the same constant POS, and SELECTED starts at 0 in mode 0 or -1
        // in mode 1. The rows then go to OrderSelectable together with AKeyStringListID.
        FbStatement st(tr, QStringLiteral("SELECT   K.ID,   K.NAME,   CAST(6666 AS INTEGER) AS POS, ")
                               + (AListType == 0 ? QStringLiteral("  CAST(0 AS INTEGER) AS SELECTED ")
                                                 : QStringLiteral("  CAST(-1 AS INTEGER) AS SELECTED "))
                               + QStringLiteral("FROM BAN_KEYWORDS K "));
        st.open();
        while (st.fetch())
            rows.append({st.value(0).toInt(), st.value(1).toString(), st.value(2).toInt(), st.value(3).toInt()});
    } catch (const KalvorError &e) {
        // After an error the dialog is still built, using whatever rows were fetched before the
        // failure.
        ListError(dm, this, e.message());
    }
    rows = OrderSelectable(rows, AKeyStringListID, AListType == 0 ? 0 : TriLeave);

    auto *box = new QGroupBox(QStringLiteral("Select Keywords"));
    auto *boxLayout = new QVBoxLayout(box);
    lstKeywords = new QListWidget;
    lstKeywords->setUniformItemSizes(true);
    for (const SelectableTag &r : rows) {
        auto *item = new QListWidgetItem(r.name);
        item->setData(Qt::UserRole, r.id);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        // Qt's own three-state cycle (grey -> ticked -> clear -> grey) is the
        // cycle this mode needs.
        if (AListType != 0)
            flags |= Qt::ItemIsUserTristate;
        item->setFlags(flags);
        // In mode 0 only a SELECTED of exactly 1 gives a tick. In mode 1 the value is mapped
        // through checkStateFor.
        item->setCheckState(AListType == 0 ? (r.selected == 1 ? Qt::Checked : Qt::Unchecked) : checkStateFor(r.selected));
        lstKeywords->addItem(item);
    }
    boxLayout->addWidget(lstKeywords);
    chkRemoveExisting = new QCheckBox(QStringLiteral("Remove Existing Keywords"));
    chkRemoveExisting->setVisible(AListType != 0);
    boxLayout->addWidget(chkRemoveExisting);

    // m_listType is read here rather than AListType, because the lambda outlives the constructor's
    // parameters.
    connect(lstKeywords, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (m_listType == 0)
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        else
            item->setCheckState(checkStateFor(NextTriState(stateOf(lstKeywords->row(item)))));
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(OkCancelButtons(this));
}

// A clear box means 0 in mode 0 but TriRemove in mode 1. A grey mark means TriLeave in both modes.
int TfrmKalvorMultiSelectKeywords::stateOf(int row) const
{
    switch (lstKeywords->item(row)->checkState()) {
    case Qt::Checked:
        return TriAdd;
    case Qt::Unchecked:
        return m_listType == 0 ? 0 : int(TriRemove);
    default:
        return TriLeave;
    }
}

// Only rows whose state is TriAdd are returned, so neither a clear box nor a grey mark counts.
QList<QPair<int, QString>> TfrmKalvorMultiSelectKeywords::SelectedKeywords() const
{
    QList<QPair<int, QString>> out;
    for (int r = 0; r < lstKeywords->count(); ++r) {
        if (stateOf(r) == TriAdd)
            out.append({lstKeywords->item(r)->data(Qt::UserRole).toInt(), lstKeywords->item(r)->text()});
    }
    return out;
}

QList<QPair<int, int>> TfrmKalvorMultiSelectKeywords::States() const
{
    QList<QPair<int, int>> out;
    for (int r = 0; r < lstKeywords->count(); ++r)
        out.append({lstKeywords->item(r)->data(Qt::UserRole).toInt(), stateOf(r)});
    return out;
}

// Returns false in mode 0 even if the hidden box happens to be checked.
bool TfrmKalvorMultiSelectKeywords::RemoveExisting() const
{
    return m_listType != 0 && chkRemoveExisting->isChecked();
}
