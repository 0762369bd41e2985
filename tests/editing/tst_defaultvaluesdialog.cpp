/*
 * Drives the Default Values dialog on a new collection file: text is typed into the inputs found
 * by column name, the dialog's actions are triggered, and the rows left in BAN_DEFAULT_VALUES are
 * checked. One case saves a value of each kind and reopens the dialog to see them shown again. It
 * then clears all, once with Cancel and once with Save. The other case makes the file refuse the
 * insert and checks that the dialog stays open with its edits and nothing stored, and that the
 * same save succeeds once the trigger is gone.
 */
#include "ScriptedDatabaseUi.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorDefaultValues.h"
#include "editing/RecordFieldInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "collection/CollectionGridEditors.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// A collection file of the test's own with its lookup lists, as the main
// window holds them when it opens the dialog.
struct DefaultsFile
{
    // Members are built in declaration order: dm takes the ui that shows its messages and lists
    // takes dm, so this order must stay.
    TestFolder folder;
    ScriptedDatabaseUi ui;
    TDMKalvor dm{&ui};
    TDMKalvorList lists{dm};

    bool open(const QString &name)
    {
        // Set before Settings().load() so settings come from the test's own user folder.
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(name);
        // Either failure makes open return false, which the cases verify.
        if (!CreateDatabase(dm, file, false, ui) || !dm.SetConnection(file))
            return false;
        // The country is inserted before the lookup lists load, so the country combo can offer it.
        exec(QStringLiteral("INSERT INTO BAN_COUNTRY (NAME, SYS) VALUES ('Ruritania', 0)"));
        lists.SetDataSetApplicationStart();
        return true;
    }

    void exec(const QString &sql, const QVariantList &params = {}) { ExecSql(dm.ADConnection1, sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(dm.ADConnection1, sql, params); }
    // Counts every stored default, the import row included.
    int storedRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_DEFAULT_VALUES")).toInt(); }
    QString stored(const char *field)
    {
        return scalar(QStringLiteral("SELECT FIELD_VALUE FROM BAN_DEFAULT_VALUES WHERE FIELD_NAME = ?"), {QLatin1String(field)}).toString();
    }
};

template <typename W>
W *inputOf(TfrmKalvorDefaultValues &dialog, const char *column)
{
    // qobject_cast gives null for a missing input or one of another kind, and qFatal then ends the
    // whole run with the column named.
    auto *w = qobject_cast<W *>(dialog.inputs()->input(QLatin1String(column)));
    if (!w)
        qFatal("no input of that kind for %s", column);
    return w;
}

// Sets text the way each input kind takes it: a combo through its edit text, a web link through
// its line edit.
void typeInto(TfrmKalvorDefaultValues &dialog, const char *column, const QString &text)
{
    QWidget *w = dialog.inputs()->input(QLatin1String(column));
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setEditText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->setPlainText(text);
    else if (auto *link = qobject_cast<GridWebLinkEditor *>(w))
        link->lineEdit()->setText(text);
    else
        qFatal("cannot type into %s", column);
}

} // namespace

class TestDefaultValuesDialog : public QObject
{
    Q_OBJECT
private slots:
    void savedValuesComeBackAndClearAllEmptiesThem();
    void refusedSaveKeepsTheDialogWithTheEdits();
};

void TestDefaultValuesDialog::savedValuesComeBackAndClearAllEmptiesThem()
{
    DefaultsFile f;
    QVERIFY(f.open(QStringLiteral("dialog.fdb")));
    const int ruritania = f.scalar(QStringLiteral("SELECT ID FROM BAN_COUNTRY WHERE NAME = 'Ruritania'")).toInt();
    {
        // Each dialog lives in a block, so it is destroyed before the file is checked.
        TfrmKalvorDefaultValues dialog(f.dm, f.lists);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Default Values"));
        typeInto(dialog, "NAME", QStringLiteral("lek"));
        QComboBox *country = inputOf<GridCountryEditor>(dialog, "COU_ID")->combo();
        // The country is picked by name from the combo, since its ID is generated.
        country->setCurrentIndex(country->findText(QStringLiteral("Ruritania")));
        typeInto(dialog, "SERIES", QStringLiteral("série A"));
        typeInto(dialog, "ISSUED_YEAR", QStringLiteral("1990"));
        // Typed with group commas; it is stored as 5500000 and shown again as 5,500,000.
        typeInto(dialog, "MINTAGE", QStringLiteral("5,500,000"));
        inputOf<NullableDateEdit>(dialog, "FIRST_ISSUED_DATE")->setNullableDate(QDate(1923, 4, 5));
        typeInto(dialog, "CUSTOM3", QStringLiteral("Box 7"));
        typeInto(dialog, "NOTE", QStringLiteral("first line\nit's the second"));
        typeInto(dialog, "WEB_LINK1", QStringLiteral("https://example.org/a?b=1&c=2"));
        // Blanks alone count as an empty input, so no currency row is stored.
        typeInto(dialog, "CURRENCY", QStringLiteral("   "));
        dialog.chkUseInAutomaticImport->setChecked(true);
        dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // The ui was asked to show no message during the save.
    QVERIFY2(f.ui.messages.isEmpty(), qPrintable(f.ui.lastMessage()));
    // Nine filled inputs and the import row; the blank currency is none.
    QCOMPARE(f.storedRows(), 10);
    QCOMPARE(f.stored("NAME"), QStringLiteral("Lek"));
    QCOMPARE(f.stored("SERIES"), QStringLiteral("Série A"));
    QCOMPARE(f.stored("COU_ID"), QString::number(ruritania));
    QCOMPARE(f.stored("MINTAGE"), QStringLiteral("5500000"));
    QCOMPARE(f.stored("FIRST_ISSUED_DATE"), QStringLiteral("1923-04-05"));
    QCOMPARE(f.stored("USE_IN_AUTOMATIC_IMPORT"), QStringLiteral("-1"));

    {
        TfrmKalvorDefaultValues dialog(f.dm, f.lists);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(inputOf<QLineEdit>(dialog, "NAME")->text(), QStringLiteral("Lek"));
        QCOMPARE(inputOf<GridCountryEditor>(dialog, "COU_ID")->countryName(), QStringLiteral("Ruritania"));
        QCOMPARE(inputOf<QComboBox>(dialog, "SERIES")->currentText(), QStringLiteral("Série A"));
        QCOMPARE(inputOf<QLineEdit>(dialog, "ISSUED_YEAR")->text(), QStringLiteral("1990"));
        QCOMPARE(inputOf<QLineEdit>(dialog, "MINTAGE")->text(), QStringLiteral("5,500,000"));
        QCOMPARE(inputOf<NullableDateEdit>(dialog, "FIRST_ISSUED_DATE")->nullableDate(), QDate(1923, 4, 5));
        QCOMPARE(inputOf<QComboBox>(dialog, "CUSTOM3")->currentText(), QStringLiteral("Box 7"));
        QCOMPARE(inputOf<QPlainTextEdit>(dialog, "NOTE")->toPlainText(), QStringLiteral("first line\nit's the second"));
        QCOMPARE(inputOf<GridWebLinkEditor>(dialog, "WEB_LINK1")->lineEdit()->text(), QStringLiteral("https://example.org/a?b=1&c=2"));
        QVERIFY(dialog.chkUseInAutomaticImport->isChecked());

        // Clear All empties every input on both tabs but keeps the option;
        // cancelled, nothing of it is stored.
        dialog.action(QStringLiteral("acnClearAll"))->trigger();
        // Every column the inputs know must be blank after Clear All.
        for (const QString &column : dialog.inputs()->columns())
            QVERIFY2(dialog.inputs()->isBlank(column), qPrintable(column));
        QVERIFY(dialog.chkUseInAutomaticImport->isChecked());
        // Cancel discards the cleared inputs, and the ten rows remain.
        dialog.action(QStringLiteral("acnCancelAndClose"))->trigger();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(f.storedRows(), 10);

    {
        TfrmKalvorDefaultValues dialog(f.dm, f.lists);
        dialog.show();
        // Cleared and saved with the option off, only the import row is left, holding 0.
        dialog.action(QStringLiteral("acnClearAll"))->trigger();
        dialog.chkUseInAutomaticImport->setChecked(false);
        dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
        QVERIFY(!dialog.isVisible());
    }
    // Cleared inputs are no defaults any more.
    QCOMPARE(f.storedRows(), 1);
    QCOMPARE(f.stored("USE_IN_AUTOMATIC_IMPORT"), QStringLiteral("0"));
}

void TestDefaultValuesDialog::refusedSaveKeepsTheDialogWithTheEdits()
{
    DefaultsFile f;
    QVERIFY(f.open(QStringLiteral("refused.fdb")));
    f.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'defaults refused'"));
    // Every insert into the defaults table now fails with an engine error.
    f.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_DEFAULT_VALUES BEFORE INSERT AS BEGIN EXCEPTION E_REFUSED; END"));

    TfrmKalvorDefaultValues dialog(f.dm, f.lists);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    typeInto(dialog, "CURRENCY", QStringLiteral("Krone"));
    // A mintage the column cannot hold is refused before anything is written.
    typeInto(dialog, "MINTAGE", QStringLiteral("1234567890123456789"));
    // The mintage check fails before any row is written, so the trigger never runs and the dialog
    // stays open with a message naming Mintage.
    dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
    QVERIFY(dialog.isVisible());
    QVERIFY2(f.ui.lastMessage().contains(QLatin1String("Mintage")), qPrintable(f.ui.lastMessage()));

    typeInto(dialog, "MINTAGE", QStringLiteral("12,000"));
    // This time the insert reaches the engine and is refused; its message is shown and the dialog
    // keeps the typed texts.
    dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
    QVERIFY(dialog.isVisible());
    QVERIFY2(f.ui.lastMessage().contains(QLatin1String("defaults refused")), qPrintable(f.ui.lastMessage()));
    QCOMPARE(inputOf<QComboBox>(dialog, "CURRENCY")->currentText(), QStringLiteral("Krone"));
    QCOMPARE(inputOf<QLineEdit>(dialog, "MINTAGE")->text(), QStringLiteral("12,000"));
    QCOMPARE(f.storedRows(), 0);
    // The failed save leaves neither rows in the file nor pending changes in the module's defaults
    // table.
    QVERIFY(!f.dm.tabDefaultValues.hasPendingChanges());

    // Once the file takes them, the same save goes through.
    f.exec(QStringLiteral("DROP TRIGGER T_REFUSE"));
    dialog.action(QStringLiteral("acnSaveAndClose"))->trigger();
    QVERIFY(!dialog.isVisible());
    // Three rows: currency, mintage and the import row, which is stored even with the option
    // unchecked.
    QCOMPARE(f.storedRows(), 3);
    QCOMPARE(f.stored("MINTAGE"), QStringLiteral("12000"));
}

// QTEST_MAIN, as the dialog needs a widget application.
QTEST_MAIN(TestDefaultValuesDialog)
#include "tst_defaultvaluesdialog.moc"
