/*
 * Makes the edit widgets for purchase and sale rows. Two line edits carry validators for quantity
 * and money text, and a reader fetches (ID, name) pairs from the people list. MoneyPersonChooser
 * is a combo of those names plus an empty entry, whose ID round-trips through personId() and
 * setPersonId(). fill() rebuilds the combo with signals blocked, so a refill reports no choice.
 */
#include "editing/MoneyRowInputs.h"

#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListPeople.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetSort.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>

QLineEdit *MoneyQuantityEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Accepts either groups of three joined by commas, up to 123,456,789, or up to nine plain
    // digits, each with an optional leading minus.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?(\\d{1,3}(,\\d{3}){0,2}|\\d{0,9})")), edit));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

QLineEdit *MoneyValueEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Commas may stand anywhere among up to twenty digits and commas, followed by at most four
    // decimals, e.g. -1,234.5678.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[\\d,]{0,20}(\\.\\d{0,4})?")), edit));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

QList<QPair<int, QString>> PeopleNames(TDMKalvorList &lists)
{
    try {
        lists.EnsureOpen(lists.tabPeople);
    } catch (const KalvorError &) {
        return {}; // without the list nobody can be named
    }
    const CachedDataSet &people = lists.tabPeople;
    const int id = people.fieldIndex(QStringLiteral("ID"));
    const int name = people.fieldIndex(QStringLiteral("NAME"));
    QList<QPair<int, QString>> entries;
    // If either the ID or the NAME field is missing, the list stays empty. IDs are read as int.
    for (int r = 0; id >= 0 && name >= 0 && r < people.rowCount(); ++r)
        entries.append({people.value(r, id).toInt(), people.value(r, name).toString()});
    // Sorted here as well: a person just added in the people list comes last there.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return CompareUnicodeCi(a.second, b.second) < 0; });
    return entries;
}

MoneyPersonChooser::MoneyPersonChooser(TDMKalvor &dm, TDMKalvorList &lists, bool withPeopleButton, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_combo(new QComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_combo, 1);
    setFocusProxy(m_combo);
    if (withPeopleButton) {
        m_button = new QToolButton(this);
        m_button->setObjectName(QStringLiteral("btnPeople"));
        m_button->setText(QStringLiteral("…"));
        // The button takes no focus, so clicking it leaves the focus where it was.
        m_button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(m_button);
        connect(m_button, &QToolButton::clicked, this, [this] {
            // A grid may close its cell editor, this chooser, meanwhile.
            const QPointer<MoneyPersonChooser> self(this);
            TfrmKalvorListPeople dialog(m_dm, m_lists, window());
            dialog.exec();
            // If the chooser was destroyed while the dialog ran, nothing more is done with it.
            if (!self)
                return;
            // Refilled after the dialog, so added or renamed people appear, with the previous
            // choice kept.
            fill();
            emit peopleListClosed();
        });
    }
    connect(m_combo, &QComboBox::currentIndexChanged, this, &MoneyPersonChooser::personChanged);
    fill();
}

QVariant MoneyPersonChooser::personId() const
{
    const QVariant id = m_combo->currentData();
    // The empty first entry carries a null QVariant, which is returned here as QVariant().
    return id.isValid() && !id.isNull() ? id : QVariant();
}

void MoneyPersonChooser::setPersonId(const QVariant &id)
{
    // findData gives -1 for an ID not in the list, and qMax turns that into 0, the empty entry.
    int index = 0;
    if (id.isValid() && !id.isNull())
        index = m_combo->findData(id.toInt());
    // A person no longer in the list shows as nobody; the row keeps its ID
    // until another person is chosen.
    m_combo->setCurrentIndex(qMax(0, index));
}

void MoneyPersonChooser::fill()
{
    const QVariant current = personId();
    // Blocked so that clearing and refilling emit no personChanged; setPersonId then restores the
    // kept choice.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    m_combo->addItem(QString(), QVariant());
    for (const auto &[key, text] : PeopleNames(m_lists))
        m_combo->addItem(text, key);
    setPersonId(current);
}
