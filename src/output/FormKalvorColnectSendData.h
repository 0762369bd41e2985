#pragma once

#include "collection/CollectionFilter.h"
#include "output/ColnectSelection.h"
#include "output/ColnectSubmission.h"

#include <QDialog>
#include <QVector>

#include <atomic>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class TDMKalvor;
class TfrmKalvorDlgProgressWithStopButton;

// "Submit to Colnect": which records to send, the count they make, and the
// submission itself, which runs on a worker while the progress box shows
// its steps. The records are marked as sent here, on the UI thread, and only
// after the archive was uploaded.
class TfrmKalvorColnectSendData : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorColnectSendData(TDMKalvor &dataModule, QWidget *parent = nullptr);
    ~TfrmKalvorColnectSendData() override;

    // Handed over by the Collection page before the dialog is shown.
    qint64 FiMainFormItems = 0;
    qint64 FiAllItems = 0;
    qint64 FiSelectedItems = 0;
    SqlClause FsMainFormFilter;
    SqlClause FsMainOrderBy; // kept for the page's contract; the submission has an order of its own
    QVector<int> FstItemsIDs;

    qint64 FiRecCount = 0;
    std::atomic<bool> FbSubmitCancel{false};
    TfrmKalvorDlgProgressWithStopButton *FfrmKalvorDlgProgressWithStopButton = nullptr;

    QLineEdit *dbeName = nullptr;
    QLineEdit *dbeEMail = nullptr;
    QRadioButton *rbMainFormRecords = nullptr;
    QRadioButton *rbAllRecords = nullptr;
    QRadioButton *rbSelectedRecords = nullptr;
    QRadioButton *rbNewAndChanged = nullptr;
    QRadioButton *rbNewOnly = nullptr;
    QRadioButton *rbChangedOnly = nullptr;
    QCheckBox *chkIncludeImages = nullptr;
    QRadioButton *rbDontInclude = nullptr;
    QRadioButton *rbIncludeAll = nullptr;
    QRadioButton *rbSubmittedDaysAgo = nullptr;
    QSpinBox *speDays = nullptr;
    QLabel *labSubmitRecordsCount = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnSaveArchive = nullptr;
    QPushButton *btnClose = nullptr;

    ColnectChoices choices() const;
    SqlClause selection() const;
    // The count of the current choices into FiRecCount and the label.
    void CountRecords();
    // "Submit" and "Save Archive...".
    void Submit();
    void SaveArchive();
    bool isRunning() const { return m_running; }

    // Tests set these: the job before it starts (upload account, service),
    // and the path "Save Archive..." writes to (a file dialog otherwise).
    std::function<void(ColnectJob &)> prepareJob;
    std::function<QString()> chooseArchivePath;
    // The warning that offers "Retry" (beside "OK", or beside "Cancel" with
    // `cancelButton`); true for "Retry". A message box unless set.
    std::function<bool(const QString &text, bool cancelButton)> askRetry;

signals:
    // A submission ended (after its closing message).
    void submissionEnded(ColnectOutcome outcome);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void SetDefaults();
    void UpdateCaptions();
    void ChoiceChanged();
    void Start(const QString &saveArchiveTo);
    void Finished(const ColnectResult &result, bool saveOnly);
    void SetControlsEnabled(bool enabled);
    void ShowStep(ColnectStep step);
    void ShowProgress(qint64 position, qint64 maximum);

    TDMKalvor &m_dm;
    QTimer *m_countTimer = nullptr;
    QList<QWidget *> m_controls;
    bool m_running = false;
};
