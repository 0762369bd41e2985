/*
 * Lets the user build a filter as a tree of AND/OR groups and field conditions, shown in a
 * QTreeWidget where each item carries its own row of widgets. setCondition and fillNode turn a
 * FilterBuilderNode into rows, and nodeOf reads the rows back, so while the dialog is open the
 * widgets hold the only copy of the condition. accept builds the clause through
 * BuildFilterBuilderClause and stays open on error. LoadFromStream and SaveToStream carry the tree
 * as bytes, and an optional saved-conditions row reads and writes named trees in a file. Rows are
 * read back by object name, so names set while building must match those nodeOf looks for.
 */
#include "collection/FormKalvorListFilterBuilder.h"

#include "app/KalvorIcons.h"
#include "db/DatabaseUi.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// nodeOf branches on this role: true reads the item as a group with children, false as a single
// condition.
constexpr int KindRole = Qt::UserRole + 1; // true for a group row
// List operators take all their values in one box: buildConditionRow joins them with this and
// nodeOf splits on it.
const QString listSeparator = QStringLiteral(";");

QToolButton *smallButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The fields offered come from FilterBuilderFields(filterType). The saved-conditions row exists
// only with a path, and refillNamed and askConditionName check cbxSaved before use.
TfrmKalvorListFilterBuilder::TfrmKalvorListFilterBuilder(int filterType, DatabaseUi *ui, const QString &namedConditionsPath,
                                                         QWidget *parent)
    : QDialog(parent)
    , m_fields(FilterBuilderFields(filterType))
    , m_ui(ui)
    , m_namedPath(namedConditionsPath)
{
    setObjectName(QStringLiteral("frmKalvorListFilterBuilder"));
    setWindowTitle(QStringLiteral("Filter Builder"));
    resize(526, 446);
    auto *layout = new QVBoxLayout(this);

    if (!m_namedPath.isEmpty()) {
        auto *savedRow = new QHBoxLayout;
        savedRow->addWidget(new QLabel(QStringLiteral("Saved conditions:"), this));
        cbxSaved = new QComboBox(this);
        cbxSaved->setObjectName(QStringLiteral("cbxSaved"));
        savedRow->addWidget(cbxSaved, 1);
        auto *btnSave = new QPushButton(QStringLiteral("Save As..."), this);
        btnSave->setObjectName(QStringLiteral("btnSaveCondition"));
        btnDeleteSaved = new QPushButton(QStringLiteral("Delete"), this);
        btnDeleteSaved->setObjectName(QStringLiteral("btnDeleteCondition"));
        savedRow->addWidget(btnSave);
        savedRow->addWidget(btnDeleteSaved);
        layout->addLayout(savedRow);
        connect(btnSave, &QPushButton::clicked, this, &TfrmKalvorListFilterBuilder::saveNamed);
        connect(btnDeleteSaved, &QPushButton::clicked, this, &TfrmKalvorListFilterBuilder::deleteNamed);
        // activated fires on a user choice only, so setCurrentIndex in refillNamed and saveNamed
        // loads nothing.
        connect(cbxSaved, &QComboBox::activated, this, &TfrmKalvorListFilterBuilder::loadNamed);
        refillNamed();
    }

    trvFilter = new QTreeWidget(this);
    trvFilter->setObjectName(QStringLiteral("trvFilter"));
    trvFilter->setHeaderHidden(true);
    trvFilter->setColumnCount(1);
    trvFilter->setRootIsDecorated(false);
    // Rows only hold widgets, so tree selection and focus are turned off.
    trvFilter->setSelectionMode(QAbstractItemView::NoSelection);
    trvFilter->setFocusPolicy(Qt::NoFocus);
    trvFilter->setIndentation(24);
    trvFilter->header()->setStretchLastSection(true);
    layout->addWidget(trvFilter, 1);

    auto *buttons = new QHBoxLayout;
    auto *btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    auto *btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, this, &TfrmKalvorListFilterBuilder::Clear);
    // OK goes through this class's accept, which validates before closing.
    connect(btnOK, &QPushButton::clicked, this, &TfrmKalvorListFilterBuilder::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorListFilterBuilder::reject);

    // Replaceable prompt for saveNamed; it proposes the current saved name, and Cancel or a blank
    // name gives an empty string, which stops the save.
    askConditionName = [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Save Condition"), QStringLiteral("Name:"), QLineEdit::Normal,
                                                   cbxSaved ? cbxSaved->currentText() : QString(), &ok);
        return ok ? name.trimmed() : QString();
    };
    // Starts with an empty AND root, so rootItem has an item from here on.
    setCondition(FilterBuilderNode::group(false));
}

QTreeWidgetItem *TfrmKalvorListFilterBuilder::rootItem() const
{
    return trvFilter->topLevelItem(0);
}

// Exactly one top-level item is made, the root group; having no parent, it gets no remove button.
void TfrmKalvorListFilterBuilder::setCondition(const FilterBuilderNode &root)
{
    trvFilter->clear();
    auto *item = new QTreeWidgetItem(trvFilter);
    item->setData(0, KindRole, true);
    buildGroupRow(item, root.any);
    for (const FilterBuilderNode &child : root.children)
        fillNode(item, child);
    trvFilter->expandAll();
}

// Recursion follows the node: a group row and then each child below it, or a condition row. New
// items are appended, which addCondition and addGroup rely on to find them as the last child.
void TfrmKalvorListFilterBuilder::fillNode(QTreeWidgetItem *parent, const FilterBuilderNode &node)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setData(0, KindRole, node.isGroup);
    if (node.isGroup) {
        buildGroupRow(item, node.any);
        for (const FilterBuilderNode &child : node.children)
            fillNode(item, child);
    } else {
        buildConditionRow(item, node);
    }
    parent->setExpanded(true);
    item->setExpanded(true);
}

void TfrmKalvorListFilterBuilder::buildGroupRow(QTreeWidgetItem *item, bool any)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 1, 0, 1);
    auto *join = new QComboBox(row);
    join->setObjectName(QStringLiteral("cbxJoin"));
    join->addItems({QStringLiteral("All of the following (AND)"), QStringLiteral("Any of the following (OR)")});
    // Index 1 means any (OR); nodeOf reads the same index back.
    join->setCurrentIndex(any ? 1 : 0);
    h->addWidget(join);
    auto *addCond = smallButton(QStringLiteral("+ Condition"), QStringLiteral("Add a condition to this group"), row);
    addCond->setObjectName(QStringLiteral("btnAddCondition"));
    auto *addGrp = smallButton(QStringLiteral("+ Group"), QStringLiteral("Add a group to this group"), row);
    addGrp->setObjectName(QStringLiteral("btnAddGroup"));
    h->addWidget(addCond);
    h->addWidget(addGrp);
    h->addStretch(1);
    connect(addCond, &QToolButton::clicked, this, [this, item] { addCondition(item); });
    connect(addGrp, &QToolButton::clicked, this, [this, item] { addGroup(item); });
    // The root gets no remove button, so rootItem keeps its item; deleting a group item also
    // deletes every item below it.
    if (item->parent()) {
        auto *remove = smallButton(QStringLiteral("\u2715"), QStringLiteral("Remove this group"), row);
        remove->setObjectName(QStringLiteral("btnRemove"));
        h->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [item] { delete item; });
    }
    trvFilter->setItemWidget(item, 0, row);
    // The tree row is sized from the row widget's size hint.
    item->setSizeHint(0, row->sizeHint());
}

void TfrmKalvorListFilterBuilder::buildConditionRow(QTreeWidgetItem *item, const FilterBuilderNode &node)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 1, 0, 1);
    auto *field = new QComboBox(row);
    field->setObjectName(QStringLiteral("cbxField"));
    // Captions are shown and expressions kept as item data; node.field is matched against the
    // expression.
    for (const FilterBuilderField &f : m_fields)
        field->addItem(f.caption, f.expression);
    auto *op = new QComboBox(row);
    op->setObjectName(QStringLiteral("cbxOperator"));
    auto *value1 = new QLineEdit(row);
    value1->setObjectName(QStringLiteral("edtValue1"));
    auto *value2 = new QLineEdit(row);
    value2->setObjectName(QStringLiteral("edtValue2"));
    auto *date1 = new QDateEdit(row);
    date1->setObjectName(QStringLiteral("dteValue1"));
    auto *date2 = new QDateEdit(row);
    date2->setObjectName(QStringLiteral("dteValue2"));
    for (QDateEdit *d : {date1, date2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // A date box with no stored value shows today.
        d->setDate(QDate::currentDate());
    }
    auto *labAnd = new QLabel(QStringLiteral("and"), row);
    labAnd->setObjectName(QStringLiteral("labAnd"));
    auto *remove = smallButton(QStringLiteral("\u2715"), QStringLiteral("Remove this condition"), row);
    remove->setObjectName(QStringLiteral("btnRemove"));
    h->addWidget(field);
    h->addWidget(op);
    h->addWidget(value1, 1);
    h->addWidget(date1, 1);
    h->addWidget(labAnd);
    h->addWidget(value2, 1);
    h->addWidget(date2, 1);
    h->addWidget(remove);
    connect(remove, &QToolButton::clicked, this, [item] { delete item; });

    // The operators follow the field's kind; the value boxes follow the
    // operator (none, one, two, or a list typed with ";" between values).
    const auto showValues = [=, this] {
        const int f = field->currentIndex();
        const BuilderValueKind kind = f >= 0 ? m_fields[f].kind : BuilderValueKind::Text;
        const auto o = BuilderOperator(op->currentData().toInt());
        // For example, a Date field with a two-value operator shows both date boxes and "and";
        // with a list operator (negative count) it shows the plain text box instead, since
        // dateBoxes needs a positive count.
        const int count = BuilderOperatorValueCount(o);
        const bool dateBoxes = kind == BuilderValueKind::Date && count > 0;
        value1->setVisible(count != 0 && !dateBoxes);
        date1->setVisible(dateBoxes);
        labAnd->setVisible(count == 2);
        value2->setVisible(count == 2 && !dateBoxes);
        date2->setVisible(count == 2 && dateBoxes);
        // The list hint wins over the number hint, which wins over the Like hint.
        value1->setPlaceholderText(count < 0 ? QStringLiteral("values separated by ;")
                                   : kind == BuilderValueKind::Number ? QStringLiteral("a whole number")
                                   : o == BuilderOperator::Like || o == BuilderOperator::NotLike ? QStringLiteral("% for any text")
                                                                                                 : QString());
    };
    const auto fillOperators = [=, this] {
        const int f = field->currentIndex();
        const BuilderValueKind kind = f >= 0 ? m_fields[f].kind : BuilderValueKind::Text;
        // Signals are held while the operator list is rebuilt, and showValues runs once at the
        // end. The previous operator survives a field change only if the new kind offers it;
        // otherwise the first operator is taken.
        const QVariant was = op->currentData();
        const QSignalBlocker block(op);
        op->clear();
        for (BuilderOperator o : BuilderOperatorsFor(kind))
            op->addItem(BuilderOperatorCaption(o), int(o));
        const int at = op->findData(was);
        op->setCurrentIndex(at >= 0 ? at : 0);
        showValues();
    };
    // With row as context, these connections end when the row widget is deleted.
    connect(field, &QComboBox::currentIndexChanged, row, fillOperators);
    connect(op, &QComboBox::currentIndexChanged, row, showValues);

    int f = field->findData(node.field);
    // A field not in the list falls back to the first one; with no fields at all the combo stays
    // at -1 and the guards treat the kind as Text.
    field->setCurrentIndex(f >= 0 ? f : 0);
    fillOperators();
    // A stored operator not offered for this field's kind is dropped, and the choice fillOperators
    // made stays.
    const int o = op->findData(int(node.op));
    if (o >= 0)
        op->setCurrentIndex(o);
    const BuilderValueKind kind = field->currentIndex() >= 0 ? m_fields[field->currentIndex()].kind : BuilderValueKind::Text;
    const int count = BuilderOperatorValueCount(BuilderOperator(op->currentData().toInt()));
    // Values go back by shape: list {"a","b"} becomes "a;b" in the first box, dates are parsed as
    // ISO and an invalid one leaves today, and other values fill the two boxes, with empty text
    // where a value is missing.
    if (count < 0) {
        value1->setText(node.values.join(listSeparator));
    } else if (kind == BuilderValueKind::Date) {
        for (int i = 0; i < 2 && i < node.values.size(); ++i) {
            const QDate d = QDate::fromString(node.values[i], Qt::ISODate);
            if (d.isValid())
                (i == 0 ? date1 : date2)->setDate(d);
        }
    } else {
        value1->setText(node.values.value(0));
        value2->setText(node.values.value(1));
    }
    // Run again because setting an unchanged operator index emits no signal.
    showValues();
    trvFilter->setItemWidget(item, 0, row);
    item->setSizeHint(0, row->sizeHint());
}

// A new condition starts on the first field with Equal, or with an empty field when there are
// none.
QTreeWidgetItem *TfrmKalvorListFilterBuilder::addCondition(QTreeWidgetItem *group)
{
    const QString first = m_fields.isEmpty() ? QString() : m_fields.first().expression;
    fillNode(group, FilterBuilderNode::condition(first, BuilderOperator::Equal));
    return group->child(group->childCount() - 1);
}

QTreeWidgetItem *TfrmKalvorListFilterBuilder::addGroup(QTreeWidgetItem *group)
{
    fillNode(group, FilterBuilderNode::group(false));
    return group->child(group->childCount() - 1);
}

// The caption picks the expression, the last match winning; an unknown caption leaves it empty,
// which buildConditionRow turns into the first field.
void TfrmKalvorListFilterBuilder::setConditionRow(QTreeWidgetItem *item, const QString &fieldCaption, BuilderOperator op,
                                                  const QStringList &values)
{
    FilterBuilderNode node = FilterBuilderNode::condition(QString(), op, values);
    for (const FilterBuilderField &f : m_fields) {
        if (f.caption == fieldCaption)
            node.field = f.expression;
    }
    // The old row widget is deleted before a new one is built for the same item.
    delete trvFilter->itemWidget(item, 0);
    buildConditionRow(item, node);
}

FilterBuilderNode TfrmKalvorListFilterBuilder::nodeOf(QTreeWidgetItem *item) const
{
    QWidget *row = trvFilter->itemWidget(item, 0);
    if (item->data(0, KindRole).toBool()) {
        FilterBuilderNode g = FilterBuilderNode::group(row->findChild<QComboBox *>(QStringLiteral("cbxJoin"))->currentIndex() == 1);
        for (int i = 0; i < item->childCount(); ++i)
            g.children.append(nodeOf(item->child(i)));
        return g;
    }
    const auto *field = row->findChild<QComboBox *>(QStringLiteral("cbxField"));
    const auto *op = row->findChild<QComboBox *>(QStringLiteral("cbxOperator"));
    const auto o = BuilderOperator(op->currentData().toInt());
    const int count = BuilderOperatorValueCount(o);
    const int f = field->currentIndex();
    const bool date = f >= 0 && m_fields[f].kind == BuilderValueKind::Date;
    QStringList values;
    // For example, a Number field with "1; 2;;" gives {"1","2"}, but a Text field with " a;b"
    // keeps " a": only date and number values are trimmed, and blank ones are dropped.
    if (count < 0) {
        for (const QString &v : row->findChild<QLineEdit *>(QStringLiteral("edtValue1"))->text().split(listSeparator)) {
            const QString t = date || m_fields.value(f).kind == BuilderValueKind::Number ? v.trimmed() : v;
            if (!t.trimmed().isEmpty())
                values.append(t);
        }
    } else {
        // Otherwise exactly count values are read, from the date boxes as ISO text or from the
        // line edits as typed; a zero count gives none.
        for (int i = 1; i <= count; ++i) {
            if (date)
                values.append(row->findChild<QDateEdit *>(QStringLiteral("dteValue%1").arg(i))->date().toString(Qt::ISODate));
            else
                values.append(row->findChild<QLineEdit *>(QStringLiteral("edtValue%1").arg(i))->text());
        }
    }
    return FilterBuilderNode::condition(field->currentData().toString(), o, values);
}

FilterBuilderNode TfrmKalvorListFilterBuilder::condition() const
{
    // Without a root item an empty AND group is returned.
    return rootItem() ? nodeOf(rootItem()) : FilterBuilderNode::group(false);
}

void TfrmKalvorListFilterBuilder::LoadFromStream(const QByteArray &state)
{
    // State that does not load leaves the current tree untouched.
    if (const std::optional<FilterBuilderNode> node = LoadFilterBuilderState(state))
        setCondition(*node);
}

QByteArray TfrmKalvorListFilterBuilder::SaveToStream() const
{
    return SaveFilterBuilderState(condition());
}

void TfrmKalvorListFilterBuilder::Clear()
{
    // Removes every row below the root but keeps the root and its AND/OR choice.
    QTreeWidgetItem *root = rootItem();
    while (root && root->childCount() > 0)
        delete root->child(0);
}

// Goes through DatabaseUi when one was given, a message box otherwise.
void TfrmKalvorListFilterBuilder::showError(const QString &text)
{
    if (m_ui)
        m_ui->showMessage(DatabaseUi::MessageKind::Warning, text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

void TfrmKalvorListFilterBuilder::accept()
{
    // A row the condition cannot be made of keeps the dialog open with
    // everything typed, and says which row it is.
    FilterBuilderResult result = BuildFilterBuilderClause(condition(), m_fields);
    if (!result.ok()) {
        showError(result.error);
        return;
    }
    // m_result changes only on success, so builderResult after an accepted dialog is the checked
    // clause.
    m_result = result;
    QDialog::accept();
}

// Rereads the file each time; the name shown before stays selected if still present, otherwise
// nothing is selected. Delete is enabled only when there is an entry.
void TfrmKalvorListFilterBuilder::refillNamed()
{
    if (!cbxSaved)
        return;
    const QString current = cbxSaved->currentText();
    cbxSaved->clear();
    cbxSaved->addItems(ReadNamedFilterConditions(m_namedPath).keys());
    cbxSaved->setCurrentIndex(cbxSaved->findText(current));
    btnDeleteSaved->setEnabled(cbxSaved->count() > 0);
}

void TfrmKalvorListFilterBuilder::saveNamed()
{
    const FilterBuilderNode node = condition();
    // Checked before asking for a name, so a condition that cannot be built is never written.
    const FilterBuilderResult check = BuildFilterBuilderClause(node, m_fields);
    if (!check.ok()) {
        showError(check.error);
        return;
    }
    const QString name = askConditionName ? askConditionName() : QString();
    if (name.isEmpty())
        return;
    // The whole file is read and written back; an existing name is overwritten by QMap::insert.
    QMap<QString, FilterBuilderNode> all = ReadNamedFilterConditions(m_namedPath);
    all.insert(name, node);
    QString error;
    if (!WriteNamedFilterConditions(m_namedPath, all, &error)) {
        showError(QStringLiteral("The condition could not be saved.\n") + error);
        return;
    }
    refillNamed();
    cbxSaved->setCurrentIndex(cbxSaved->findText(name));
}

void TfrmKalvorListFilterBuilder::deleteNamed()
{
    const QString name = cbxSaved->currentText();
    if (name.isEmpty())
        return;
    QMap<QString, FilterBuilderNode> all = ReadNamedFilterConditions(m_namedPath);
    all.remove(name);
    QString error;
    if (!WriteNamedFilterConditions(m_namedPath, all, &error))
        showError(QStringLiteral("The condition could not be deleted.\n") + error);
    // Refilled even after a failed write, so the list shows what the file holds.
    refillNamed();
}

void TfrmKalvorListFilterBuilder::loadNamed(int index)
{
    // Reads the file again; a name gone since the list was filled loads nothing.
    const QMap<QString, FilterBuilderNode> all = ReadNamedFilterConditions(m_namedPath);
    const QString name = cbxSaved->itemText(index);
    if (all.contains(name))
        setCondition(all.value(name));
}
