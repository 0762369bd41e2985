#pragma once

#include "output/RecordSource.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

// What the exports share: how a value becomes text, how a run reports its
// progress and is stopped, and the answers the user gives to questions.

// The text form of a list value: numbers without thousands separators and
// with the locale's decimal point, dates in the locale's short format.
QString ExportText(const QVariant &value, const QLocale &locale);

// The text of a record's field as the exports write it: KEYWORDS the keyword
// names joined by "|", STATUS_NAME with "," turned into "/", COU_ID the
// country's name, INDEX_AUTO_SHOW the full ID with leading zeros. A field the
// block lacks gives an empty text.
QString ExportRecordValue(const RecordBlock &block, int row, const QString &field, const QLocale &locale);
// A value of a child row: PEO_ID gives the person's name.
QString ExportChildValue(const ChildRows &rows, const QVector<QVariant> &row, const QString &field, const QLocale &locale);

// How a running export tells the dialog how far it got, and hears of Stop.
struct RecordExportControl
{
    std::function<void(qint64 done, qint64 total)> progress; // may be empty
    std::function<bool()> stopRequested;                       // may be empty
    bool stopped() const { return stopRequested && stopRequested(); }
};

enum class ExportOutcome { Done, Stopped };

// A file or folder the export could not write; the text is the message the
// dialog shows.
class ExportFileError : public std::runtime_error
{
public:
    explicit ExportFileError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The messages the exports show.
QString CouldNotCreateFileMessage(const QString &name);
QString CouldNotCreateFolderMessage(const QString &name);
QString FileExistsQuestion(const QString &name);
QString RecordsExportedMessage(qint64 count, const QString &target);

// What the Collection page hands to an export dialog: the file, the list as
// the user sees it (filter, order, selection, counts) and the fields its
// views show.
struct ExportHandOver
{
    QString databaseFile;
    FbConnectOptions connectOptions;
    SqlClause mainFilter;  // FsMainFormFilter
    SqlClause mainOrderBy; // FsMainFormSortOrder
    QVector<int> selectedIds;
    qint64 mainFormItems = 0; // FiMainFormItems
    qint64 allItems = 0;      // FiAllItems
    qint64 selectedItems = 0; // FiSelectedItems
    // The fields of the current view in view order, and their captions.
    QStringList mainFormFields;
    QHash<QString, QString> gridCaptions;
    QStringList quantityFields; // the bottom grids' columns
    QStringList purchaseFields;
    QStringList saleFields;
    // The columns the view is sorted by (the image export receives them).
    QStringList sortFields;

    // The request for a choice of records and an order.
    RecordSourceRequest request(ExportRecords records, const SqlClause &orderBy) const
    {
        RecordSourceRequest r;
        r.records = records;
        r.mainFilter = mainFilter;
        r.selectedIds = selectedIds;
        r.orderBy = orderBy;
        return r;
    }
    qint64 count(ExportRecords records) const
    {
        return records == ExportRecords::All ? allItems : records == ExportRecords::Selected ? selectedItems : mainFormItems;
    }
};
