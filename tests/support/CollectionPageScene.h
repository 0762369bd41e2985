#pragma once

#include "ScriptedDatabaseUi.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/FormKalvorCollection.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/data/CachedDataSet.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

#include <memory>

// A collection file of a test's own with the records the test puts in, and
// the Collection page showing them; questions are answered by script. The
// settings come from a user folder of the test's own.
struct CollectionPageScene
{
    TestFolder folder;
    ScriptedDatabaseUi ui;
    TDMKalvor dm{&ui};
    QString file;
    std::unique_ptr<TfrmKalvorCollection> page;

    // Creates the file, runs `inserts` (one record each) and waits until
    // the page lists every record.
    bool open(const QString &name, const QStringList &inserts)
    {
        if (!create(name))
            return false;
        for (const QString &sql : inserts)
            exec(sql);
        return showPage(int(inserts.size()));
    }

    // The two halves of open(), for records put in otherwise.
    bool create(const QString &name)
    {
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        file = folder.dataPath(name);
        return CreateDatabase(dm, file, false, ui) && dm.SetConnection(file);
    }

    bool showPage(int records)
    {
        exec(QStringLiteral("UPDATE BAN_STATISTICS SET REC_COUNT = (SELECT COUNT(*) FROM BAN_COLLECTION) WHERE ID = 1"));
        page = std::make_unique<TfrmKalvorCollection>(dm);
        page->setListModule(nullptr);
        page->resize(1200, 800);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            return false;
        page->FormActivate(true);
        return QTest::qWaitFor([&] { return !page->inProgress() && page->mainDataSet().rowCount() == records; }, 20000);
    }

    void exec(const QString &sql, const QVariantList &params = {}) { ExecSql(dm.ADConnection1, sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(dm.ADConnection1, sql, params); }
    qint64 idOf(const QString &name)
    {
        return scalar(QStringLiteral("SELECT ID FROM BAN_COLLECTION WHERE NAME = ?"), {name}).toLongLong();
    }
    int records() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(); }
};
