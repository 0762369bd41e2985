/*
 * The dialog edits one purchase or sale row in place, inside the caller's CachedDataSet: each
 * input writes its value into that row as soon as the user changes it, and the caller later keeps
 * or drops the row. Whenever the row is needed, row() looks it up again by its key, because the
 * set may have moved it. The m_showing flag is raised while showRow fills the inputs from the row,
 * so the change handlers write nothing back during that fill. Quantity and value both go through
 * writeQuantityAndValue, which parses the text, stores only what was edited, recomputes the sum
 * and shows it. On OK, accept first makes the focused input hand over its value, then requires the
 * row to have content and asks onAccept before closing.
 */
#include "editing/FormKalvorCollectionAddPurchase.h"

#include "common/QorSettings.h"
#include "editing/MoneyRowInputs.h"
#include "editing/RecordFieldInputs.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmKalvorCollectionAddMoneyRow::TfrmKalvorCollectionAddMoneyRow(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, CachedDataSet &set,
                                                                 int row, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_set(set)
    , m_row(row)
{
    // Purchases and sales share this dialog; everything that is not Purchases gets the sale name,
    // title and caption.
    const bool purchases = kind == MoneyKind::Purchases;
    setObjectName(purchases ? QStringLiteral("frmKalvorCollectionAddPurchase") : QStringLiteral("frmKalvorCollectionAddSale"));
    setWindowTitle(purchases ? QStringLiteral("Add Purchase") : QStringLiteral("Add Sale"));
    setModal(true);
    // The key is read once here. If the set has no key field, or this row's key is null, m_key
    // stays invalid and row() falls back to the position given in m_row.
    const int key = set.fieldIndex(set.keyField());
    if (key >= 0 && !set.value(row, key).isNull())
        m_key = set.value(row, key);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtDate = new NullableDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    // The quantity and value inputs come from shared helpers that return line edits with their
    // validators set. The sum input is read-only and takes no focus, because only showSum writes
    // it.
    edtQuantity = MoneyQuantityEdit(this);
    edtQuantity->setObjectName(QStringLiteral("edtQuantity"));
    edtValue = MoneyValueEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtSum = new QLineEdit(this);
    edtSum->setObjectName(QStringLiteral("edtSum"));
    edtSum->setReadOnly(true);
    edtSum->setFocusPolicy(Qt::NoFocus);
    edtSum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbPerson = new MoneyPersonChooser(dm, lists, true, this);
    cbPerson->setObjectName(QStringLiteral("cbPerson"));
    memNote = RecordMemoEdit(this, 4000);
    memNote->setObjectName(QStringLiteral("memNote"));
    memNote->setMinimumHeight(90);
    // The casts give the initializer list one element type, so all four inputs can be capped at
    // 180 pixels in a single loop.
    for (QWidget *w : {static_cast<QWidget *>(edtDate), static_cast<QWidget *>(edtQuantity), static_cast<QWidget *>(edtValue),
                       static_cast<QWidget *>(edtSum)})
        w->setMaximumWidth(180);
    form->addRow(QStringLiteral("Date:"), edtDate);
    form->addRow(QStringLiteral("Quantity:"), edtQuantity);
    form->addRow(QStringLiteral("Value:"), edtValue);
    form->addRow(QStringLiteral("Sum:"), edtSum);
    form->addRow(purchases ? QStringLiteral("Purchased From:") : QStringLiteral("Sold To:"), cbPerson);
    form->addRow(QStringLiteral("Note:"), memNote);
    layout->addLayout(form, 1);
    labSelectedRecords = new QLabel(this);
    labSelectedRecords->setObjectName(QStringLiteral("labSelectedRecords"));
    labSelectedRecords->setTextFormat(Qt::PlainText);
    labSelectedRecords->hide();
    layout->addWidget(labSelectedRecords);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmKalvorCollectionAddMoneyRow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmKalvorCollectionAddMoneyRow::reject);
    resize(440, 360);

    // Each input hands its value to the row as it changes, as the sum shows.
    const MoneyColumns &c = MoneyColumnsOf(kind);
    // The guard keeps showRow, which sets the date itself, from writing the value it has just read
    // straight back into the row. A cleared date is stored as null.
    connect(edtDate, &NullableDateEdit::nullableDateChanged, this, [this, c](const QDate &d) {
        if (!m_showing)
            m_set.setValue(this->row(), c.date, d.isValid() ? QVariant(d) : QVariant());
    });
    // textEdited is raised only by user typing, not by setText, so showRow's fill does not trigger
    // this. Both inputs feed one writer because the sum depends on both.
    connect(edtQuantity, &QLineEdit::textEdited, this, [this] { writeQuantityAndValue(); });
    connect(edtValue, &QLineEdit::textEdited, this, [this] { writeQuantityAndValue(); });
    // personId() is written exactly as the chooser gives it; no empty-to-null step happens here,
    // unlike the note.
    connect(cbPerson, &MoneyPersonChooser::personChanged, this, [this, c] {
        if (!m_showing)
            m_set.setValue(this->row(), c.person, cbPerson->personId());
    });
    connect(memNote, &QPlainTextEdit::textChanged, this, [this, c] {
        if (m_showing)
            return;
        const QString t = memNote->toPlainText();
        // An emptied note is stored as null rather than as an empty string.
        m_set.setValue(this->row(), c.note, t.isEmpty() ? QVariant() : QVariant(t));
    });
    // The value takes its shown form when it is left.
    connect(edtValue, &QLineEdit::editingFinished, this, [this, c] { edtValue->setText(MoneyValueEditText(m_set.value(this->row(), c.value))); });
    // When focus leaves, the quantity is reformatted from the value stored in the row. Text that
    // parsed as nothing, such as a lone "-", is therefore replaced by the formatting of what the
    // row holds.
    connect(edtQuantity, &QLineEdit::editingFinished, this,
            [this, c] { edtQuantity->setText(MoneyQuantityEditText(m_set.value(this->row(), c.quantity))); });
    // The inputs are filled only after every connection exists; the m_showing guard is what stops
    // that fill from writing back.
    showRow();
}

int TfrmKalvorCollectionAddMoneyRow::row() const
{
    // The set may keep its rows sorted by date: the row is found by its key.
    if (m_key.isValid()) {
        // findRow returns a negative result when the key is no longer in the set; the stored
        // position is then used instead.
        const int r = m_set.findRow(m_key);
        if (r >= 0)
            return r;
    }
    return m_row;
}

void TfrmKalvorCollectionAddMoneyRow::showRow()
{
    // The flag covers the whole fill, so any handler that fires while the inputs are set returns
    // at once.
    m_showing = true;
    const MoneyColumns &c = MoneyColumnsOf(m_kind);
    // The row is looked up once and used for every column of this fill.
    const int r = row();
    const QVariant date = m_set.value(r, c.date);
    edtDate->setNullableDate(date.isNull() ? QDate() : date.toDate());
    edtQuantity->setText(MoneyQuantityEditText(m_set.value(r, c.quantity)));
    edtValue->setText(MoneyValueEditText(m_set.value(r, c.value)));
    cbPerson->setPersonId(m_set.value(r, c.person));
    memNote->setPlainText(m_set.value(r, c.note).toString());
    showSum();
    m_showing = false;
}

void TfrmKalvorCollectionAddMoneyRow::writeQuantityAndValue()
{
    if (m_showing)
        return;
    const MoneyColumns &c = MoneyColumnsOf(m_kind);
    // What the validators let through while typing ("-", "1,2") reads as
    // nothing until it is a number.
    const std::optional<QVariant> quantity = ParseMoneyQuantity(edtQuantity->text());
    const std::optional<QVariant> value = ParseMoneyValue(edtValue->text());
    // Only what was changed: a stored value with more decimals than shown
    // stays as it is.
    if (edtQuantity->text() != MoneyQuantityEditText(m_set.value(row(), c.quantity)))
        m_set.setValue(row(), c.quantity, quantity.value_or(QVariant()));
    if (edtValue->text() != MoneyValueEditText(m_set.value(row(), c.value)))
        m_set.setValue(row(), c.value, value.value_or(QVariant()));
    // The sum is computed from what the row now stores, not from the input text, and is then
    // shown.
    RecomputeMoneySum(m_set, row(), m_kind);
    showSum();
}

void TfrmKalvorCollectionAddMoneyRow::showSum()
{
    const QVariant sum = m_set.value(row(), MoneyColumnsOf(m_kind).sum);
    // A null sum shows as empty; any other sum is formatted with the currency from the settings.
    edtSum->setText(sum.isNull() ? QString() : FormatMoney(sum.toDouble(), Settings().FCurrency));
}

void TfrmKalvorCollectionAddMoneyRow::showSelectedRecords(int count)
{
    // The count is shown as given, so 3 reads "You have 3 selected records". The label stays
    // hidden until this is called.
    labSelectedRecords->setText(QStringLiteral("You have") + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') +
                                QStringLiteral("selected records"));
    labSelectedRecords->show();
}

void TfrmKalvorCollectionAddMoneyRow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtDate->setFocus();
}

void TfrmKalvorCollectionAddMoneyRow::accept()
{
    // The input being edited hands over its value first.
    if (QWidget *focus = focusWidget()) {
        focus->clearFocus();
        focus->setFocus();
    }
    // Called directly as well, because the text being typed may not have been written to the row
    // yet.
    writeQuantityAndValue();
    // A row with no content keeps the dialog open and puts focus on the date, without showing any
    // message.
    if (!MoneyRowHasContent(m_set, row(), m_kind)) {
        edtDate->setFocus();
        return;
    }
    // An empty std::function is skipped; a callback that returns false leaves everything typed in
    // place.
    if (onAccept && !onAccept())
        return;
    QDialog::accept();
}

TfrmKalvorCollectionAddMoneyRow *NewMoneyRowDialog(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, CachedDataSet &set, int row,
                                                   QWidget *parent)
{
    // The subclass is chosen by kind; every kind other than Purchases gets the sale dialog.
    if (kind == MoneyKind::Purchases)
        return new TfrmKalvorCollectionAddPurchase(dm, lists, set, row, parent);
    return new TfrmKalvorCollectionAddSale(dm, lists, set, row, parent);
}
