/*
 * Builds and runs the collection page's filter panel: a top row that stays when collapsed (quick
 * search box, record window spin boxes, item count and quick filter caption) and an expanded grid
 * of conditions in three groups. The page reads the widgets through readInto, which fills a
 * CollectionFilterState and records numbers that did not parse so showInvalidNumbers can mark
 * their boxes; UpdateMainFilterState decides whether any condition is set and recolours the panel.
 * The three parameter lines share m_lines: SetFilterOptions fills each line's chooser,
 * SetFilterParameterEditor shows a text box or a check list by parameter type, and check lists and
 * the status list are filled only when the user opens them. Check lists are read through a list
 * module the page hands in, or one the panel creates and owns.
 */
#include "collection/FormKalvorCollectionFilterPanel.h"

#include "app/KalvorIcons.h"
#include "collection/FilterParameters.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Height shared by every chooser, box and label; the search box and its two buttons are two pixels
// taller.
constexpr int ControlHeight = 22;
constexpr int SearchBoxWidth = 217;
// Narrower than SearchBoxWidth because setExpanded shows the Search and Clear buttons beside the
// box in the same row.
constexpr int SearchBoxWidthExpanded = 146;
constexpr int ChooserWidth = 128;
constexpr int WideChooserWidth = 148;
constexpr int EditorWidth = 118;
constexpr int FieldChooserWidth = 150;

// The order is relied on: index 0 is renamed from options.allFieldsCaption in the constructor,
// indices 9 to 11 are renamed to the custom captions by SetFilterOptions, and readInto passes the
// index on as searchField.
const QStringList &searchFieldCaptions()
{
    static const QStringList captions{
        QStringLiteral("Search By All Fields"), QStringLiteral("Name"),        QStringLiteral("Country"),
        QStringLiteral("Series"),               QStringLiteral("Denomination"), QStringLiteral("Currency"),
        QStringLiteral("World Paper Money No."), QStringLiteral("Catalog No."), QStringLiteral("Custom Index"),
        QStringLiteral("Custom 1"),             QStringLiteral("Custom 2"),     QStringLiteral("Custom 3"),
        QStringLiteral("Auto Index"),
    };
    return captions;
}

// Leading spaces pad each caption to three characters; OperatorBox trims them when painting. The
// index is what readInto turns into a FilterOperator, bounded to 0..3 for these four entries.
const QStringList operatorCaptions{QStringLiteral("  ="), QStringLiteral("  >"), QStringLiteral("  <"), QStringLiteral(" <>")};

// An operator box: three characters wide, so it shows no drop-down button.
class OperatorBox : public QComboBox
{
public:
    explicit OperatorBox(QWidget *parent)
        : QComboBox(parent)
    {
        addItems(operatorCaptions);
    }

protected:
    // The frame is drawn by the style with the arrow sub-control removed, then the trimmed
    // operator text is centred over the whole rect.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.subControls &= ~QStyle::SC_ComboBoxArrow;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The style keeps room for the arrow even without one; the operator
        // is drawn over the whole box instead.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, currentText().trimmed());
    }
};

QComboBox *chooser(QWidget *parent, const QString &name, const QStringList &items, int width = ChooserWidth)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setFixedSize(width, ControlHeight);
    box->setMaxVisibleItems(20);
    return box;
}

// A width of zero or less leaves the width to the layout; only the height is fixed.
QLineEdit *textBox(QWidget *parent, const QString &name, int width = EditorWidth)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFixedHeight(ControlHeight);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// Money boxes show thousands separators like the grid; the filter reads the
// number back with ParseFilterNumber.
void formatNumberBox(QLineEdit *box, int decimals)
{
    // For example, text that ParseFilterNumber reads as 1234.5 in a two-decimal box is rewritten
    // as "1,234.50"; text it cannot read is left untouched so readInto can list it as invalid.
    const std::optional<double> v = ParseFilterNumber(box->text());
    if (!v)
        return;
    if (decimals == 0 && std::floor(*v) != *v)
        return; // left as typed: reported as not a whole number at the next load
    // A fixed US English locale gives comma grouping and a dot for decimals whatever the system
    // locale, so the text stays in one format.
    box->setText(QLocale(QLocale::English, QLocale::UnitedStates).toString(*v, 'f', decimals));
}

// The validator admits digits, spaces, dots, commas and one leading sign; formatting runs on
// editingFinished, so on Enter or when focus leaves the box.
QLineEdit *numberBox(QWidget *parent, const QString &name, int decimals, int width)
{
    QLineEdit *box = textBox(parent, name, width);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits, separators and a sign; anything else typed in is refused.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9 .,]*")), box));
    // The box is the connection's context, so the connection ends when the box is destroyed.
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, decimals] { formatNumberBox(box, decimals); });
    return box;
}

} // namespace

// Order matters: buildExpandedPart creates the widgets that the setItemText call and the Return
// connections below use, and the line names must be set before SetFilterOptions and
// SetFilterParameterEditor read them.
TfrmKalvorCollectionFilterPanel::TfrmKalvorCollectionFilterPanel(TDMKalvor &dataModule, QWidget *parent,
                                                                 const FilterPanelOptions &options)
    : QWidget(parent)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("panFilter"));
    setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The row that stays when the panel is collapsed.
    auto *top = new QWidget(this);
    // The top row's height equals the collapsed panel height, so collapsing shows exactly this
    // row.
    top->setFixedHeight(FilterPanelCollapsedHeight);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(6, 7, 8, 7);
    row->setSpacing(6);

    btnExpand = new QToolButton(top);
    btnExpand->setObjectName(QStringLiteral("btnExpand"));
    btnExpand->setArrowType(Qt::DownArrow);
    btnExpand->setAutoRaise(true);
    btnExpand->setFixedSize(20, 20);
    btnExpand->setToolTip(QStringLiteral("Advanced Filter"));
    row->addWidget(btnExpand);
    labTitle = new QLabel(options.title, top);
    QFont titleFont = labTitle->font();
    titleFont.setBold(true);
    labTitle->setFont(titleFont);
    row->addWidget(labTitle);
    row->addSpacing(8);

    labFilterCaption = new QLabel(top);
    labFilterCaption->setObjectName(QStringLiteral("labFilterCaption"));
    labFilterCaption->setTextFormat(Qt::PlainText);
    labFilterCaption->setMinimumWidth(40);
    // An ignored horizontal size policy plus stretch 1 lets a long caption be cut off instead of
    // widening the row.
    labFilterCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labFilterCaption->hide();
    row->addWidget(labFilterCaption, 1);
    row->addStretch(0);

    dbeParItemsFrom = new QSpinBox(top);
    dbeParItemsFrom->setObjectName(QStringLiteral("dbeParItemsFrom"));
    dbeParItemsTo = new QSpinBox(top);
    dbeParItemsTo->setObjectName(QStringLiteral("dbeParItemsTo"));
    for (QSpinBox *box : {dbeParItemsFrom, dbeParItemsTo}) {
        // The spin boxes have no buttons; their values come from setWindow or from typing, and
        // window() reads them back.
        box->setRange(0, std::numeric_limits<int>::max());
        box->setFixedSize(70, ControlHeight);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setToolTip(QStringLiteral("Records shown: first row (from 0) and end of the window"));
    }
    row->addWidget(dbeParItemsFrom);
    auto *windowDash = new QLabel(QStringLiteral("-"), top);
    windowDash->setObjectName(QStringLiteral("windowDash"));
    row->addWidget(windowDash);
    row->addWidget(dbeParItemsTo);
    labItemsCount = new QLabel(top);
    labItemsCount->setObjectName(QStringLiteral("labItemsCount"));
    labItemsCount->setMinimumWidth(60);
    labItemsCount->hide();
    row->addWidget(labItemsCount);
    row->addSpacing(10);

    dbeFilterString = new QLineEdit(top);
    dbeFilterString->setObjectName(QStringLiteral("dbeFilterString"));
    dbeFilterString->setPlaceholderText(options.placeholder);
    dbeFilterString->setFixedSize(SearchBoxWidth, ControlHeight + 2);
    {
        QPalette p = dbeFilterString->palette();
        // Placeholder colour comes from a BGR constant converted by ColorFromBgr.
        p.setColor(QPalette::PlaceholderText, ColorFromBgr(FilterPlaceholderColor));
        dbeFilterString->setPalette(p);
    }
    // Both actions sit at the trailing edge; setExpanded hides them when the separate buttons are
    // shown.
    acnClearInBox = dbeFilterString->addAction(KalvorIcon(QStringLiteral("clear-filter")), QLineEdit::TrailingPosition);
    acnClearInBox->setToolTip(QStringLiteral("Clear"));
    acnSearchInBox = dbeFilterString->addAction(KalvorIcon(QStringLiteral("search")), QLineEdit::TrailingPosition);
    acnSearchInBox->setToolTip(QStringLiteral("Search"));
    row->addWidget(dbeFilterString);
    btnSearch = new QPushButton(QStringLiteral("Search"), top);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnClear = new QPushButton(QStringLiteral("Clear"), top);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    for (QPushButton *b : {btnSearch, btnClear}) {
        b->setFixedHeight(ControlHeight + 2);
        b->setMinimumWidth(64);
        // Auto-default is off so Return in a box does not also click a button; both stay hidden
        // until the panel is expanded.
        b->setAutoDefault(false);
        b->hide();
        row->addWidget(b);
    }
    outer->addWidget(top);
    m_pageWindow = options.pageWindow;
    m_changeMarkDigit = options.changeMarkDigit;
    // Without a page window the spin boxes, dash and count label are hidden, and setItemsCount
    // keeps the count hidden too.
    if (!m_pageWindow) {
        for (QWidget *w : {static_cast<QWidget *>(dbeParItemsFrom), static_cast<QWidget *>(dbeParItemsTo),
                           static_cast<QWidget *>(labItemsCount), static_cast<QWidget *>(windowDash)})
            w->hide();
    }

    // The expanded part is built hidden and the panel fixed to its collapsed height; setExpanded
    // switches both.
    panExpanded = buildExpandedPart();
    dbeFilterFields->setItemText(0, options.allFieldsCaption);
    panExpanded->hide();
    outer->addWidget(panExpanded);
    outer->addStretch();
    setFixedHeight(FilterPanelCollapsedHeight);

    connect(btnExpand, &QToolButton::clicked, this, &TfrmKalvorCollectionFilterPanel::expandToggleRequested);
    // Return emits searchRequested(true) while the in-box action and the Search button emit
    // searchRequested(false), so the receiver can tell the two apart.
    connect(dbeFilterString, &QLineEdit::returnPressed, this, [this] { emit searchRequested(true); });
    // Return in the panel's number boxes applies the filter as in the search box.
    for (QLineEdit *box : {dbeFilterParIssuedYearFrom, dbeFilterParIssuedYearTo, dbeFilterParValue1, dbeFilterParValue2,
                           dbeFilterParQuantity1})
        connect(box, &QLineEdit::returnPressed, this, [this] { emit searchRequested(true); });
    connect(acnSearchInBox, &QAction::triggered, this, [this] { emit searchRequested(false); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { emit searchRequested(false); });
    connect(acnClearInBox, &QAction::triggered, this, &TfrmKalvorCollectionFilterPanel::clearRequested);
    connect(btnClear, &QPushButton::clicked, this, &TfrmKalvorCollectionFilterPanel::clearRequested);

    // initial.value(i) yields an empty string for a missing entry, which leaves that line with no
    // parameter and a text editor.
    const QStringList initial = InitialFilterParameters();
    for (int i = 0; i < 3; ++i)
        m_lines[i].name = initial.value(i);
    SetFilterOptions();
    // Passing false keeps the constructor from moving focus into a line's editor.
    for (int i = 0; i < 3; ++i)
        SetFilterParameterEditor(i, false);
    applyColors();
    SetFilterCaptionColor();
}

TfrmKalvorCollectionFilterPanel::~TfrmKalvorCollectionFilterPanel() = default;

// A module from the page replaces and destroys any owned one; passing null keeps the owned one but
// clears m_lists, so the next listModule call creates a fresh owned module.
void TfrmKalvorCollectionFilterPanel::setListModule(TDMKalvorList *lists)
{
    m_lists = lists;
    if (lists)
        m_ownLists.reset();
}

// Creates a panel-owned TDMKalvorList on first use when the page gave none; check lists and
// checkListValues always go through here.
TDMKalvorList *TfrmKalvorCollectionFilterPanel::listModule()
{
    if (!m_lists) {
        m_ownLists = std::make_unique<TDMKalvorList>(m_dataModule);
        m_lists = m_ownLists.get();
    }
    return m_lists;
}

QWidget *TfrmKalvorCollectionFilterPanel::buildExpandedPart()
{
    auto *part = new QWidget(this);
    part->setObjectName(QStringLiteral("panFilterExpanded"));
    // The expanded part takes the difference of the two heights, so top row plus part equals
    // FilterPanelExpandedHeight.
    part->setFixedHeight(FilterPanelExpandedHeight - FilterPanelCollapsedHeight);
    // On a narrow window the rightmost conditions are cut off rather than
    // the page being forced wider than the screen.
    part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *grid = new QGridLayout(part);
    grid->setContentsMargins(26, 0, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    // Three groups side by side, each a column of choosers and a column of
    // values: the search and general conditions, the parameter lines, and
    // the dates and amounts.
    const auto label = [part](const QString &text) {
        auto *l = new QLabel(text, part);
        l->setFixedHeight(ControlHeight);
        return l;
    };
    // Reparents each widget into a row container with a trailing stretch; the "-" label is created
    // without a parent and gets one here.
    const auto cell = [part](std::initializer_list<QWidget *> widgets) {
        auto *w = new QWidget(part);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(3);
        for (QWidget *x : widgets) {
            x->setParent(w);
            h->addWidget(x);
        }
        h->addStretch();
        return w;
    };

    // Group 1.
    grid->addWidget(label(QStringLiteral("Search By")), 0, 0);
    dbeFilterFields = chooser(part, QStringLiteral("dbeFilterFields"), searchFieldCaptions(), FieldChooserWidth);
    dbeFilterFields->setMaxVisibleItems(13);
    grid->addWidget(dbeFilterFields, 0, 1);
    grid->addWidget(label(QStringLiteral("Status")), 1, 0);
    dbeFilterParStatus = new CheckComboBox(part);
    dbeFilterParStatus->setObjectName(QStringLiteral("dbeFilterParStatus"));
    dbeFilterParStatus->setFixedSize(FieldChooserWidth, ControlHeight);
    grid->addWidget(dbeFilterParStatus, 1, 1);
    cbParFilterYear = chooser(part, QStringLiteral("cbParFilterYear"),
                              {QStringLiteral("Year of Issue"), QStringLiteral("First Year of Issue"), QStringLiteral("Last Year of Issue")});
    grid->addWidget(cbParFilterYear, 2, 0);
    dbeFilterParIssuedYearFrom = textBox(part, QStringLiteral("dbeFilterParIssuedYearFrom"), 48);
    dbeFilterParIssuedYearTo = textBox(part, QStringLiteral("dbeFilterParIssuedYearTo"), 48);
    for (QLineEdit *year : {dbeFilterParIssuedYearFrom, dbeFilterParIssuedYearTo}) {
        // Four digits at most and digits only, so readInto's toInt either succeeds or sees an
        // empty box.
        year->setMaxLength(4);
        year->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        year->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), year));
    }
    grid->addWidget(cell({dbeFilterParIssuedYearFrom, new QLabel(QStringLiteral("-")), dbeFilterParIssuedYearTo}), 2, 1);
    cbFilterParQuantity1 = chooser(part, QStringLiteral("cbFilterParQuantity1"),
                                   {QStringLiteral("Have Qty."), QStringLiteral("Wish Qty."), QStringLiteral("Trade Qty."),
                                    QStringLiteral("Sell Qty.")});
    grid->addWidget(cbFilterParQuantity1, 3, 0);
    dbeFilterParQuantityType1 = new OperatorBox(part);
    dbeFilterParQuantityType1->setObjectName(QStringLiteral("dbeFilterParQuantityType1"));
    dbeFilterParQuantityType1->setFixedSize(36, ControlHeight);
    // The box is 39 pixels narrower than the chooser to leave room for the 36-pixel operator box
    // and the 3-pixel spacing of cell; zero decimals means formatNumberBox leaves non-whole input
    // as typed.
    dbeFilterParQuantity1 = numberBox(part, QStringLiteral("dbeFilterParQuantity1"), 0, FieldChooserWidth - 39);
    grid->addWidget(cell({dbeFilterParQuantityType1, dbeFilterParQuantity1}), 3, 1);

    grid->setColumnMinimumWidth(2, 10);

    // Group 2: the parameter lines.
    for (int i = 0; i < 3; ++i) {
        Line &line = m_lines[i];
        line.chooser = chooser(part, QStringLiteral("cbParFilter%1").arg(i + 1), {});
        line.chooser->setMaxVisibleItems(24);
        line.edit = textBox(part, QStringLiteral("dbeFilterPar%1Edit").arg(i + 1));
        line.check = new CheckComboBox(part);
        line.check->setObjectName(QStringLiteral("dbeFilterPar%1Check").arg(i + 1));
        line.check->setFixedSize(EditorWidth, ControlHeight);
        grid->addWidget(line.chooser, i, 3);
        grid->addWidget(cell({line.edit, line.check}), i, 4);
        // QComboBox::activated fires only on a user choice, so the refills done by
        // SetFilterOptions do not call back into onParameterChosen.
        connect(line.chooser, &QComboBox::activated, this, [this, i] { onParameterChosen(i); });
        // The check list asks to be filled when it is opened; FillFilterCheckList decides whether
        // a refill is needed.
        connect(line.check, &CheckComboBox::fillRequested, this, [this, i] { FillFilterCheckList(i); });
    }

    grid->setColumnMinimumWidth(5, 10);

    // Group 3: dates and amounts.
    const QStringList dateKinds{QStringLiteral("First Date of Issue"), QStringLiteral("Last Date of Issue"), QStringLiteral("Purchase Date"),
                                QStringLiteral("Sale Date"),           QStringLiteral("Records Added"),      QStringLiteral("Records Last Edit")};
    cbParFilterDate1 = chooser(part, QStringLiteral("cbParFilterDate1"), dateKinds, WideChooserWidth);
    dbeFilterParDate1 = new NullableDateEdit(part);
    dbeFilterParDate1->setObjectName(QStringLiteral("dbeFilterParDate1"));
    cbParFilterDate2 = chooser(part, QStringLiteral("cbParFilterDate2"), dateKinds, WideChooserWidth);
    dbeFilterParDate2 = new NullableDateEdit(part);
    dbeFilterParDate2->setObjectName(QStringLiteral("dbeFilterParDate2"));
    for (NullableDateEdit *d : {dbeFilterParDate1, dbeFilterParDate2})
        d->setFixedSize(EditorWidth, ControlHeight);
    grid->addWidget(cbParFilterDate1, 0, 6);
    grid->addWidget(dbeFilterParDate1, 0, 7);
    grid->addWidget(cbParFilterDate2, 1, 6);
    grid->addWidget(dbeFilterParDate2, 1, 7);

    const QStringList moneyKinds{QStringLiteral("Selling Value"), QStringLiteral("Catalog Value"), QStringLiteral("Catalog Value 2"),
                                 QStringLiteral("Purchase Price"), QStringLiteral("Sold Price")};
    cbFilterParValue1 = chooser(part, QStringLiteral("cbFilterParValue1"), moneyKinds, WideChooserWidth);
    cbFilterParValue2 = chooser(part, QStringLiteral("cbFilterParValue2"), moneyKinds, WideChooserWidth);
    dbeFilterParValueType1 = new OperatorBox(part);
    dbeFilterParValueType1->setObjectName(QStringLiteral("dbeFilterParValueType1"));
    dbeFilterParValueType2 = new OperatorBox(part);
    dbeFilterParValueType2->setObjectName(QStringLiteral("dbeFilterParValueType2"));
    for (QComboBox *op : {dbeFilterParValueType1, dbeFilterParValueType2})
        op->setFixedSize(36, ControlHeight);
    dbeFilterParValue1 = numberBox(part, QStringLiteral("dbeFilterParValue1"), 2, EditorWidth - 39);
    dbeFilterParValue2 = numberBox(part, QStringLiteral("dbeFilterParValue2"), 2, EditorWidth - 39);
    grid->addWidget(cbFilterParValue1, 2, 6);
    grid->addWidget(cell({dbeFilterParValueType1, dbeFilterParValue1}), 2, 7);
    grid->addWidget(cbFilterParValue2, 3, 6);
    grid->addWidget(cell({dbeFilterParValueType2, dbeFilterParValue2}), 3, 7);

    // Stretch on the last column keeps the three groups packed to the left.
    grid->setColumnStretch(8, 1);

    // The status list is read only when the user opens it and SetStatusFilter has marked it stale
    // since the last read.
    connect(dbeFilterParStatus, &CheckComboBox::fillRequested, this, [this] {
        if (m_statusFilterStale)
            fillStatusFilterNow();
    });
    return part;
}

// An active filter paints a vertical gradient from FilterActiveColorTop to
// FilterActiveColorBottom, otherwise plain white; a one-pixel line closes the bottom edge.
void TfrmKalvorCollectionFilterPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_coloured) {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, ColorFromBgr(FilterActiveColorTop));
        g.setColorAt(1, ColorFromBgr(FilterActiveColorBottom));
        p.fillRect(rect(), g);
    } else {
        p.fillRect(rect(), Qt::white);
    }
    p.setPen(QColor(0xC8, 0xCF, 0xDA));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// Matches the top colour of the gradient painted in paintEvent, or white when uncoloured.
QColor TfrmKalvorCollectionFilterPanel::backgroundColor() const
{
    return m_coloured ? ColorFromBgr(FilterActiveColorTop) : QColor(Qt::white);
}

// Choosers get the gradient's bottom colour as button colour while coloured; a default QPalette
// restores the application look.
void TfrmKalvorCollectionFilterPanel::applyColors()
{
    QList<QComboBox *> choosers{dbeFilterFields, cbParFilterYear, cbParFilterDate1, cbParFilterDate2, cbFilterParValue1,
                                cbFilterParValue2, cbFilterParQuantity1};
    for (const Line &line : m_lines)
        choosers.append(line.chooser);
    for (QComboBox *box : choosers) {
        if (m_coloured) {
            QPalette p = box->palette();
            p.setColor(QPalette::Button, ColorFromBgr(FilterActiveColorBottom));
            box->setPalette(p);
        } else {
            box->setPalette(QPalette());
        }
    }
    update();
}

void TfrmKalvorCollectionFilterPanel::setExpanded(bool expanded)
{
    // Returning on an unchanged state keeps expandedChanged from being emitted twice.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    panExpanded->setVisible(expanded);
    setFixedHeight(expanded ? FilterPanelExpandedHeight : FilterPanelCollapsedHeight);
    btnExpand->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    // Open, the separate buttons take over from the box's own.
    acnSearchInBox->setVisible(!expanded);
    acnClearInBox->setVisible(!expanded);
    btnSearch->setVisible(expanded);
    btnClear->setVisible(expanded);
    dbeFilterString->setFixedWidth(expanded ? SearchBoxWidthExpanded : SearchBoxWidth);
    SetFilterCaptionColor();
    emit expandedChanged(expanded);
}

PageWindow TfrmKalvorCollectionFilterPanel::window() const
{
    return {dbeParItemsFrom->value(), dbeParItemsTo->value()};
}

void TfrmKalvorCollectionFilterPanel::setWindow(PageWindow w)
{
    // Blocking signals keeps a window set from code from emitting the spin boxes' change signals.
    const QSignalBlocker b1(dbeParItemsFrom);
    const QSignalBlocker b2(dbeParItemsTo);
    dbeParItemsFrom->setValue(w.from);
    dbeParItemsTo->setValue(w.to);
}

void TfrmKalvorCollectionFilterPanel::setItemsCount(qint64 recCount)
{
    labItemsCount->setText(ItemsCountCaption(recCount));
    // A negative count hides the label, as does a panel without a page window.
    labItemsCount->setVisible(recCount >= 0 && m_pageWindow);
}

QString TfrmKalvorCollectionFilterPanel::searchText() const
{
    // Qt keeps the placeholder out of text(); an empty box is no search.
    return dbeFilterString->text();
}

void TfrmKalvorCollectionFilterPanel::setQuickFilterCaption(const QString &caption, const QString &hint)
{
    labFilterCaption->setText(caption);
    labFilterCaption->setToolTip(CheckComboBox::PlainToolTip(hint));
    labFilterCaption->setVisible(!caption.isEmpty());
    SetFilterCaptionColor();
}

void TfrmKalvorCollectionFilterPanel::SetFilterCaptionColor()
{
    QPalette p = labFilterCaption->palette();
    // Red while any condition is set, while expanded or while coloured; navy otherwise.
    p.setColor(QPalette::WindowText, m_mainFilterActive || m_expanded || m_coloured ? QColor(Qt::red) : QColor(0x00, 0x00, 0x80));
    labFilterCaption->setPalette(p);
}

bool TfrmKalvorCollectionFilterPanel::UpdateMainFilterState()
{
    // A line counts when its shown editor has text or, with the check list shown, when the list
    // has ticks; the hidden editor is ignored.
    bool lines = false;
    for (const Line &line : m_lines) {
        const bool textShown = !line.edit->isHidden();
        lines = lines || (textShown ? !line.edit->text().isEmpty() : line.check->hasTicks());
    }
    m_mainFilterActive = !dbeFilterParIssuedYearFrom->text().isEmpty() || !dbeFilterParIssuedYearTo->text().isEmpty() ||
                         dbeFilterParStatus->hasTicks() || !dbeFilterParDate1->isNull() || !dbeFilterParDate2->isNull() ||
                         !dbeFilterParValue1->text().trimmed().isEmpty() || !dbeFilterParValue2->text().trimmed().isEmpty() ||
                         !dbeFilterParQuantity1->text().trimmed().isEmpty() || lines || !searchText().trimmed().isEmpty();
    // Colours are reapplied only when the active state flips, since applyColors repaints every
    // chooser.
    if (m_coloured != m_mainFilterActive) {
        m_coloured = m_mainFilterActive;
        applyColors();
    }
    SetFilterCaptionColor();
    return m_mainFilterActive;
}

void TfrmKalvorCollectionFilterPanel::readInto(CollectionFilterState &state)
{
    // Both invalid lists are rebuilt on every read, so a corrected box drops out at the next call.
    m_invalidNumbers.clear();
    m_invalidBoxes.clear();
    const auto year = [](const QLineEdit *box) -> std::optional<int> {
        bool ok = false;
        const int v = box->text().trimmed().toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    // qMax clamps an index of -1 from an empty chooser to 0.
    state.year.kind = qMax(0, cbParFilterYear->currentIndex());
    // An empty or unreadable year box gives no bound rather than zero.
    state.year.from = year(dbeFilterParIssuedYearFrom);
    state.year.to = year(dbeFilterParIssuedYearTo);

    state.date1 = {qMax(0, cbParFilterDate1->currentIndex()), dbeFilterParDate1->nullableDate()};
    state.date2 = {qMax(0, cbParFilterDate2->currentIndex()), dbeFilterParDate2->nullableDate()};

    const auto money = [this](QComboBox *kind, QComboBox *op, QLineEdit *box) {
        MoneyCondition m;
        m.kind = qMax(0, kind->currentIndex());
        // qBound keeps the operator inside the four entries that OperatorBox holds.
        m.op = FilterOperator(qBound(0, op->currentIndex(), 3));
        // An empty box leaves value unset, meaning no amount condition; text that does not parse
        // also leaves value unset but is listed as invalid.
        if (!box->text().trimmed().isEmpty()) {
            m.value = ParseFilterNumber(box->text());
            if (!m.value) {
                m_invalidBoxes.append(box);
                m_invalidNumbers.append(kind->currentText() + QStringLiteral(": \"") + box->text().trimmed() + QLatin1Char('"'));
            }
        }
        return m;
    };
    state.money1 = money(cbFilterParValue1, dbeFilterParValueType1, dbeFilterParValue1);
    state.money2 = money(cbFilterParValue2, dbeFilterParValueType2, dbeFilterParValue2);

    state.quantity = QuantityCondition();
    state.quantity.kind = qMax(0, cbFilterParQuantity1->currentIndex());
    state.quantity.op = FilterOperator(qBound(0, dbeFilterParQuantityType1->currentIndex(), 3));
    if (!dbeFilterParQuantity1->text().trimmed().isEmpty()) {
        const std::optional<double> q = ParseFilterNumber(dbeFilterParQuantity1->text());
        // Only a whole number below 1e15 in magnitude is accepted, which keeps the cast to qint64
        // exact and in range; a value read as 2.5 is listed as invalid, while 3 becomes 3.
        if (q && std::floor(*q) == *q && std::abs(*q) < 1e15) {
            state.quantity.value = qint64(*q);
        } else {
            m_invalidBoxes.append(dbeFilterParQuantity1);
            m_invalidNumbers.append(cbFilterParQuantity1->currentText() + QStringLiteral(": \"") + dbeFilterParQuantity1->text().trimmed() +
                                    QLatin1Char('"'));
        }
    }

    for (int i = 0; i < 3; ++i) {
        const Line &line = m_lines[i];
        ParameterLine &out = state.parameters[i];
        // Each line is reset first; an unknown name keeps its name but carries no text or values.
        out = ParameterLine();
        out.name = line.name;
        const FilterParameter *p = FindFilterParameter(line.name);
        if (!p)
            continue;
        // Text parameters pass the box text untrimmed; the other types pass values resolved from
        // the ticked entries.
        if (p->type == FilterParameterType::Text)
            out.text = line.edit->text();
        else
            out.values = checkListValues(i);
    }

    state.statusCheckIds.clear();
    for (const QVariant &id : dbeFilterParStatus->tickedData())
        state.statusCheckIds.append(id.toInt());

    state.searchText = searchText();
    state.searchField = qMax(0, dbeFilterFields->currentIndex());
    // Boxes are recoloured at the end of every read so the marks match the lists built above.
    showInvalidNumbers();
}

// Ticked texts are mapped to values through the line's list; when the list cannot be opened or
// nothing maps, the ticks are cleared and an empty list returned, so reading the filter can change
// the widget.
QVariantList TfrmKalvorCollectionFilterPanel::checkListValues(int line)
{
    CheckComboBox *check = m_lines[line].check;
    const QStringList ticked = check->tickedTexts();
    if (ticked.isEmpty())
        return {};
    QVariantList values;
    TDMKalvorList *lists = listModule();
    const FilterCheckListSource source = FilterCheckListSourceOf(*lists, m_lines[line].name);
    if (source.list) {
        try {
            lists->EnsureOpen(*source.list);
            values = FilterCheckListValues(*source.list, source.shownColumn, source.valuesAreIds, ticked);
        } catch (const KalvorError &) {
            values.clear();
        }
    }
    // Ticked values that are gone from the file filter on nothing: the line
    // is emptied rather than left showing ticks that do not count.
    if (values.isEmpty())
        check->clearTicks();
    return values;
}

QString TfrmKalvorCollectionFilterPanel::invalidNumbersMessage() const
{
    if (m_invalidNumbers.isEmpty())
        return QString();
    // Entries have the form kind, colon and the quoted trimmed text, joined by a comma and a space
    // after the fixed prefix.
    return QStringLiteral("Not a number, left out of the filter: ") + m_invalidNumbers.join(QStringLiteral(", "));
}

void TfrmKalvorCollectionFilterPanel::showInvalidNumbers()
{
    // The boxes themselves say which value was left out.
    for (QLineEdit *box : {dbeFilterParValue1, dbeFilterParValue2, dbeFilterParQuantity1}) {
        // A box is marked only while it still has text and was listed by the last read; the text
        // colour otherwise returns to the application palette.
        const bool invalid = !box->text().trimmed().isEmpty() && m_invalidBoxes.contains(box);
        QPalette p = box->palette();
        p.setColor(QPalette::Text, invalid ? QColor(0xC0, 0x00, 0x00) : QGuiApplication::palette().color(QPalette::Text));
        box->setPalette(p);
        box->setToolTip(invalid ? QStringLiteral("Not a number: this value is left out of the filter.") : QString());
    }
}

// Every condition value is emptied and each operator goes back to "=", but the kind choosers and
// the parameter names of the lines keep their choices.
void TfrmKalvorCollectionFilterPanel::ClearMainFilter()
{
    dbeFilterString->clear();
    dbeFilterFields->setCurrentIndex(0);
    dbeFilterParIssuedYearFrom->clear();
    dbeFilterParIssuedYearTo->clear();
    dbeFilterParDate1->clearDate();
    dbeFilterParDate2->clearDate();
    dbeFilterParValue1->clear();
    dbeFilterParValue2->clear();
    dbeFilterParQuantity1->clear();
    dbeFilterParStatus->clearTicks();
    for (Line &line : m_lines) {
        line.edit->clear();
        line.check->clearTicks();
    }
    for (QComboBox *op : {dbeFilterParValueType1, dbeFilterParValueType2, dbeFilterParQuantityType1})
        op->setCurrentIndex(0);
    m_invalidNumbers.clear();
    m_invalidBoxes.clear();
    showInvalidNumbers();
    // Recomputes the active state, so the panel loses its colour after clearing.
    UpdateMainFilterState();
}

void TfrmKalvorCollectionFilterPanel::SetStatusFilter()
{
    // Reading the statuses in use walks every link row; it waits until the
    // user opens the list.
    m_statusFilterStale = true;
}

// Ticked status IDs are remembered before the refill and ticked again where the new list still has
// them; IDs no longer present lose their tick.
void TfrmKalvorCollectionFilterPanel::fillStatusFilterNow()
{
    m_statusFilterStale = false;
    QSet<int> ticked;
    for (const QVariant &id : dbeFilterParStatus->tickedData())
        ticked.insert(id.toInt());
    QVector<StatusFilterEntry> entries;
    if (m_dataModule.isConnected()) {
        try {
            // A read-only transaction; any KalvorError or a lost connection leaves the list empty.
            FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
            entries = ReadStatusFilterEntries(tr);
            tr.commit();
        } catch (const KalvorError &) {
            entries.clear(); // a refused query leaves the list empty
        }
    }
    // Signals are blocked while entries are removed and re-added so the refill does not report
    // tick changes.
    const QSignalBlocker blocker(dbeFilterParStatus);
    dbeFilterParStatus->clearEntries();
    for (const StatusFilterEntry &e : entries) {
        dbeFilterParStatus->addEntry(e.name, e.id, CheckListShortText(e.name));
        // entryCount() - 1 is the index of the entry just added.
        if (ticked.contains(e.id))
            dbeFilterParStatus->setTicked(dbeFilterParStatus->entryCount() - 1, true);
    }
    dbeFilterParStatus->update();
    dbeFilterParStatus->setToolTip(CheckComboBox::PlainToolTip(dbeFilterParStatus->checkedText()));
}

void TfrmKalvorCollectionFilterPanel::SetFilterOptions()
{
    const CustomCaptions captions = CurrentCustomCaptions();
    // The search field chooser names the custom fields as the user renamed
    // them, each in the place of the field it searches.
    const QString renamed[] = {captions.custom1, captions.custom2, captions.custom3};
    // An empty custom caption falls back to the default caption at the same index.
    for (int i = 0; i < 3; ++i)
        dbeFilterFields->setItemText(9 + i, renamed[i].isEmpty() ? searchFieldCaptions().at(9 + i) : renamed[i]);
    // Each line's chooser is rebuilt from the choices minus the parameters held by the other two
    // lines, so no parameter is offered in two lines at once.
    for (int i = 0; i < 3; ++i) {
        QStringList others;
        for (int j = 0; j < 3; ++j) {
            if (j != i && !m_lines[j].name.isEmpty())
                others.append(FilterParameterCaption(m_lines[j].name, captions));
        }
        QComboBox *box = m_lines[i].chooser;
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(FilterParameterChoices(others, captions));
        // findText returns -1 for an empty or unlisted name, which leaves the chooser with no
        // selection.
        box->setCurrentIndex(box->findText(FilterParameterCaption(m_lines[i].name, captions)));
    }
}

void TfrmKalvorCollectionFilterPanel::setParameter(int line, const QString &name)
{
    // An index outside 0..2 or an unknown name is ignored; a valid one rebuilds all choosers and
    // resets that line's editor without moving focus.
    if (line < 0 || line > 2 || !FindFilterParameter(name))
        return;
    m_lines[line].name = name;
    SetFilterOptions();
    SetFilterParameterEditor(line, false);
}

QString TfrmKalvorCollectionFilterPanel::parameterName(int line) const
{
    return line >= 0 && line < 3 ? m_lines[line].name : QString();
}

void TfrmKalvorCollectionFilterPanel::onParameterChosen(int line)
{
    // The chosen caption is mapped back to a parameter name with the current custom captions;
    // picking the same parameter again keeps whatever was typed or ticked.
    const QString name = FilterParameterNameOf(m_lines[line].chooser->currentText(), CurrentCustomCaptions());
    if (name == m_lines[line].name)
        return;
    m_lines[line].name = name;
    SetFilterOptions();
    // A new parameter empties the line's editor and moves focus into it.
    SetFilterParameterEditor(line, true);
}

void TfrmKalvorCollectionFilterPanel::SetFilterParameterEditor(int line, bool focusEditor)
{
    Line &l = m_lines[line];
    const FilterParameter *p = FindFilterParameter(l.name);
    // A missing or unknown parameter uses the text editor.
    const bool text = !p || p->type == FilterParameterType::Text;
    l.edit->clear();
    // Clearing the entries makes the next open refill the list, since the entry count no longer
    // matches the list's row count unless the list has no rows.
    l.check->clearEntries();
    l.edit->setVisible(text);
    l.check->setVisible(!text);
    if (focusEditor)
        (text ? static_cast<QWidget *>(l.edit) : static_cast<QWidget *>(l.check))->setFocus();
}

void TfrmKalvorCollectionFilterPanel::FillFilterCheckList(int line)
{
    // Out-of-range lines and parameters with no list source are left as they are.
    if (line < 0 || line > 2)
        return;
    Line &l = m_lines[line];
    TDMKalvorList *lists = listModule();
    const FilterCheckListSource source = FilterCheckListSourceOf(*lists, l.name);
    if (!source.list)
        return;
    try {
        lists->EnsureOpen(*source.list);
    } catch (const KalvorError &) {
        return;
    }
    // The refill is skipped when no change mark was taken and the row count still equals the entry
    // count; for example 12 rows against 12 entries keeps the list and its ticks.
    const bool changed = lists->TakeChangeMark(*source.list, m_changeMarkDigit);
    if (!changed && source.list->rowCount() == l.check->entryCount())
        return;
    const int column = source.list->fieldIndex(source.shownColumn);
    const int idColumn = source.list->fieldIndex(QStringLiteral("ID"));
    // Without the shown column the existing entries are kept.
    if (column < 0)
        return;
    const QStringList tickedList = l.check->tickedTexts();
    // Ticks are restored by text, so an entry whose text changed in the list loses its tick.
    const QSet<QString> ticked(tickedList.cbegin(), tickedList.cend());
    {
        const QSignalBlocker blocker(l.check);
        l.check->clearEntries();
        for (int r = 0; r < source.list->rowCount(); ++r) {
            const QString text = source.list->value(r, column).toString();
            // The entry carries the row's ID when the source holds IDs and the list has an ID
            // column, otherwise its shown text.
            const QVariant data = source.valuesAreIds && idColumn >= 0 ? source.list->value(r, idColumn) : QVariant(text);
            l.check->addEntry(text, data, CheckListShortText(text));
            if (ticked.contains(text))
                l.check->setTicked(l.check->entryCount() - 1, true);
        }
    }
    l.check->setToolTip(CheckComboBox::PlainToolTip(l.check->checkedText()));
    l.check->update();
}
