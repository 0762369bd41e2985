#pragma once

#include "collection/CollectionFilter.h"
#include "collection/CollectionQuery.h"

#include <QWidget>

#include <memory>

class CheckComboBox;
class NullableDateEdit;
class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TDMKalvor;
class TDMKalvorList;

// The wording of the panel and whether it shows the page window; the
// Statistics page uses the panel with a wording of its own and no window.
struct FilterPanelOptions
{
    QString title = QStringLiteral("Filter");
    QString placeholder = QStringLiteral("Search Records");
    QString allFieldsCaption = QStringLiteral("Search By All Fields");
    bool pageWindow = true;
    // The digit of the lookup lists' change mark this panel takes when it
    // refills a check list; each page that shows the panel has its own.
    int changeMarkDigit = 3;
};

// The filter panel above the Collection page's list. Collapsed it shows the
// title, the quick-filter caption, the page window and the search box;
// expanded it adds the search field, year, date, status, parameter, money
// and quantity conditions. The panel only holds what the user set: the page
// reads it into a CollectionFilterState at every load (readInto).
class TfrmKalvorCollectionFilterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmKalvorCollectionFilterPanel(TDMKalvor &dataModule, QWidget *parent = nullptr,
                                             const FilterPanelOptions &options = FilterPanelOptions());
    ~TfrmKalvorCollectionFilterPanel() override;

    // The lookup lists the parameter check lists take their entries from.
    // Until one is given the panel makes a module of its own the first time
    // a check list needs one.
    void setListModule(TDMKalvorList *lists);
    TDMKalvorList *listModule();

    // Writes the panel's conditions and the search box into the state; the
    // quick-filter and builder parts are left alone. A money or quantity box
    // whose text is not a number gives no condition and is reported in the
    // panel (see invalidNumbers).
    void readInto(CollectionFilterState &state);
    QStringList invalidNumbers() const { return m_invalidNumbers; }
    // A line for the user naming those boxes, empty when there are none.
    QString invalidNumbersMessage() const;

    // Empties every condition, puts the placeholder back, the field chooser
    // to its first entry ("Search By All Fields") and the operators to "  =", then
    // UpdateMainFilterState.
    void ClearMainFilter();
    // Whether any field holds a filter; paints the panel accordingly.
    bool UpdateMainFilterState();
    bool mainFilterActive() const { return m_mainFilterActive; }
    bool showsFilterColors() const { return m_coloured; }
    QColor backgroundColor() const;
    // The caption's colour: red while a filter is set or the panel is open.
    void SetFilterCaptionColor();
    // The quick-filter caption; hidden when empty.
    void setQuickFilterCaption(const QString &caption, const QString &hint);

    // Refills the status check list from the open file, keeping its ticks.
    // The list is read the next time it is opened.
    void SetStatusFilter();
    void fillStatusFilterNow();
    // Refills the three parameter choosers and renames the custom search
    // fields (after the custom captions changed).
    void SetFilterOptions();
    // Chooses the parameter of a line (0..2) by its own name.
    void setParameter(int line, const QString &name);
    QString parameterName(int line) const;
    // Shows the text box or the check list of the line's parameter, empty.
    void SetFilterParameterEditor(int line, bool focusEditor);
    // Fills the line's check list from its lookup list when that list changed.
    void FillFilterCheckList(int line);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The page window as the spin boxes hold it, and the "of N" caption.
    PageWindow window() const;
    void setWindow(PageWindow window);
    void setItemsCount(qint64 recCount);

    // The search text, empty while only the placeholder shows.
    QString searchText() const;

    // Named controls, for the page and tests.
    QLineEdit *searchBox() const { return dbeFilterString; }
    QComboBox *searchFieldBox() const { return dbeFilterFields; }
    QComboBox *yearKindBox() const { return cbParFilterYear; }
    QLineEdit *yearFromBox() const { return dbeFilterParIssuedYearFrom; }
    QLineEdit *yearToBox() const { return dbeFilterParIssuedYearTo; }
    QComboBox *dateKindBox(int i) const { return i == 0 ? cbParFilterDate1 : cbParFilterDate2; }
    NullableDateEdit *dateBox(int i) const { return i == 0 ? dbeFilterParDate1 : dbeFilterParDate2; }
    CheckComboBox *statusBox() const { return dbeFilterParStatus; }
    QComboBox *parameterBox(int line) const { return m_lines[line].chooser; }
    QLineEdit *parameterTextBox(int line) const { return m_lines[line].edit; }
    CheckComboBox *parameterCheckBox(int line) const { return m_lines[line].check; }
    QComboBox *moneyKindBox(int i) const { return i == 0 ? cbFilterParValue1 : cbFilterParValue2; }
    QComboBox *moneyOperatorBox(int i) const { return i == 0 ? dbeFilterParValueType1 : dbeFilterParValueType2; }
    QLineEdit *moneyBox(int i) const { return i == 0 ? dbeFilterParValue1 : dbeFilterParValue2; }
    QComboBox *quantityKindBox() const { return cbFilterParQuantity1; }
    QComboBox *quantityOperatorBox() const { return dbeFilterParQuantityType1; }
    QLineEdit *quantityBox() const { return dbeFilterParQuantity1; }
    QLabel *filterCaption() const { return labFilterCaption; }
    QLabel *itemsCountLabel() const { return labItemsCount; }
    QSpinBox *itemsFromBox() const { return dbeParItemsFrom; }
    QSpinBox *itemsToBox() const { return dbeParItemsTo; }
    QToolButton *expandButton() const { return btnExpand; }
    QPushButton *searchButton() const { return btnSearch; }
    QPushButton *clearButton() const { return btnClear; }

signals:
    // Enter in the search box (fromEnter) or a search button.
    void searchRequested(bool fromEnter);
    // The search box's clear button or the "Clear" button.
    void clearRequested();
    // The arrow was clicked; the page toggles through "Advanced Filter".
    void expandToggleRequested();
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line
    {
        QComboBox *chooser = nullptr;
        QLineEdit *edit = nullptr;
        CheckComboBox *check = nullptr;
        QString name;
    };

    QWidget *buildExpandedPart();
    void onParameterChosen(int line);
    QVariantList checkListValues(int line);
    void showInvalidNumbers();
    void applyColors();

    TDMKalvor &m_dataModule;
    TDMKalvorList *m_lists = nullptr;
    std::unique_ptr<TDMKalvorList> m_ownLists;

    QToolButton *btnExpand;
    QLabel *labTitle;
    QLabel *labFilterCaption;
    QSpinBox *dbeParItemsFrom;
    QSpinBox *dbeParItemsTo;
    QLabel *labItemsCount;
    QLineEdit *dbeFilterString;
    QAction *acnSearchInBox;
    QAction *acnClearInBox;
    QPushButton *btnSearch;
    QPushButton *btnClear;
    QWidget *panExpanded;

    QComboBox *dbeFilterFields;
    QComboBox *cbParFilterYear;
    QLineEdit *dbeFilterParIssuedYearFrom;
    QLineEdit *dbeFilterParIssuedYearTo;
    QComboBox *cbParFilterDate1;
    NullableDateEdit *dbeFilterParDate1;
    QComboBox *cbParFilterDate2;
    NullableDateEdit *dbeFilterParDate2;
    CheckComboBox *dbeFilterParStatus;
    Line m_lines[3];
    QComboBox *cbFilterParValue1;
    QComboBox *dbeFilterParValueType1;
    QLineEdit *dbeFilterParValue1;
    QComboBox *cbFilterParValue2;
    QComboBox *dbeFilterParValueType2;
    QLineEdit *dbeFilterParValue2;
    QComboBox *cbFilterParQuantity1;
    QComboBox *dbeFilterParQuantityType1;
    QLineEdit *dbeFilterParQuantity1;

    bool m_expanded = false;
    bool m_pageWindow = true;
    int m_changeMarkDigit = 3;
    bool m_mainFilterActive = false;
    bool m_coloured = false;
    bool m_statusFilterStale = true;
    QStringList m_invalidNumbers;
    QList<QLineEdit *> m_invalidBoxes;
};
