/*
 * A print-preview dialog that lists report templates from the given folders, loads the chosen one
 * into a ReportEngine over shared report data and prepares its pages on a worker thread. Two
 * ReportPreviewView widgets, the page view and a thumbnail strip, show the pages while they grow.
 * A 150 ms timer calls pagesGrew, which joins the worker once preparation is over, refreshes both
 * views, shows the first page once and keeps the page box and the stop box in line. Preview stops
 * and joins any earlier worker before it replaces the engine, and print and Export wait for the
 * whole preparation first. ShowCollectionPrintPreview copies a data set's rows into memory report
 * data and runs the dialog modally over the main window.
 */
#include "app/FormKalvorMainReport.h"

#include "app/KalvorIcons.h"
#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "db/ShippedFiles.h"
#include "platform/data/CachedDataSet.h"
#include "platform/report/ReportPreviewView.h"
#include "platform/report/ReportPrinting.h"
#include "platform/widgets/RibbonBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Shown in the empty preview; Preview puts it back whenever no valid list entry is selected, in
// place of an earlier template error text.
const QString EmptyText = QStringLiteral("Choose the report and click Preview");
// The user settings section where print keeps the printer name and the copy count between runs.
const QString PrintSection = QStringLiteral("Report");
} // namespace

// The data is shared with every engine that Preview makes; the folders are only read by fillList,
// which runs on the first show.
TfrmKalvorMainReport::TfrmKalvorMainReport(std::shared_ptr<const ReportData> data, const QStringList &reportFolders,
                                           QWidget *parent)
    : QDialog(parent), m_data(std::move(data)), m_folders(reportFolders)
{
    setObjectName(QStringLiteral("frmKalvorMainReport"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Export opens the first exported file through m_opener, and skips that step when m_opener is
    // empty.
    m_opener = [](const QString &file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ribbon = new RibbonBar(this);
    m_ribbon->applicationButton()->hide(); // the window has no backstage
    layout->addWidget(m_ribbon);
    auto *splitter = new QSplitter(this);
    m_thumbnails = new ReportPreviewView(splitter);
    m_thumbnails->setObjectName(QStringLiteral("ReportThumbnails"));
    // A quarter zoom for the thumbnail strip, which stays hidden until the Thumbnails action is
    // checked.
    m_thumbnails->setZoom(0.25);
    m_thumbnails->setMinimumWidth(90);
    m_thumbnails->hide();
    m_preview = new ReportPreviewView(splitter);
    m_preview->setEmptyText(EmptyText);
    splitter->addWidget(m_thumbnails);
    splitter->addWidget(m_preview);
    // Only the preview stretches when the dialog is resized; the thumbnail strip keeps its width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 800});
    layout->addWidget(splitter, 1);
    m_status = new QLabel(this);
    m_status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_status);

    buildRibbon();
    // Keeps the page box in step with page changes from scrolling, the navigation actions or a
    // thumbnail click.
    connect(m_preview, &ReportPreviewView::currentPageChanged, this, [this] { updatePageBox(); });
    // Clicking a thumbnail moves the main preview to that page.
    connect(m_thumbnails, &ReportPreviewView::pageClicked, m_preview, &ReportPreviewView::setCurrentPage);

    // The stop box of a long preparation: its button stops the worker, the
    // pages done so far stay.
    m_stopDialog = new QDialog(this);
    m_stopDialog->setWindowTitle(QStringLiteral("Preparing the report"));
    auto *stopLayout = new QVBoxLayout(m_stopDialog);
    m_stopLabel = new QLabel(m_stopDialog);
    stopLayout->addWidget(m_stopLabel);
    auto *stopButton = new QPushButton(QStringLiteral("Cancel"), m_stopDialog);
    stopButton->setObjectName(QStringLiteral("btnCancel"));
    stopLayout->addWidget(stopButton, 0, Qt::AlignHCenter);
    // Cancel only sets the stop flag; the box is hidden by pagesGrew once the preparation is no
    // longer running.
    connect(stopButton, &QPushButton::clicked, this, &TfrmKalvorMainReport::Cancel);

    // Follows the worker: the page count grows, the box goes at the end.
    auto *poll = new QTimer(this);
    // The timer runs for the dialog's whole life; pagesGrew returns at once while there is no
    // engine.
    poll->setInterval(150);
    connect(poll, &QTimer::timeout, this, &TfrmKalvorMainReport::pagesGrew);
    poll->start();

    // An application-wide filter, so mouse moves over any child widget reach eventFilter; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

TfrmKalvorMainReport::~TfrmKalvorMainReport()
{
    qApp->removeEventFilter(this);
    // A std::thread that is still joinable when destroyed ends the program, so the worker is told
    // to stop and joined here.
    stopWorker();
}

QAction *TfrmKalvorMainReport::makeAction(const QString &name, const QString &caption, const QString &icon,
                                          const QKeySequence &shortcut)
{
    // Adding the action to the dialog makes its shortcut work while the dialog has focus; action()
    // finds it again by object name.
    auto *a = new QAction(KalvorIcon(icon), caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    addAction(a);
    return a;
}

QAction *TfrmKalvorMainReport::action(const QString &name) const
{
    // findChild searches recursively, so the zoom menu's actions, whose parent is the menu, are
    // found too; an unknown name gives null.
    return findChild<QAction *>(name);
}

void TfrmKalvorMainReport::buildRibbon()
{
    RibbonTab *tab = m_ribbon->addTab(QStringLiteral("&Print Preview"));

    RibbonGroup *report = tab->addGroup(QStringLiteral("Report"));
    auto *chooser = new QWidget(this);
    auto *chooserLayout = new QVBoxLayout(chooser);
    chooserLayout->setContentsMargins(2, 2, 2, 2);
    chooserLayout->addWidget(new QLabel(QStringLiteral("Choose the report"), chooser));
    m_reports = new QComboBox(chooser);
    m_reports->setObjectName(QStringLiteral("cbReports"));
    m_reports->setMinimumWidth(220);
    chooserLayout->addWidget(m_reports);
    report->addWidget(chooser);
    QAction *preview = makeAction(QStringLiteral("acnPreview"), QStringLiteral("Preview"), QStringLiteral("report"));
    connect(preview, &QAction::triggered, this, &TfrmKalvorMainReport::Preview);
    report->addLargeButton(preview);
    // activated comes only from a user choice, not from setCurrentIndex in fillList; the preview
    // is queued instead of being run inside the combo box's signal.
    connect(m_reports, &QComboBox::activated, this, [this] { QTimer::singleShot(10, this, &TfrmKalvorMainReport::Preview); });

    RibbonGroup *printing = tab->addGroup(QStringLiteral("Print"));
    QAction *print = makeAction(QStringLiteral("acnPrint"), QStringLiteral("Print"), QStringLiteral("print"));
    // Without the dialog the stored printer is used as it is; print(true) asks first and stores
    // what was chosen.
    connect(print, &QAction::triggered, this, [this] { this->print(false); });
    QAction *printDialog = makeAction(QStringLiteral("acnPrintDialog"), QStringLiteral("Print Dialog"), QStringLiteral("print"));
    connect(printDialog, &QAction::triggered, this, [this] { this->print(true); });
    printing->addLargeButton(print);
    printing->addLargeButton(printDialog);

    auto *exportAll = new QAction(KalvorIcon(QStringLiteral("export")), QStringLiteral("Export"), this);
    exportAll->setObjectName(QStringLiteral("acnExport"));
    auto *menu = new QMenu(this);
    for (const ReportExportFormatInfo &info : ReportExportFormats()) {
        // A separator goes before the Bmp entry, splitting the menu at that format in the order
        // ReportExportFormats gives.
        if (info.format == ReportExportFormat::Bmp)
            menu->addSeparator();
        QAction *a = makeAction(QLatin1String(info.action), QLatin1String(info.caption), QStringLiteral("export"));
        // A copy for each lambda, so every menu entry exports its own format.
        const ReportExportFormat format = info.format;
        connect(a, &QAction::triggered, this, [this, format] { Export(format); });
        menu->addAction(a);
    }
    exportAll->setMenu(menu);
    // The Export button has no triggered handler of its own; its formats are reached through the
    // menu.
    tab->addGroup(QStringLiteral("Export"))->addLargeButton(exportAll);

    RibbonGroup *navigation = tab->addGroup(QStringLiteral("Navigation"));
    QAction *thumbnails = makeAction(QStringLiteral("acnThumbnails"), QStringLiteral("Thumbnails"), QStringLiteral("view-detail"));
    thumbnails->setCheckable(true);
    connect(thumbnails, &QAction::toggled, m_thumbnails, &QWidget::setVisible);
    navigation->addLargeButton(thumbnails);
    QAction *first = makeAction(QStringLiteral("acnFirstPage"), QStringLiteral("First Page"), QStringLiteral("first"));
    QAction *previous = makeAction(QStringLiteral("acnPreviousPage"), QStringLiteral("Previous Page"), QStringLiteral("previous"));
    QAction *next = makeAction(QStringLiteral("acnNextPage"), QStringLiteral("Next Page"), QStringLiteral("next"));
    QAction *last = makeAction(QStringLiteral("acnLastPage"), QStringLiteral("Last Page"), QStringLiteral("last"));
    connect(first, &QAction::triggered, this, [this] { m_preview->setCurrentPage(0); });
    // Previous and Next step by one from the current page; First and Last use 0 and pageCount
    // minus one.
    connect(previous, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->pageCount() - 1); });
    navigation->addSmallColumn({first, previous});
    navigation->addSmallColumn({next, last});
    auto *pages = new QWidget(this);
    auto *pagesLayout = new QHBoxLayout(pages);
    pagesLayout->setContentsMargins(2, 2, 2, 2);
    pagesLayout->addWidget(new QLabel(QStringLiteral("Page:"), pages));
    m_pageBox = new QSpinBox(pages);
    m_pageBox->setObjectName(QStringLiteral("edPage"));
    // 0 to 0 while there are no pages; updatePageBox sets 1 to the count later.
    m_pageBox->setRange(0, 0);
    // With tracking off, valueChanged comes only when the value is committed, so typing 12 does
    // not jump to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    pagesLayout->addWidget(m_pageBox);
    pagesLayout->addWidget(new QLabel(QStringLiteral("of"), pages));
    m_pageCount = new QLabel(QStringLiteral("0"), pages);
    m_pageCount->setObjectName(QStringLiteral("labPageCount"));
    pagesLayout->addWidget(m_pageCount);
    pagesLayout->addWidget(new QLabel(QStringLiteral("Pages"), pages));
    navigation->addWidget(pages);
    // The box counts from 1 and the preview from 0: entering 3 calls setCurrentPage(2); 0, the
    // empty value, is ignored, and the page already shown is not set again.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page >= 1 && page - 1 != m_preview->currentPage())
            m_preview->setCurrentPage(page - 1);
    });

    RibbonGroup *zoom = tab->addGroup(QStringLiteral("Zoom"));
    QAction *width = makeAction(QStringLiteral("acnPageWidth"), QStringLiteral("Page Width"), QStringLiteral("zoom"));
    QAction *whole = makeAction(QStringLiteral("acnWholePage"), QStringLiteral("Whole Page"), QStringLiteral("zoom"));
    QAction *hundred = makeAction(QStringLiteral("acn100Percent"), QStringLiteral("100 Percent"), QStringLiteral("zoom"));
    QAction *in = makeAction(QStringLiteral("acnZoomIn"), QStringLiteral("Zoom In"), QStringLiteral("zoom-in"),
                             QKeySequence::ZoomIn);
    QAction *out = makeAction(QStringLiteral("acnZoomOut"), QStringLiteral("Zoom Out"), QStringLiteral("zoom-out"),
                              QKeySequence::ZoomOut);
    connect(width, &QAction::triggered, m_preview, &ReportPreviewView::fitPageWidth);
    connect(whole, &QAction::triggered, m_preview, &ReportPreviewView::fitWholePage);
    connect(hundred, &QAction::triggered, this, [this] { m_preview->setZoom(1); });
    connect(in, &QAction::triggered, m_preview, &ReportPreviewView::zoomIn);
    connect(out, &QAction::triggered, m_preview, &ReportPreviewView::zoomOut);
    auto *zoomMenuAction = new QAction(KalvorIcon(QStringLiteral("zoom")), QStringLiteral("Zoom"), this);
    zoomMenuAction->setObjectName(QStringLiteral("acnZoom"));
    auto *zoomMenu = new QMenu(this);
    // Each entry sets a fixed factor, so 150 gives setZoom(1.5) and 25 gives 0.25.
    for (int percent : {500, 200, 150, 100, 75, 50, 25}) {
        QAction *a = zoomMenu->addAction(QStringLiteral("%1%").arg(percent));
        a->setObjectName(QStringLiteral("acnZoom%1").arg(percent));
        connect(a, &QAction::triggered, this, [this, percent] { m_preview->setZoom(percent / 100.0); });
    }
    zoomMenuAction->setMenu(zoomMenu);
    zoom->addLargeButton(width);
    zoom->addSmallColumn({whole, hundred, zoomMenuAction});
    zoom->addSmallColumn({in, out});

    QAction *close = makeAction(QStringLiteral("acnClose"), QStringLiteral("Close Print Preview"), QStringLiteral("exit"));
    // reject closes the dialog, which ends the exec in ShowCollectionPrintPreview.
    connect(close, &QAction::triggered, this, &QDialog::reject);
    tab->addGroup(QStringLiteral("Close"))->addLargeButton(close);
}

// Each combo item carries its entry's file path as data; with an empty list the index stays -1, so
// Preview shows EmptyText.
void TfrmKalvorMainReport::fillList()
{
    m_list = ReadReportList(m_folders);
    m_reports->clear();
    for (const ReportListEntry &entry : std::as_const(m_list))
        m_reports->addItem(entry.name, entry.filePath);
    if (!m_list.isEmpty())
        m_reports->setCurrentIndex(0);
}

void TfrmKalvorMainReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    // Only the first show fills the list and starts a preview; later shows keep the report that is
    // there.
    m_opened = true;
    // One moment after the window shows, so that it is painted first.
    QTimer::singleShot(0, this, [this] {
        fillList();
        Preview();
    });
}

// The join blocks until prepare returns, so how quickly this ends rests on how often prepare reads
// the flag.
void TfrmKalvorMainReport::stopWorker()
{
    if (m_stop)
        *m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void TfrmKalvorMainReport::Preview()
{
    // The old worker is stopped and joined before the engine is reset, and both views drop the old
    // engine before a new one is made.
    stopWorker();
    m_engine.reset();
    m_preview->setEngine(nullptr);
    m_thumbnails->setEngine(nullptr);
    m_firstPageShown = false;
    m_status->clear();
    const int index = m_reports->currentIndex();
    // Covers an empty list and a combo box with nothing selected.
    if (index < 0 || index >= m_list.size()) {
        m_preview->setEmptyText(EmptyText);
        updatePageBox();
        return;
    }
    ReportTemplateError error;
    auto layout = LoadReportTemplate(m_list[index].filePath, &error);
    if (!layout) {
        // A template that cannot be read says why where the pages would be.
        m_preview->setEmptyText(QStringLiteral("The report cannot be shown.\n\n") + error.message());
        updatePageBox();
        return;
    }
    m_engine = std::make_shared<ReportEngine>(layout, m_data);
    // A new flag for each run, so a Cancel that reaches the old flag leaves the new preparation
    // alone.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_preview->setEngine(m_engine);
    m_thumbnails->setEngine(m_engine);
    m_preview->fitPageWidth();
    // The worker holds its own copies of the engine and the flag pointers.
    m_worker = std::thread([engine = m_engine, stop = m_stop] { engine->prepare(stop.get()); });
    // The stop box only for a preparation that takes a while.
    QTimer::singleShot(400, this, [this, engine = std::weak_ptr<ReportEngine>(m_engine)] {
        if (engine.lock() == m_engine && isPreparing())
            m_stopDialog->show();
    });
    // One update at once, so the views do not wait for the first timer tick.
    pagesGrew();
}

void TfrmKalvorMainReport::Cancel()
{
    // No join here: the next timer tick joins the worker and hides the box.
    if (m_stop)
        *m_stop = true;
}

// Blocks the window until preparation ends, then one pagesGrew so the views and the page box show
// the final page count; print and Export use this to work on every page.
void TfrmKalvorMainReport::waitPrepared()
{
    if (m_worker.joinable())
        m_worker.join();
    pagesGrew();
}

void TfrmKalvorMainReport::pagesGrew()
{
    if (!m_engine)
        return;
    // Read once, so the join and the hiding of the box below act on the same answer.
    const bool preparing = isPreparing();
    // Joining only after preparation has ended keeps the timer tick from blocking.
    if (!preparing && m_worker.joinable())
        m_worker.join();
    m_preview->pagesChanged();
    m_thumbnails->pagesChanged();
    // Once per Preview: if one tick sees 0 pages and the next sees 3, the preview fits the width
    // and goes to page 0; later growth leaves the user's page alone.
    if (!m_firstPageShown && m_engine->pageCount() > 0) {
        m_firstPageShown = true;
        m_preview->fitPageWidth();
        m_preview->setCurrentPage(0);
    }
    m_stopLabel->setText(QStringLiteral("Pages prepared: %1").arg(m_engine->pageCount()));
    if (!preparing && m_stopDialog->isVisible())
        m_stopDialog->hide();
    // The text stays until the next Preview clears the status line.
    if (m_engine->wasStopped())
        m_status->setText(QStringLiteral("Stopped: the report shows the pages prepared so far."));
    updatePageBox();
}

void TfrmKalvorMainReport::updatePageBox()
{
    const int count = m_preview->pageCount();
    // The blocker keeps setRange and setValue from emitting valueChanged, which would move the
    // preview.
    const QSignalBlocker block(m_pageBox);
    // With 12 pages and current page 4, the range is 1 to 12 and the value 5; with no pages, range
    // 0 to 0 and value 0.
    m_pageBox->setRange(count > 0 ? 1 : 0, count);
    m_pageBox->setValue(count > 0 ? m_preview->currentPage() + 1 : 0);
    m_pageCount->setText(QString::number(count));
}

bool TfrmKalvorMainReport::eventFilter(QObject *watched, QEvent *event)
{
    // The preview takes the keys while the mouse is over the window, so the
    // wheel and the page keys work without a click first; not while the
    // report list is dropped down.
    if (event->type() == QEvent::MouseMove && isActiveWindow() && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget *>(watched)) && !m_reports->view()->isVisible()
        && !m_pageBox->hasFocus() && QApplication::activePopupWidget() == nullptr)
        m_preview->setFocus();
    // The base filter's answer is returned, so the mouse move still reaches its widget.
    return QDialog::eventFilter(watched, event);
}

void TfrmKalvorMainReport::print(bool withDialog)
{
    if (!m_engine)
        return;
    // Waits first, so every page of the report is printed.
    waitPrepared();
    IniFile ini(Settings().FIniGeneralUserSettings);
    ini.load();
    QPrinter printer(QPrinter::HighResolution);
    const QString stored = ini.value(PrintSection, QStringLiteral("PRINTER_NAME"));
    // The stored printer is used only when a printer of exactly that name exists now; otherwise
    // QPrinter keeps its default.
    if (!stored.isEmpty() && QPrinterInfo::printerInfo(stored).printerName() == stored)
        printer.setPrinterName(stored);
    // At least one copy: a stored 0 or a negative count gives 1.
    printer.setCopyCount(std::max(1, ini.intValue(PrintSection, QStringLiteral("COPIES"), 1)));
    printer.setDocName(m_reports->currentText());
    if (withDialog) {
        QPrintDialog dialog(&printer, this);
        // Limits the dialog's page range to the prepared pages.
        dialog.setMinMax(1, m_engine->pageCount());
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Only an accepted dialog stores the printer and the copy count.
        ini.setValue(PrintSection, QStringLiteral("PRINTER_NAME"), printer.printerName());
        ini.setInt(PrintSection, QStringLiteral("COPIES"), printer.copyCount());
        ini.save();
    } else if (printer.printerName().isEmpty() && printer.outputFileName().isEmpty()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("No printer is set up. Use \"Print Dialog\" to choose one."));
        return;
    }
    // QPrinter counts pages from 1 and gives 0 when no range was chosen; pages 2 to 5 become 1 and
    // 4, and no range gives 0 and -1.
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = PrintReport(*m_engine, printer, from, to, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        QMessageBox::warning(this, windowTitle(), error);
}

TfrmKalvorMainReport::ExportChoice TfrmKalvorMainReport::chooseExport(ReportExportFormat format)
{
    const ReportExportFormatInfo &info = ReportExportInfo(format);
    ExportChoice choice;
    QDialog dialog(this);
    // The format's caption with any "..." removed.
    dialog.setWindowTitle(QString::fromLatin1(info.caption).remove(QStringLiteral("...")));
    auto *form = new QFormLayout(&dialog);
    auto *fileRow = new QHBoxLayout;
    auto *file = new QLineEdit(&dialog);
    file->setObjectName(QStringLiteral("edFile"));
    file->setMinimumWidth(320);
    // The default file is the export folder, or the home folder when none is set, named after the
    // report with the format's extension.
    const QString folder = Settings().FUserExportsPath.isEmpty() ? QDir::homePath() : Settings().FUserExportsPath;
    file->setText(QDir(folder).filePath(m_reports->currentText() + QLatin1Char('.') + QLatin1String(info.extension)));
    auto *browse = new QToolButton(&dialog);
    browse->setText(QStringLiteral("..."));
    // Capturing by reference holds because dialog, file and info all live until exec returns.
    connect(browse, &QToolButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getSaveFileName(&dialog, dialog.windowTitle(), file->text(), QLatin1String(info.filter));
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("File:"), fileRow);
    auto *all = new QRadioButton(QStringLiteral("All pages"), &dialog);
    all->setChecked(true);
    auto *some = new QRadioButton(QStringLiteral("Pages:"), &dialog);
    auto *from = new QSpinBox(&dialog);
    auto *to = new QSpinBox(&dialog);
    // At least 1, so the spin boxes keep a valid range even with no pages.
    const int count = std::max(1, m_engine->pageCount());
    from->setRange(1, count);
    to->setRange(1, count);
    to->setValue(count);
    auto *pagesRow = new QHBoxLayout;
    pagesRow->addWidget(some);
    pagesRow->addWidget(from);
    pagesRow->addWidget(new QLabel(QStringLiteral("to"), &dialog));
    pagesRow->addWidget(to);
    form->addRow(all);
    form->addRow(pagesRow);
    QSpinBox *dpi = nullptr;
    QCheckBox *open = new QCheckBox(QStringLiteral("Open after export"), &dialog);
    // Opening afterwards starts off for Csv, Dbf and painted formats; Pdf is turned back on below.
    open->setChecked(format != ReportExportFormat::Csv && format != ReportExportFormat::Dbf && !info.painted);
    // A resolution row only for painted formats other than Pdf: 36 to 600 dpi, 96 at the start.
    if (info.painted && format != ReportExportFormat::Pdf) {
        dpi = new QSpinBox(&dialog);
        dpi->setRange(36, 600);
        dpi->setValue(96);
        dpi->setSuffix(QStringLiteral(" dpi"));
        form->addRow(QStringLiteral("Resolution:"), dpi);
    }
    if (format == ReportExportFormat::Pdf)
        open->setChecked(true);
    form->addRow(open);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // On cancel or a blank file name the choice goes back before accepted is set true.
    if (dialog.exec() != QDialog::Accepted || file->text().trimmed().isEmpty())
        return choice;
    choice.accepted = true;
    choice.options.file = file->text().trimmed();
    if (some->isChecked()) {
        choice.options.firstPage = from->value() - 1;
        // 0-based, and the larger value is taken as the end: from 5 to 3 gives first 4 and last 4,
        // only page 5.
        choice.options.lastPage = std::max(from->value(), to->value()) - 1;
    }
    if (dpi)
        choice.options.imageDpi = dpi->value();
    choice.openAfter = open->isChecked();
    return choice;
}

bool TfrmKalvorMainReport::Export(ReportExportFormat format)
{
    if (!m_engine)
        return false;
    waitPrepared();
    // m_chooser, when set, takes the place of the export dialog.
    const ExportChoice choice = m_chooser ? m_chooser(format) : chooseExport(format);
    if (!choice.accepted)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReportExportOutcome outcome = ExportReport(*m_engine, format, choice.options);
    QApplication::restoreOverrideCursor();
    if (!outcome.result.ok) {
        // An export that was stopped ends without a message.
        if (!outcome.result.stopped)
            QMessageBox::warning(this, windowTitle(), outcome.result.error + QStringLiteral("\n\nAn earlier file of that name was left as it was."));
        return false;
    }
    // Only the first file is opened when the export writes several.
    if (choice.openAfter && !outcome.files.isEmpty() && m_opener)
        m_opener(outcome.files.first());
    m_preview->fitPageWidth();
    return true;
}

void ShowCollectionPrintPreview(QWidget *mainWindow, const CachedDataSet &records)
{
    auto data = std::make_shared<MemoryReportData>();
    const QVector<DataField> &fields = records.fields();
    // Each row becomes one master row, its values keyed by field name.
    for (int row = 0; row < records.rowCount(); ++row) {
        MemoryReportData::Row values;
        for (int f = 0; f < fields.size(); ++f)
            values.insert(fields[f].name, records.value(row, f));
        data->addMasterRow(values);
    }
    const TSettings &settings = Settings();
    // A fixed row named frDBCustomFieldsNames carries the user's names for the three custom
    // fields.
    data->setFixedRow(QStringLiteral("frDBCustomFieldsNames"), {{QStringLiteral("CUSTOM1"), settings.FRenameCustom1},
                                                                {QStringLiteral("CUSTOM2"), settings.FRenameCustom2},
                                                                {QStringLiteral("CUSTOM3"), settings.FRenameCustom3}});
    // The shipped Reports folder comes first and the user's reports folder second in what
    // ReadReportList reads.
    TfrmKalvorMainReport window(data, {QDir(ResourceFolder()).filePath(QStringLiteral("Reports")), settings.FUserReporsPath},
                                mainWindow);
    // 35 pixels smaller than the main window and moved 17 in from its corner, so it sits inside
    // it.
    window.resize(mainWindow->size() - QSize(35, 35));
    window.move(mainWindow->geometry().topLeft() + QPoint(17, 17));
    // Modal; when exec returns the window is destroyed and its destructor stops and joins the
    // worker.
    window.exec();
}
