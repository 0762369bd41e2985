/*
 * Builds the "Add Quantity" dialog on top of QuantityRowInputs, which supplies the condition combo
 * and the value inputs. The constructor lays the inputs in a grid, one row per value with a tick
 * box, a caption and the input, and keeps the boxes in m_ticks by QuantityColumn. Two radio
 * buttons choose between editing the existing quantities of the condition and adding a new
 * quantity row. Typing into a value ticks or clears its box. edit() reads the condition always,
 * and each value only when its box is ticked.
 */
#include "editing/FormKalvorCollectionMultiEditQuantity.h"

#include "editing/ConditionGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmKalvorCollectionMultiEditQuantity::TfrmKalvorCollectionMultiEditQuantity(TDMKalvorList *lists, int selectedCount, QWidget *parent)
    : QDialog(parent)
    , QuantityRowInputs(lists, this)
{
    setObjectName(QStringLiteral("frmKalvorCollectionMultiEditQuantity"));
    setWindowTitle(QStringLiteral("Add Quantity"));
    auto *layout = new QVBoxLayout(this);
    // The count is formatted with QString::number, so there are no thousands separators: 12345
    // shows as "12345".
    auto *count = new QLabel(QStringLiteral("You have") + QLatin1Char(' ') + QString::number(selectedCount) + QLatin1Char(' ') +
                                 QStringLiteral("selected records"),
                             this);
    count->setObjectName(QStringLiteral("labSelectedRecords"));
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    layout->addWidget(count);

    rbEditExisting = new QRadioButton(QStringLiteral("Edit existing quantities"), this);
    rbEditExisting->setObjectName(QStringLiteral("rbEditExisting"));
    rbAddNew = new QRadioButton(QStringLiteral("Add new record in quantities"), this);
    rbAddNew->setObjectName(QStringLiteral("rbAddNew"));
    // Editing existing quantities is the default, so edit() reports addNew false unless the user
    // picks the other button.
    rbEditExisting->setChecked(true);
    layout->addWidget(rbEditExisting);
    layout->addWidget(rbAddNew);

    auto *grid = new QGridLayout;
    int line = 0;
    // The condition row has no box in column 0. The condition is always part of the edit, as the
    // key of the quantities it writes.
    grid->addWidget(new QLabel(QStringLiteral("Condition:"), this), line, 1);
    grid->addWidget(cbCondition, line++, 2);

    // Each call fills the next grid row and advances line, which is captured by reference. The
    // box's object name is "chk" followed by QuantityColumnName(column).
    const auto addValue = [&](int column, const QString &caption, QWidget *input) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("chk") + QuantityColumnName(column));
        m_ticks.insert(column, box);
        grid->addWidget(box, line, 0);
        grid->addWidget(new QLabel(caption, this), line, 1);
        grid->addWidget(input, line++, 2);
        // A value typed ticks its box, a value cleared clears it.
        const auto follow = [box](const QString &text) { box->setChecked(!text.trimmed().isEmpty()); };
        // Line edits follow textEdited, which fires on user typing only and not on setText. Combos
        // follow currentTextChanged, which fires on any change.
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            connect(edit, &QLineEdit::textEdited, box, follow);
        else if (auto *combo = qobject_cast<QComboBox *>(input))
            connect(combo, &QComboBox::currentTextChanged, box, follow);
    };
    // The starting zeros and empty combo texts are set before addValue connects the boxes, so
    // every box starts clear and these defaults are written only if the user ticks them.
    for (QLineEdit *number : {edtHave, edtWish, edtTrade, edtSell, edtAlbumPage})
        number->setText(QuantityWholeNumberText(0));
    for (QLineEdit *money : {edtValueSell, edtValueCatalog, edtValueCatalog2})
        money->setText(QuantityMoneyEditText(0));
    for (QComboBox *combo : {cbAlbum, cbLocation, cbCertifiedBy})
        combo->setEditText(QString());
    addValue(QtyHave, QStringLiteral("Have:"), edtHave);
    addValue(QtyWish, QStringLiteral("Wish:"), edtWish);
    addValue(QtyTrade, QStringLiteral("Trade:"), edtTrade);
    addValue(QtySell, QStringLiteral("Sell:"), edtSell);
    addValue(QtyValueSell, QStringLiteral("Selling value:"), edtValueSell);
    addValue(QtyValueCatalog, QStringLiteral("Value:"), edtValueCatalog);
    addValue(QtyValueCatalog2, QStringLiteral("Value 2:"), edtValueCatalog2);
    addValue(QtyAlbum, QStringLiteral("Album:"), cbAlbum);
    addValue(QtyAlbumPage, QStringLiteral("Page:"), edtAlbumPage);
    addValue(QtyLocation, QStringLiteral("Location:"), cbLocation);
    addValue(QtyCertifiedBy, QStringLiteral("Certified By:"), cbCertifiedBy);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    cbCondition->setFocus();
}

MultiQuantityEdit TfrmKalvorCollectionMultiEditQuantity::edit() const
{
    MultiQuantityEdit e;
    e.addNew = rbAddNew->isChecked();
    e.condition = cbCondition->currentText();
    // Every column looked up here was registered by addValue, so m_ticks.value never gives nullptr
    // on these calls.
    const auto ticked = [this](int column) { return m_ticks.value(column)->isChecked(); };
    // The inputs take digits only, so a ticked number that is blank is 0.
    const auto whole = [&](int column, const QLineEdit *edit, std::optional<qint64> &out) {
        if (ticked(column))
            out = ParseQuantityWholeNumber(edit->text()).value_or(0);
    };
    const auto money = [&](int column, const QLineEdit *edit, std::optional<double> &out) {
        if (ticked(column))
            out = ParseQuantityMoney(edit->text()).value_or(0.0);
    };
    // Whitespace-only text becomes an empty QString. Other text is kept as typed, untrimmed, so "
    // Box 3 " stays "  Box 3 ". A box ticked by hand over "   " therefore writes an empty value.
    const auto text = [&](int column, const QComboBox *combo, std::optional<QString> &out) {
        if (ticked(column))
            out = combo->currentText().trimmed().isEmpty() ? QString() : combo->currentText();
    };
    whole(QtyHave, edtHave, e.have);
    whole(QtyWish, edtWish, e.wish);
    whole(QtyTrade, edtTrade, e.trade);
    whole(QtySell, edtSell, e.sell);
    money(QtyValueSell, edtValueSell, e.valueSell);
    money(QtyValueCatalog, edtValueCatalog, e.valueCatalog);
    money(QtyValueCatalog2, edtValueCatalog2, e.valueCatalog2);
    text(QtyAlbum, cbAlbum, e.album);
    whole(QtyAlbumPage, edtAlbumPage, e.page);
    text(QtyLocation, cbLocation, e.location);
    text(QtyCertifiedBy, cbCertifiedBy, e.certifiedBy);
    return e;
}
