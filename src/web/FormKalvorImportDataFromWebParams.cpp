/*
 * Builds the two dialogs that gather a catalogue search (a country and, optionally, years of
 * issue) and the runner that fetches their choice lists off the window's thread. On its first
 * show, the parameters dialog asks the runner for country counts. Each country change asks for
 * that country's year counts, and a request counter drops year answers that arrive after another
 * country was chosen. ComposeSearch turns the choices into the public F* fields. It opens the
 * year-selection dialog when asked to, or when the expected record count exceeds
 * CatalogSearchLimit. The year dialog keeps a running total of the checked counts and will not
 * accept while that total is over the limit.
 */
#include "web/FormKalvorImportDataFromWebParams.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// --- CatalogRequestRunner ----------------------------------------------------

CatalogRequestRunner::CatalogRequestRunner(ClientFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
}

CatalogRequestRunner::~CatalogRequestRunner()
{
    // Cancelling first means no done callback of a pending run fires. Each worker is then waited
    // for before it is deleted, so none outlives this object.
    cancel();
    for (QThread *thread : m_threads) {
        thread->wait();
        delete thread;
    }
}

void CatalogRequestRunner::cancel()
{
    // Marks the current token so every run started under it skips its done callback. Runs keep
    // their own copy of the shared flag, so the member is replaced rather than reset, and later
    // runs start with a fresh, unset flag.
    m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
}

bool CatalogRequestRunner::isRunning() const
{
    // A thread leaves the list only in its finished handler, so this stays true until that handler
    // has run on this object's thread.
    return !m_threads.empty();
}

void CatalogRequestRunner::run(std::function<void(CatalogClient &)> work, std::function<void(const QString &)> done)
{
    // Written only by the worker and read only after the thread finished; it stays empty on
    // success.
    auto error = std::make_shared<QString>();
    auto cancel = m_cancel;
    // The worker gets its own copy of the factory and never touches this object.
    ClientFactory factory = m_factory;
    QThread *thread = QThread::create([factory, cancel, work, error] {
        try {
            // The client is created on the worker thread. The cancel shared_ptr captured by the
            // lambda keeps the atomic alive for as long as the client holds its raw pointer.
            std::unique_ptr<CatalogClient> client = factory();
            client->setCancelFlag(cancel.get());
            // An exception from the factory or from work becomes the error text handed to done.
            work(*client);
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
        }
    });
    m_threads.push_back(thread);
    // The context object is this, so the handler runs on this object's thread even though finished
    // is emitted from the worker.
    connect(thread, &QThread::finished, this, [this, thread, error, cancel, done] {
        // Waiting makes sure the thread function has fully returned before the QThread is
        // scheduled for deletion.
        thread->wait();
        m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), thread), m_threads.end());
        thread->deleteLater();
        // done runs only if cancel() was not called after this run started; an empty error means
        // success.
        if (!cancel->load())
            done(*error);
    });
    thread->start();
}

// --- Select Years --------------------------------------------------------------

TfrmKalvorImportDataFromWebDownloadOptions::TfrmKalvorImportDataFromWebDownloadOptions(const QVector<YearEntry> &years,
                                                                                       int recordCountAll, QWidget *parent)
    : QDialog(parent)
    , FRecordCountAll(recordCountAll)
    , m_years(years)
{
    setObjectName(QStringLiteral("frmKalvorImportDataFromWebDownloadOptions"));
    setWindowTitle(QStringLiteral("Select Years"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    // Every item starts unchecked, matching FRecordCount's initial zero.
    m_filling = true;
    for (const YearEntry &year : years) {
        auto *item = new QListWidgetItem(year.nameCount, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
    layout->addWidget(m_list, 1);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    auto *buttons = new QHBoxLayout;
    auto *selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto *clearAll = new QPushButton(QStringLiteral("Clear All"), this);
    auto *search = new QPushButton(QStringLiteral("Search"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter triggers Search, so the limit check also applies to the keyboard.
    search->setDefault(true);
    buttons->addWidget(selectAll);
    buttons->addWidget(clearAll);
    buttons->addStretch(1);
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(selectAll, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWebDownloadOptions::SelectAll);
    connect(clearAll, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWebDownloadOptions::ClearAll);
    connect(search, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWebDownloadOptions::Search);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The count of an entry is the year's own count, never read back from
    // the shown text (a three-digit year would be misread).
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_filling)
            return;
        // The row index matches the m_years index because items were added in the same order.
        const int count = m_years.value(m_list->row(item)).count;
        // With checked counts of 120 and 40, the total is 160; unchecking the first leaves 40.
        FRecordCount += item->checkState() == Qt::Checked ? count : -count;
        showCount();
    });
    resize(320, 420);
    // The label first reads "0 selected records".
    showCount();
}

QVector<YearEntry> TfrmKalvorImportDataFromWebDownloadOptions::checkedYears() const
{
    QVector<YearEntry> checked;
    // Walks rows in list order, which is also m_years order.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            checked.append(m_years.value(i));
    return checked;
}

void TfrmKalvorImportDataFromWebDownloadOptions::SelectAll()
{
    // The flag keeps the per-item handler from adding each count on top of the total set below.
    m_filling = true;
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Checked);
    m_filling = false;
    // The total is taken from the caller's recordCountAll rather than summed from the items, so it
    // can differ from the sum of the listed counts.
    FRecordCount = FRecordCountAll;
    showCount();
}

void TfrmKalvorImportDataFromWebDownloadOptions::ClearAll()
{
    m_filling = true;
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Unchecked);
    m_filling = false;
    FRecordCount = 0;
    showCount();
}

void TfrmKalvorImportDataFromWebDownloadOptions::showCount()
{
    m_label->setText(QString::number(FRecordCount) + QStringLiteral(" selected records"));
    QPalette palette = m_label->palette();
    // Red over the limit; otherwise the dialog's own text colour, so the label follows the dialog
    // palette.
    palette.setColor(QPalette::WindowText, FRecordCount > CatalogSearchLimit ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    m_label->setPalette(palette);
}

void TfrmKalvorImportDataFromWebDownloadOptions::Search()
{
    // A total exactly at the limit is accepted; over it, the dialog stays open.
    if (FRecordCount > CatalogSearchLimit) {
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("Search limited to %1 results.\nPlease narrow down search parameters.").arg(CatalogSearchLimit));
        return;
    }
    accept();
}

// --- Search Parameters -----------------------------------------------------------

TfrmKalvorImportDataFromWebParams::TfrmKalvorImportDataFromWebParams(CatalogRequestRunner::ClientFactory factory, QWidget *parent)
    : QDialog(parent)
    , m_runner(new CatalogRequestRunner(std::move(factory), this))
{
    setObjectName(QStringLiteral("frmKalvorImportDataFromWebParams"));
    setWindowTitle(QStringLiteral("Search Parameters"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    cbCountry = new QComboBox(this);
    cbCountry->setObjectName(QStringLiteral("cbCountry"));
    cbYears = new QComboBox(this);
    cbYears->setObjectName(QStringLiteral("cbYears"));
    cbCountry->setMinimumWidth(300);
    grid->addWidget(new QLabel(QStringLiteral("Country:"), this), 0, 0);
    grid->addWidget(cbCountry, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Year of Issue:"), this), 1, 0);
    grid->addWidget(cbYears, 1, 1);
    layout->addLayout(grid);
    labStatus = new QLabel(this);
    labStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(labStatus);
    auto *link = new QLabel(QStringLiteral("<a href=\"https://colnect.com/\">Banknotes information imported from Colnect - Free online catalog</a>"), this);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Opens the clicked link through the desktop's handler.
    connect(link, &QLabel::linkActivated, this, [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    layout->addWidget(link);
    auto *buttons = new QHBoxLayout;
    btnSelectYears = new QPushButton(QStringLiteral("Select Years"), this);
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnSearch->setDefault(true);
    buttons->addWidget(btnSelectYears);
    buttons->addStretch(1);
    buttons->addWidget(btnSearch);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Both buttons go through ComposeSearch; only Select Years forces the year dialog.
    connect(btnSelectYears, &QPushButton::clicked, this, [this] { ComposeSearch(true); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { ComposeSearch(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The loaders block this box's signals while refilling it, so only a user choice (or a cleared
    // index) starts a year load.
    connect(cbCountry, &QComboBox::currentIndexChanged, this, &TfrmKalvorImportDataFromWebParams::countryChanged);
    cbCountry->installEventFilter(this);
    cbYears->installEventFilter(this);
    // The default shows the dialog modally; callers can replace it.
    execSelectYears = [](TfrmKalvorImportDataFromWebDownloadOptions &dialog) { return dialog.exec() == QDialog::Accepted; };
}

TfrmKalvorImportDataFromWebParams::~TfrmKalvorImportDataFromWebParams() = default;

void TfrmKalvorImportDataFromWebParams::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The countries load only once, on the first show. The zero-delay timer starts the load from
    // the event loop after the dialog has been shown.
    if (!m_loaded) {
        m_loaded = true;
        QTimer::singleShot(1, this, &TfrmKalvorImportDataFromWebParams::loadCountries);
    }
}

bool TfrmKalvorImportDataFromWebParams::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            if (auto *box = qobject_cast<QComboBox *>(watched)) {
                // On the country box, this emits currentIndexChanged, so countryChanged empties
                // the years. On the year box, it means "no year", so the country total is used.
                // Returning true consumes the key.
                box->setCurrentIndex(-1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmKalvorImportDataFromWebParams::loadCountries()
{
    labStatus->setText(QStringLiteral("Loading countries..."));
    // Shared by the worker, which fills it, and the done callback, which reads it.
    auto countries = std::make_shared<QVector<CatalogCountryCount>>();
    m_runner->run([countries](CatalogClient &client) { *countries = client.countryCounts(); },
                  [this, countries](const QString &error) {
                      // The status is cleared on success and on failure; on error the combo box
                      // keeps its previous contents.
                      labStatus->clear();
                      if (!error.isEmpty()) {
                          QMessageBox::critical(this, windowTitle(), error);
                          return;
                      }
                      m_countries = *countries;
                      // Sorted case-insensitively by the shown text; the stable sort keeps the
                      // server's order for ties.
                      std::stable_sort(m_countries.begin(), m_countries.end(), [](const auto &a, const auto &b) {
                          return QString::compare(a.nameCount, b.nameCount, Qt::CaseInsensitive) < 0;
                      });
                      // Blocking keeps clear, addItem and the reset to -1 from calling
                      // countryChanged; no country is selected afterwards.
                      const QSignalBlocker block(cbCountry);
                      cbCountry->clear();
                      for (const CatalogCountryCount &c : std::as_const(m_countries))
                          cbCountry->addItem(c.nameCount, c.id);
                      cbCountry->setCurrentIndex(-1);
                      // The hook runs only after a successful load.
                      if (afterCountriesLoaded)
                          afterCountriesLoaded();
                  });
}

void TfrmKalvorImportDataFromWebParams::countryChanged()
{
    // The years are emptied at once. The counter is bumped even when no country is selected, so
    // any answer still pending is ignored.
    m_years.clear();
    cbYears->clear();
    const QString id = cbCountry->currentData().toString();
    const int request = ++m_yearRequest;
    // currentData on index -1 is an invalid QVariant, giving an empty id.
    if (id.isEmpty())
        return;
    labStatus->setText(QStringLiteral("Loading years..."));
    auto years = std::make_shared<QVector<CatalogYearCount>>();
    m_runner->run([years, id](CatalogClient &client) { *years = client.yearCounts(id); },
                  [this, years, request](const QString &error) {
                      if (request != m_yearRequest)
                          return; // another country was chosen meanwhile
                      labStatus->clear();
                      if (!error.isEmpty()) {
                          QMessageBox::critical(this, windowTitle(), error);
                          return;
                      }
                      for (const CatalogYearCount &y : std::as_const(*years))
                          m_years.append({y.id, y.nameCount, y.count});
                      // Newest year first, entries without a numeric year last.
                      const auto sortKey = [](const YearEntry &y) {
                          bool ok = false;
                          const int n = y.id.toInt(&ok);
                          return ok ? n : -1;
                      };
                      std::stable_sort(m_years.begin(), m_years.end(), [&](const YearEntry &a, const YearEntry &b) {
                          if (sortKey(a) != sortKey(b))
                              return sortKey(a) > sortKey(b);
                          return QString::compare(a.nameCount, b.nameCount, Qt::CaseInsensitive) > 0;
                      });
                      // As with the countries, refilling is silent, and the combo index stays
                      // parallel to m_years.
                      const QSignalBlocker block(cbYears);
                      cbYears->clear();
                      for (const YearEntry &y : std::as_const(m_years))
                          cbYears->addItem(y.nameCount, y.id);
                      cbYears->setCurrentIndex(-1);
                  });
}

void TfrmKalvorImportDataFromWebParams::ComposeSearch(bool forceYears)
{
    // Without a country, nothing is composed.
    if (cbCountry->currentIndex() < 0) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Please select country or keyword first."));
        cbCountry->setFocus();
        return;
    }
    QString years;
    // The expected count defaults to the whole country's total, looked up through the index shared
    // with m_countries.
    int expected = m_countries.value(cbCountry->currentIndex()).count;
    if (cbYears->currentIndex() >= 0) {
        const YearEntry &year = m_years.at(cbYears->currentIndex());
        expected = year.count;
        // A year id of "0" (after trimming) supplies its count but no year filter, so years stays
        // empty.
        if (year.id.trimmed() != QLatin1String("0"))
            years = year.id.trimmed();
    }
    // The dialog gets all years and the current expected count, which Select All restores as its
    // total.
    if (forceYears || expected > CatalogSearchLimit) {
        TfrmKalvorImportDataFromWebDownloadOptions dialog(m_years, expected, this);
        if (!execSelectYears(dialog))
            return;
        // The expected count becomes the dialog's running total, which is zero if nothing was
        // checked.
        expected = dialog.FRecordCount;
        const QString checked = YearsListOf(dialog.checkedYears());
        if (!checked.isEmpty())
            years = years.isEmpty() ? checked : years + QLatin1Char(',') + checked;
    }
    FParCountry = cbCountry->currentData().toString();
    // This dialog never sets keywords.
    FParKeywords.clear();
    FParIssuedYears = years;
    FBanknoteCount = expected;
    accept();
}
