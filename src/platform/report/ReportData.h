#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <map>

// What a report reads: the master rows (one per record, in the list's
// order), the rows of detail sets linked to a master row by its key, one-row
// sets of fixed values, and pictures read by key when drawn and at the size
// they are drawn at, so that no picture is held for the whole report.
//
// The layout reads from its worker and the preview from the window, so an
// implementation answers from any thread.
class ReportData
{
public:
    virtual ~ReportData() = default;

    virtual QString masterName() const = 0;
    virtual int masterCount() const = 0;
    virtual qint64 masterKey(int row) const = 0;
    virtual QVariant masterValue(int row, const QString &column) const = 0;

    virtual bool isDetail(const QString &dataset) const = 0;
    virtual int detailCount(const QString &dataset, qint64 masterKey) const = 0;
    virtual QVariant detailValue(const QString &dataset, qint64 masterKey, int row, const QString &column) const = 0;

    // A set of one row that is not linked to the master (user captions).
    virtual QVariant fixedValue(const QString &dataset, const QString &column) const = 0;

    // The picture of the master row with this key in the column, scaled to
    // fit pixels; a null image when there is none.
    virtual QImage picture(qint64 masterKey, const QString &column, const QSize &pixels) const = 0;
};

// Rows held in memory: tests, and the reports over the rows a window already
// has. Fill it before handing it to a report; reading is then thread-safe.
class MemoryReportData : public ReportData
{
public:
    explicit MemoryReportData(const QString &masterName = QStringLiteral("frDBDataset"),
                              const QString &keyColumn = QStringLiteral("ID"));

    using Row = QHash<QString, QVariant>;

    void addMasterRow(const Row &row);
    // A detail row; keyColumn of the row links it to its master.
    void addDetailRow(const QString &dataset, const Row &row, const QString &keyColumn = QStringLiteral("COL_ID"));
    void declareDetail(const QString &dataset);
    void setFixedRow(const QString &dataset, const Row &row);
    void setPicture(qint64 masterKey, const QString &column, const QImage &image);

    QString masterName() const override { return m_masterName; }
    int masterCount() const override { return int(m_master.size()); }
    qint64 masterKey(int row) const override;
    QVariant masterValue(int row, const QString &column) const override;
    bool isDetail(const QString &dataset) const override;
    int detailCount(const QString &dataset, qint64 masterKey) const override;
    QVariant detailValue(const QString &dataset, qint64 masterKey, int row, const QString &column) const override;
    QVariant fixedValue(const QString &dataset, const QString &column) const override;
    QImage picture(qint64 masterKey, const QString &column, const QSize &pixels) const override;

private:
    QString m_masterName;
    QString m_keyColumn;
    QVector<Row> m_master;
    QHash<QString, QHash<qint64, QVector<Row>>> m_details;
    QHash<QString, Row> m_fixed;
    std::map<std::pair<qint64, QString>, QImage> m_pictures;
};
