/*
 * Builds the inputs for a record's fields and the tabbed form that lays them out from the fixed
 * inputDefs table. Free functions make each kind of input: a year, plain text, a grouped whole
 * number, a memo with a length cap, and a value list filled on first use. The RecordFieldInputs
 * constructor walks the table once per tab and groups consecutive entries into sections. For each
 * column shown it creates an input and records it in m_inputs, m_captions and m_columns. value and
 * setValue convert between an input's text and the column's type as DefaultValueFieldOf describes
 * it, and reportEdits turns each widget's own change signal into one inputEdited(column).
 */
#include "editing/RecordFieldInputs.h"

#include "collection/CollectionGridEditors.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "editing/DefaultValues.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListCountry.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

QLineEdit *RecordYearEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // The pattern accepts zero to four digits, so an empty box and a partly typed year both pass;
    // the number's range is not checked here.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edit));
    edit->setMaximumWidth(80);
    return edit;
}

QLineEdit *RecordTextEdit(QWidget *parent, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit *RecordWholeNumberEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Eighteen digits and their group separators.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d,]{0,24}")), edit));
    return edit;
}

QString RecordWholeNumberText(qint64 value)
{
    // The English locale fixes the group separator to "," whatever the system locale is, so what
    // setValue shows matches what the validator accepts and value() strips: 1234567 becomes
    // "1,234,567".
    return QLocale(QLocale::English).toString(value);
}

QPlainTextEdit *RecordMemoEdit(QWidget *parent, int maxLength)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setTabChangesFocus(true);
    // A plain text box has no length limit of its own: what goes past the
    // column's size is refused as it is typed or pasted.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const QString text = memo->toPlainText();
        if (text.size() <= maxLength)
            return;
        // The caret position is saved before the text is replaced and set back afterwards, clamped
        // to the new length. The setPlainText below emits textChanged again and re-enters this
        // lambda, which then returns at once because the text now fits.
        QTextCursor cursor = memo->textCursor();
        const int position = cursor.position();
        memo->setPlainText(text.left(maxLength));
        cursor = memo->textCursor();
        cursor.setPosition(qMin(position, maxLength));
        memo->setTextCursor(cursor);
    });
    return memo;
}

QComboBox *RecordValueList(TDMKalvorList &lists, CachedDataSet &list, int maxLength, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // Typed text is never added as an item, so the list holds only the values read from the file.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(maxLength);
    combo->setMinimumWidth(180);
    // The values in use are read from the file only when the user first
    // reaches for the list; the text shown stays as it is.
    auto fill = [&lists, combo, &list] {
        // The "filled" property on the combo box is its only record of having been filled; the
        // reset connection below clears it.
        if (combo->property("filled").toBool())
            return;
        lists.EnsureOpen(list);
        combo->setProperty("filled", true);
        // The typed text is saved before clear(), which would otherwise empty it. The signal
        // blocker keeps the fill from emitting editTextChanged, so reportEdits reports no edit for
        // it. Index -1 leaves no item selected before the saved text is put back.
        const QString text = combo->currentText();
        const QSignalBlocker block(combo);
        combo->clear();
        for (int r = 0; r < list.rowCount(); ++r)
            combo->addItem(list.value(r, 0).toString());
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    };
    // Values changed elsewhere (another record saved, the grid, the details)
    // read the list again: the choices follow it the next time.
    QObject::connect(&list, &CachedDataSet::reset, combo, [combo] { combo->setProperty("filled", false); });
    // Entering, clicking or typing all give it the focus first.
    QObject::connect(qApp, &QApplication::focusChanged, combo, [combo, fill](QWidget *, QWidget *now) {
        // `now` is null when the focus leaves the application. isAncestorOf also covers the combo
        // box's own line edit, which is the widget that takes the focus when the user types.
        if (now && (now == combo || combo->isAncestorOf(now)))
            fill();
    });
    return combo;
}

void CapitalizeOnLeave(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        const QString text = edit->text();
        // Only the first character changes, so "euro zone" becomes "Euro zone". Text of spaces
        // alone is left as it is, as is text that starts with a character that has no upper case.
        // setText does not emit textEdited, so this change reports no edit.
        if (!text.trimmed().isEmpty() && text.at(0) != text.at(0).toUpper())
            edit->setText(text.left(1).toUpper() + text.mid(1));
    });
}

QString CustomFieldCaption(int number)
{
    const TSettings &s = Settings();
    // Any number other than 1 or 2 takes the third rename setting. A blank rename gives the fixed
    // caption, such as "Custom 2:".
    const QString custom = (number == 1 ? s.FRenameCustom1 : number == 2 ? s.FRenameCustom2 : s.FRenameCustom3).trimmed();
    return custom.isEmpty() ? QStringLiteral("Custom %1:").arg(number) : custom + QLatin1Char(':');
}

namespace {

enum class Input { Text, Country, ValueList, Year, WholeNumber, Date, Memo, Link };

// Where each input stands: a tab has two columns of sections, a section
// being a titled group or (without a title) loose rows at the top. Inputs of
// one section follow each other.
struct InputDef
{
    // Index into tabCaptions; side is 0 for the left column, 1 for the right.
    int tab;
    int side;
    // Section title; nullptr puts the input among the untitled rows.
    const char *group;
    const char *column;
    Input input;
    // Character limit for Text, ValueList, Memo and Link inputs; 0 where the kind has no limit.
    int maxLength = 0;
    // Selects which of TDMKalvorList's datasets feeds a ValueList input; it is read only for that
    // kind.
    CachedDataSet TDMKalvorList::*list = nullptr;
    bool capitalized = false;
};

// Order matters. Consecutive entries with the same tab, side and group form one section, so
// splitting a group's entries would give two boxes with the same title. Rows of a form follow the
// table's order.
const InputDef inputDefs[] = {
    {0, 0, nullptr, "NAME", Input::Text, 200, nullptr, true},
    {0, 0, nullptr, "COU_ID", Input::Country},
    {0, 0, nullptr, "SERIES", Input::ValueList, 200, &TDMKalvorList::tabSeries, true},
    {0, 0, nullptr, "ISSUED_YEAR", Input::Year},
    {0, 0, nullptr, "DENOMINATION", Input::ValueList, 50, &TDMKalvorList::tabDenomination},
    {0, 0, nullptr, "CURRENCY", Input::ValueList, 150, &TDMKalvorList::tabCurrency},
    {0, 0, nullptr, "MINTAGE", Input::WholeNumber},
    {0, 0, "Issued / Expiry:", "FIRST_ISSUED_YEAR", Input::Year},
    {0, 0, "Issued / Expiry:", "FIRST_ISSUED_DATE", Input::Date},
    {0, 0, "Issued / Expiry:", "LAST_ISSUED_YEAR", Input::Year},
    {0, 0, "Issued / Expiry:", "LAST_ISSUED_DATE", Input::Date},
    {0, 1, "Catalog:", "WORLD_PAPER_MONEY_NUMBER", Input::Text, 20},
    {0, 1, "Catalog:", "CATALOG_NUMBER", Input::Text, 20},
    {0, 1, "Size / Shape:", "SIZE", Input::ValueList, 50, &TDMKalvorList::tabSize},
    {0, 1, "Size / Shape:", "SHAPE", Input::ValueList, 50, &TDMKalvorList::tabShape},
    {0, 1, "Index:", "INDEX_CUSTOM", Input::Text, 30},
    {1, 0, nullptr, "GROUP_NAME", Input::ValueList, 100, &TDMKalvorList::tabGroup},
    {1, 0, "Custom:", "CUSTOM1", Input::Text, 50},
    {1, 0, "Custom:", "CUSTOM2", Input::Text, 50},
    {1, 0, "Custom:", "CUSTOM3", Input::ValueList, 100, &TDMKalvorList::tabCustom3},
    {1, 1, "Notes / Links:", "WEB_LINK1", Input::Link, 150},
    {1, 1, "Notes / Links:", "WEB_LINK2", Input::Link, 150},
    {1, 1, "Notes / Links:", "DESCRIPTION", Input::Memo, 4000},
    {1, 1, "Notes / Links:", "NOTE", Input::Memo, 4000},
};

// Indexed by InputDef::tab; m_sides and addSection allow exactly two tabs.
const char *const tabCaptions[] = {"General", "Personal"};

} // namespace

RecordFieldInputs::RecordFieldInputs(TDMKalvor &dm, TDMKalvorList &lists, const QStringList &columns, QWidget *parent, Ticks ticks)
    : QTabWidget(parent)
    , m_dm(dm)
    , m_lists(lists)
{
    const auto createInput = [this](const InputDef &def, QWidget *parent) -> QWidget * {
        switch (def.input) {
        case Input::Text: {
            QLineEdit *edit = RecordTextEdit(parent, def.maxLength);
            if (def.capitalized)
                CapitalizeOnLeave(edit);
            return edit;
        }
        case Input::Country: {
            auto *country = new GridCountryEditor(parent);
            country->setAutoFillBackground(false);
            // The country list is opened before the first fill so the box has rows to choose from.
            // After the dialog it is filled again either way, so countries added or renamed there
            // show at once.
            m_lists.EnsureOpen(m_lists.tabCountry);
            country->fill(&m_lists.tabCountry);
            connect(country->button(), &QToolButton::clicked, this, [this, country] {
                TfrmKalvorListCountry dialog(m_dm, m_lists, this);
                if (dialog.exec() == QDialog::Accepted && dialog.bRename)
                    m_countriesRenamed = true;
                country->fill(&m_lists.tabCountry);
            });
            return country;
        }
        case Input::ValueList: {
            QComboBox *combo = RecordValueList(m_lists, m_lists.*def.list, def.maxLength, parent);
            if (def.capitalized)
                CapitalizeOnLeave(combo->lineEdit());
            return combo;
        }
        case Input::Year: return RecordYearEdit(parent);
        case Input::WholeNumber: return RecordWholeNumberEdit(parent);
        case Input::Date: return new NullableDateEdit(parent);
        case Input::Memo: return RecordMemoEdit(parent, def.maxLength);
        case Input::Link: {
            // The grid's link editor, framed as a box of a form.
            auto *link = new GridWebLinkEditor(parent);
            link->setAutoFillBackground(false);
            link->lineEdit()->setFrame(true);
            link->lineEdit()->setMaxLength(def.maxLength);
            return link;
        }
        }
        return nullptr;
    };

    // Each tab scans the whole table and skips other tabs' sections.
    for (int tab = 0; tab < int(std::size(tabCaptions)); ++tab) {
        auto *page = new QWidget;
        auto *sides = new QHBoxLayout(page);
        QVBoxLayout *side[2] = {new QVBoxLayout, new QVBoxLayout};
        bool sideStretches[2] = {false, false};
        for (const InputDef *def = std::begin(inputDefs); def != std::end(inputDefs);) {
            // One section: the inputs up to the next group.
            const InputDef *sectionEnd = def;
            // qstrcmp treats two null pointers as equal, so the untitled entries at the top form
            // one section. The scan stops at the first entry whose tab, side or group differs.
            while (sectionEnd != std::end(inputDefs) && sectionEnd->tab == def->tab && sectionEnd->side == def->side
                   && qstrcmp(sectionEnd->group, def->group) == 0)
                ++sectionEnd;
            if (def->tab != tab) {
                def = sectionEnd;
                continue;
            }
            QWidget *box = def->group ? new QGroupBox(QLatin1String(def->group), page) : new QWidget(page);
            auto *form = new QFormLayout(box);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            form->setLabelAlignment(Qt::AlignLeft);
            if (!def->group)
                form->setContentsMargins(0, 0, 0, 0);
            bool stretches = false;
            const int sideIndex = def->side;
            for (; def != sectionEnd; ++def) {
                const QString column = QLatin1String(def->column);
                const DefaultValueField *field = DefaultValueFieldOf(column);
                // A column is shown only when DefaultValueFieldOf knows it and the caller listed
                // it. Skipped columns get no entry, so input(), caption() and tick() return null
                // or empty for them.
                if (!field || !columns.contains(column))
                    continue;
                QWidget *input = createInput(*def, box);
                input->setObjectName(column);
                // A section holding a memo takes its side's extra height.
                stretches = stretches || def->input == Input::Memo;
                // For CUSTOM1 to CUSTOM3 the last character is the number passed to
                // CustomFieldCaption.
                const QString caption = column.startsWith(QLatin1String("CUSTOM")) ? CustomFieldCaption(column.right(1).toInt())
                                                                                   : field->caption + QLatin1Char(':');
                // The change signals are connected to the input itself, so moving it into a row
                // widget below keeps them.
                reportEdits(column, input);
                if (ticks == Ticks::Beside) {
                    auto *row = new QWidget(box);
                    auto *rowLayout = new QHBoxLayout(row);
                    rowLayout->setContentsMargins(0, 0, 0, 0);
                    // The input moves into a row widget so its tick sits to its right. Beside a
                    // memo the tick is aligned to the top.
                    input->setParent(row);
                    rowLayout->addWidget(input, 1);
                    auto *tickBox = new QCheckBox(row);
                    tickBox->setObjectName(QStringLiteral("chk") + column);
                    rowLayout->addWidget(tickBox, 0, def->input == Input::Memo ? Qt::AlignTop : Qt::Alignment());
                    m_ticks.insert(column, tickBox);
                    form->addRow(caption, row);
                } else {
                    form->addRow(caption, input);
                }
                m_inputs.insert(column, input);
                // Both caption sources end with ':', so chopped(1) removes exactly the colon.
                m_captions.insert(column, caption.chopped(1));
                m_columns.append(column);
            }
            // A section whose columns were all skipped is deleted, so no empty group box shows.
            // `def` already stands at sectionEnd, so continuing goes on to the next section.
            if (form->rowCount() == 0) {
                delete box;
                continue;
            }
            side[sideIndex]->addWidget(box, stretches ? 1 : 0);
            sideStretches[sideIndex] = sideStretches[sideIndex] || stretches;
        }
        // A side without a memo gets a trailing stretch that keeps its sections at the top;
        // addSection looks for that spacer and inserts above it. A side with a memo gets none,
        // because the memo's box takes the stretch.
        for (int s = 0; s < 2; ++s) {
            if (!sideStretches[s])
                side[s]->addStretch(1);
            sides->addLayout(side[s], 1);
            m_sides[tab][s] = side[s];
        }
        addTab(page, QLatin1String(tabCaptions[tab]));
    }
}

void RecordFieldInputs::reportEdits(const QString &column, QWidget *input)
{
    const auto edited = [this, column] { emit inputEdited(column); };
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        connect(edit, &QLineEdit::textEdited, this, edited);
    else if (auto *combo = qobject_cast<QComboBox *>(input))
        connect(combo, &QComboBox::editTextChanged, this, edited);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(input))
        connect(memo, &QPlainTextEdit::textChanged, this, edited);
    else if (auto *link = qobject_cast<GridWebLinkEditor *>(input))
        connect(link->lineEdit(), &QLineEdit::textEdited, this, edited);
    else if (auto *country = qobject_cast<GridCountryEditor *>(input))
        connect(country->combo(), &QComboBox::currentIndexChanged, this, edited);
    else if (auto *date = qobject_cast<NullableDateEdit *>(input))
        connect(date, &NullableDateEdit::nullableDateChanged, this, edited);
}

void RecordFieldInputs::addSection(int tab, int side, QWidget *section)
{
    // A tab or side out of range is ignored and the section is not shown.
    QVBoxLayout *layout = tab >= 0 && tab < 2 && side >= 0 && side < 2 ? m_sides[tab][side] : nullptr;
    if (!layout)
        return;
    // Above the stretch that keeps the sections at the top, when there is one.
    const int last = layout->count() - 1;
    // Only a stretch added with addStretch has a spacerItem, so this finds the one the constructor
    // may have added.
    const bool stretchLast = last >= 0 && layout->itemAt(last)->spacerItem();
    section->setParent(widget(tab));
    layout->insertWidget(stretchLast ? last : layout->count(), section);
}

QString RecordFieldInputs::caption(const QString &column) const
{
    return m_captions.value(column);
}

QString RecordFieldInputs::inputText(const QString &column) const
{
    // An unknown column gives a null widget; each qobject_cast then yields null and the result is
    // an empty string.
    QWidget *w = m_inputs.value(column);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    if (auto *link = qobject_cast<GridWebLinkEditor *>(w))
        return link->lineEdit()->text();
    if (auto *country = qobject_cast<GridCountryEditor *>(w))
        return country->countryName();
    // A null date reads as empty text, so isBlank treats it as blank.
    if (auto *date = qobject_cast<NullableDateEdit *>(w))
        return date->isNull() ? QString() : DateToIsoText(date->nullableDate());
    return QString();
}

bool RecordFieldInputs::isBlank(const QString &column) const
{
    // Text of spaces alone counts as blank.
    return inputText(column).trimmed().isEmpty();
}

std::optional<QVariant> RecordFieldInputs::value(const QString &column, QString *why) const
{
    const DefaultValueField *field = DefaultValueFieldOf(column);
    // An unknown column or a blank input gives a null QVariant, never nullopt. Only the Year and
    // WholeNumber parse below can fail.
    if (!field || isBlank(column))
        return QVariant();
    QWidget *w = m_inputs.value(column);
    switch (field->type) {
    case DefaultValueType::Country:
        // The static_casts rely on inputDefs giving each Country or Date column the matching kind
        // of input.
        return static_cast<GridCountryEditor *>(w)->countryId();
    case DefaultValueType::Date:
        return QVariant(static_cast<NullableDateEdit *>(w)->nullableDate());
    case DefaultValueType::Year:
    case DefaultValueType::WholeNumber:
        // The separators the box shows are not part of the number.
        return ParseDefaultValue(*field, inputText(column).remove(QLatin1Char(',')), why);
    case DefaultValueType::Text:
        break;
    }
    // Text is returned as typed, spaces included.
    return QVariant(inputText(column));
}

void RecordFieldInputs::setValue(const QString &column, const QVariant &value)
{
    const DefaultValueField *field = DefaultValueFieldOf(column);
    QWidget *w = m_inputs.value(column);
    if (!field || !w)
        return;
    // Null and invalid values both empty the input.
    const bool blank = value.isNull() || !value.isValid();
    QString text;
    if (!blank) {
        // A WholeNumber of 1234567 shows as "1,234,567". A Year goes through toLongLong, so a
        // value that arrives as a double or a string prints as plain digits.
        text = field->type == DefaultValueType::WholeNumber ? RecordWholeNumberText(value.toLongLong())
               : field->type == DefaultValueType::Year      ? QString::number(value.toLongLong())
                                                            : value.toString();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        combo->setEditText(text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        memo->setPlainText(text);
    } else if (auto *link = qobject_cast<GridWebLinkEditor *>(w)) {
        link->lineEdit()->setText(text);
    } else if (auto *date = qobject_cast<NullableDateEdit *>(w)) {
        date->setNullableDate(blank ? QDate() : value.toDate());
    } else if (auto *country = qobject_cast<GridCountryEditor *>(w)) {
        // Only a country of the list: a country no longer there is no choice.
        int index = 0;
        for (int i = 1; !blank && i < country->combo()->count(); ++i) {
            if (SameFieldValue(country->combo()->itemData(i), value))
                index = i;
        }
        country->combo()->setCurrentIndex(index);
    }
}

void RecordFieldInputs::clear()
{
    // m_columns holds only the columns shown, so only their inputs are emptied.
    for (const QString &column : std::as_const(m_columns))
        setValue(column, QVariant());
}

void RecordFieldInputs::focusInput(const QString &column)
{
    QWidget *w = m_inputs.value(column);
    if (!w)
        return;
    // The tab holding the input is selected before the input takes the focus, so the user sees
    // where the cursor went.
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->isAncestorOf(w))
            setCurrentIndex(i);
    }
    w->setFocus();
}
