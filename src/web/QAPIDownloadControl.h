#pragma once

#include "collection/FormKalvorCollection.h"
#include "editing/DefaultValues.h"
#include "web/CatalogImport.h"
#include "web/DataModuleKalvorTemp.h"
#include "web/FormKalvorImportDataFromWebParams.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class DatabaseUi;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TDMKalvor;
class TfrmKalvorCollection;
class TfrmKalvorImportDataFromWeb;

// "Downloading Information": the item being fetched with its pictures, the
// count and the remaining time, "Hide" and "Stop Downloading".
class TfrmKalvorDlgDownload : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgDownload(QWidget *parent = nullptr);

    QLabel *labBanknoteName;
    QLabel *labRemainingTime;
    QLabel *labProgress;
    QLabel *imgFront;
    QLabel *imgBack;
    QLabel *labBusy;
    QProgressBar *progressBar;
    QPushButton *btnHide;
    QPushButton *btnStop;
    bool FFirstPoll = true;
    int FBusyFrame = 0;

    void showPictures(const QImage &front, const QImage &back);

protected:
    void keyPressEvent(QKeyEvent *event) override; // Escape does not close it
};

// The panel at the bottom of the main window that carries a download on
// when its dialog is hidden, and tells how it ended.
class QAPIProgressPanel : public QFrame
{
    Q_OBJECT
public:
    explicit QAPIProgressPanel(QWidget *parent = nullptr);

    QLabel *labDownloading;
    QProgressBar *QAPISearchProgressBar;
    QLabel *labRemainingTime;
    QPushButton *btnQAPISearchShow;
    QPushButton *btnResume;

    void paintColours(const QColor &top, const QColor &bottom);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The catalogue download of the main window: starting a search, the worker,
// the dialog and the panel that show it, the poll, the stop, and opening the
// results with their import. Only one download exists at a time.
class QAPIDownloadControl : public QObject
{
    Q_OBJECT
public:
    QAPIDownloadControl(TDMKalvor &dm, DatabaseUi &ui, QWidget *mainWindow);
    ~QAPIDownloadControl() override;

    TDMKalvorTemp DMKalvorTemp;
    QAPIProgressPanel *panQAPIProgress() const { return m_panel; }
    void setCollectionPage(TfrmKalvorCollection *page) { m_page = page; }
    // The service the searches ask (tests point it at a stand-in).
    void setClientFactory(CatalogRequestRunner::ClientFactory factory) { m_clientFactory = std::move(factory); }
    // After the search dialog opened its countries: the lookup refresh.
    std::function<void()> refreshLookupLists;

    // "Add Banknotes Automatically".
    void AddWebSearch();
    // The search parameters a start uses (set by the search dialog).
    QString FQAPICountry;
    QString FQAPIKeywords;
    QString FQAPIIssuedYears;
    int FQAPIBanknoteCount = 0;
    void StartQAPISearch(bool resume);
    void ForceStopQAPIDownload(bool start);
    void OpenQAPISearchResults();
    // True while a download dialog exists or the panel is visible.
    bool Downloading() const;
    // The main window closes: the worker is ended, its request cancelled.
    void EndForClose();

    TQAPISearchThread *thread() const { return FQAPISearchThread.get(); }
    TfrmKalvorDlgDownload *downloadDialog() const { return FfrmKalvorDlgDownload; }
    // The results window, made when first needed and kept for the run.
    TfrmKalvorImportDataFromWeb *resultsForm();
    // Shows the results modally (tests answer it here).
    std::function<int(TfrmKalvorImportDataFromWeb &)> execResults;
    // Runs the search dialog (tests answer it here); true on OK.
    std::function<bool(TfrmKalvorImportDataFromWebParams &)> execParams;

private:
    void poll();
    void createDownloadDialog();
    void releaseDownloadDialog();
    void showPanelButton();
    void panelShow();
    void ImportSelected(const QVector<int> &newIds, const QVector<ImportNote> &notes, const QStringList &defaultMessages);
    CatalogRequestRunner::ClientFactory clientFactory() const;

    TDMKalvor &m_dm;
    DatabaseUi &m_ui;
    QWidget *m_main;
    QPointer<TfrmKalvorCollection> m_page;
    QAPIProgressPanel *m_panel;
    QTimer *tmrQAPISearch;
    QTimer *tmrQAPIForceStop;
    std::unique_ptr<TQAPISearchThread> FQAPISearchThread;
    QPointer<TfrmKalvorDlgDownload> FfrmKalvorDlgDownload;
    TfrmKalvorImportDataFromWeb *m_results = nullptr;
    CatalogRequestRunner *m_runner;
    CatalogRequestRunner::ClientFactory m_clientFactory;
    DefaultValueNotices m_notices;
    bool m_starting = false;
};
