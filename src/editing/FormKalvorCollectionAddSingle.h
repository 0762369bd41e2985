#pragma once

#include "editing/RecordEditing.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

class DatabaseUi;
class TfrmKalvorAddPictureFromDevice;
class EditorImagesTab;
class PictureCanvas;
class GridCountryEditor;
class NullableDateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QTreeWidget;
class RecordPurchasesSalesTab;
class RecordQuantitiesTab;
class RibbonBar;
class TDMKalvor;
class TDMKalvorList;

// "Banknote Properties": the editor of one record of the Collection page's
// list. It edits the list's row in place with the record's detail sets
// (keywords, pictures, statuses, quantities, purchases, sales) and writes
// them all in one transaction. A save the file refuses keeps every edit and
// keeps the editor open.
class TfrmKalvorCollectionAddSingle : public QDialog
{
    Q_OBJECT
public:
    // What the editor asks of the page whose list it edits.
    struct ListHost
    {
        // Adds a new row to the list (with its starting values) and returns
        // its position.
        std::function<int()> insertRow;
        // Makes the row current in the page's grid.
        std::function<void(int row)> setCurrentRow;
    };

    TfrmKalvorCollectionAddSingle(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent = nullptr);
    ~TfrmKalvorCollectionAddSingle() override;

    void SetValuesDefault();
    // Binds the editor to the page's list and the row to edit (a new row
    // the page just inserted, or the row of the record to edit).
    void setDataSet(CachedDataSet *list, const ListHost &host, int row);
    // Loads the record and its details; called when the editor is shown.
    void prepare();

    // Saving: `ask` lets the user be asked, `navigating` is a step to
    // another record. True when the editor may go on (saved, nothing to
    // save, or the changes discarded on request); false when it must stay.
    bool Save(bool ask, bool navigating);

    // The record shown (its ID), -1 when none.
    int recordId() const { return m_recordId; }
    RecordDetailSets &details() { return *m_details; }
    // Marks a detail set as changed by the user (the tabs' actions do).
    RecordChangeMarks &marks() { return m_marks; }

    bool FChanged = false;
    bool FCancel = false;
    bool FOK = false;
    bool FClone = false;
    QString FSourceID;
    int FiViewBy = -1;
    bool FFinalKeywordsChanged = false;
    bool FFinalStatusChanged = false;
    bool FFinalQuantitesChanged = false;
    bool FFinalPurchasesChanged = false;
    bool FFinalSalesChanged = false;
    // Records this opening added to and deleted from the file, for the
    // page's counts.
    int FInsertedCount = 0;
    int FDeletedCount = 0;
    // Countries renamed in the country list opened from "Country:": the
    // page reads the names copied into its records again.
    bool FCountriesRenamed = false;
    // Records whose pictures a save of this opening wrote, so the page
    // reads them again.
    QSet<int> FPictureChangedIds;

    // The editor's actions by object name ("acnSaveAndClose", "acnNext", ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }

    // Controls, named as the user sees them.
    QLineEdit *edtName;
    GridCountryEditor *cbCountry;
    QLineEdit *edtIssuedYear;
    QComboBox *cbDenomination;
    QComboBox *cbCurrency;
    QComboBox *cbSeries;
    QLineEdit *edtMintage;
    PictureCanvas *imgFront;
    PictureCanvas *imgBack;
    QTabWidget *pcDetails;
    QLineEdit *edtFirstIssuedYear;
    QLineEdit *edtLastIssuedYear;
    NullableDateEdit *edtFirstIssuedDate;
    NullableDateEdit *edtLastIssuedDate;
    QComboBox *cbSize;
    QComboBox *cbShape;
    QLineEdit *edtWorldPaperMoneyNumber;
    QLineEdit *edtCatalogNumber;
    QLineEdit *edtIndexAuto;
    QLineEdit *edtIndexCustom;
    QLabel *labColnectCatalogNumber;
    QComboBox *cbGroup;
    QLabel *labCustom1;
    QLabel *labCustom2;
    QLabel *labCustom3;
    QLineEdit *edtCustom1;
    QLineEdit *edtCustom2;
    QComboBox *cbCustom3;
    QLineEdit *edtWebLink1;
    QLineEdit *edtWebLink2;
    QPlainTextEdit *memDescription;
    QPlainTextEdit *memNote;
    QListWidget *lbKeywords;
    QTreeWidget *tvStatus;
    QTableView *tvQuantites;
    QTableView *tvPurchases;
    QTableView *tvSales;
    RecordPurchasesSalesTab *purchasesSalesTab() const { return m_purchasesSales; }
    EditorImagesTab *tvImages;
    QCheckBox *chkChangeStatuses;
    RecordQuantitiesTab *quantitiesTab() const { return m_quantitiesTab; }
    QLabel *labRecordAdded;
    QLabel *labRecordLastEdit;

    // The custom captions of the settings.
    void RenameCustom1();
    void RenameCustom2();
    void RenameCustom3();

    // Keyword actions.
    void TagKeywords();
    void RemoveKeyword();
    void EditKeywords();

    // Picture actions. The side actions ask which side; the list actions
    // work on the current picture of the "Images" tab.
    void AddImageFromFile();
    void AddImageFromDevice();
    void RemoveImage();
    void PasteImage();
    void AppendImageFromFile();
    void RemoveListImage();
    enum class ImageMove { Up, Down, First, Last };
    void MoveImage(ImageMove move);
    // The two-sided viewer of the header pictures; the single viewer of a
    // list picture.
    void OpenPictures();
    void OpenListPicture(int row);
    // Runs inside the acquisition window once it is shown (tests drive it).
    void setAcquisitionHook(const std::function<void(TfrmKalvorAddPictureFromDevice &)> &hook) { m_acquisitionHook = hook; }

    // Navigation: resolves pending changes, then shows the row.
    enum class Step { First, Prior, Next, Last };
    void Navigate(Step step);
    void DeleteRecord();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding;

    void createActions();
    QWidget *createHeader();
    QWidget *createAdditionalTab();
    QWidget *createPersonalTab();
    QWidget *createKeywordsTab();
    QWidget *createDetailTable(QTableView *&view, CachedDataSet &set, const QString &caption);
    void bind(const QString &field, QWidget *widget);

    int currentRow() const;
    // Shows the row; withDetails reads its detail sets again.
    void loadRecord(bool withDetails = true);
    void loadDetails();
    void loadStatusTree();
    void showKeywords();
    void showPictures();
    void showStatusBar();
    // The controls' values into the row; only values that differ are set.
    void writeControlsToRow();
    bool rowModified() const;
    // Drops the pending changes of the record and every detail set.
    void discardAll();
    void commitControls();
    void SaveAndClose();
    void SaveAndNew(bool clone);
    void SaveOnly();
    void CancelEdits();
    void startNewRecord(bool cloneOfCurrent);
    void showError(const QString &text);
    // Runs a picture action; a failure is reported and changes nothing
    // further. Returns whether it went through.
    bool pictureAction(const std::function<void()> &action);
    QString nameYear() const;
    // A picture file from the user, starting where the last one was.
    QString choosePicture();

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    CachedDataSet *m_list = nullptr;
    ListHost m_host;
    int m_recordId = -1;
    std::unique_ptr<RecordDetailSets> m_details;
    RecordChangeMarks m_marks;
    QList<Binding> m_bindings;
    QHash<QString, QAction *> m_actions;
    RibbonBar *m_ribbon = nullptr;
    RecordPurchasesSalesTab *m_purchasesSales = nullptr;
    RecordQuantitiesTab *m_quantitiesTab = nullptr;
    QLineEdit *m_focusSink = nullptr;
    bool m_loading = false;
    QString m_pictureFolder;
    std::function<void(TfrmKalvorAddPictureFromDevice &)> m_acquisitionHook;
};
