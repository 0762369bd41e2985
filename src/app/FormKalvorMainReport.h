#pragma once

#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportList.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QPrinter;
class ReportPreviewView;
class RibbonBar;

// The report window: a list of report templates, the preview of the chosen
// one over the data it was given, printing and the exports. The report is
// laid out on a worker; the first page shows as soon as it is done and the
// page count grows with the rest.
class TfrmKalvorMainReport : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorMainReport(std::shared_ptr<const ReportData> data, const QStringList &reportFolders,
                         QWidget *parent = nullptr);
    ~TfrmKalvorMainReport() override;

    // Opens an exported file; tests put their own in.
    void setOpener(std::function<void(const QString &)> opener) { m_opener = std::move(opener); }
    // Chooses the file and options of an export; tests answer without a dialog.
    struct ExportChoice
    {
        bool accepted = false;
        ReportExportOptions options;
        bool openAfter = false;
    };
    void setExportChooser(std::function<ExportChoice(ReportExportFormat)> chooser) { m_chooser = std::move(chooser); }

    QComboBox *reportBox() const { return m_reports; }
    ReportPreviewView *preview() const { return m_preview; }
    QAction *action(const QString &name) const;
    const QVector<ReportListEntry> &reportList() const { return m_list; }
    std::shared_ptr<const ReportEngine> engine() const { return m_engine; }
    bool isPreparing() const { return m_worker.joinable() && !m_engine->isFinished() && !m_engine->wasStopped(); }
    // Waits until the report is laid out whole (or stopped).
    void waitPrepared();

    void Preview();
    void Cancel();
    bool Export(ReportExportFormat format);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRibbon();
    void fillList();
    void stopWorker();
    void pagesGrew();
    void updatePageBox();
    void print(bool withDialog);
    ExportChoice chooseExport(ReportExportFormat format);
    QAction *makeAction(const QString &name, const QString &caption, const QString &icon,
                        const QKeySequence &shortcut = {});

    std::shared_ptr<const ReportData> m_data;
    QStringList m_folders;
    QVector<ReportListEntry> m_list;
    RibbonBar *m_ribbon = nullptr;
    QComboBox *m_reports = nullptr;
    ReportPreviewView *m_preview = nullptr;
    ReportPreviewView *m_thumbnails = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLabel *m_status = nullptr;
    QDialog *m_stopDialog = nullptr;
    QLabel *m_stopLabel = nullptr;
    std::shared_ptr<ReportEngine> m_engine;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::thread m_worker;
    bool m_opened = false;
    bool m_firstPageShown = false;
    std::function<void(const QString &)> m_opener;
    std::function<ExportChoice(ReportExportFormat)> m_chooser;
};

class CachedDataSet;

// "Print Preview" of the Collection page: the window over the records the
// page holds now, in its order, modal, 35 pixels narrower and lower than
// the main window.
void ShowCollectionPrintPreview(QWidget *mainWindow, const CachedDataSet &records);
