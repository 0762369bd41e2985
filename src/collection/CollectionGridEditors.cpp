/*
 * Builds and drives the editors of the Collection grid's cells, choosing each one by the
 * GridEditorRule of the cell's field rather than by its caption. The country and web-link editors
 * combine a box with an ellipsis button, and their child widgets are watched by the delegate's
 * event filter. createEditor builds the widget, setEditorData loads it from the model's EditRole,
 * and setModelData writes back through writeValue, which skips values that would not change.
 * editorEvent records a mouse-clicked cell, so an editor opened by that click drops its list down.
 * While the country dialog runs, m_modalEditor keeps focus loss from closing that editor.
 */
#include "collection/CollectionGridEditors.h"

#include "db/DataModuleKalvor.h"
#include "editing/RecordFieldInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListCountry.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <limits>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Takes no focus, so clicking the button keeps the focus in the combo or text box and does not
// count as leaving the editor.
QToolButton *ellipsisButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(ellipsis);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

// No margins or spacing, so the box and button fill the cell rectangle exactly.
QHBoxLayout *tightRow(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// Keeps a Year or Mintage box to what the column can hold: other characters
// and surplus digits cannot be typed, and a text that is no number yet ("-")
// is never committed.
class GridNumberValidator : public QValidator
{
public:
    GridNumberValidator(GridEditorKind kind, QObject *parent)
        : QValidator(parent)
        , m_kind(kind)
    {
    }

    // Maps ParseGridNumber's states one to one; the cursor position is not used. QLineEdit refuses
    // any keystroke that would make the text Invalid.
    State validate(QString &input, int &) const override
    {
        switch (ParseGridNumber(m_kind, input).state) {
        case GridNumberInput::State::Acceptable: return Acceptable;
        case GridNumberInput::State::Intermediate: return Intermediate;
        case GridNumberInput::State::Invalid: break;
        }
        return Invalid;
    }

private:
    GridEditorKind m_kind;
};

// The composite editor (country or link) a child widget of an editor belongs to.
QWidget *compositeOwner(QObject *object)
{
    // Starts at the object's parent, so a composite editor is not its own owner, and walks up any
    // number of levels.
    for (QObject *o = object ? object->parent() : nullptr; o; o = o->parent()) {
        if (qobject_cast<GridCountryEditor *>(o) || qobject_cast<GridWebLinkEditor *>(o))
            return static_cast<QWidget *>(o);
    }
    return nullptr;
}

// Whether the view that holds an editor still has it open for a cell.
bool stillOpen(QWidget *editor)
{
    // A hidden editor counts as closed. Without an item view above the viewport it counts as open.
    // Otherwise the cell under the editor's centre must still hold this very widget.
    if (!editor->isVisible())
        return false;
    QWidget *viewport = editor->parentWidget();
    auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    if (!view)
        return true;
    const QModelIndex index = view->indexAt(editor->geometry().center());
    return index.isValid() && view->indexWidget(index) == editor;
}

bool isNull(const QVariant &v)
{
    // Unlike nullOrEmpty in the rules, an empty string is not null here.
    return !v.isValid() || v.isNull();
}

// Drops the list of a combo box down once the view (or the details grid)
// has placed and shown its editor; a popup shown before that would open at
// the wrong place.
void dropDownWhenShown(QComboBox *combo)
{
    // The timer runs after the current event, once the editor has been placed. It is bound to the
    // combo, and the guard skips it if the combo is gone; an empty list never pops up.
    QPointer<QComboBox> guard(combo);
    QTimer::singleShot(0, combo, [guard] {
        if (guard && guard->isVisible() && guard->count() > 0)
            guard->showPopup();
    });
}

} // namespace

// -- GridCountryEditor -----------------------------------------------------

GridCountryEditor::GridCountryEditor(QWidget *parent)
    : QWidget(parent)
    , m_combo(new QComboBox(this))
    , m_button(ellipsisButton(this))
{
    // Not editable: a country can only be picked. The focus proxy passes the view's focus to the
    // combo, and background filling hides the cell text behind the editor.
    m_combo->setEditable(false);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QHBoxLayout *row = tightRow(this);
    row->addWidget(m_combo, 1);
    row->addWidget(m_button);
    setFocusProxy(m_combo);
    setAutoFillBackground(true);
}

void GridCountryEditor::fill(const CachedDataSet *countries)
{
    // The current choice is saved before clearing and restored afterwards, so refilling after the
    // country dialog keeps it.
    const QVariant keepId = countryId();
    const QString keepName = countryName();
    m_combo->clear();
    // Item 0 is the blank "no country" entry with a null ID. Countries whose ID is null are
    // skipped, and a missing ID or NAME field leaves only this item.
    m_combo->addItem(QString(), QVariant());
    if (countries && countries->isOpen()) {
        const int idField = countries->fieldIndex(QStringLiteral("ID"));
        const int nameField = countries->fieldIndex(QStringLiteral("NAME"));
        if (idField >= 0 && nameField >= 0) {
            for (int r = 0; r < countries->rowCount(); ++r) {
                const QVariant id = countries->value(r, idField);
                if (!isNull(id))
                    m_combo->addItem(countries->value(r, nameField).toString(), id);
            }
        }
    }
    setCountry(keepId, keepName);
}

void GridCountryEditor::setCountry(const QVariant &id, const QString &name)
{
    // Searching starts at 1 to pass over the blank item. An ID not in the list is appended under
    // the given name and selected. For example, ID 42 missing from the list becomes a new last
    // item, so the stored country is kept.
    if (isNull(id)) {
        m_combo->setCurrentIndex(0);
        return;
    }
    for (int i = 1; i < m_combo->count(); ++i) {
        if (SameFieldValue(m_combo->itemData(i), id)) {
            m_combo->setCurrentIndex(i);
            return;
        }
    }
    m_combo->addItem(name, id);
    m_combo->setCurrentIndex(m_combo->count() - 1);
}

QVariant GridCountryEditor::countryId() const
{
    // Index 0 (blank) and -1 (nothing) both give NULL.
    return m_combo->currentIndex() > 0 ? m_combo->currentData() : QVariant();
}

QString GridCountryEditor::countryName() const
{
    return m_combo->currentIndex() > 0 ? m_combo->currentText() : QString();
}

// -- GridWebLinkEditor -----------------------------------------------------

GridWebLinkEditor::GridWebLinkEditor(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(ellipsisButton(this))
{
    m_edit->setFrame(false);
    QHBoxLayout *row = tightRow(this);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    setFocusProxy(m_edit);
    setAutoFillBackground(true);
    // The button opens only what GridWebLinkTarget accepts. An empty URL does nothing.
    connect(m_button, &QToolButton::clicked, this, [this] {
        const QUrl url = GridWebLinkTarget(m_edit->text());
        if (url.isValid() && !url.isEmpty())
            QDesktopServices::openUrl(url);
    });
}

// -- CollectionGridEditDelegate --------------------------------------------

CollectionGridEditDelegate::CollectionGridEditDelegate(TDMKalvor &dm, TDMKalvorList &lists, FieldForColumn fieldForColumn,
                                                       QObject *parent, RuleForField ruleFor)
    : QStyledItemDelegate(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_fieldForColumn(std::move(fieldForColumn))
    , m_ruleFor(ruleFor ? ruleFor : &GridEditorRuleFor)
{
}

QString CollectionGridEditDelegate::fieldOf(const QModelIndex &index) const
{
    if (!index.isValid() || !m_fieldForColumn)
        return QString();
    // Upper-cased because the rule functions compare upper-case names. An invalid index or no
    // mapper gives an empty field, which ruleOf treats as ReadOnly.
    return m_fieldForColumn(index.column()).toUpper();
}

GridEditorRule CollectionGridEditDelegate::ruleOf(const QModelIndex &index) const
{
    const QString field = fieldOf(index);
    return field.isEmpty() ? GridEditorRule{} : m_ruleFor(field);
}

int CollectionGridEditDelegate::columnOf(const QAbstractItemModel *model, const QString &field) const
{
    if (!model || !m_fieldForColumn)
        return -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Case-insensitive, and the first matching column wins. -1 means the model has no such
        // column.
        if (m_fieldForColumn(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

CachedDataSet *CollectionGridEditDelegate::valueList(GridValueList list) const
{
    switch (list) {
    case GridValueList::Series: return &m_lists.tabSeries;
    case GridValueList::Denomination: return &m_lists.tabDenomination;
    case GridValueList::Currency: return &m_lists.tabCurrency;
    case GridValueList::Size: return &m_lists.tabSize;
    case GridValueList::Shape: return &m_lists.tabShape;
    case GridValueList::Group: return &m_lists.tabGroup;
    case GridValueList::Custom3: return &m_lists.tabCustom3;
    case GridValueList::None: break;
    }
    return nullptr;
}

QWidget *CollectionGridEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option);
    const GridEditorRule rule = ruleOf(index);
    auto *self = const_cast<CollectionGridEditDelegate *>(this);
    // Read and then cleared, so only the editor opened by the recorded mouse event drops its list
    // down; one opened from the keyboard does not.
    const bool clicked = m_clickedCell.isValid() && m_clickedCell == index;
    m_clickedCell = QPersistentModelIndex();
    // A list that cannot be read leaves its editor empty rather than the
    // cell uneditable: the user can still type or keep the value.
    const auto ensureOpen = [this](CachedDataSet &list) {
        // KalvorError is swallowed: a list that fails to open gives an empty drop-down.
        try {
            m_lists.EnsureOpen(list);
        } catch (const KalvorError &) {
        }
    };

    switch (rule.kind) {
    case GridEditorKind::ReadOnly:
        // No widget, so the view opens no editor for this cell.
        return nullptr;

    case GridEditorKind::Text: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (rule.maxLength > 0)
            edit->setMaxLength(rule.maxLength);
        return edit;
    }

    case GridEditorKind::WebLink: {
        auto *editor = new GridWebLinkEditor(parent);
        if (rule.maxLength > 0)
            editor->lineEdit()->setMaxLength(rule.maxLength);
        // Called after the editor is built, so its line edit and button already exist and get the
        // filter.
        watchChildren(editor);
        return editor;
    }

    case GridEditorKind::MultiLine: {
        // Enter starts a new line; Ctrl+Enter, Tab or leaving the box ends
        // the edit (eventFilter), Esc drops it.
        QPlainTextEdit *memo = RecordMemoEdit(parent, rule.maxLength > 0 ? rule.maxLength : std::numeric_limits<int>::max());
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return memo;
    }

    case GridEditorKind::Year:
    case GridEditorKind::Mintage: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The validator is parented to the line edit and is deleted with it.
        edit->setValidator(new GridNumberValidator(rule.kind, edit));
        return edit;
    }

    case GridEditorKind::Date: {
        auto *edit = new NullableDateEdit(parent);
        edit->setFrame(false);
        return edit;
    }

    case GridEditorKind::Country: {
        auto *editor = new GridCountryEditor(parent);
        // If opening fails, fill gets a closed dataset and offers only the blank item, plus the
        // cell's own country once setEditorData adds it.
        ensureOpen(m_lists.tabCountry);
        editor->fill(&m_lists.tabCountry);
        QPointer<GridCountryEditor> guard(editor);
        // self is the non-const delegate, needed as the receiver and for openCountryList. The
        // guard covers an editor closed before the deferred call runs.
        connect(editor->button(), &QToolButton::clicked, self, [self, guard] {
            // Not from inside the click: should the view close the editor
            // while the dialog runs, the button must not be on the stack.
            QTimer::singleShot(0, self, [self, guard] {
                if (guard)
                    self->openCountryList(guard);
            });
        });
        watchChildren(editor);
        if (clicked)
            dropDownWhenShown(editor->combo());
        return editor;
    }

    case GridEditorKind::ValueList: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // NoInsert keeps typed text out of the item list; what is typed is still read as
        // currentText.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        if (rule.maxLength > 0)
            combo->lineEdit()->setMaxLength(rule.maxLength);
        // Matching values are offered beside the text rather than completed
        // into it, so a new value that starts like a known one stays as typed.
        if (QCompleter *completer = combo->completer()) {
            completer->setCompletionMode(QCompleter::PopupCompletion);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
        }
        if (CachedDataSet *list = valueList(rule.list)) {
            ensureOpen(*list);
            if (list->isOpen() && list->fieldCount() > 0) {
                // Values come from the dataset's first field, and empty texts are left out.
                for (int r = 0; r < list->rowCount(); ++r) {
                    const QString text = list->value(r, 0).toString();
                    if (!text.isEmpty())
                        combo->addItem(text);
                }
            }
        }
        if (clicked)
            dropDownWhenShown(combo);
        return combo;
    }
    }
    return nullptr;
}

void CollectionGridEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const GridEditorRule rule = ruleOf(index);
    // Year and Mintage show plain digits while editing: 1234567 becomes "1234567", not
    // "1,234,567".
    const QVariant value = index.data(Qt::EditRole);
    switch (rule.kind) {
    case GridEditorKind::ReadOnly:
        return;
    case GridEditorKind::Text:
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(value.toString());
        return;
    case GridEditorKind::WebLink:
        if (auto *link = qobject_cast<GridWebLinkEditor *>(editor))
            link->lineEdit()->setText(value.toString());
        return;
    case GridEditorKind::MultiLine:
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            memo->setPlainText(value.toString());
        return;
    case GridEditorKind::Year:
    case GridEditorKind::Mintage:
        // Plain digits while editing: group separators only get in the way
        // of typing, though they are accepted.
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(isNull(value) ? QString() : QString::number(value.toLongLong()));
        return;
    case GridEditorKind::Date:
        if (auto *edit = qobject_cast<NullableDateEdit *>(editor))
            edit->setNullableDate(value.toDate());
        return;
    case GridEditorKind::Country:
        if (auto *country = qobject_cast<GridCountryEditor *>(editor)) {
            const QAbstractItemModel *model = index.model();
            const int idColumn = columnOf(model, QStringLiteral("COU_ID"));
            // The ID is read from the row's COU_ID column even when the cell is COU_NAME. Without
            // that column the ID is null and the blank item is chosen.
            const QVariant id = idColumn >= 0 ? index.sibling(index.row(), idColumn).data(Qt::EditRole) : QVariant();
            country->setCountry(id, countryNameOf(index));
        }
        return;
    case GridEditorKind::ValueList:
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString text = value.toString();
            // findText gives -1 for a value not in the list, which clears the selection before
            // setEditText puts the text back.
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
            // The stored value stands even when the list does not hold it.
            combo->setEditText(text);
        }
        return;
    }
}

void CollectionGridEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!model || !index.isValid())
        return;
    const GridEditorRule rule = ruleOf(index);
    // An empty text is stored as NULL, which GridEditLeavesValue also treats as the same as an
    // empty string.
    const auto textValue = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };

    switch (rule.kind) {
    case GridEditorKind::ReadOnly:
        return;
    case GridEditorKind::Text:
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            writeValue(model, index, textValue(edit->text()));
        return;
    case GridEditorKind::WebLink:
        if (auto *link = qobject_cast<GridWebLinkEditor *>(editor))
            writeValue(model, index, textValue(link->lineEdit()->text()));
        return;
    case GridEditorKind::MultiLine:
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            writeValue(model, index, textValue(memo->toPlainText()));
        return;
    case GridEditorKind::Year:
    case GridEditorKind::Mintage:
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            const GridNumberInput input = ParseGridNumber(rule.kind, edit->text());
            // Text that is no number is refused: the cell keeps its value.
            if (input.state == GridNumberInput::State::Acceptable)
                writeValue(model, index, input.value);
        }
        return;
    case GridEditorKind::Date:
        if (auto *edit = qobject_cast<NullableDateEdit *>(editor)) {
            const QDate date = edit->nullableDate();
            // A cleared date gives an invalid QDate, which is stored as NULL.
            writeValue(model, index, date.isValid() ? QVariant(date) : QVariant());
        }
        return;
    case GridEditorKind::ValueList:
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            writeValue(model, index, textValue(combo->currentText()));
        return;
    case GridEditorKind::Country: {
        auto *country = qobject_cast<GridCountryEditor *>(editor);
        if (!country)
            return;
        const int idColumn = columnOf(model, QStringLiteral("COU_ID"));
        const int nameColumn = columnOf(model, QStringLiteral("COU_NAME"));
        const int keyColumn = columnOf(model, QStringLiteral("ID"));
        const QVariant id = country->countryId();
        const QString name = country->countryName();
        // The same country again leaves the row alone, its name copy included.
        if (idColumn >= 0 && GridEditLeavesValue(model->index(index.row(), idColumn).data(Qt::EditRole), id))
            return;
        const QVariant key = keyColumn >= 0 ? model->index(index.row(), keyColumn).data(Qt::EditRole) : QVariant();
        // A dataset sorted by one of the two columns moves the row after the
        // first write; the record is found again by its key for the second.
        const auto rowNow = [&]() {
            // Without an ID column or key, the row is assumed not to move. A key not found again
            // gives -1, and the name is then not written.
            if (keyColumn < 0 || isNull(key))
                return index.row();
            for (int r = 0; r < model->rowCount(); ++r) {
                if (SameFieldValue(model->index(r, keyColumn).data(Qt::EditRole), key))
                    return r;
            }
            return -1;
        };
        // Order matters: the ID is written first, then the row is found again. For example, in a
        // view sorted by COU_ID, row 3 may move to row 7, and the name then goes to row 7.
        if (idColumn >= 0)
            writeValue(model, model->index(index.row(), idColumn), id);
        const int row = rowNow();
        if (nameColumn >= 0 && row >= 0)
            writeValue(model, model->index(row, nameColumn), textValue(name));
        return;
    }
    }
}

bool CollectionGridEditDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                             const QModelIndex &index)
{
    // Press, release or double click records the cell; any other event, or a null event, clears
    // it.
    const QEvent::Type type = event ? event->type() : QEvent::None;
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    m_clickedCell = mouse ? QPersistentModelIndex(index) : QPersistentModelIndex();
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void CollectionGridEditDelegate::writeValue(QAbstractItemModel *model, const QModelIndex &index, const QVariant &value) const
{
    if (!index.isValid())
        return;
    // Skipping unchanged values means closing an editor without a change leaves no pending change.
    if (GridEditLeavesValue(index.data(Qt::EditRole), value))
        return;
    model->setData(index, value, Qt::EditRole);
}

QString CollectionGridEditDelegate::countryNameOf(const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    const int nameColumn = columnOf(model, QStringLiteral("COU_NAME"));
    // Prefers the name copied into the record, then looks up COU_ID in the country list. It gives
    // empty text when neither is available or the list is not open.
    if (nameColumn >= 0) {
        const QString name = index.sibling(index.row(), nameColumn).data(Qt::EditRole).toString();
        if (!name.isEmpty())
            return name;
    }
    const int idColumn = columnOf(model, QStringLiteral("COU_ID"));
    if (idColumn < 0)
        return QString();
    const QVariant id = index.sibling(index.row(), idColumn).data(Qt::EditRole);
    const CachedDataSet &countries = m_lists.tabCountry;
    if (isNull(id) || !countries.isOpen())
        return QString();
    const int row = countries.findRow(id);
    return row >= 0 ? countries.value(row, QStringLiteral("NAME")).toString() : QString();
}

void CollectionGridEditDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString field = fieldOf(index);
    // Cells without a field keep the base delegate's text.
    if (field.isEmpty())
        return;
    const GridEditorRule rule = m_ruleFor(field);
    switch (rule.kind) {
    case GridEditorKind::Year:
    case GridEditorKind::Mintage:
        // Shown text comes from EditRole through GridNumberText, so Mintage gets group separators
        // in display.
        option->text = GridNumberText(rule.kind, index.data(Qt::EditRole));
        break;
    case GridEditorKind::Country:
        // Only the ID cell is replaced by the country name; a COU_NAME cell already shows text.
        if (field == QLatin1String("COU_ID"))
            option->text = countryNameOf(index);
        break;
    case GridEditorKind::WebLink:
        // Only non-empty links are underlined and drawn in the palette's link colour.
        if (!option->text.isEmpty()) {
            option->font.setUnderline(true);
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
        }
        break;
    default:
        break;
    }
}

void CollectionGridEditDelegate::watchChildren(QWidget *editor) const
{
    auto *self = const_cast<CollectionGridEditDelegate *>(this);
    // Every descendant existing at this moment is filtered; the delegate itself is the filter
    // object.
    for (QWidget *child : editor->findChildren<QWidget *>())
        child->installEventFilter(self);
}

bool CollectionGridEditDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Enter belongs to the text of a box of several lines; Ctrl+Enter ends
    // its edit as Enter does elsewhere.
    if (event->type() == QEvent::KeyPress) {
        // The commit comes before the close so the memo's text reaches the model. Returning true
        // keeps the key from adding a line.
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *memo = qobject_cast<QPlainTextEdit *>(object);
        if (memo && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            emit commitData(memo);
            emit closeEditor(memo, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    // Hiding counts as leaving as well as losing focus.
    const bool leaving = event->type() == QEvent::FocusOut || event->type() == QEvent::Hide;
    QWidget *owner = compositeOwner(object);

    // While the country dialog is open its editor has lost the focus to it;
    // closing the editor under the dialog would drop the user's choice.
    if (leaving && m_modalEditor) {
        QWidget *editor = owner ? owner : qobject_cast<QWidget *>(object);
        // Returning false lets the event reach its widget untouched, so the base filter cannot
        // commit or close the editor the dialog works for.
        if (editor == m_modalEditor)
            return false;
    }
    if (owner) {
        // A part of a composite editor: the view watches only the editor
        // itself, so the focus leaving a part is judged for the whole editor.
        // An editor the view has already closed loses the focus as it goes,
        // and must not be committed a second time.
        if (event->type() == QEvent::FocusOut && stillOpen(owner))
            return QStyledItemDelegate::eventFilter(owner, event);
        return false;
    }
    // Plain editors, including the memo's other keys, get the base delegate's handling.
    return QStyledItemDelegate::eventFilter(object, event);
}

void CollectionGridEditDelegate::openCountryList(GridCountryEditor *editor)
{
    QPointer<GridCountryEditor> guard(editor);
    bool renamed = false;
    {
        // Set only for the dialog's lifetime and cleared right after exec, before the editor is
        // touched again.
        m_modalEditor = editor;
        TfrmKalvorListCountry dialog(m_dm, m_lists, editor->window());
        dialog.exec();
        // Counts as renamed only when the dialog was accepted and reports a rename.
        renamed = dialog.result() == QDialog::Accepted && dialog.bRename;
        m_modalEditor = nullptr;
    }
    if (guard) {
        // The dialog may have changed the countries, so the combo is refilled, keeping its choice,
        // and the focus is given back.
        guard->fill(&m_lists.tabCountry);
        guard->combo()->setFocus(Qt::OtherFocusReason);
    }
    // Sent even when the editor did not survive the dialog.
    emit countryListClosed(renamed);
}
