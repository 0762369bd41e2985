#pragma once

#include "platform/KalvorError.h"
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <chrono>

// The client side of the maker's catalogue service: the four requests, the
// reading of their replies and the decoding of their fields. Everything here
// is plain data in and out; the search thread, the dialogs and the lookup
// refresh build on it.

// --- Query strings ---------------------------------------------------------

// One parameter of a query. The service tells "name", "name=" and
// "name=value" apart, so the three forms are kept distinct.
struct QueryParam
{
    enum class Form { Bare, EmptyValue, Value };

    QString name;
    Form form = Form::Bare;
    QString value;

    static QueryParam bare(const QString &name) { return {name, Form::Bare, {}}; }
    static QueryParam empty(const QString &name) { return {name, Form::EmptyValue, {}}; }
    static QueryParam valued(const QString &name, const QString &value) { return {name, Form::Value, value}; }
    // "name=value" when the trimmed value is not blank, otherwise bare.
    static QueryParam optional(const QString &name, const QString &value);
};

// value trimmed, with every character percent-encoded (as UTF-8) except
// letters, digits and "-._~,": catalogue numbers, year lists and language
// codes pass unchanged, while "&", "=", "#", "+", "%", blanks and the like
// can never split the query or add a parameter.
QString EncodeQueryValue(const QString &value);

// "?" followed by "&" + each parameter in its form.
QString ComposeQuery(const QVector<QueryParam> &params);

// The search a download runs: what the record count and every packet ask for.
struct CatalogSearch
{
    QString country;  // catalogue number of the country
    QString keywords; // keyword id, blank in every search the program makes
    QString years;    // "1990,1991,UnknownYear", one year id, or blank
};

// Who asks for a packet (the values the settings hold).
struct CatalogInstallation
{
    QString installationId; // p1: random, made once per installation
    QString applicationId;  // p2: the program's identifier
    QString osVersion;      // p3
    QString appVersion;     // p4
    QString language;       // p10: catalogue language code

    // From the settings of this run.
    static CatalogInstallation fromSettings();
};

QString LookupListQuery(const QString &language);                  // "?p1=en"
QString CountryCountQuery();                                       // "?&p1&p2&p3=1"
QString YearCountQuery(const QString &countryId);                  // "?&p1=<id>&p2"
QString RecordCountQuery(const CatalogSearch &search);             // "?&p1=..&p2&p3=.."
QString MainSearchQuery(const CatalogInstallation &installation, const CatalogSearch &search, int packetNumber);

namespace CatalogPath {
inline constexpr char LookupList[] = "/QAPI/QAPIBanknoteLookupList.php";
inline constexpr char SearchParamsCountList[] = "/QAPI/QAPIBanknoteSearchParamsCountList.php";
inline constexpr char SearchRecCount[] = "/QAPI/QAPIBanknoteSearchRecCount.php";
inline constexpr char MainSearch[] = "/QAPI/QAPIBanknoteMainSearch.php";
} // namespace CatalogPath

// --- Record lists and fields -----------------------------------------------

// The raw (still Base64) fields of each record of a record list, read the
// way the service writes them: "[[" f0 "," f1 "];[" ... "];]|", with or
// without a leading "|". Empty text gives no record.
QVector<QVector<QByteArray>> ReadRecordList(QByteArrayView text);

// A reply that holds two lists, cut at its first "|": the first part runs up
// to and including it, the second from it to the end. Without a "|" the first
// part is empty and the second is the whole reply.
struct SplitReply
{
    QByteArrayView first;
    QByteArrayView second;
    bool hasSeparator = false;
};
SplitReply SplitAtFirstBar(QByteArrayView reply);

// Base64 decoded, each byte one character of the same code, trimmed of
// control characters and blanks: numbers, ids and flags.
QString DecodeCatalogField(QByteArrayView field);
// The same, untrimmed (the id of a country in the count list).
QString DecodeCatalogFieldRaw(QByteArrayView field);
// Decoded and cleaned with CleanCatalogText: names and other text.
QString DecodeCatalogText(QByteArrayView field);
// The bytes of a picture field, exactly as sent.
QByteArray DecodeCatalogBytes(QByteArrayView field);

// --- Replies ---------------------------------------------------------------

// A reply the client cannot use (a count that is no number, a packet size of
// 0, ...). The message says what arrived.
class CatalogReplyError : public KalvorError
{
public:
    using KalvorError::KalvorError;
};

struct CatalogLookupEntry
{
    QString number; // catalogue number
    QString name;   // in the requested language
};

struct CatalogLookupLists
{
    QVector<CatalogLookupEntry> countries;
    QVector<CatalogLookupEntry> keywords;
    // False when the reply had no "|": the country list is then empty and
    // the keyword list is whatever the whole reply held.
    bool hasSeparator = false;
};

struct CatalogCountryCount
{
    QString id;        // as decoded, not trimmed
    QString name;
    QString nameCount; // "Austria (120)"
    int count = 0;
};

struct CatalogYearCount
{
    QString id;        // "1995", "UnknownYear", ...
    QString name;      // the id, cleaned
    QString nameCount; // "1995 (12)"
    int count = 0;
};

struct CatalogRecordCount
{
    int packetSize = 0;
    int total = 0;
    int packetCount() const { return packetSize > 0 ? (total + packetSize - 1) / packetSize : 0; }
};

// One item of a packet, fields decoded as the protocol says.
struct CatalogItem
{
    QString uniqueNumber;          // 0
    QString name;                  // 1
    QString countryNumber;         // 2
    QString series;                // 3
    QString catalogCodes;          // 4
    QString worldPaperMoneyNumber; // 5
    QString firstIssuedYear;       // 6
    QString firstIssuedDate;       // 7
    QString lastIssuedYear;        // 8
    QString lastIssuedDate;        // 9
    QString mintage;               // 10
    QString currency;              // 11
    QString denomination;          // 12
    QString size;                  // 13
    QString frontMissingFlag;      // 15, "1" when there is no front picture
    QString frontUrl;              // 16
    QByteArray frontSmall;         // 17
    QByteArray frontLarge;         // 18
    QString backMissingFlag;       // 19
    QString backUrl;               // 20
    QByteArray backSmall;          // 21
    QByteArray backLarge;          // 22
};

// Records with too few fields or a blank field 0 are skipped.
CatalogLookupLists ReadLookupListReply(QByteArrayView reply);
QVector<CatalogCountryCount> ReadCountryCountReply(QByteArrayView reply);
QVector<CatalogYearCount> ReadYearCountReply(QByteArrayView reply);
// Throws CatalogReplyError when a number is missing or not a decimal, or the
// packet size is not positive.
CatalogRecordCount ReadRecordCountReply(QByteArrayView reply);
// Records with fewer than 25 fields are skipped.
QVector<CatalogItem> ReadMainSearchReply(QByteArrayView reply);

// Reads a packet while it arrives: each record is decoded as soon as its
// end is in, so the decoding overlaps the transfer, and only the record
// still arriving is kept. The items are always exactly those
// ReadMainSearchReply gives for the whole body: a packet in the form the
// service writes is read record by record, and whatever does not fit that
// form is read, from the first record it touches on, by the same rules.
// Keeps its buffer between packets.
class MainSearchReader
{
public:
    void start();
    void feed(QByteArrayView piece);
    QVector<CatalogItem> finish();

private:
    void readRecords(const char *base, qsizetype size);
    void takeRecord(QByteArrayView record, bool last);
    void keepFrom(QByteArrayView buffer);

    enum class State { Opening, InRecord, AfterLast, Rest };
    // The text from the record being received on. The positions below are
    // in it, or, while a piece is read where it lies, in that piece.
    QByteArray m_pending;
    QVector<CatalogItem> m_items;
    State m_state = State::Opening;
    qsizetype m_scanned = 0;     // marks are searched from here on
    qsizetype m_recordStart = 0; // of the record being received
    qsizetype m_lastEnd = 0;     // end of the record closed by "];]|"
    bool m_first = true;         // no record taken yet
};

// --- The client ------------------------------------------------------------

// Sends the four requests to the service host of the settings (or the one
// given). Every request is bounded: a connect time-out, a total time-out and
// a cap on the reply's size; a failure throws HttpError ("Cannot open URL
// <url>: <reason>"), an unusable reply CatalogReplyError. Blocking: run it on
// a worker thread when a window must stay responsive.
class CatalogClient
{
public:
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{10000};
    static constexpr std::chrono::milliseconds DefaultTotalTimeout{60000};
    // A packet of items with four pictures each stays far below this.
    static constexpr qint64 DefaultMaxReplySize = qint64(64) * 1024 * 1024;

    CatalogClient();
    explicit CatalogClient(const QString &host);

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }
    // Setting the flag from another thread ends the current request.
    void setCancelFlag(std::atomic<bool> *cancel) { m_cancel = cancel; }
    QString host() const { return m_host; }

    // host + path + query
    QString url(const char *path, const QString &query) const;

    CatalogLookupLists lookupLists(const QString &language);
    QVector<CatalogCountryCount> countryCounts();
    QVector<CatalogYearCount> yearCounts(const QString &countryId);
    CatalogRecordCount recordCount(const CatalogSearch &search);
    QVector<CatalogItem> searchPacket(const CatalogInstallation &installation, const CatalogSearch &search,
                                      int packetNumber);

    // The body at host + path + query, within the limits above.
    QByteArray fetch(const char *path, const QString &query);

private:
    QString m_host;
    // The packets of a search come one after the other over one connection.
    HttpClient m_packetHttp;
    MainSearchReader m_packetReader;
    std::chrono::milliseconds m_connectTimeout = DefaultConnectTimeout;
    std::chrono::milliseconds m_totalTimeout = DefaultTotalTimeout;
    qint64 m_maxReplySize = DefaultMaxReplySize;
    std::atomic<bool> *m_cancel = nullptr;
};
