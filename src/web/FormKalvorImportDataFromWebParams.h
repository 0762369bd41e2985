#pragma once

#include "web/CatalogResults.h"

#include <QDialog>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// Runs one catalogue request on a thread of its own and hands the answer
// to the owner's thread; a request still running when the owner goes is
// cancelled and waited for, so no answer reaches a closed window.
class CatalogRequestRunner : public QObject
{
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<CatalogClient>()>;
    explicit CatalogRequestRunner(ClientFactory factory, QObject *parent = nullptr);
    ~CatalogRequestRunner() override;

    // work runs on the worker; done on this object's thread with the error
    // text (empty on success).
    void run(std::function<void(CatalogClient &)> work, std::function<void(const QString &error)> done);
    void cancel();
    bool isRunning() const;

private:
    ClientFactory m_factory;
    std::vector<QThread *> m_threads;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

// "Select Years": the years of the chosen country to search, at most 3000
// items in all.
class TfrmKalvorImportDataFromWebDownloadOptions : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorImportDataFromWebDownloadOptions(const QVector<YearEntry> &years, int recordCountAll, QWidget *parent = nullptr);

    int FRecordCount = 0;
    int FRecordCountAll = 0;
    // The checked entries, in list order.
    QVector<YearEntry> checkedYears() const;

    QListWidget *list() const { return m_list; }
    QLabel *countLabel() const { return m_label; }
    void SelectAll();
    void ClearAll();
    // "Search": accepted unless more than 3000 items are selected.
    void Search();

private:
    void showCount();

    QVector<YearEntry> m_years;
    QListWidget *m_list;
    QLabel *m_label;
    bool m_filling = false;
};

// "Search Parameters": the country and, optionally, the year of a search.
class TfrmKalvorImportDataFromWebParams : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorImportDataFromWebParams(CatalogRequestRunner::ClientFactory factory, QWidget *parent = nullptr);
    ~TfrmKalvorImportDataFromWebParams() override;

    QString FParCountry;
    QString FParKeywords;
    QString FParIssuedYears;
    int FBanknoteCount = 0;

    QComboBox *countryBox() const { return cbCountry; }
    QComboBox *yearBox() const { return cbYears; }
    // Called after the countries arrived (the lookup refresh hooks in here).
    std::function<void()> afterCountriesLoaded;
    // Shows the Select Years dialog (tests answer it here).
    std::function<bool(TfrmKalvorImportDataFromWebDownloadOptions &)> execSelectYears;

    // "Search" and "Select Years".
    void ComposeSearch(bool forceYears);
    bool busy() const { return m_runner->isRunning(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadCountries();
    void countryChanged();

    CatalogRequestRunner *m_runner;
    QComboBox *cbCountry;
    QComboBox *cbYears;
    QLabel *labStatus;
    QPushButton *btnSelectYears;
    QPushButton *btnSearch;
    QVector<CatalogCountryCount> m_countries; // cdsQAPICountry
    QVector<YearEntry> m_years;               // cdsQAPIYears
    bool m_loaded = false;
    int m_yearRequest = 0;
};
