#pragma once

#include "collection/GridLayouts.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/widgets/CardView.h"
#include "web/CatalogImport.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>

class PreviewTableView;
class QAction;
class RibbonBar;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QMenu;
class QToolButton;
class TDMKalvorTemp;

// The result rows as the views show them: a tick box, the status as text
// and colour, thumbnails decoded when a view first asks for them.
class ImportResultsModel : public DataSetTableModel
{
    Q_OBJECT
public:
    static constexpr int PictureRole = Qt::UserRole + 40;
    explicit ImportResultsModel(CachedDataSet *dataset, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setStatusColours(bool on);
    void setThumbnailWidth(int width);
    // The tick column's header picture: a ticked box while a click on it
    // ticks every row shown, an empty one while it unticks them.
    void setHeaderTicksAll(bool ticksAll);
    bool headerTicksAll() const { return m_headerTicksAll; }

signals:
    void checkedChanged();

private:
    mutable QHash<QPair<QString, int>, QImage> m_thumbnails;
    bool m_statusColours = false;
    bool m_headerTicksAll = true;
    int m_thumbnailWidth = 145;
};

// The picture of a tick box, ticked or empty, as the style draws it.
QPixmap TickBoxPicture(bool ticked, const QWidget *widget);

// The three filter buttons over the result rows.
class ImportResultsFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    bool onlyNew = false;
    bool onlyWithImages = false;
    bool onlyWithCatalogNo = false;
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// "Select Fields for Import".
class TfrmKalvorImportDataFromWebImportFields : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorImportDataFromWebImportFields(const TDMKalvorTemp &temp, const ImportFieldFlags &flags, QWidget *parent = nullptr);
    ImportFieldFlags result() const;

private:
    QVector<QPair<QString, class QCheckBox *>> m_boxes; // ParameterFieldIndex, box
    ImportFieldFlags m_flags;
};

// "Banknote Search": the downloaded items, their ticks and filters, and
// "Save and Close", which imports the ticked ones that the filters show.
// The import runs in steps while the window stays up with a progress bar
// and a "Stop" button; a failed or stopped import leaves the file as it was
// and the window as it was.
class TfrmKalvorImportDataFromWeb : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorImportDataFromWeb(TDMKalvorTemp &temp, QWidget *parent = nullptr);
    ~TfrmKalvorImportDataFromWeb() override;

    ImportFieldFlags FFlags;
    bool FInCollectionFound = false;
    int FInsertedRecordCount = 0;
    QStringList FSortFields;
    QStringList FSortAscFields;
    QStringList FSortDescFields;

    // Makes the importer of the rows chosen; the window drives it.
    std::function<std::unique_ptr<CatalogImporter>(const QVector<int> &rows, const ImportFieldFlags &flags)> makeImporter;
    // After a successful write, before the window closes.
    std::function<void(const CatalogImporter &importer)> afterImport;
    // Questions and messages (tests answer them here).
    std::function<bool(const QString &text)> confirm;
    std::function<void(const QString &text)> inform;

    // Every time before the window is shown.
    void PrepareShow();
    // The rows "Save and Close" imports: ticked and shown by the filters.
    QVector<int> RowsToImport() const;
    void SaveAndClose();
    void StopImport();
    bool importRunning() const { return m_importer != nullptr; }

    void CheckAll(bool check);
    void CheckSelected(bool check);
    enum FilterButton { ShowOnlyNew, OnlyWithImages, OnlyWithCatalogNo };
    void SetFilter(FilterButton button, bool on);
    // A header click on a field; shift adds it to the sort keys.
    void SortByField(const QString &field, bool shift);
    void SetView(int view);
    void SetPictureSize(int size);
    void SelectImportFields();
    int visibleRowCount() const;

    QTableView *tableView() const;
    CardView *cardView(int view) const { return view == 1 ? m_cardDetail : view == 2 ? m_cardImage : nullptr; }
    RibbonBar *ribbon() const { return m_ribbon; }
    int currentView() const { return m_view; }
    // The three views' layouts: the names they are kept under in the grid
    // layout files, the designed ones, the ones shown, and applying one.
    static QString layoutName(int view);
    GridLayout designedLayout(int view) const;
    GridLayout currentLayout(int view) const;
    void applyLayout(int view, const GridLayout &layout);
    // Shows or hides a column of the table, or a row of the cards, of the
    // current view ("Column Customize").
    void setFieldVisible(const QString &field, bool visible);
    ImportResultsModel *model() const { return m_model; }
    ImportResultsFilter *filter() const { return m_filter; }
    QLabel *statusLabel() const { return labStatus; }
    QLabel *ignoredFieldsLabel() const { return labIgnoredFields; }
    QProgressBar *progressBar() const { return m_progress; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void updateStatus();
    void updateStatusColumn();
    // Ticks or unticks rows (source rows) with a progress bar; the form's
    // controls are off meanwhile when `disable`.
    void tickRows(const QVector<int> &rows, bool check, bool disable);
    void applyPictureSize(int view);
    void restoreLayouts();
    void storeLayouts() const;
    void fillColumnMenu(QMenu *menu);
    void applySort();
    void importStep();
    void finishImport();
    void openViewer(const QModelIndex &proxyIndex);
    void setControlsEnabled(bool on);
    void loadSettings();
    void saveSettings() const;
    QString sortKeyOf(const QString &field) const;
    int sourceRow(const QModelIndex &proxyIndex) const;

    TDMKalvorTemp &m_temp;
    ImportResultsModel *m_model;
    ImportResultsFilter *m_filter;
    QStackedWidget *m_views;
    PreviewTableView *m_table;
    CardView *m_cardDetail;
    CardView *m_cardImage;
    QLabel *labStatus;
    QLabel *labIgnoredFields;
    QProgressBar *m_progress;
    QPushButton *btnSave;
    QPushButton *btnCancel;
    QPushButton *btnStop;
    RibbonBar *m_ribbon;
    QVector<CardView::Row> m_designedCardRows[2]; // "Card Detail", "Card Image"
    GridLayout m_cardLayouts[2];
    QHash<int, QAction *> m_filterActions;
    QVector<QAction *> m_viewActions;
    QVector<QAction *> m_sizeActions;
    int m_view = 1;
    int m_pictureSize[3] = {0, 0, 0};
    std::unique_ptr<CatalogImporter> m_importer;
    bool m_preparing = false;
    QTimer *m_importTimer;
};
