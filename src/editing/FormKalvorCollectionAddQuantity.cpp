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

namespace {

QComboBox *textList(TDMKalvorList *lists, int column, QWidget *parent)
{
    if (lists)
        return QuantityValueList(*lists, column, parent);
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setMinimumWidth(180);
    return combo;
}

} // namespace

TfrmKalvorCollectionAddQuantity::TfrmKalvorCollectionAddQuantity(TDMKalvorList *lists, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorCollectionAddQuantity"));
    setWindowTitle(QStringLiteral("Add Quantity"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QFormLayout;
    cbCondition = QuantityConditionBox(this);
    cbCondition->setObjectName(QStringLiteral("cbCondition"));
    top->addRow(QStringLiteral("Condition:"), cbCondition);
    layout->addLayout(top);

    auto *columns = new QHBoxLayout;
    auto *quantity = new QGroupBox(QStringLiteral("Quantity:"), this);
    auto *q = new QFormLayout(quantity);
    const auto number = [this](const char *name) {
        QLineEdit *edit = QuantityWholeNumberEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto money = [this](const char *name) {
        QLineEdit *edit = QuantityMoneyEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    edtHave = number("edtHave");
    edtWish = number("edtWish");
    edtTrade = number("edtTrade");
    edtSell = number("edtSell");
    edtValueSell = money("edtValueSell");
    q->addRow(QStringLiteral("Have:"), edtHave);
    q->addRow(QStringLiteral("Wish:"), edtWish);
    q->addRow(QStringLiteral("Trade:"), edtTrade);
    q->addRow(QStringLiteral("Sell:"), edtSell);
    q->addRow(QStringLiteral("Selling value:"), edtValueSell);
    columns->addWidget(quantity);

    auto *right = new QVBoxLayout;
    auto *catalog = new QGroupBox(QStringLiteral("Catalog:"), this);
    auto *c = new QFormLayout(catalog);
    edtValueCatalog = money("edtValueCatalog");
    edtValueCatalog2 = money("edtValueCatalog2");
    c->addRow(QStringLiteral("Value:"), edtValueCatalog);
    c->addRow(QStringLiteral("Value 2:"), edtValueCatalog2);
    right->addWidget(catalog);
    auto *album = new QGroupBox(QStringLiteral("Album:"), this);
    auto *a = new QFormLayout(album);
    cbAlbum = textList(lists, QtyAlbum, this);
    cbAlbum->setObjectName(QStringLiteral("cbAlbum"));
    edtAlbumPage = number("edtAlbumPage"); // digits only: never below 0
    cbLocation = textList(lists, QtyLocation, this);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    a->addRow(QStringLiteral("Album:"), cbAlbum);
    a->addRow(QStringLiteral("Page:"), edtAlbumPage);
    a->addRow(QStringLiteral("Location:"), cbLocation);
    right->addWidget(album);
    columns->addLayout(right);
    layout->addLayout(columns);

    auto *bottom = new QFormLayout;
    cbCertifiedBy = textList(lists, QtyCertifiedBy, this);
    cbCertifiedBy->setObjectName(QStringLiteral("cbCertifiedBy"));
    bottom->addRow(QStringLiteral("Certified By:"), cbCertifiedBy);
    layout->addLayout(bottom);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setRow(QuantityRow{});
}

void TfrmKalvorCollectionAddQuantity::setRow(const QuantityRow &row)
{
    m_row = row;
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
    const auto whole = [](const QLineEdit *edit) { return ParseQuantityWholeNumber(edit->text()).value_or(0); };
    const auto money = [](const QLineEdit *edit) { return ParseQuantityMoney(edit->text()).value_or(0.0); };
    r.quantityHave = whole(edtHave);
    r.quantityWish = whole(edtWish);
    r.quantityTrade = whole(edtTrade);
    r.quantitySell = whole(edtSell);
    r.valueSell = money(edtValueSell);
    r.valueCatalog = money(edtValueCatalog);
    r.valueCatalog2 = money(edtValueCatalog2);
    const std::optional<qint64> page = ParseQuantityWholeNumber(edtAlbumPage->text());
    if (page.value_or(0) == 0)
        r.locationAlbumPage.reset();
    else
        r.locationAlbumPage = page;
    r.locationAlbum = cbAlbum->currentText();
    r.location = cbLocation->currentText();
    r.certifiedBy = cbCertifiedBy->currentText();
    return r;
}

void TfrmKalvorCollectionAddQuantity::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cbCondition->setFocus();
}

bool ExecQuantityDialog(TDMKalvorList *lists, QWidget *parent, QuantityRow &row)
{
    TfrmKalvorCollectionAddQuantity dialog(lists, parent);
    dialog.setRow(row);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row = dialog.row();
    return true;
}
