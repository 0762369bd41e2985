// kalvor-service: a stand-in for the maker's web service, so that every web
// feature of Kalvor can be run and tested on this machine. It speaks the
// paths, queries and reply forms the program uses, serves a generated
// catalogue, and can be told to misbehave for tests.

#include "NotePainter.h"
#include "ServiceCatalogue.h"
#include "db/CatalogText.h"

#include <httplib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// --- Options ---------------------------------------------------------------

// Faults hit the requests whose path contains faultPath, from the
// faultFrom-th such request on (counted from 1).
struct Options
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 8765;
    quint64 seed = 1;
    int items = 24000;
    // Items per mainSearch reply; also the first number of the searchRecCount reply.
    int packetSize = 50;
    QString dataFolder;
    bool log = false;
    QString latestVersion = QStringLiteral("1171");
    QString payableVersion; // entry 2 of the update check, group 2015; none when empty
    QString message;
    bool refuseClient = false;
    // The budget for drawn pictures, 512 MiB by default, measured in Base64 bytes.
    qint64 cacheBytes = qint64(512) * 1024 * 1024;

    // slowMs through httpError act only on requests that serve() marks faulty; zero or false
    // leaves each one off.
    int slowMs = 0;
    bool cut = false;
    bool noBar = false;
    bool badCount = false;
    int httpError = 0;
    // Applies to every mainSearch reply, whether the request is faulty or not.
    int badItems = 0;
    QString faultPath = QStringLiteral("/QAPI/");
    int faultFrom = 1;
};

// Lines from concurrent request threads go through this lock, so they never interleave.
std::mutex g_outputMutex;

void printLine(const QString &line)
{
    const std::lock_guard lock(g_outputMutex);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Each line is flushed at once, so a process reading the pipe sees the port line without
    // waiting for more output.
    std::fflush(stdout);
}

// --- Queries ---------------------------------------------------------------

// One "&"-separated part of a query, as the program wrote it: the service
// tells "p1", "p1=" and "p1=value" apart.
struct QueryPart
{
    QString name;
    // Tells "p1" from "p1=": both leave value empty.
    bool hasEquals = false;
    QString value; // percent-decoded
};

struct ParsedQuery
{
    QString raw;               // after "?", undecoded
    QVector<QueryPart> parts;  // empty parts (from the leading "&") dropped
    // True for queries written "?&p1...", which some paths require and others reject.
    bool leadingAmpersand = false;
};

// Example: "/x?&p1=a%20b&p2" gives raw "&p1=a%20b&p2", leadingAmpersand true, and the parts p1
// with "=" and value "a b", then p2 bare. A target without '?' gives an empty query.
ParsedQuery parseQuery(const std::string &target)
{
    ParsedQuery query;
    const QString text = QString::fromStdString(target);
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return query;
    query.raw = text.mid(mark + 1);
    query.leadingAmpersand = query.raw.startsWith(QLatin1Char('&'));
    // Empty pieces are dropped, so "?&&p1" has the same parts as "?&p1"; only raw and
    // leadingAmpersand keep the difference.
    for (const QString &piece : query.raw.split(QLatin1Char('&'))) {
        if (piece.isEmpty())
            continue;
        QueryPart part;
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        part.name = equals < 0 ? piece : piece.left(equals);
        part.hasEquals = equals >= 0;
        if (part.hasEquals)
            part.value = QUrl::fromPercentEncoding(piece.mid(equals + 1).toUtf8());
        query.parts.append(part);
    }
    return query;
}

// Checks that the query has exactly the names given, in order; each entry
// is "p1" (bare), "p1=" (with "=", any value) or "p1?" (either form).
bool hasShape(const ParsedQuery &query, const QStringList &shape)
{
    // The count and the order must match exactly. The shape {"p1?", "p2="} accepts "?p1&p2=x" and
    // "?p1=5&p2=", but not "?p1&p2" or "?p2=&p1".
    if (query.parts.size() != shape.size())
        return false;
    for (int i = 0; i < shape.size(); ++i) {
        QString name = shape[i];
        const QChar form = name.back();
        if (form == u'=' || form == u'?')
            name.chop(1);
        if (query.parts[i].name != name)
            return false;
        if (form == u'=' && !query.parts[i].hasEquals)
            return false;
        if (form != u'=' && form != u'?' && query.parts[i].hasEquals)
            return false;
    }
    return true;
}

// --- Reply forms -----------------------------------------------------------

// Text as the catalogue sends it: non-ASCII as "\u" escapes, "/" as "\/",
// each byte then Base64.
std::string textField(const QString &text)
{
    // The "/" escaping runs after EscapeNonAscii, so "A/B" reaches Base64 as "A\/B".
    QString escaped = EscapeNonAscii(text);
    escaped.replace(QLatin1String("/"), QLatin1String("\\/"));
    return escaped.toLatin1().toBase64().toStdString();
}

// A few fields arrive with raw bytes above 127 (the size's "×"); the client
// takes them as the characters of the same code.
std::string latin1Field(const QString &text)
{
    // toLatin1 turns "×" into one byte of the same code; a character outside Latin-1 becomes '?'.
    return text.toLatin1().toBase64().toStdString();
}

std::string numberField(qint64 value)
{
    // The decimal digits in Base64: 42 gives "NDI=".
    return QByteArray::number(value).toBase64().toStdString();
}

// "[[" f0 "," f1 "];[" ... "];]|"; an empty list still has its ending.
std::string recordList(const std::vector<std::vector<std::string>> &records)
{
    // Two records {a,b} and {c} give "[[a,b];[c];]|", and no records give "[[];]|".
    std::string out = "[[";
    bool first = true;
    for (const auto &record : records) {
        if (!first)
            out += "];[";
        first = false;
        for (size_t i = 0; i < record.size(); ++i) {
            if (i > 0)
                out += ',';
            out += record[i];
        }
    }
    out += "];]|";
    return out;
}

// --- Pictures --------------------------------------------------------------

struct ItemPictures
{
    QByteArray frontSmall, frontLarge, backSmall, backLarge; // Base64 of JPEG files
    // The measure PictureStore holds against its byte limit: the stored Base64 sizes, not the JPEG
    // sizes.
    qint64 bytes() const { return frontSmall.size() + frontLarge.size() + backSmall.size() + backLarge.size(); }
};

QByteArray jpegBase64(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes.toBase64();
}

// Drawing a note takes tens of milliseconds, far too long to do for each of
// the thousands of items a first search brings. So the items of a country
// share designs: one per denomination and variant, drawn from the data of
// the first item (in the seed's order) that falls on it, with the
// denomination and currency every item of the design has in common. An item
// picks its variant from its number, so the pictures stay the same for a
// seed however the requests arrive. Designs are drawn on first use, on the
// GUI thread, where text may be painted (the request threads wait for it),
// and kept in a cache of limited size, least recently used out first.
class PictureStore
{
public:
    // Walks the items in generation order. The first item with a new country|denomination|variant
    // key becomes the source of a new design, and every item number is mapped to its design, so a
    // country has at most two designs per denomination. This runs before any request, so
    // m_designOf needs no lock.
    PictureStore(const ServiceCatalogue &catalogue, qint64 maxBytes) : m_catalogue(catalogue), m_maxBytes(maxBytes)
    {
        QHash<QString, int> designOfKey;
        const QVector<ServiceItem> &items = catalogue.items();
        for (int i = 0; i < items.size(); ++i) {
            const ServiceItem &item = items[i];
            const QString key = QString::number(item.country) + QLatin1Char('|') + item.denomination
                                + QLatin1Char('|') + QString::number(variantOf(item.number));
            auto found = designOfKey.constFind(key);
            if (found == designOfKey.cend()) {
                found = designOfKey.insert(key, int(m_sources.size()));
                m_sources.append(i);
            }
            m_designOf.insert(item.number, *found);
        }
    }

    // Gets the shared design, drawing it if needed, and returns a new copy with only the sides the
    // item has. With noFront set the front fields stay empty, which picture() answers with 404 and
    // itemRecord sends as empty fields. QByteArray copies share their data, so the copy is cheap.
    std::shared_ptr<const ItemPictures> pictures(const ServiceItem &item)
    {
        const std::shared_ptr<const ItemPictures> design = designPictures(m_designOf.value(item.number));
        auto mine = std::make_shared<ItemPictures>();
        if (!item.noFront) {
            mine->frontSmall = design->frontSmall;
            mine->frontLarge = design->frontLarge;
        }
        if (!item.noBack) {
            mine->backSmall = design->backSmall;
            mine->backLarge = design->backLarge;
        }
        return mine;
    }

private:
    static constexpr int kVariants = 2;

    static int variantOf(int number)
    {
        // The numbers of a country's items run in steps of about three, so
        // they are mixed before the variant is taken from them.
        quint32 mixed = quint32(number) * 0x9E3779B1u;
        // The multiply spreads neighbouring numbers and the shift folds high bits into the low bit
        // that the modulo keeps; the result is 0 or 1.
        mixed ^= mixed >> 16;
        return int(mixed % kVariants);
    }

    // The caller must hold m_mutex. A hit moves its entry to the front with splice, which keeps
    // the iterator stored in m_index valid, so the back of m_order is always the least recently
    // used. A miss returns a null pointer.
    std::shared_ptr<const ItemPictures> cached(int design)
    {
        const auto found = m_index.find(design);
        if (found == m_index.end())
            return {};
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->second;
    }

    // Looks in the cache under the lock first. On a miss it hands the drawing to qApp's thread
    // with a blocking queued call and waits, which is why the lambda may capture locals by
    // reference. The caller must not be that GUI thread, or the blocking call would wait on
    // itself.
    std::shared_ptr<const ItemPictures> designPictures(int design)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (auto hit = cached(design))
                return hit;
        }
        std::shared_ptr<const ItemPictures> made;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // Another request may have had the same design drawn while
                // this one waited for its turn.
                {
                    const std::lock_guard lock(m_mutex);
                    made = cached(design);
                }
                // Draws run one at a time on the GUI thread and outside the mutex, so other
                // requests can still hit the cache while a design is painted.
                if (made)
                    return;
                auto drawn = std::make_shared<ItemPictures>();
                draw(m_catalogue.items()[m_sources[design]], *drawn);
                made = drawn;
                const std::lock_guard lock(m_mutex);
                m_order.emplace_front(design, made);
                m_index[design] = m_order.begin();
                m_bytes += made->bytes();
                // Evicts from the back until the store fits its budget, but always keeps at least
                // one entry, so a single design larger than the limit is still cached. A caller
                // that already holds an evicted design keeps it alive through its shared_ptr.
                while (m_bytes > m_maxBytes && m_order.size() > 1) {
                    m_bytes -= m_order.back().second->bytes();
                    m_index.erase(m_order.back().first);
                    m_order.pop_back();
                }
            },
            Qt::BlockingQueuedConnection);
        return made;
    }

    // Both sides, whether or not the item that gives its data has them:
    // other items of the design may.
    void draw(const ServiceItem &source, ItemPictures &out) const
    {
        // An unknown country leaves the name empty and the drawing goes ahead.
        const ServiceLookupName *country = m_catalogue.country(source.country);
        QString currency = source.currency;
        // The '-' some currencies carry is removed, so every item of a design reads the same.
        if (currency.startsWith(QLatin1Char('-')))
            currency.remove(0, 1);
        NoteDesign design;
        design.country = country ? country->english : QString();
        design.denomination = source.denomination;
        // What every item of the design shares; the titles and series of
        // the items differ.
        design.title = CleanCatalogText(source.denomination + QLatin1Char(' ') + currency);
        design.colour = source.colour;
        design.frontMotif = source.frontMotif;
        design.backMotif = source.backMotif;
        // The seed comes from the source item's number, so a design evicted and drawn again gets
        // the same input.
        design.seed = quint32(source.number);
        const QSize large(480, 240);
        const QSize small(160, 80);
        const QImage front = PaintNoteFront(design, large);
        out.frontLarge = jpegBase64(front);
        // The small picture is scaled from the large one. Both are 2:1, so IgnoreAspectRatio does
        // not stretch it.
        out.frontSmall = jpegBase64(front.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const QImage back = PaintNoteBack(design, large);
        out.backLarge = jpegBase64(back);
        out.backSmall = jpegBase64(back.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    const ServiceCatalogue &m_catalogue;
    const qint64 m_maxBytes;
    QVector<int> m_sources;     // design -> index of the item whose data draws it
    QHash<int, int> m_designOf; // item number -> design; read only after construction
    std::mutex m_mutex;
    using Entry = std::pair<int, std::shared_ptr<const ItemPictures>>;
    // Cached designs, most recently used first.
    std::list<Entry> m_order;
    // Design number to its node in m_order, so a lookup needs no scan of the list.
    std::unordered_map<int, std::list<Entry>::iterator> m_index;
    // Sum of bytes() over the cached entries; read and changed only under m_mutex.
    qint64 m_bytes = 0;
};

// --- The service -----------------------------------------------------------

class Service
{
public:
    // Keeps references to options and catalogue, which main holds for the service's whole life.
    // The picture store is built here and indexes every item once.
    Service(const Options &options, const ServiceCatalogue &catalogue)
        : m_options(options), m_catalogue(catalogue), m_pictures(catalogue, options.cacheBytes)
    {
    }

    void install(httplib::Server &server)
    {
        // Every handler is wrapped in serve(), so logging and faults act the same way on every
        // path. The patterns with parentheses are regular expressions, and their groups reach the
        // handlers as request.matches.
        const auto route = [this, &server](const char *path, void (Service::*handler)(const httplib::Request &,
                                                                                      httplib::Response &)) {
            server.Get(path, [this, handler](const httplib::Request &request, httplib::Response &response) {
                serve(request, response, handler);
            });
        };
        route("/QAPI/QAPIBanknoteLookupList.php", &Service::lookupList);
        route("/QAPI/QAPIBanknoteSearchParamsCountList.php", &Service::searchParamsCountList);
        route("/QAPI/QAPIBanknoteSearchRecCount.php", &Service::searchRecCount);
        route("/QAPI/QAPIBanknoteMainSearch.php", &Service::mainSearch);
        route("/Common/IsInternetConnection.php", &Service::isInternetConnection);
        route("/Common/MessageForClient.php", &Service::messageForClient);
        route("/Common/CheckUpdate_GetLatestVersion.php", &Service::latestVersion);
        route("/Common/CheckUpdate.php", &Service::checkUpdate);
        route(R"(/Get/product/kalvor_([A-Za-z0-9]+))", &Service::product);
        route("/Common/MoveUploadedFile.php", &Service::moveUploadedFile);
        // The groups are the item number, the side and the size, as in
        // /Pictures/10015_back_small.jpg.
        route(R"(/Pictures/(\d+)_(front|back)_(small|large)\.jpg)", &Service::picture);
    }

private:
    using Handler = void (Service::*)(const httplib::Request &, httplib::Response &);

    // Logs the request and decides whether it is faulty. It may delay the request or answer with
    // an error before the handler runs. After the handler, it applies no-bar and cut, but only to
    // replies below status 300.
    void serve(const httplib::Request &request, httplib::Response &response, Handler handler)
    {
        if (m_options.log)
            printLine(QStringLiteral("GET ") + QString::fromStdString(request.target));

        // The counter advances only for matching paths, because && stops early. Being atomic, it
        // gives each concurrent request its own count: with --fault-from 3 the first two matching
        // requests are served normally.
        const bool faulty = request.path.find(m_options.faultPath.toStdString()) != std::string::npos
                            && ++m_faultCounter >= m_options.faultFrom;
        // The delay comes before the error status, so --slow together with --http-error gives a
        // slow error.
        if (faulty && m_options.slowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.slowMs));
        if (faulty && m_options.httpError > 0) {
            response.status = m_options.httpError;
            response.set_content("The service failed on purpose.\n", "text/plain");
            return;
        }

        // httplib sets 200 only after the handler; until then the status is -1.
        m_faulty = faulty;
        (this->*handler)(request, response);

        // Lists closed with "]]" instead of "];]|": still readable records,
        // but nothing tells one list from the next.
        if (faulty && m_options.noBar && response.status < 300) {
            // Each "];]|" becomes "]]". The search resumes at the replacement, which cannot begin
            // a new match.
            std::string &body = response.body;
            for (size_t at = body.find("];]|"); at != std::string::npos; at = body.find("];]|", at))
                body.replace(at, 4, "]]");
        }
        // cut runs after no-bar, so both faults together send half of the altered body.
        if (faulty && m_options.cut && response.status < 300)
            cutInHalf(response);
    }

    // The whole length is announced, half of the body is sent, and the
    // connection is dropped.
    static void cutInHalf(httplib::Response &response)
    {
        // The body moves into a shared_ptr that the provider lambda owns, because httplib calls
        // the provider after serve() has returned.
        auto body = std::make_shared<std::string>(std::move(response.body));
        response.body.clear();
        // Keeps the Content-Type set by the handler's set_content, with text/plain when there is
        // none.
        const std::string type = response.get_header_value("Content-Type");
        // The full length is announced. Each call writes from offset up to the half and returns
        // false once the half is reached: a 1000-byte body announces 1000 and sends 500.
        response.set_content_provider(body->size(), type.empty() ? "text/plain" : type,
                                      [body](size_t offset, size_t, httplib::DataSink &sink) {
                                          const size_t half = body->size() / 2;
                                          if (offset >= half)
                                              return false;
                                          sink.write(body->data() + offset, half - offset);
                                          return true;
                                      });
    }

    static void badRequest(httplib::Response &response, const char *why)
    {
        response.status = 400;
        response.set_content(std::string("Bad request: ") + why + "\n", "text/plain");
    }

    static void text(httplib::Response &response, std::string body)
    {
        response.set_content(std::move(body), "text/plain; charset=utf-8");
    }

    // Four fields: number, name, "name (count)" and count, for example 7, Peru, Peru (12), 12. An
    // unknown country is named by its number, and under bad-count on a faulty request the count
    // becomes the text "many".
    std::vector<std::string> countryCountRecord(int number, int count) const
    {
        const ServiceLookupName *country = m_catalogue.country(number);
        const QString name = country ? country->english : QString::number(number);
        return {numberField(number), textField(name),
                textField(name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')')),
                m_faulty && m_options.badCount ? textField(QStringLiteral("many")) : numberField(count)};
    }

    // "?p1=" + language: countries, then keywords, names in that language.
    void lookupList(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        // Exactly one part "p1=" with no leading "&": "?p1=de" works, while "?&p1=de" and "?p1"
        // get 400.
        if (query.leadingAmpersand || !hasShape(query, {QStringLiteral("p1=")}))
            return badRequest(response, "expected ?p1=<language>");
        const QString language = query.parts[0].value.trimmed();
        std::vector<std::vector<std::string>> countries, keywords;
        for (const ServiceLookupName &entry : m_catalogue.countries())
            countries.push_back({numberField(entry.number), textField(ServiceCatalogue::nameIn(entry, language))});
        for (const ServiceLookupName &entry : m_catalogue.keywords())
            keywords.push_back({numberField(entry.number), textField(ServiceCatalogue::nameIn(entry, language))});
        text(response, recordList(countries) + recordList(keywords));
    }

    // "?&p1&p2&p3=1": countries with items, then keywords with items.
    // "?&p1=<country>&p2": that country, then its years of issue.
    void searchParamsCountList(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        // Every form of this path starts with "?&".
        if (!query.leadingAmpersand)
            return badRequest(response, "expected ?&p1...");
        // The first form needs p3 equal to "1". Any other value falls through to the second check,
        // which fails on the part count and gives 400.
        if (hasShape(query, {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3=")})
            && query.parts[2].value == QLatin1String("1")) {
            std::vector<std::vector<std::string>> countries, keywords;
            QMap<int, int> perKeyword;
            for (const ServiceLookupName &entry : m_catalogue.countries()) {
                const QVector<int> items = m_catalogue.itemsOf(entry.number);
                if (items.isEmpty())
                    continue;
                countries.push_back(countryCountRecord(entry.number, int(items.size())));
                // Keyword counts add up over every item, so a keyword an item carries twice counts
                // twice. This list always uses English names, whatever the language.
                for (const int index : items)
                    for (const int keyword : m_catalogue.items()[index].keywords)
                        ++perKeyword[keyword];
            }
            for (const ServiceLookupName &entry : m_catalogue.keywords()) {
                const int count = perKeyword.value(entry.number);
                if (count > 0)
                    keywords.push_back({numberField(entry.number), textField(entry.english),
                                        textField(entry.english + QStringLiteral(" (%1)").arg(count)),
                                        numberField(count)});
            }
            return text(response, recordList(countries) + recordList(keywords));
        }
        if (hasShape(query, {QStringLiteral("p1="), QStringLiteral("p2")})) {
            // A country that is not a number becomes 0 through toInt, and yearCounts(0) then looks
            // up the country numbered 0.
            const int country = query.parts[0].value.trimmed().toInt();
            std::vector<std::vector<std::string>> head, years;
            const QMap<int, int> counts = m_catalogue.yearCounts(country);
            int total = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                total += it.value();
                // Year 0 adds to the total but is left out here; it is sent last as "UnknownYear".
                if (it.key() == 0)
                    continue;
                years.push_back({numberField(it.key()), textField(QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value())),
                                 m_faulty && m_options.badCount ? textField(QStringLiteral("many")) : numberField(it.value())});
            }
            // The id of this record is text, not a number, and its count ignores bad-count.
            if (counts.contains(0))
                years.push_back({textField(QStringLiteral("UnknownYear")),
                                 textField(QStringLiteral("Unknown (%1)").arg(counts.value(0))), numberField(counts.value(0))});
            // A country without items gets no head record, so the reply is then "[[];]|[[];]|".
            if (total > 0)
                head.push_back(countryCountRecord(country, total));
            return text(response, recordList(head) + recordList(years));
        }
        badRequest(response, "expected ?&p1&p2&p3=1 or ?&p1=<country>&p2");
    }

    struct SearchQuery
    {
        int country = 0;
        int keyword = 0;
        QString years;
    };

    // A blank value means any; a value that is no catalogue number matches
    // nothing (-1).
    static int numberOrAny(const QueryPart &part)
    {
        const QString value = part.value.trimmed();
        if (value.isEmpty())
            return 0;
        bool ok = false;
        const int number = value.toInt(&ok);
        // For example "" gives 0 (any), "12" gives 12, and "abc" or "-3" give -1.
        return ok && number > 0 ? number : -1;
    }

    static SearchQuery searchOf(const QueryPart &country, const QueryPart &keyword, const QueryPart &years)
    {
        return {numberOrAny(country), numberOrAny(keyword), years.value.trimmed()};
    }

    // "?&p1[=country]&p2[=keyword]&p3[=years]" -> packet size ";" total.
    void searchRecCount(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        // Each of p1 to p3 may be bare or carry a value; a bare part has an empty value and so
        // means any.
        if (!query.leadingAmpersand || !hasShape(query, {QStringLiteral("p1?"), QStringLiteral("p2?"), QStringLiteral("p3?")}))
            return badRequest(response, "expected ?&p1[=..]&p2[=..]&p3[=..]");
        const SearchQuery search = searchOf(query.parts[0], query.parts[1], query.parts[2]);
        const qsizetype total = m_catalogue.search(search.country, search.keyword, search.years).size();
        // bad-count replaces the whole reply, after the search has run. Otherwise the reply looks
        // like "50;1234".
        if (m_faulty && m_options.badCount)
            return text(response, "fifty;many");
        text(response, std::to_string(m_options.packetSize) + ";" + std::to_string(total));
    }

    // Fourteen parameters; p14 is the packet number, counted from 1.
    void mainSearch(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        const QStringList shape = {QStringLiteral("p1="), QStringLiteral("p2="), QStringLiteral("p3="),
                                   QStringLiteral("p4="), QStringLiteral("p5"),  QStringLiteral("p6"),
                                   QStringLiteral("p7"),  QStringLiteral("p8"),  QStringLiteral("p9"),
                                   QStringLiteral("p10="), QStringLiteral("p11?"), QStringLiteral("p12?"),
                                   QStringLiteral("p13?"), QStringLiteral("p14=")};
        if (!query.leadingAmpersand || !hasShape(query, shape))
            return badRequest(response, "expected ?&p1=..&p2=..&p3=..&p4=..&p5&p6&p7&p8&p9&p10=..&p11&p12&p13&p14=..");
        // A blank p1 gets 403 before the packet number is checked.
        if (query.parts[0].value.trimmed().isEmpty()) {
            response.status = 403;
            return text(response, "No installation identifier.\n");
        }
        bool ok = false;
        const int packet = query.parts[13].value.toInt(&ok);
        if (!ok || packet < 1)
            return badRequest(response, "p14 must be a packet number from 1");

        const SearchQuery search = searchOf(query.parts[10], query.parts[11], query.parts[12]);
        const QVector<int> found = m_catalogue.search(search.country, search.keyword, search.years);
        // Packet 3 with packets of 50 covers results 100 to 149. A packet past the end makes from
        // at least the result size, and the reply is an empty list.
        const qsizetype from = qsizetype(packet - 1) * m_options.packetSize;
        const qsizetype to = std::min<qsizetype>(found.size(), from + m_options.packetSize);

        // The Host header the client sent becomes the address in the picture links, so the links
        // point back to however the client reached the service.
        const std::string host = request.get_header_value("Host");
        std::vector<std::vector<std::string>> records;
        // i is the position in the whole result, so --bad-items 3 spoils only the first three
        // items of packet 1.
        for (qsizetype i = from; i < to; ++i)
            records.push_back(itemRecord(m_catalogue.items()[found[i]], host, i < m_options.badItems));
        text(response, recordList(records));
    }

    // bad: the item carries what a careless catalogue entry may hold: a
    // mintage and a year that are no numbers, an impossible date, a
    // denomination far too long and a front picture that is no picture.
    std::vector<std::string> itemRecord(const ServiceItem &item, const std::string &host, bool bad = false)
    {
        // A bad record starts from the normal one, so its pictures are still drawn. It then
        // overwrites fields by position: 6 first year, 7 first date, 10 mintage, 12 denomination,
        // 15 the no-front flag set to "0" so the front counts as present, and 17 and 18 the front
        // pictures.
        if (bad) {
            std::vector<std::string> record = itemRecord(item, host, false);
            record[6] = textField(QStringLiteral("19x5"));
            record[7] = textField(QStringLiteral("2001-13-45"));
            record[10] = textField(QStringLiteral("about 2 million"));
            record[12] = textField(QString(60, QLatin1Char('5')));
            record[15] = textField(QStringLiteral("0"));
            const std::string junk = QByteArray("this is not a picture").toBase64().toStdString();
            record[17] = junk;
            record[18] = junk;
            return record;
        }
        // Fields 17, 18, 21 and 22 carry this Base64 as it is, not through textField, and they are
        // empty for a missing side.
        const std::shared_ptr<const ItemPictures> pictures = m_pictures.pictures(item);
        const QString base = QStringLiteral("http://") + QString::fromStdString(host) + QStringLiteral("/Pictures/")
                             + QString::number(item.number);
        QStringList keywordNumbers;
        for (const int keyword : item.keywords)
            keywordNumbers.append(QString::number(keyword));
        // Now and then the catalogue pads a title with a no-break space
        // written as "\u00a0", which the program drops.
        const bool padded = item.number % 17 == 0;
        const std::string title = padded ? QByteArray((EscapeNonAscii(item.title) + QStringLiteral("\\u00a0")).toLatin1())
                                               .toBase64()
                                               .toStdString()
                                         : textField(item.title);
        // Year 0 is sent as an empty field, not as "0".
        const QString firstYear = item.firstYear ? QString::number(item.firstYear) : QString();
        const QString lastYear = item.lastYear ? QString::number(item.lastYear) : QString();
        // 25 fields in a fixed order that is read by position; the last one repeats the title
        // without padding.
        return {
            textField(QString::number(item.number)),
            title,
            textField(QString::number(item.country)),
            textField(item.series),
            textField(item.catalogCodes),
            textField(item.worldPaperMoneyNumber),
            textField(firstYear),
            textField(item.firstDate),
            textField(lastYear),
            textField(item.lastDate),
            textField(item.mintage),
            textField(item.currency),
            textField(item.denomination),
            latin1Field(item.size),
            textField(QStringLiteral("banknote")),
            textField(item.noFront ? QStringLiteral("1") : QStringLiteral("0")),
            textField(item.noFront ? QString() : base + QStringLiteral("_front_large.jpg")),
            pictures->frontSmall.toStdString(),
            pictures->frontLarge.toStdString(),
            textField(item.noBack ? QStringLiteral("1") : QStringLiteral("0")),
            textField(item.noBack ? QString() : base + QStringLiteral("_back_large.jpg")),
            pictures->backSmall.toStdString(),
            pictures->backLarge.toStdString(),
            textField(keywordNumbers.join(QLatin1Char('|'))),
            textField(item.title),
        };
    }

    void picture(const httplib::Request &request, httplib::Response &response)
    {
        // matches[1] holds the digits from the route pattern; an unknown item number gives 404.
        const ServiceItem *item = m_catalogue.item(std::stoi(request.matches[1]));
        if (!item) {
            response.status = 404;
            return text(response, "No such item.\n");
        }
        const auto pictures = m_pictures.pictures(*item);
        const bool front = request.matches[2] == "front";
        const bool small = request.matches[3] == "small";
        const QByteArray &base64 = front ? (small ? pictures->frontSmall : pictures->frontLarge)
                                         : (small ? pictures->backSmall : pictures->backLarge);
        // Empty when the item lacks that side, which gives 404.
        if (base64.isEmpty()) {
            response.status = 404;
            return text(response, "No picture.\n");
        }
        // The stored Base64 is decoded back into the JPEG bytes.
        response.set_content(QByteArray::fromBase64(base64).toStdString(), "image/jpeg");
    }

    void isInternetConnection(const httplib::Request &, httplib::Response &response) { text(response, "1"); }

    // "Msg:" + text, then ";CanProceed" + 1 or 0.
    void messageForClient(const httplib::Request &, httplib::Response &response)
    {
        // --message Hello gives "Msg:Hello;CanProceed1"; without a message the reply is just
        // "CanProceed1". toStdString sends the text as UTF-8.
        std::string reply;
        if (!m_options.message.isEmpty())
            reply = "Msg:" + m_options.message.toStdString() + ";";
        reply += m_options.refuseClient ? "CanProceed0" : "CanProceed1";
        text(response, reply);
    }

    void latestVersion(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        // Both parts must carry "=", but their values are not used.
        if (!hasShape(query, {QStringLiteral("p1="), QStringLiteral("p2=")}))
            return badRequest(response, "expected ?p1=<application>&p2=<version>");
        text(response, m_options.latestVersion.toStdString());
    }

    // Entry 1: the newest version of this edition; entry 2: the next
    // edition, which this stand-in offers only when asked for a newer one.
    void checkUpdate(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        if (!hasShape(query, {QStringLiteral("p1="), QStringLiteral("p2=")}))
            return badRequest(response, "expected ?p1=<application>&p2=<version>");
        // The fifth field, the installer's SHA-256, is one that four-field
        // readers never look at.
        const auto entry = [](const QString &name, const QString &version, const std::string &group) {
            return name.toStdString() + "|" + version.toStdString() + "|" + group + "|kalvor_" + group + "_setup.sh|"
                   + QCryptographicHash::hash(QByteArray::fromStdString(installer(group)), QCryptographicHash::Sha256).toHex().toStdString();
        };
        // Entry 1 always ends in ";". Entry 2 follows only when --payable-version is set.
        std::string reply = entry(QStringLiteral("Kalvor"), m_options.latestVersion, "2014") + ";";
        if (!m_options.payableVersion.isEmpty())
            reply += entry(QStringLiteral("Kalvor 2015"), m_options.payableVersion, "2015");
        text(response, reply);
    }

    static std::string installer(const std::string &group)
    {
        std::string installer = "#!/bin/sh\n# Kalvor " + group + " installer from the stand-in service.\n"
                                "echo 'This stand-in installer changes nothing.'\n";
        // 64 KiB of '#' follow the script. The text is fixed for each group, so its hash is the
        // same on every run.
        installer.append(64 * 1024, '#');
        installer += "\n";
        return installer;
    }

    // A small installer of its own: it only says what it is.
    void product(const httplib::Request &request, httplib::Response &response)
    {
        const std::string group = request.matches[1];
        // The route accepts any letters and digits, but only 2014 and 2015 are products.
        if (group != "2014" && group != "2015") {
            response.status = 404;
            return text(response, "No such product.\n");
        }
        response.set_content(installer(group), "application/octet-stream");
    }

    // Checks only the query: a leading "&" and one p1= holding a plain file name with no "/" or
    // "\". It stores nothing and answers "OK".
    void moveUploadedFile(const httplib::Request &request, httplib::Response &response)
    {
        const ParsedQuery query = parseQuery(request.target);
        if (!query.leadingAmpersand || !hasShape(query, {QStringLiteral("p1=")}))
            return badRequest(response, "expected ?&p1=<file name>");
        const QString name = query.parts[0].value;
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            return badRequest(response, "p1 must be a file name");
        text(response, "OK");
    }

    const Options &m_options;
    const ServiceCatalogue &m_catalogue;
    PictureStore m_pictures;
    // Shared by all request threads; counts the requests whose path contains faultPath.
    std::atomic<int> m_faultCounter{0};
    // Set per request before its handler runs; read only by that handler.
    static thread_local bool m_faulty;
};

thread_local bool Service::m_faulty = false;

// QCommandLineParser::process ends the program on --help or on an unknown option. Defaults come
// from Options, so options left unset keep them.
bool parseOptions(const QCoreApplication &app, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the maker's web catalogue service."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port; 0 takes a free one (printed first)."),
                                  QStringLiteral("N"), QString::number(options.port));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generated catalogue."),
                                  QStringLiteral("S"), QString::number(options.seed));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on (loopback by default)."),
                                  QStringLiteral("address"), options.host);
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("Number of banknotes."),
                                   QStringLiteral("N"), QString::number(options.items));
    const QCommandLineOption packet(QStringLiteral("packet-size"), QStringLiteral("Items per packet."),
                                    QStringLiteral("N"), QString::number(options.packetSize));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder with countries.txt and keywords.txt."),
                                  QStringLiteral("folder"), QStringLiteral(KALVOR_SERVICE_DATA_DIR));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Print every request on standard output."));
    const QCommandLineOption latest(QStringLiteral("latest-version"), QStringLiteral("Version number the update check offers."),
                                    QStringLiteral("N"), options.latestVersion);
    const QCommandLineOption payable(QStringLiteral("payable-version"),
                                     QStringLiteral("Version number of the next edition (group 2015) the update check offers."),
                                     QStringLiteral("N"));
    const QCommandLineOption message(QStringLiteral("message"), QStringLiteral("Message for the client at start."),
                                     QStringLiteral("text"));
    const QCommandLineOption refuse(QStringLiteral("refuse-client"), QStringLiteral("Tell the client it may not proceed."));
    const QCommandLineOption cache(QStringLiteral("picture-cache-mb"), QStringLiteral("Memory for drawn pictures."),
                                   QStringLiteral("MB"), QString::number(options.cacheBytes / (1024 * 1024)));
    const QCommandLineOption slow(QStringLiteral("slow"), QStringLiteral("Fault: wait this long before replying."),
                                  QStringLiteral("ms"));
    const QCommandLineOption cut(QStringLiteral("cut"), QStringLiteral("Fault: drop the connection halfway through the reply."));
    const QCommandLineOption noBar(QStringLiteral("no-bar"), QStringLiteral("Fault: replies without \"|\"."));
    const QCommandLineOption badCount(QStringLiteral("bad-count"), QStringLiteral("Fault: counts that are not numbers."));
    const QCommandLineOption httpError(QStringLiteral("http-error"), QStringLiteral("Fault: answer with this HTTP status."),
                                       QStringLiteral("status"));
    const QCommandLineOption badItems(QStringLiteral("bad-items"),
                                      QStringLiteral("The first N items of every search carry values no collection can hold."),
                                      QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption faultPath(QStringLiteral("fault-path"),
                                       QStringLiteral("Faults hit paths containing this text (default /QAPI/)."),
                                       QStringLiteral("text"), options.faultPath);
    const QCommandLineOption faultFrom(QStringLiteral("fault-from"),
                                       QStringLiteral("Faults start with this matching request (from 1)."),
                                       QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({port, seed, host, items, packet, data, log, latest, payable, message, refuse, cache, slow, cut, noBar,
                       badCount, httpError, badItems, faultPath, faultFrom});
    parser.process(app);

    bool ok = true;
    // Reports every bad number and clears ok, but still returns the value, so every mistake is
    // printed before main exits with status 2.
    const auto number = [&](const QCommandLineOption &option, qint64 low, qint64 high) {
        bool valid = false;
        const qint64 value = parser.value(option).toLongLong(&valid);
        if (!valid || value < low || value > high) {
            std::fprintf(stderr, "kalvor-service: --%s must be a number from %lld to %lld\n",
                         qPrintable(option.names().first()), low, high);
            ok = false;
        }
        return value;
    };
    options.port = int(number(port, 0, 65535));
    // The seed is limited to the qint64 range because toLongLong reads it.
    options.seed = quint64(number(seed, 0, std::numeric_limits<qint64>::max()));
    options.host = parser.value(host);
    options.items = int(number(items, 1, 1000000));
    options.packetSize = int(number(packet, 1, 10000));
    options.dataFolder = parser.value(data);
    options.log = parser.isSet(log);
    options.latestVersion = parser.value(latest);
    options.payableVersion = parser.value(payable);
    options.message = parser.value(message);
    options.refuseClient = parser.isSet(refuse);
    // Megabytes from 1 to 1048576, converted to bytes in qint64: the default 512 gives 536870912.
    options.cacheBytes = number(cache, 1, 1 << 20) * 1024 * 1024;
    // slow and http-error are read only when given, so without them they stay off.
    if (parser.isSet(slow))
        options.slowMs = int(number(slow, 1, 3600000));
    options.cut = parser.isSet(cut);
    options.noBar = parser.isSet(noBar);
    options.badCount = parser.isSet(badCount);
    if (parser.isSet(httpError))
        options.httpError = int(number(httpError, 400, 599));
    options.badItems = int(number(badItems, 0, 1000000));
    options.faultPath = parser.value(faultPath);
    options.faultFrom = int(number(faultFrom, 1, 1000000));
    return ok;
}

} // namespace

// Builds the catalogue, binds the port and prints it. The server then runs on its own thread while
// the main thread runs Qt's event loop, which the picture drawing needs.
int main(int argc, char *argv[])
{
    // The pictures carry text; painting it needs a GUI application, never a
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalvor-service"));

    Options options;
    if (!parseOptions(app, options))
        return 2;

    // Unreadable or empty lookup files end the program with status 1 before any port is bound.
    std::unique_ptr<ServiceCatalogue> catalogue;
    try {
        catalogue = std::make_unique<ServiceCatalogue>(options.dataFolder, options.seed, options.items);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kalvor-service: %s\n", error.what());
        return 1;
    }

    httplib::Server server;
    Service service(options, *catalogue);
    service.install(server);
    // Up to 1000 requests may share one kept-alive connection.
    server.set_keep_alive_max_count(1000);

    const std::string host = options.host.toStdString();
    int port = options.port;
    // Port 0 lets the system choose one. A failed fixed bind is mapped to -1, so one check of 0 or
    // less covers both cases.
    if (port == 0) {
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "kalvor-service: cannot listen on %s:%d\n", host.c_str(), options.port);
        return 1;
    }
    // The port is printed alone on the first line, so a test can start the service with --port 0
    // and read where it listens.
    printLine(QString::number(port));
    printLine(QStringLiteral("kalvor-service: http://%1:%2 (seed %3, %4 banknotes in %5 packets of %6)")
                  .arg(options.host)
                  .arg(port)
                  .arg(options.seed)
                  .arg(catalogue->items().size())
                  .arg((catalogue->items().size() + options.packetSize - 1) / options.packetSize)
                  .arg(options.packetSize));

    // The listener thread owns the blocking accept loop. When that loop ends for any reason, the
    // thread posts quit to the event loop so main can finish.
    std::thread listener([&server, &app] {
        server.listen_after_bind();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    // The event loop runs the drawing that request threads hand over. server.stop() must come
    // before join, since listen_after_bind returns only once the server stops.
    const int status = app.exec();
    server.stop();
    listener.join();
    return status;
}
