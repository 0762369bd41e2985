#pragma once

#include "TestFolder.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbTransaction.h"

#include <QFile>

#include <functional>

// A collection file of a test's own, created in a private folder and opened
// on a data module, with the records the test puts in. The settings are
// read from a user folder of the test's own.
struct PageFile
{
    TestFolder folder;
    SilentDatabaseUi ui;
    TDMKalvor dm{&ui};
    QString file;

    bool open(const QString &name, const std::function<void(FbTransaction &)> &fill)
    {
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        file = folder.dataPath(name);
        if (!CreateDatabase(dm, file, false, ui))
            return false;
        {
            FbAttachment db;
            db.attach(file);
            FbTransaction tr(db);
            fill(tr);
            tr.commit();
        }
        return dm.SetConnection(file);
    }
};
