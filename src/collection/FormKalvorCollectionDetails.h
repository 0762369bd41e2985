#pragma once

#include "collection/CollectionDetails.h"
#include "editing/PurchasesSales.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class FbAttachment;
class QCheckBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class CollectionMoneyPage;
class CollectionStatusPanel;
class CollectionQuantitiesPanel;
class ConditionGridView;
class DetailsCaption;
class TDMKalvor;
class TDMKalvorList;
class DetailsPictureBox;

// The right details panel of the Collection page: the current record's two
// pictures, its name and years, and the tabs "Details", "Keywords / Status"
// and "Images". Read-only: it shows what the readers of CollectionDetails
// give and loads only what its visible tab needs.
//
// The attachment handed to showRecord must stay attached until the next
// showRecord call; showRecord(db, -1) (or clear()) lets go of it.
class TfrmKalvorCollectionDetailsRight : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 264;
    enum Tab { TabDetails, TabKeywordsStatus, TabImages, TabDebug };

    explicit TfrmKalvorCollectionDetailsRight(QWidget *parent = nullptr);
    ~TfrmKalvorCollectionDetailsRight() override;

    // Shows the record with this ID, or nothing for -1. A read failure
    // leaves the panel empty and is reported through readFailed.
    void showRecord(FbAttachment &attachment, qint64 id);
    // Reads the current record again (after it or its details changed).
    void refresh();
    void clear();
    qint64 recordId() const { return m_id; }
    QString nameYear() const { return m_details.nameYear; }

    // Takes the custom field captions from the settings again.
    void SetCustomFieldName();

    QTabWidget *pageControl() const { return pcRightDetail; }
    QLabel *nameYearLabel() const { return dblNameYear; }
    QLabel *keywordsLabel() const { return labAssignedKeywords; }
    QTreeWidget *statusTree() const { return tvStatus; }
    CollectionStatusPanel *statusPanel() const { return m_statusPanel; }
    QListWidget *imagesView() const { return lvImages; }
    // The debug tab "D" and its log, there only while a debugger is
    // attached (null otherwise).
    QPlainTextEdit *debugLog() const { return memDebug; }
    void appendDebugLine(const QString &line);
    // The text a row of the details grid shows, by its field name.
    QString detailsValue(const QString &field) const;
    QString detailsCaption(const QString &field) const;
    // A row edited in place: the page hands the editor, which takes the
    // place of the row's value until removeRowEditor (which deletes it).
    void placeRowEditor(const QString &field, QWidget *editor);
    void removeRowEditor();
    QWidget *rowEditor() const { return m_rowEditor; }
    QString editedField() const { return m_rowEditor ? m_editedField : QString(); }
    // The caption or value of the row that shows this field, for a pointer
    // to double-click on (null for a field the grid has no row for).
    QWidget *rowWidget(const QString &field) const;

signals:
    // A double-click on a row of the details grid (its caption or value).
    void rowDoubleClicked(const QString &field);
    // A click on one of the two pictures, for the two-sided picture viewer.
    void picturesClicked(qint64 id);
    void readFailed(const QString &message);
    // "Edit Keywords...": the keywords of the current or the selected records.
    void editKeywordsRequested();
    // The debug tab's buttons: "Pos. Res." and "Export".
    void debugPositionRequested();
    void debugExportRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        DetailsCaption *caption = nullptr;
        QLabel *value = nullptr;
        QPlainTextEdit *memo = nullptr;
    };

    void buildDetailsGrid(QWidget *host);
    void addCategory(QGridLayout *grid, const QString &caption);
    void addRow(QGridLayout *grid, const QString &field, const QString &caption, bool memo = false);
    void setValue(const QString &field, const QString &text);
    void setLink(const QString &field, const QString &link);
    void showRecordFields();
    void showKeywordsAndStatuses();
    void showImages();
    void loadTab(int tab);
    int partsOfTab(int tab) const;
    void reportFailure(const QString &message);
    void openImage(QListWidgetItem *item);

    FbAttachment *m_db = nullptr;
    qint64 m_id = -1;
    RecordDetails m_details;

    DetailsPictureBox *dbeImageFront = nullptr;
    DetailsPictureBox *dbeImageBack = nullptr;
    QLabel *dblNameYear = nullptr;
    QTabWidget *pcRightDetail = nullptr;
    QHash<QString, Row> m_rows;
    QLabel *labAssignedKeywords = nullptr;
    QTreeWidget *tvStatus = nullptr;
    CollectionStatusPanel *m_statusPanel = nullptr;
    QListWidget *lvImages = nullptr;
    QPlainTextEdit *memDebug = nullptr;
    QPointer<QWidget> m_rowEditor;
    QString m_editedField;
};

// The bottom details panel: records of the same series, and the quantities,
// purchases and sales of the current record. It folds to its tab bar.
class TfrmKalvorCollectionDetailsBottom : public QWidget
{
    Q_OBJECT
public:
    static constexpr int OpenHeight = 192;
    static constexpr int FoldedHeight = 26;
    enum Tab { TabLinkedSeries, TabQuantities, TabPurchases, TabSales };

    explicit TfrmKalvorCollectionDetailsBottom(QWidget *parent = nullptr);
    ~TfrmKalvorCollectionDetailsBottom() override;

    // As for the right panel; nothing is read while the panel is folded.
    // Moving to another record of the series that the cards show keeps the
    // cards; refresh() reads everything again (after records changed).
    void showRecord(FbAttachment &attachment, qint64 id);
    void refresh();
    void clear();
    qint64 recordId() const { return m_id; }

    bool isFolded() const { return m_folded; }
    void setFolded(bool folded);

    // "Hide empty records" of the quantities; off unless the page restores it.
    bool hideEmptyQuantities() const;
    void setHideEmptyQuantities(bool hide);

    QSize sizeHint() const override;

    QTabWidget *pageControl() const { return pcBottomDetail; }
    QListWidget *linkedSeriesView() const { return lvLinkedSeries; }
    ConditionGridView *quantitiesGrid() const;
    CollectionQuantitiesPanel *quantitiesPanel() const { return m_quantities; }
    // The purchases and sales tabs, there once the page gave what they
    // write with (null before).
    // The money texts again in the current currency.
    void SetCurrencyFormat();
    CollectionMoneyPage *moneyPage(MoneyKind kind) const { return kind == MoneyKind::Purchases ? m_purchasePage : m_salePage; }
    void setMoneyContext(TDMKalvor &dm, TDMKalvorList &lists, std::function<int()> viewBy);
    // The totals line under both tabs.
    QString moneyTotalsText() const;
    QPushButton *goToBanknoteButton() const { return btnGotoLinkedBanknote; }
    // The values the five labels beside the cards show, in their order.
    QStringList linkedLabelTexts() const;

signals:
    // "Go to Banknote": the focused card is another record than the current.
    void goToRecord(qint64 id);
    // A double-click on a card, for the two-sided picture viewer.
    void linkedCardActivated(qint64 id, const QString &name);
    void foldedChanged(bool folded);
    void readFailed(const QString &message);
    // A purchase or sale was written that the page's grouping list shows.
    void moneyGroupingChanged();

private:
    void loadTab(int tab);
    void showLinkedSeries(const QVector<LinkedSeriesCard> &cards);
    void showLinkedCard();
    void showTotals();
    void clearContents();
    void reportFailure(const QString &message);

    FbAttachment *m_db = nullptr;
    qint64 m_id = -1;
    bool m_folded = false;
    int m_loadedParts = 0;
    bool m_linkedLoaded = false; // for the current record
    std::optional<LinkedSeriesKey> m_linkedKey; // what the cards show
    struct CardText
    {
        qint64 id = 0;
        QStringList texts;
    };
    QVector<CardText> m_cards;

    QTabWidget *pcBottomDetail = nullptr;
    QToolButton *btnFold = nullptr;
    QListWidget *lvLinkedSeries = nullptr;
    QList<DetailsCaption *> m_linkedValues;
    QPushButton *btnGotoLinkedBanknote = nullptr;
    CollectionQuantitiesPanel *m_quantities = nullptr;
    CollectionMoneyPage *m_purchasePage = nullptr;
    CollectionMoneyPage *m_salePage = nullptr;
    QLabel *labPurchaseTotals = nullptr;
    QLabel *labSaleTotals = nullptr;
};
