/*
 * Keeps one definition per lookup list in m_defs, filled by the constructor; every operation finds
 * a list's definition there by the dataset's address. setDataSet is the one path through which a
 * list is closed, bound to the main connection and, when asked and connected, reopened; each
 * reopen stamps the list's change mark to 111. Opening a database runs SetDataSetApplicationStart,
 * which resets every list and then emits listsReloaded. Consumers poll with TakeChangeMark, and
 * each call clears only that consumer's decimal digit of the mark.
 */
#include "lists/DataModuleKalvorList.h"

#include "db/DataModuleKalvor.h"

namespace {

// Weight of a mark digit counted from the left: digit 1 is hundreds, 2 is tens, anything else is
// units. Callers check the range first.
int digitWeight(int digit)
{
    return digit == 1 ? 100 : digit == 2 ? 10 : 1;
}

} // namespace

bool ChangeMarkDigitSet(int mark, int digit)
{
    // Out-of-range digits read as unset, so TakeChangeMark returns false for them. Example: for
    // mark 101 and digit 2, 101 / 10 = 10 and 10 % 10 = 0, so the digit is unset; for digit 1 it
    // reads 1, so it is set.
    if (digit < 1 || digit > 3)
        return false;
    return (mark / digitWeight(digit)) % 10 == 1;
}

int ChangeMarkClearDigit(int mark, int digit)
{
    // Subtracts only when the digit is 1, so clearing twice cannot borrow from the next digit: 111
    // with digit 2 becomes 101, and clearing again leaves 101.
    return ChangeMarkDigitSet(mark, digit) ? mark - digitWeight(digit) : mark;
}

// Every list binds to the data module's main connection. The define calls below set which lists
// open at start and which can be written, and their order is also the order AllLists returns.
TDMKalvorList::TDMKalvorList(TDMKalvor &dm, QObject *parent)
    : QObject(parent)
    , tabCountry(&dm.ADConnection1, QStringLiteral("tabCountry"))
    , tabKeywords(&dm.ADConnection1, QStringLiteral("tabKeywords"))
    , tabPeople(&dm.ADConnection1, QStringLiteral("tabPeople"))
    , tabCountrySys(&dm.ADConnection1, QStringLiteral("tabCountrySys"))
    , tabKeywordsSys(&dm.ADConnection1, QStringLiteral("tabKeywordsSys"))
    , tabStatusSys(&dm.ADConnection1, QStringLiteral("tabStatusSys"))
    , tabCountryInColl(&dm.ADConnection1, QStringLiteral("tabCountryInColl"))
    , tabKeywordsInColl(&dm.ADConnection1, QStringLiteral("tabKeywordsInColl"))
    , tabPeopleInColl(&dm.ADConnection1, QStringLiteral("tabPeopleInColl"))
    , tabPeoplePurchaseFromInColl(&dm.ADConnection1, QStringLiteral("tabPeoplePurchaseFromInColl"))
    , tabPeopleSoldToInColl(&dm.ADConnection1, QStringLiteral("tabPeopleSoldToInColl"))
    , tabConditionInColl(&dm.ADConnection1, QStringLiteral("tabConditionInColl"))
    , tabSeries(&dm.ADConnection1, QStringLiteral("tabSeries"))
    , tabDenomination(&dm.ADConnection1, QStringLiteral("tabDenomination"))
    , tabCurrency(&dm.ADConnection1, QStringLiteral("tabCurrency"))
    , tabSize(&dm.ADConnection1, QStringLiteral("tabSize"))
    , tabShape(&dm.ADConnection1, QStringLiteral("tabShape"))
    , tabGroup(&dm.ADConnection1, QStringLiteral("tabGroup"))
    , tabCustom3(&dm.ADConnection1, QStringLiteral("tabCustom3"))
    , tabCertifiedBy(&dm.ADConnection1, QStringLiteral("tabCertifiedBy"))
    , tabAlbum(&dm.ADConnection1, QStringLiteral("tabAlbum"))
    , tabLocation1(&dm.ADConnection1, QStringLiteral("tabLocation1"))
    , m_dm(dm)
{
    // The statements keep the text the lists have always run, spacing included,
    // so that logs and traces of older files read the same.
    define(tabCountry, "SELECT   * FROM   BAN_COUNTRY ORDER BY   NAME ", "ID", true, "BAN_COUNTRY", "BAN_COUNTRY_ID_GEN");
    // Only the three maintained lists get an update table and a generator. Together with the three
    // system subsets below, they are the lists with openAtStart true.
    define(tabKeywords, "SELECT   * FROM   BAN_KEYWORDS ORDER BY   NAME ", "ID", true, "BAN_KEYWORDS", "BAN_KEYWORDS_ID_GEN");
    define(tabPeople, "SELECT   * FROM   BAN_PEOPLE ORDER BY   NAME ", "ID", true, "BAN_PEOPLE", "BAN_PEOPLE_ID_GEN");
    define(tabCountrySys, "SELECT   * FROM   BAN_COUNTRY WHERE   SYS = 1 ORDER BY   NAME ", "ID", true);
    define(tabKeywordsSys, "SELECT   * FROM   BAN_KEYWORDS WHERE   SYS = 1 ORDER BY   NAME ", "ID", true);
    define(tabStatusSys, "SELECT   * FROM   BAN_STATUS WHERE   SYS = 1 ORDER BY   ID ", "ID", true);
    // The in-collection and distinct-value lists pass false for openAtStart, so they stay closed
    // until EnsureOpen opens them.
    define(tabCountryInColl,
           "SELECT   * FROM   BAN_COUNTRY WHERE   (ID IN (SELECT COU_ID FROM BAN_COLLECTION)) ORDER BY   NAME ", "ID", false);
    define(tabKeywordsInColl,
           "SELECT   * FROM   BAN_KEYWORDS WHERE   ID IN (SELECT KEY_ID FROM BAN_COL_KEY_LINK) ORDER BY   NAME ", "ID", false);
    define(tabPeopleInColl,
           "SELECT   * FROM   BAN_PEOPLE WHERE   (ID IN (SELECT PEO_ID FROM BAN_COLLECTION_PURCHASES)) OR   "
           "(ID IN (SELECT PEO_ID FROM BAN_COLLECTION_SALES)) ORDER BY   NAME ",
           "ID", false);
    define(tabPeoplePurchaseFromInColl,
           "SELECT   * FROM   BAN_PEOPLE WHERE   (ID IN (SELECT PEO_ID FROM BAN_COLLECTION_PURCHASES)) ORDER BY   NAME ", "ID", false);
    define(tabPeopleSoldToInColl,
           "SELECT   * FROM   BAN_PEOPLE WHERE   (ID IN (SELECT PEO_ID FROM BAN_COLLECTION_SALES)) ORDER BY   NAME ", "ID", false);
    // Distinct-value lists leave out NULL and empty values and use the value column as their key,
    // since GROUP BY yields one row per value.
    define(tabConditionInColl,
           "SELECT    CONDITION FROM    BAN_COLLECTION_QUANTITES WHERE    NOT(CONDITION IS NULL) AND    (CONDITION <> '') GROUP BY    "
           "CONDITION ",
           "CONDITION", false);
    define(tabSeries,
           "SELECT    SERIES FROM    BAN_COLLECTION WHERE    NOT(SERIES IS NULL) AND    (SERIES <> '') GROUP BY    SERIES ", "SERIES",
           false);
    // Grouping by DENOMINATION_SORT as well yields one row per pair of value and sort key, ordered
    // by the sort key.
    define(tabDenomination,
           "SELECT    DENOMINATION FROM    BAN_COLLECTION WHERE    NOT(DENOMINATION IS NULL) AND    (DENOMINATION <> '') GROUP BY    "
           "DENOMINATION, DENOMINATION_SORT ORDER BY    DENOMINATION_SORT ",
           "DENOMINATION", false);
    define(tabCurrency,
           "SELECT    CURRENCY FROM    BAN_COLLECTION WHERE    NOT(CURRENCY IS NULL) AND    (CURRENCY <> '') GROUP BY    CURRENCY ",
           "CURRENCY", false);
    define(tabSize, "SELECT    SIZE FROM    BAN_COLLECTION WHERE    NOT(SIZE IS NULL) AND    (SIZE <> '') GROUP BY    SIZE ", "SIZE", false);
    define(tabShape, "SELECT   SHAPE FROM   BAN_COLLECTION WHERE    NOT(SHAPE IS NULL) AND    (SHAPE <> '') GROUP BY   SHAPE", "SHAPE",
           false);
    define(tabGroup,
           "SELECT    GROUP_NAME FROM    BAN_COLLECTION WHERE    NOT(GROUP_NAME IS NULL) AND    (GROUP_NAME <> '') GROUP BY    "
           "GROUP_NAME ",
           "GROUP_NAME", false);
    define(tabCustom3,
           "SELECT    CUSTOM3 FROM    BAN_COLLECTION WHERE    NOT(CUSTOM3 IS NULL) AND    (CUSTOM3 <> '') GROUP BY    CUSTOM3 ",
           "CUSTOM3", false);
    define(tabCertifiedBy,
           "SELECT   CERTIFIED_BY FROM   BAN_COLLECTION_QUANTITES WHERE    NOT(CERTIFIED_BY IS NULL) AND    (CERTIFIED_BY <> '') "
           "GROUP BY   CERTIFIED_BY",
           "CERTIFIED_BY", false);
    define(tabAlbum,
           "SELECT    LOCATION_ALBUM FROM    BAN_COLLECTION_QUANTITES WHERE    NOT(LOCATION_ALBUM IS NULL) AND    "
           "(LOCATION_ALBUM <> '') GROUP BY    LOCATION_ALBUM ",
           "LOCATION_ALBUM", false);
    define(tabLocation1,
           "SELECT    LOCATION1 FROM    BAN_COLLECTION_QUANTITES WHERE    NOT(LOCATION1 IS NULL) AND    (LOCATION1 <> '') GROUP BY    "
           "LOCATION1 ",
           "LOCATION1", false);

    // Every databaseOpened from the data module resets all lists through this slot.
    connect(&dm, &TDMKalvor::databaseOpened, this, &TDMKalvorList::SetDataSetApplicationStart);
}

TDMKalvorList::~TDMKalvorList() = default;

void TDMKalvorList::define(CachedDataSet &ds, const char *sql, const char *key, bool openAtStart, const char *updateTable,
                           const char *generator)
{
    // A null updateTable or generator becomes an empty QString; this is what read-only lists pass
    // on to setUpdateTable.
    m_defs.append({&ds, QString::fromLatin1(sql), updateTable ? QString::fromLatin1(updateTable) : QString(),
                   generator ? QString::fromLatin1(generator) : QString(), QString::fromLatin1(key), openAtStart});
}

const TDMKalvorList::ListDef *TDMKalvorList::find(const CachedDataSet &ds) const
{
    // Linear search by address over the definitions; a dataset that the constructor did not define
    // gives nullptr.
    for (const ListDef &d : m_defs) {
        if (d.dataset == &ds)
            return &d;
    }
    return nullptr;
}

QString TDMKalvorList::Statement(const CachedDataSet &list) const
{
    const ListDef *d = find(list);
    // Empty for a dataset this module did not define.
    return d ? d->sql : QString();
}

QList<CachedDataSet *> TDMKalvorList::AllLists()
{
    QList<CachedDataSet *> out;
    for (const ListDef &d : m_defs)
        out.append(d.dataset);
    return out;
}

void TDMKalvorList::setDataSet(CachedDataSet &ds, bool open)
{
    const ListDef *d = find(ds);
    Q_ASSERT(d);
    // Because the list is closed first, a call with open false, or made without a connection,
    // always leaves it closed.
    ds.close();
    ds.setAttachment(&m_dm.ADConnection1);
    // Lists that nobody writes still name their key, so rows can be found by it.
    ds.setUpdateTable(d->updateTable, d->generator, d->keyField);
    // The mark is stamped only when the list actually opens. A list left closed keeps its previous
    // mark, which is 0 if it was never opened.
    if (open && m_dm.isConnected()) {
        ds.open(d->sql);
        m_marks.insert(&ds, ChangeMarkFresh);
    }
}

void TDMKalvorList::SetDataSetCountry(bool AOpen) { setDataSet(tabCountry, AOpen); }
void TDMKalvorList::SetDataSetKeywords(bool AOpen) { setDataSet(tabKeywords, AOpen); }
void TDMKalvorList::SetDataSetPeople(bool AOpen) { setDataSet(tabPeople, AOpen); }
void TDMKalvorList::SetDataSetCountrySys(bool AOpen) { setDataSet(tabCountrySys, AOpen); }
void TDMKalvorList::SetDataSetKeywordsSys(bool AOpen) { setDataSet(tabKeywordsSys, AOpen); }
void TDMKalvorList::SetDataSetStatusSys(bool AOpen) { setDataSet(tabStatusSys, AOpen); }
void TDMKalvorList::SetDataSetCountryInColl(bool AOpen) { setDataSet(tabCountryInColl, AOpen); }
void TDMKalvorList::SetDataSetKeywordsInColl(bool AOpen) { setDataSet(tabKeywordsInColl, AOpen); }
void TDMKalvorList::SetDataSetPeopleInColl(bool AOpen) { setDataSet(tabPeopleInColl, AOpen); }
void TDMKalvorList::SetDataSetPeoplePurchaseFromInColl(bool AOpen) { setDataSet(tabPeoplePurchaseFromInColl, AOpen); }
void TDMKalvorList::SetDataSetPeopleSoldToInColl(bool AOpen) { setDataSet(tabPeopleSoldToInColl, AOpen); }
void TDMKalvorList::SetDataSetConditionInColl(bool AOpen) { setDataSet(tabConditionInColl, AOpen); }
void TDMKalvorList::SetDataSetSeries(bool AOpen) { setDataSet(tabSeries, AOpen); }
void TDMKalvorList::SetDataSetDenomination(bool AOpen) { setDataSet(tabDenomination, AOpen); }
void TDMKalvorList::SetDataSetCurrency(bool AOpen) { setDataSet(tabCurrency, AOpen); }
void TDMKalvorList::SetDataSetSize(bool AOpen) { setDataSet(tabSize, AOpen); }
void TDMKalvorList::SetDataSetShape(bool AOpen) { setDataSet(tabShape, AOpen); }
void TDMKalvorList::SetDataSetGroupName(bool AOpen) { setDataSet(tabGroup, AOpen); }
void TDMKalvorList::SetDataSetCustom3(bool AOpen) { setDataSet(tabCustom3, AOpen); }
void TDMKalvorList::SetDataSetCertifiedBy(bool AOpen) { setDataSet(tabCertifiedBy, AOpen); }
void TDMKalvorList::SetDataSetAlbum(bool AOpen) { setDataSet(tabAlbum, AOpen); }
void TDMKalvorList::SetDataSetLocation1(bool AOpen) { setDataSet(tabLocation1, AOpen); }

void TDMKalvorList::SetDataSetApplicationStart()
{
    // Read once for the whole pass; setDataSet checks the connection again for each list.
    const bool connected = m_dm.isConnected();
    for (const ListDef &d : m_defs)
        setDataSet(*d.dataset, connected && d.openAtStart);
    // Emitted after every list is reset, even when there is no connection.
    emit listsReloaded();
}

void TDMKalvorList::SetDataSetTagsDoDefault()
{
    for (const ListDef &d : m_defs) {
        // Lists opened at start are skipped, and closed lists stay closed. Only the lazily opened
        // lists that have already been opened are re-run and re-marked 111.
        if (!d.openAtStart && d.dataset->isOpen())
            setDataSet(*d.dataset, true);
    }
}

void TDMKalvorList::EnsureOpen(CachedDataSet &list)
{
    // Without a connection, setDataSet leaves the list closed, so the next call tries again.
    if (!list.isOpen())
        setDataSet(list, true);
}

bool TDMKalvorList::TakeChangeMark(CachedDataSet &list, int digit)
{
    // A list that was never opened has mark 0, so every digit reads unset and this returns false.
    // Example: with mark 111 and digit 1, the stored mark becomes 11 and the call returns true; a
    // second call with digit 1 returns false.
    const int mark = ChangeMark(list);
    if (!ChangeMarkDigitSet(mark, digit))
        return false;
    m_marks.insert(&list, ChangeMarkClearDigit(mark, digit));
    return true;
}
