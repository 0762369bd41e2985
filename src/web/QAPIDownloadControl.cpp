/*
 * Runs a background catalogue download from the main window. AddWebSearch checks connectivity and
 * a client message on a runner thread, then opens the parameters dialog. StartQAPISearch launches
 * a TQAPISearchThread whose stored packets are appended to DMKalvorTemp. A 200 ms timer copies the
 * worker's snapshot into the download dialog, or, while that is hidden, into a progress panel on
 * the main window. When the worker finishes, the poll offers a resume after an error or opens the
 * results form, whose importer writes chosen rows to the collection and reports through
 * ImportSelected.
 */
#include "web/QAPIDownloadControl.h"

#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "common/QorFunctions.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "lists/DataModuleKalvorList.h"
#include "web/FormKalvorImportDataFromWeb.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

// --- TfrmKalvorDlgDownload -------------------------------------------------------

TfrmKalvorDlgDownload::TfrmKalvorDlgDownload(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags give a title bar without the usual close buttons, so only Hide and Stop
    // Downloading leave the dialog.
    setObjectName(QStringLiteral("frmKalvorDlgDownload"));
    setWindowTitle(QStringLiteral("Downloading Information"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    labBusy = new QLabel(this);
    labBusy->setFixedWidth(24);
    top->addWidget(labBusy);
    top->addWidget(new QLabel(QStringLiteral("Please wait while banknote data is being downloaded..."), this), 1);
    layout->addLayout(top);
    labBanknoteName = new QLabel(this);
    labBanknoteName->setTextFormat(Qt::PlainText);
    QFont bold = labBanknoteName->font();
    bold.setBold(true);
    labBanknoteName->setFont(bold);
    labRemainingTime = new QLabel(this);
    labProgress = new QLabel(this);
    // These labels stay hidden until the first poll that finds the dialog visible.
    for (QLabel *label : {labBanknoteName, labRemainingTime, labProgress}) {
        label->hide();
        layout->addWidget(label);
    }
    auto *pictures = new QHBoxLayout;
    imgFront = new QLabel(this);
    imgBack = new QLabel(this);
    for (QLabel *picture : {imgFront, imgBack}) {
        picture->setFixedSize(240, 130);
        picture->setAlignment(Qt::AlignCenter);
        picture->setFrameShape(QFrame::StyledPanel);
        pictures->addWidget(picture);
    }
    layout->addLayout(pictures);
    progressBar = new QProgressBar(this);
    progressBar->setTextVisible(false);
    layout->addWidget(progressBar);
    auto *buttons = new QHBoxLayout;
    auto *colnect = new QLabel(QStringLiteral("<a href=\"https://colnect.com/\">Colnect</a>"), this);
    colnect->setOpenExternalLinks(true);
    buttons->addWidget(colnect);
    buttons->addStretch(1);
    btnHide = new QPushButton(QStringLiteral("Hide"), this);
    btnStop = new QPushButton(QStringLiteral("Stop Downloading"), this);
    buttons->addWidget(btnHide);
    buttons->addWidget(btnStop);
    layout->addLayout(buttons);
}

void TfrmKalvorDlgDownload::showPictures(const QImage &front, const QImage &back)
{
    const auto fit = [](QLabel *label, const QImage &image) {
        // A null image clears the picture. Otherwise the image is fitted, aspect kept, into the
        // label size minus 4 pixels: a 240×130 label holds at most 236×126.
        label->setPixmap(image.isNull() ? QPixmap()
                                        : QPixmap::fromImage(image.scaled(label->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation)));
    };
    fit(imgFront, front);
    fit(imgBack, back);
}

void TfrmKalvorDlgDownload::keyPressEvent(QKeyEvent *event)
{
    // Ignoring Escape keeps QDialog from rejecting the dialog by key.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- QAPIProgressPanel -----------------------------------------------------------

QAPIProgressPanel::QAPIProgressPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("panQAPIProgress"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    labDownloading = new QLabel(QStringLiteral("Downloading:"), this);
    labDownloading->setTextFormat(Qt::PlainText);
    QAPISearchProgressBar = new QProgressBar(this);
    // The bar shows no text until the poll sets the progress caption as its format.
    QAPISearchProgressBar->setFormat(QString());
    QAPISearchProgressBar->setMinimumWidth(260);
    labRemainingTime = new QLabel(this);
    btnQAPISearchShow = new QPushButton(QStringLiteral("Show Progress"), this);
    btnResume = new QPushButton(QStringLiteral("Resume"), this);
    // Resume is shown only after a download ended with an error.
    btnResume->hide();
    layout->addWidget(labDownloading);
    layout->addWidget(QAPISearchProgressBar);
    layout->addWidget(labRemainingTime);
    layout->addStretch(1);
    layout->addWidget(btnResume);
    layout->addWidget(btnQAPISearchShow);
    labDownloading->installEventFilter(this);
    labRemainingTime->installEventFilter(this);
    hide();
}

void QAPIProgressPanel::paintColours(const QColor &top, const QColor &bottom)
{
    // In object mode, 0 to 1 spans the panel's own height, so the gradient fills it top to bottom
    // at any size.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush(gradient));
    // Black text stays readable on the yellow, green and red fills.
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void QAPIProgressPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

bool QAPIProgressPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// --- QAPIDownloadControl -----------------------------------------------------------

QAPIDownloadControl::QAPIDownloadControl(TDMKalvor &dm, DatabaseUi &ui, QWidget *mainWindow)
    : QObject(mainWindow)
    , m_dm(dm)
    , m_ui(ui)
    , m_main(mainWindow)
{
    m_panel = new QAPIProgressPanel(mainWindow);
    tmrQAPISearch = new QTimer(this);
    // Polls every 200 ms while a worker runs.
    tmrQAPISearch->setInterval(200);
    connect(tmrQAPISearch, &QTimer::timeout, this, &QAPIDownloadControl::poll);
    tmrQAPIForceStop = new QTimer(this);
    // The last-resort deadline, five seconds after a stop request.
    tmrQAPIForceStop->setInterval(5000);
    tmrQAPIForceStop->setSingleShot(true);
    connect(tmrQAPIForceStop, &QTimer::timeout, this, [this] {
        tmrQAPIForceStop->stop();
        if (FfrmKalvorDlgDownload && FQAPISearchThread) {
            // The worker's request is cancelled; the poll goes on at once.
            FQAPISearchThread->forceStop();
            // Setting the flag makes the next poll take the finished path.
            FQAPISearchThread->FFinished.store(true);
        }
    });
    connect(m_panel->btnQAPISearchShow, &QPushButton::clicked, this, &QAPIDownloadControl::panelShow);
    connect(m_panel, &QAPIProgressPanel::doubleClicked, this, &QAPIDownloadControl::panelShow);
    connect(m_panel->btnResume, &QPushButton::clicked, this, [this] {
        m_panel->hide();
        m_panel->btnResume->hide();
        // Resume opens a fresh dialog and restarts from the saved place with the earlier results
        // kept.
        createDownloadDialog();
        StartQAPISearch(true);
    });
    // The factory is looked up at each client creation, so one set after construction is still
    // used.
    m_runner = new CatalogRequestRunner([this] { return clientFactory()(); }, this);
    execResults = [](TfrmKalvorImportDataFromWeb &form) { return form.exec(); };
    execParams = [](TfrmKalvorImportDataFromWebParams &dialog) { return dialog.exec() == QDialog::Accepted; };
}

QAPIDownloadControl::~QAPIDownloadControl()
{
    // Stops the timers and waits for the worker, so no worker outlives this object.
    EndForClose();
}

CatalogRequestRunner::ClientFactory QAPIDownloadControl::clientFactory() const
{
    // An injected factory wins. The default client gets a 10 s connect timeout and a 60 s total
    // timeout.
    if (m_clientFactory)
        return m_clientFactory;
    return [] {
        auto client = std::make_unique<CatalogClient>();
        client->setConnectTimeout(10s);
        client->setTotalTimeout(60s);
        return client;
    };
}

bool QAPIDownloadControl::Downloading() const
{
    // The panel stays visible after a download ends (as "Open Search Result"), so that state also
    // counts as downloading.
    return FfrmKalvorDlgDownload || m_panel->isVisible();
}

void QAPIDownloadControl::EndForClose()
{
    // The timers stop first, so no poll or deadline touches the worker while it is being stopped
    // and freed.
    tmrQAPISearch->stop();
    tmrQAPIForceStop->stop();
    if (FQAPISearchThread) {
        FQAPISearchThread->forceStop();
        FQAPISearchThread->wait();
        FQAPISearchThread.reset();
    }
}

void QAPIDownloadControl::AddWebSearch()
{
    // Ignores repeat calls while the connection check is still running.
    if (m_starting)
        return;
    if (Downloading()) {
        // A second search is never started. The progress is brought back instead, or the results
        // if there is no dialog.
        if (!FfrmKalvorDlgDownload || !FfrmKalvorDlgDownload->isVisible())
            panelShow();
        return;
    }
    if (!m_dm.isConnected())
        return;
    // The connection check and the maker's message run off the window's
    // thread; the search dialog opens when they answered.
    m_starting = true;
    // first holds whether the server was reachable; second holds the client message decision.
    auto state = std::make_shared<std::pair<bool, ClientMessageDecision>>();
    m_runner->run(
        [state](CatalogClient &) {
            state->first = IsInternetConnection();
            if (!state->first)
                return;
            QString message;
            // The callback keeps the last text it was given.
            state->second.canProceed = MessageForClient([&message](const QString &text) { message = text; });
            state->second.message = message;
        },
        [this, state](const QString &error) {
            // Cleared before any return, so every outcome allows a new start.
            m_starting = false;
            if (!error.isEmpty()) {
                m_ui.showMessage(DatabaseUi::MessageKind::Error, error);
                return;
            }
            if (!state->first) {
                const auto answer = QMessageBox::warning(m_main, QApplication::applicationDisplayName(),
                                                         QStringLiteral("Server unavailable. Please check your internet connection."),
                                                         QMessageBox::Ok | QMessageBox::Retry);
                if (answer == QMessageBox::Retry)
                    QTimer::singleShot(0, this, &QAPIDownloadControl::AddWebSearch);
                return;
            }
            if (!state->second.message.isEmpty())
                m_ui.showMessage(DatabaseUi::MessageKind::Information, state->second.message);
            if (!state->second.canProceed)
                return;
            TfrmKalvorImportDataFromWebParams params(clientFactory(), m_main);
            params.afterCountriesLoaded = refreshLookupLists;
            // Cancelling the parameters dialog ends here with nothing started.
            if (!execParams(params))
                return;
            FQAPICountry = params.FParCountry;
            FQAPIKeywords = params.FParKeywords;
            FQAPIIssuedYears = params.FParIssuedYears;
            FQAPIBanknoteCount = params.FBanknoteCount;
            createDownloadDialog();
            StartQAPISearch(false);
        });
}

void QAPIDownloadControl::createDownloadDialog()
{
    // Only one download dialog exists at a time.
    releaseDownloadDialog();
    auto *dialog = new TfrmKalvorDlgDownload(m_main);
    FfrmKalvorDlgDownload = dialog;
    connect(dialog->btnHide, &QPushButton::clicked, this, [this] {
        if (!FfrmKalvorDlgDownload)
            return;
        FfrmKalvorDlgDownload->hide();
        m_panel->btnQAPISearchShow->setText(QStringLiteral("Show Progress"));
        m_panel->show();
    });
    connect(dialog->btnStop, &QPushButton::clicked, this, [this] {
        // FStop asks the worker to stop on its own. Disabling the button keeps the stop request to
        // one click, and the forced stop cancels the request under way and arms the deadline.
        if (FQAPISearchThread)
            FQAPISearchThread->FStop.store(true);
        if (FfrmKalvorDlgDownload)
            FfrmKalvorDlgDownload->btnStop->setEnabled(false);
        ForceStopQAPIDownload(true);
    });
    dialog->show();
}

void QAPIDownloadControl::releaseDownloadDialog()
{
    if (FfrmKalvorDlgDownload) {
        FfrmKalvorDlgDownload->hide();
        // The pointer is cleared at once, so Downloading and poll see no dialog even before
        // deletion.
        FfrmKalvorDlgDownload->deleteLater();
        FfrmKalvorDlgDownload = nullptr;
    }
}

void QAPIDownloadControl::StartQAPISearch(bool resume)
{
    // A new search discards earlier results; a resume adds to them.
    if (!resume)
        DMKalvorTemp.ClearImportData();
    m_panel->btnQAPISearchShow->setText(QStringLiteral("Show Progress"));
    m_panel->labDownloading->setText(QStringLiteral("Downloading:"));
    m_panel->QAPISearchProgressBar->show();
    m_panel->labRemainingTime->show();
    // Yellow means in progress.
    m_panel->paintColours(QColor(250, 222, 112), QColor(255, 216, 108));
    DMKalvorTemp.FbQAPIResume = resume;
    // What the worker needs of the collection is read here, on the window's
    // thread, before it starts.
    CatalogHeldData held;
    try {
        // If reading fails, the dialog is dropped, the error is reported, and no worker starts.
        held = ReadCatalogHeldData(m_dm);
    } catch (const KalvorError &e) {
        releaseDownloadDialog();
        m_ui.showMessage(DatabaseUi::MessageKind::Error, e.message());
        return;
    }
    // A previous worker is stopped and waited for before it is replaced.
    if (FQAPISearchThread) {
        FQAPISearchThread->forceStop();
        FQAPISearchThread->wait();
    }
    // A resume passes the saved place and the unique numbers already held, so the worker continues
    // where it stopped. A new search passes no place and an empty set.
    FQAPISearchThread = std::make_unique<TQAPISearchThread>(CatalogSearch{FQAPICountry, FQAPIKeywords, FQAPIIssuedYears}, held,
                                                            resume ? &DMKalvorTemp.FQAPIPlace : nullptr,
                                                            resume ? DMKalvorTemp.ResultUniqueNumbers() : QSet<QString>(),
                                                            DMKalvorTemp.FiQAPIDetailsCount);
    FQAPISearchThread->FBanknoteCount = FQAPIBanknoteCount;
    if (m_clientFactory)
        FQAPISearchThread->setClientFactory(m_clientFactory);
    // Packets arrive as posted events, which is why the finishing poll flushes them.
    connect(FQAPISearchThread.get(), &TQAPISearchThread::packetStored, &DMKalvorTemp, &TDMKalvorTemp::AppendPacket);
    FQAPISearchThread->start();
    tmrQAPISearch->start();
}

void QAPIDownloadControl::ForceStopQAPIDownload(bool start)
{
    // While the deadline is armed, further stop requests do nothing; with start false, nothing
    // happens at all.
    if (tmrQAPIForceStop->isActive())
        return;
    // The request under way is cancelled at once, so the worker ends within
    // moments; the timer remains the last resort for the poll.
    if (start && FQAPISearchThread)
        FQAPISearchThread->forceStop();
    if (start)
        tmrQAPIForceStop->start();
}

void QAPIDownloadControl::poll()
{
    TQAPISearchThread *thread = FQAPISearchThread.get();
    // With no worker, polling stops.
    if (!thread) {
        tmrQAPISearch->stop();
        return;
    }
    // The snapshot is taken before the finished check, so the final panel text can use its
    // banknote count.
    const TQAPISearchThread::Snapshot state = thread->snapshot();
    if (thread->FFinished.load()) {
        tmrQAPISearch->stop();
        tmrQAPIForceStop->stop();
        // The rows of the last packets are still on their way to this thread.
        thread->wait();
        // After the wait, no further packets can be emitted. Delivering the posted ones now makes
        // the downloaded count below complete.
        QCoreApplication::sendPostedEvents(&DMKalvorTemp);
        // The place is kept for a later resume.
        DMKalvorTemp.FQAPIPlace = thread->place();
        const bool error = thread->FError.load();
        const int downloaded = DMKalvorTemp.FiQAPIDetailsCount;
        if (FfrmKalvorDlgDownload && FfrmKalvorDlgDownload->isVisible()) {
            // With the dialog visible, an error offers a resume in the same dialog. Otherwise, and
            // after any finish without error, the results open at once.
            if (error && m_ui.confirm(QStringLiteral("Connection to the server has been interrupted. Resume?"))) {
                FfrmKalvorDlgDownload->btnStop->setEnabled(true);
                StartQAPISearch(true);
                return;
            }
            releaseDownloadDialog();
            OpenQAPISearchResults();
            return;
        }
        // With the dialog hidden, the panel becomes the end notice. Its button now opens the
        // results, because panelShow finds no dialog.
        m_panel->show();
        releaseDownloadDialog();
        m_panel->btnQAPISearchShow->setText(QStringLiteral("Open Search Result"));
        m_panel->QAPISearchProgressBar->hide();
        m_panel->labRemainingTime->hide();
        if (error) {
            // Red with Resume after an error; green (below) after success.
            m_panel->paintColours(QColor(255, 119, 119), QColor(255, 81, 81));
            m_panel->btnResume->show();
            m_panel->labDownloading->setText(QStringLiteral("Connection to the server has been interrupted. Downloaded: %1 / %2 records")
                                                 .arg(downloaded)
                                                 .arg(state.banknoteCount));
        } else {
            m_panel->paintColours(QColor(170, 255, 170), QColor(108, 255, 108));
            m_panel->labDownloading->setText(QStringLiteral("Download Finished:  %1 Records Downloaded").arg(downloaded));
        }
        return;
    }
    if (TfrmKalvorDlgDownload *dialog = FfrmKalvorDlgDownload) {
        if (dialog->isVisible()) {
            // The detail labels appear on the first visible poll only.
            if (dialog->FFirstPoll) {
                dialog->FFirstPoll = false;
                dialog->labBanknoteName->show();
                dialog->labRemainingTime->show();
                dialog->labProgress->show();
            }
            dialog->labRemainingTime->setText(state.remainingTimeCaption);
            dialog->labProgress->setText(state.progress);
            // Pictures are rescaled only when the banknote name changes, not on every tick.
            if (dialog->labBanknoteName->text() != state.banknoteName) {
                dialog->labBanknoteName->setText(state.banknoteName);
                dialog->showPictures(state.pictureFront, state.pictureBack);
            }
            // The range is at least 0 to 1, so a packet count of 0 still gives a valid bar.
            dialog->progressBar->setMaximum(std::max(1, state.packetCount));
            dialog->progressBar->setValue(state.packetNoProgress);
            // The frame counter cycles 0 to 11, and frame % 4 picks the glyph, so the symbol turns
            // once every four polls (800 ms).
            dialog->FBusyFrame = (dialog->FBusyFrame + 1) % 12;
            static const char *const frames[] = {"◐", "◓", "◑", "◒"};
            dialog->labBusy->setText(QString::fromUtf8(frames[dialog->FBusyFrame % 4]));
        } else {
            // With the dialog hidden, progress goes to the panel, which is shown if it is not
            // already visible.
            if (!m_panel->isVisible()) {
                m_panel->btnQAPISearchShow->setText(QStringLiteral("Show Progress"));
                m_panel->show();
            }
            m_panel->labRemainingTime->setText(state.remainingTimeCaption);
            m_panel->QAPISearchProgressBar->setFormat(state.progress);
            m_panel->QAPISearchProgressBar->setMaximum(std::max(1, state.packetCount));
            m_panel->QAPISearchProgressBar->setValue(state.packetNoProgress);
        }
    }
}

void QAPIDownloadControl::panelShow()
{
    // The panel gives way to the dialog if one exists; otherwise the results are opened.
    m_panel->hide();
    if (FfrmKalvorDlgDownload) {
        FfrmKalvorDlgDownload->show();
        FfrmKalvorDlgDownload->raise();
    } else {
        OpenQAPISearchResults();
    }
}

TfrmKalvorImportDataFromWeb *QAPIDownloadControl::resultsForm()
{
    // The results form is created once and reused. Its importer works on the chosen rows of the
    // temporary import data.
    if (!m_results) {
        m_results = new TfrmKalvorImportDataFromWeb(DMKalvorTemp, m_main);
        m_results->makeImporter = [this](const QVector<int> &rows, const ImportFieldFlags &flags) {
            return std::make_unique<CatalogImporter>(m_dm, DMKalvorTemp.cdsImportBanknoteData, rows, flags, m_notices);
        };
        m_results->afterImport = [this](const CatalogImporter &importer) {
            ImportSelected(importer.newIds(), importer.notes(), importer.defaultValueMessages());
        };
    }
    return m_results;
}

void QAPIDownloadControl::OpenQAPISearchResults()
{
    m_panel->hide();
    m_panel->btnResume->hide();
    // With no rows there is nothing to show; only the page's quick filter caption is reset.
    if (DMKalvorTemp.cdsImportBanknoteData.rowCount() == 0) {
        if (m_page)
            m_page->SetQuickFilterCaption();
        return;
    }
    // Any remaining worker is stopped before the results can be imported.
    if (FQAPISearchThread) {
        FQAPISearchThread->forceStop();
        FQAPISearchThread->wait();
        FQAPISearchThread.reset();
    }
    // The page knows a bulk insert is under way for as long as the results
    // are up, however they end.
    QPointer<TfrmKalvorCollection> page = m_page;
    if (page)
        page->SetMultiInsert(true);
    const auto done = qScopeGuard([page] {
        if (page)
            page->SetMultiInsert(false);
    });
    TfrmKalvorImportDataFromWeb *form = resultsForm();
    // The form is at least 800×500, otherwise the main window's size less small margins.
    form->resize(std::max(800, m_main->width() - 40), std::max(500, m_main->height() - 15));
    form->PrepareShow();
    execResults(*form);
}

void QAPIDownloadControl::ImportSelected(const QVector<int> &newIds, const QVector<ImportNote> &notes, const QStringList &defaultMessages)
{
    // The items went into the collection: the result set is done with.
    DMKalvorTemp.ClearImportData();
    if (m_page && !newIds.isEmpty()) {
        // The country, keyword and tag lists are rebuilt so the new records' values appear.
        // Country-in-collection is rebuilt only if its table is open.
        if (TDMKalvorList *lists = m_page->filterPanel()->listModule()) {
            lists->SetDataSetCountry(true);
            lists->SetDataSetCountryInColl(lists->tabCountryInColl.isOpen());
            lists->SetDataSetKeywords(true);
            lists->SetDataSetTagsDoDefault();
        }
        // The new records join the list shown, after its rows, the first of
        // them current; the view-by list is built again around them.
        m_page->AppendImportedRecords(newIds);
        m_page->RefrestDataSetFilteredBy(true);
    }
    // Default-value messages come first, then the notes block, joined by blank lines. A note reads
    // like "Name (12): too long; bad date".
    QStringList said = defaultMessages;
    if (!notes.isEmpty()) {
        QStringList lines;
        for (const ImportNote &note : notes)
            lines.append(QStringLiteral("%1 (%2): %3").arg(note.name, note.uniqueNumber, note.problems.join(QStringLiteral("; "))));
        said.append(QStringLiteral("These items were imported with values the collection cannot hold left empty or cut:\n")
                    + lines.join(QLatin1Char('\n')));
    }
    // Nothing is shown when there is nothing to say.
    if (!said.isEmpty())
        m_ui.showMessage(DatabaseUi::MessageKind::Information, said.join(QStringLiteral("\n\n")));
}
