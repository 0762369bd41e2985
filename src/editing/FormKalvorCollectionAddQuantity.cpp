/*
 * The dialog arranges the inputs inherited from QuantityRowInputs into a condition row, a quantity
 * group, catalog and album groups and a certification row, and converts between those inputs and a
 * QuantityRow. setRow keeps the row it is given and shows its values. row() returns that kept copy
 * with the input values laid over it, so fields that have no input pass through unchanged.
 * ExecQuantityDialog puts setting the row, exec and reading the result into one call.
 */
#include "editing/FormKalvorCollectionAddQuantity.h"

#include "editing/ConditionGrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmKalvorCollectionAddQuantity::TfrmKalvorCollectionAddQuantity(TDMKalvorList *lists, QWidget *parent)
    : QDialog(parent)
    , QuantityRowInputs(lists, this)
{
    setObjectName(QStringLiteral("frmKalvorCollectionAddQuantity"));
    setWindowTitle(QStringLiteral("Add Quantity"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Condition:"), cbCondition);
    layout->addLayout(top);

    auto *columns = new QHBoxLayout;
    auto *quantity = new QGroupBox(QStringLiteral("Quantity:"), this);
    auto *q = new QFormLayout(quantity);
    q->addRow(QStringLiteral("Have:"), edtHave);
    q->addRow(QStringLiteral("Wish:"), edtWish);
    q->addRow(QStringLiteral("Trade:"), edtTrade);
    q->addRow(QStringLiteral("Sell:"), edtSell);
    q->addRow(QStringLiteral("Selling value:"), edtValueSell);
    columns->addWidget(quantity);

    auto *right = new QVBoxLayout;
    auto *catalog = new QGroupBox(QStringLiteral("Catalog:"), this);
    auto *c = new QFormLayout(catalog);
    c->addRow(QStringLiteral("Value:"), edtValueCatalog);
    c->addRow(QStringLiteral("Value 2:"), edtValueCatalog2);
    right->addWidget(catalog);
    auto *album = new QGroupBox(QStringLiteral("Album:"), this);
    auto *a = new QFormLayout(album);
    a->addRow(QStringLiteral("Album:"), cbAlbum);
    a->addRow(QStringLiteral("Page:"), edtAlbumPage);
    a->addRow(QStringLiteral("Location:"), cbLocation);
    right->addWidget(album);
    columns->addLayout(right);
    layout->addLayout(columns);

    auto *bottom = new QFormLayout;
    bottom->addRow(QStringLiteral("Certified By:"), cbCertifiedBy);
    layout->addLayout(bottom);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog starts from a default row, so the inputs and m_conditionShown are set even before
    // a caller's setRow.
    setRow(QuantityRow{});
}

void TfrmKalvorCollectionAddQuantity::setRow(const QuantityRow &row)
{
    m_row = row;
    // The stored condition is looked up trimmed. If it is missing from the list, the first entry
    // is shown, and m_conditionShown records whatever is shown so row() can tell whether the user
    // changed it.
    const int at = cbCondition->findText(row.condition.trimmed());
    cbCondition->setCurrentIndex(at >= 0 ? at : 0);
    m_conditionShown = cbCondition->currentText();
    edtHave->setText(QuantityWholeNumberText(row.quantityHave));
    edtWish->setText(QuantityWholeNumberText(row.quantityWish));
    edtTrade->setText(QuantityWholeNumberText(row.quantityTrade));
    edtSell->setText(QuantityWholeNumberText(row.quantitySell));
    edtValueSell->setText(QuantityMoneyEditText(row.valueSell));
    edtValueCatalog->setText(QuantityMoneyEditText(row.valueCatalog));
    edtValueCatalog2->setText(QuantityMoneyEditText(row.valueCatalog2));
    // A page that is absent or 0 shows as empty text; only a nonzero page is formatted.
    edtAlbumPage->setText(row.locationAlbumPage.value_or(0) == 0 ? QString() : QuantityWholeNumberText(*row.locationAlbumPage));
    // A stored text shows even when the list does not hold it.
    cbAlbum->setEditText(row.locationAlbum);
    cbLocation->setEditText(row.location);
    cbCertifiedBy->setEditText(row.certifiedBy);
}

QuantityRow TfrmKalvorCollectionAddQuantity::row() const
{
    QuantityRow r = m_row;
    // A condition the fixed list does not hold stays as it was stored.
    if (cbCondition->currentText() != m_conditionShown)
        r.condition = cbCondition->currentText();
    // Empty or unreadable inputs become 0 or 0.0, never a missing value.
    const auto whole = [](const QLineEdit *edit) { return ParseQuantityWholeNumber(edit->text()).value_or(0); };
    const auto money = [](const QLineEdit *edit) { return ParseQuantityMoney(edit->text()).value_or(0.0); };
    r.quantityHave = whole(edtHave);
    r.quantityWish = whole(edtWish);
    r.quantityTrade = whole(edtTrade);
    r.quantitySell = whole(edtSell);
    r.valueSell = money(edtValueSell);
    r.valueCatalog = money(edtValueCatalog);
    r.valueCatalog2 = money(edtValueCatalog2);
    // Matching setRow, a page that is empty, unreadable or 0 is stored as no page at all.
    const std::optional<qint64> page = ParseQuantityWholeNumber(edtAlbumPage->text());
    if (page.value_or(0) == 0)
        r.locationAlbumPage.reset();
    else
        r.locationAlbumPage = page;
    // The three lists are editable, so whatever text was typed is taken even when the list does
    // not hold it.
    r.locationAlbum = cbAlbum->currentText();
    r.location = cbLocation->currentText();
    r.certifiedBy = cbCertifiedBy->currentText();
    return r;
}

void TfrmKalvorCollectionAddQuantity::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus starts on the condition each time the dialog is shown.
    cbCondition->setFocus();
}

bool ExecQuantityDialog(TDMKalvorList *lists, QWidget *parent, QuantityRow &row)
{
    // On cancel the caller's row is not touched; on OK it takes the dialog's values and the
    // function returns true.
    TfrmKalvorCollectionAddQuantity dialog(lists, parent);
    dialog.setRow(row);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row = dialog.row();
    return true;
}
