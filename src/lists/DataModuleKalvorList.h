#pragma once

#include "platform/data/CachedDataSet.h"

#include <QHash>
#include <QObject>
#include <QVector>

class TDMKalvor;

// Change marks: every list carries a three-digit mark, set to 111 each time it
// is opened. Each digit belongs to one consumer (1 = record editors, 2 = filter
// builder, 3 = Collection filter panel), which rebuilds its copy when its digit
// reads 1 and then clears that digit.
constexpr int ChangeMarkFresh = 111;
bool ChangeMarkDigitSet(int mark, int digit);
int ChangeMarkClearDigit(int mark, int digit);

// The lookup lists of the open collection: the maintained tables (countries,
// keywords, people), their system subsets, and the distinct values already
// typed into columns of the collection. Every list is a query on the main
// connection; the value lists open lazily, the first time a control needs them.
class TDMKalvorList : public QObject
{
    Q_OBJECT
public:
    explicit TDMKalvorList(TDMKalvor &dm, QObject *parent = nullptr);
    ~TDMKalvorList() override;

    TDMKalvor &dm() const { return m_dm; }

    CachedDataSet tabCountry;
    CachedDataSet tabKeywords;
    CachedDataSet tabPeople;
    CachedDataSet tabCountrySys;
    CachedDataSet tabKeywordsSys;
    CachedDataSet tabStatusSys;
    CachedDataSet tabCountryInColl;
    CachedDataSet tabKeywordsInColl;
    CachedDataSet tabPeopleInColl;
    CachedDataSet tabPeoplePurchaseFromInColl;
    CachedDataSet tabPeopleSoldToInColl;
    CachedDataSet tabConditionInColl;
    CachedDataSet tabSeries;
    CachedDataSet tabDenomination;
    CachedDataSet tabCurrency;
    CachedDataSet tabSize;
    CachedDataSet tabShape;
    CachedDataSet tabGroup;
    CachedDataSet tabCustom3;
    CachedDataSet tabCertifiedBy;
    CachedDataSet tabAlbum;
    CachedDataSet tabLocation1;

    void SetDataSetCountry(bool AOpen);
    void SetDataSetKeywords(bool AOpen);
    void SetDataSetPeople(bool AOpen);
    void SetDataSetCountrySys(bool AOpen);
    void SetDataSetKeywordsSys(bool AOpen);
    void SetDataSetStatusSys(bool AOpen);
    void SetDataSetCountryInColl(bool AOpen);
    void SetDataSetKeywordsInColl(bool AOpen);
    void SetDataSetPeopleInColl(bool AOpen);
    void SetDataSetPeoplePurchaseFromInColl(bool AOpen);
    void SetDataSetPeopleSoldToInColl(bool AOpen);
    void SetDataSetConditionInColl(bool AOpen);
    void SetDataSetSeries(bool AOpen);
    void SetDataSetDenomination(bool AOpen);
    void SetDataSetCurrency(bool AOpen);
    void SetDataSetSize(bool AOpen);
    void SetDataSetShape(bool AOpen);
    void SetDataSetGroupName(bool AOpen);
    void SetDataSetCustom3(bool AOpen);
    void SetDataSetCertifiedBy(bool AOpen);
    void SetDataSetAlbum(bool AOpen);
    void SetDataSetLocation1(bool AOpen);

    // With a connected file: opens the maintained lists and the three system
    // lists and prepares every other list closed. Without one every list is
    // closed. Runs again after every file the user opens.
    void SetDataSetApplicationStart();
    // After an import: reloads every value and in-collection list that is
    // open; closed lists stay closed.
    void SetDataSetTagsDoDefault();
    // Opens a list that is still closed (the first time a control shows it).
    void EnsureOpen(CachedDataSet &list);

    int ChangeMark(const CachedDataSet &list) const { return m_marks.value(&list, 0); }
    // True when the consumer's digit says the list was reloaded since it last
    // looked; clears that digit.
    bool TakeChangeMark(CachedDataSet &list, int digit);

    // The statement a list runs (for tests and for callers that read a list
    // into a worker of their own).
    QString Statement(const CachedDataSet &list) const;
    QList<CachedDataSet *> AllLists();

signals:
    // After SetDataSetApplicationStart: views over the lists reset.
    void listsReloaded();

private:
    struct ListDef
    {
        CachedDataSet *dataset;
        QString sql;
        QString updateTable;
        QString generator;
        QString keyField;
        bool openAtStart;
    };
    void define(CachedDataSet &ds, const char *sql, const char *key, bool openAtStart, const char *updateTable = nullptr,
                const char *generator = nullptr);
    const ListDef *find(const CachedDataSet &ds) const;
    void setDataSet(CachedDataSet &ds, bool open);

    TDMKalvor &m_dm;
    QVector<ListDef> m_defs;
    QHash<const CachedDataSet *, int> m_marks;
};
