/*
 * Builds one collection file per run and gives each test function a private copy of it. prepare
 * points the user folder into the test folder, loads settings and creates the template file.
 * freshCopy copies the template to a new numbered name, and openFresh connects new data modules to
 * that copy. ListsFixture calls prepare once per test case, calls openFresh before every test
 * function and releases both modules afterwards.
 */
#include "ListsTestSupport.h"

#include "common/QorSettings.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/DataModuleKalvorList.h"

#include <QFile>
#include <QtTest>

bool CollectionCopies::prepare(TestFolder &folder, DatabaseUi &ui)
{
    // Set before Settings().load() so that the settings are read from, and written to, the test
    // folder's "user" directory.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    TDMKalvor dm(&ui);
    m_template = folder.dataPath(QStringLiteral("template.fdb"));
    return CreateDatabase(dm, m_template, false, ui);
}

QString CollectionCopies::freshCopy(TestFolder &folder)
{
    // The counter is increased before use, so the copies are named copy1.fdb, copy2.fdb and so on,
    // and a test never reuses a file from an earlier test.
    const QString path = folder.dataPath(QStringLiteral("copy%1.fdb").arg(++m_counter));
    QFile::remove(path);
    QFile::copy(m_template, path);
    // The copy is made readable and writable by its owner, so the test can write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void CollectionCopies::openFresh(TestFolder &folder, DatabaseUi &ui, std::unique_ptr<TDMKalvor> &dm,
                                 std::unique_ptr<TDMKalvorList> &lists)
{
    // The lists module is built on *dm, so it is released before dm is replaced.
    lists.reset();
    dm = std::make_unique<TDMKalvor>(&ui);
    QVERIFY(dm->SetConnection(freshCopy(folder)));
    lists = std::make_unique<TDMKalvorList>(*dm);
    lists->SetDataSetApplicationStart();
}

void ListsFixture::initTestCase()
{
    QVERIFY(m_copies.prepare(m_folder, m_ui));
}

void ListsFixture::init()
{
    m_ui = ScriptedListsUi();
    m_copies.openFresh(m_folder, m_ui, m_dm, m_lists);
}

void ListsFixture::cleanup()
{
    m_lists.reset();
    m_dm.reset();
}
