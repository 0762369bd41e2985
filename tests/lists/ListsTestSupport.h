#pragma once

#include "TestFolder.h"

#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QObject>
#include <QStringList>

#include <memory>

#include "lists/DataModuleKalvorList.h"
#include <QVariant>

// Answers questions as the test says and keeps every message.
class ScriptedListsUi : public DatabaseUi
{
public:
    void showMessage(MessageKind kind, const QString &text) override
    {
        Q_UNUSED(kind)
        messages.append(text);
    }
    bool confirm(const QString &text) override
    {
        questions.append(text);
        return confirmAnswer;
    }
    MissingFileChoice askMissingFile(const QString &, const QString &) override { return MissingFileChoice::Cancel; }
    QString chooseExistingFile(const QString &) override { return QString(); }
    QString chooseNewFile(const QString &) override { return QString(); }

    QStringList messages;
    QStringList questions;
    bool confirmAnswer = true;
};

inline QVariant scalarOf(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(sql, params);
}

inline QList<QVariantList> rowsOf(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, sql);
    st.bindAll(params);
    st.open();
    QList<QVariantList> out;
    while (st.fetch())
        out.append(st.rowValues());
    return out;
}

inline int nextId(FbTransaction &tr, const char *generator)
{
    return tr.scalar(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(QLatin1String(generator))).toInt();
}

// A record with a country; returns its ID.
inline int insertRecord(FbTransaction &tr, const QString &name, const QVariant &countryId = {}, const QVariant &countryName = {})
{
    const int id = nextId(tr, "BAN_COLLECTION_ID_GEN");
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (ID, NAME, COU_ID, COU_NAME) VALUES (?, ?, ?, ?)"), {id, name, countryId, countryName});
    return id;
}

// Makes the shared collection file once and hands each test a fresh copy.
class CollectionCopies
{
public:
    bool prepare(TestFolder &folder, DatabaseUi &ui);
    QString freshCopy(TestFolder &folder);
    // Connects a new data module to a fresh copy and loads the lists.
    void openFresh(TestFolder &folder, DatabaseUi &ui, std::unique_ptr<TDMKalvor> &dm, std::unique_ptr<TDMKalvorList> &lists);

private:
    QString m_template;
    int m_counter = 0;
};

// The shared fixture of the list tests: one collection made at start, a fresh
// copy connected with its lists before every test function.
class ListsFixture : public QObject
{
    Q_OBJECT
protected:
    TestFolder m_folder;
    ScriptedListsUi m_ui;
    CollectionCopies m_copies;
    std::unique_ptr<TDMKalvor> m_dm;
    std::unique_ptr<TDMKalvorList> m_lists;

private slots:
    void initTestCase();
    void init();
    void cleanup();
};
