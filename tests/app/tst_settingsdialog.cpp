/*
 * Tests the settings dialog on databases and Collection pages built by CollectionPageScene: skin
 * names, Cancel after Restore Defaults, omit-word editing, OK rewriting the open file's sort
 * names, failed rewrites and saves, and a renamed Custom 3 caption. The dialog's hook members
 * applyLook, dataRewritten, saveSettings and settingsChanged are replaced by lambdas that record
 * previews and reloads, force a failed save or pass changes on to the page. Settings() is shared
 * by the whole process, so each test sets the fields it relies on before building the dialog.
 */
#include "CollectionPageScene.h"

#include "app/FormKalvorSettings.h"
#include "app/KalvorLook.h"
#include "common/IniFile.h"
#include "collection/CollectionFilter.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "db/DerivedColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Whole file contents, or empty bytes when it cannot be opened; used to compare General.ini byte
// for byte.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList listed(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Ordered by ID, so the result follows the insert order of the records.
QStringList nameSorts(CollectionPageScene &scene)
{
    QStringList out;
    for (const QVariantList &row : RowsSql(scene.dm.ADConnection1, QStringLiteral("SELECT NAME_SORT FROM BAN_COLLECTION ORDER BY ID")))
        out.append(row[0].toString());
    return out;
}

// Two spellings of one name differing only in case, and a name where Bank is the start of a longer
// word rather than a word of its own.
const QStringList bankRecords = {
    QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, NAME_SORT) VALUES ('Bank of England', 'Bank of England')"),
    QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, NAME_SORT) VALUES ('BANK OF ENGLAND', 'BANK OF ENGLAND')"),
    QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, NAME_SORT) VALUES ('Bankside', 'Bankside')"),
};

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void skinNames_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("ribbon");
        QTest::addColumn<QString>("skin");
        QTest::newRow("2007 blue") << 1 << 1 << "Office2007Blue";
        QTest::newRow("2007 silver") << 2 << 1 << "Office2007Silver";
        QTest::newRow("2007 black") << 3 << 1 << "Office2007Black";
        QTest::newRow("2010 blue") << 1 << 2 << "Office2010Blue";
        QTest::newRow("2010 silver") << 2 << 2 << "Office2010Silver";
        QTest::newRow("2010 black") << 3 << 2 << "Office2010Black";
    }
    // The dialog stores the composed skin name with the two choices.
    void skinNames()
    {
        QFETCH(int, scheme);
        QFETCH(int, ribbon);
        QFETCH(QString, skin);
        QCOMPARE(ColorSchemeName(scheme, ribbon), skin);
        CollectionPageScene scene;
        QVERIFY(scene.create(QStringLiteral("look.fdb")));
        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        QList<QPair<int, int>> previews;
        // Records each preview the dialog asks for instead of restyling the application.
        dialog.applyLook = [&](int s, int r) { previews.append({s, r}); };
        dialog.cbColorScheme->setCurrentIndex(dialog.cbColorScheme->findData(scheme));
        dialog.cbRibbonStyle->setCurrentIndex(dialog.cbRibbonStyle->findData(ribbon));
        if (scheme != 1 || ribbon != 2) // the defaults: no change, no preview
            QCOMPARE(previews.constLast(), qMakePair(scheme, ribbon));
        // Store copies the dialog's values into Settings(), where the composed names are read
        // back.
        QVERIFY(dialog.Store());
        QCOMPARE(Settings().FColorSchemeName, skin);
        QCOMPARE(Settings().FRibbonStyleName, ribbon == 1 ? QStringLiteral("2007") : QStringLiteral("2010"));
        QCOMPARE(IsDarkScheme(scheme), scheme == 3);
    }

    // The dialog edits a copy: Restore Defaults refills the controls, Cancel
    // then leaves the settings and General.ini as they were and shows the
    // stored look again.
    void cancelAfterRestoreDefaultsChangesNothing()
    {
        CollectionPageScene scene;
        QVERIFY(scene.create(QStringLiteral("cancel.fdb")));
        TSettings &s = Settings();
        s.FCurrency = QStringLiteral("CHF");
        s.FColorScheme = 3;
        s.FSortOmitWord = QStringList{QStringLiteral("the"), QStringLiteral("Bank")};
        s.FRenameCustom3 = QStringLiteral("Grade");
        s.FConformationDelete = false;
        // Saved first so General.ini holds these values and before captures its bytes.
        QVERIFY(s.save(WindowPlacement{}, 1));
        const QByteArray before = fileBytes(s.FIniGeneralUserSettings);

        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        QList<QPair<int, int>> looks;
        dialog.applyLook = [&](int scheme, int ribbon) { looks.append({scheme, ribbon}); };
        QCOMPARE(dialog.edtCurrency->text(), QStringLiteral("CHF"));
        QCOMPARE(listed(dialog.lstOmitWords), (QStringList{QStringLiteral("the"), QStringLiteral("Bank")}));
        // Restore Defaults refills only the controls and previews the default look (1, 2);
        // Settings() is still untouched.
        dialog.btnRestoreDefaults->click();
        QCOMPARE(dialog.edtCurrency->text(), QStringLiteral("$"));
        QCOMPARE(dialog.edtCustom3->text(), QString());
        QVERIFY(dialog.chkConfirmDelete->isChecked());
        QCOMPARE(dialog.cbColorScheme->currentData().toInt(), 1);
        QVERIFY(listed(dialog.lstOmitWords).contains(QStringLiteral("gli")));
        QCOMPARE(looks.constLast(), qMakePair(1, 2));

        dialog.btnCancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Cancel previews the stored look again: scheme 3 with ribbon style 2.
        QCOMPARE(looks.constLast(), qMakePair(3, 2));
        QCOMPARE(s.FCurrency, QStringLiteral("CHF"));
        QCOMPARE(s.FColorScheme, 3);
        QCOMPARE(s.FSortOmitWord, (QStringList{QStringLiteral("the"), QStringLiteral("Bank")}));
        QCOMPARE(s.FRenameCustom3, QStringLiteral("Grade"));
        QVERIFY(!s.FConformationDelete);
        QCOMPARE(fileBytes(s.FIniGeneralUserSettings), before);
    }

    void omitWordEditing()
    {
        CollectionPageScene scene;
        QVERIFY(scene.create(QStringLiteral("words.fdb")));
        Settings().FSortOmitWord = QStringList{QStringLiteral("the"), QStringLiteral("a")};
        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        const auto add = [&](const QString &text) {
            dialog.edtOmitWord->setText(text);
            dialog.btnAddWord->click();
        };
        // Of these five, "  Bank " is trimmed and added, "THE" is a duplicate whatever its case,
        // the blank one is dropped without a message, and "van der" and "x;y" are refused with one
        // message each: three messages in all.
        add(QStringLiteral("  Bank "));
        add(QStringLiteral("THE"));
        add(QStringLiteral("   "));
        add(QStringLiteral("van der"));
        add(QStringLiteral("x;y"));
        QCOMPARE(listed(dialog.lstOmitWords), (QStringList{QStringLiteral("the"), QStringLiteral("a"), QStringLiteral("Bank")}));
        QCOMPARE(scene.ui.messageTexts().size(), 3);
        QCOMPARE(scene.ui.messageTexts().at(0), QStringLiteral("This word already exists."));
        QVERIFY(scene.ui.messageTexts().at(1).contains(QLatin1String("single word")));
        // The last word accepted, Bank at row 2, stays current, and the refused text is left
        // selected.
        QCOMPARE(dialog.lstOmitWords->currentRow(), 2);
        QCOMPARE(dialog.edtOmitWord->selectedText(), QStringLiteral("x;y"));

        dialog.lstOmitWords->setCurrentRow(0);
        dialog.btnRemoveWord->click();
        QCOMPARE(listed(dialog.lstOmitWords), (QStringList{QStringLiteral("a"), QStringLiteral("Bank")}));
    }

    // OK rewrites the sort names of the open file, stores the list after
    // that and reloads the page.
    void okRewritesTheOpenFile()
    {
        CollectionPageScene scene;
        QVERIFY(scene.open(QStringLiteral("ok.fdb"), bankRecords));
        Settings().FSortOmitWord = QStringList{QStringLiteral("the")};
        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        int reloads = 0;
        // Counts the page reloads the dialog asks for after rewriting data.
        dialog.dataRewritten = [&] { ++reloads; };
        dialog.edtOmitWord->setText(QStringLiteral("Bank"));
        dialog.btnAddWord->click();
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // With Bank omitted, "Bank of England" becomes "Of England" and "BANK OF ENGLAND" becomes
        // "OF ENGLAND", while "Bankside" keeps its name because Bank is not a word of its own
        // there.
        QCOMPARE(nameSorts(scene), (QStringList{QStringLiteral("Of England"), QStringLiteral("OF ENGLAND"), QStringLiteral("Bankside")}));
        QCOMPARE(reloads, 1);
        QCOMPARE(Settings().FSortOmitWord, (QStringList{QStringLiteral("the"), QStringLiteral("Bank")}));
        IniFile ini(Settings().FIniGeneralUserSettings);
        QVERIFY(ini.load());
        // General.ini joins the words with semicolons.
        QCOMPARE(ini.value(QStringLiteral("Main"), QStringLiteral("SORT_OMIT_WORDS")), QStringLiteral("the;Bank"));
    }

    // A write that fails midway: the file, the stored list and General.ini
    // stay as they were, the dialog keeps the user's list and stays open.
    void failedRewriteKeepsEverything()
    {
        CollectionPageScene scene;
        QVERIFY(scene.open(QStringLiteral("fail.fdb"), bankRecords));
        // The trigger refuses only the second record, so the rewrite fails partway; the unchanged
        // sort names of all three rows show none of it was kept.
        scene.exec(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'"));
        scene.exec(QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                                  "IF (NEW.NAME = 'BANK OF ENGLAND') THEN EXCEPTION E_TEST_REFUSED; END"));
        Settings().FSortOmitWord = QStringList{QStringLiteral("the")};
        // Saved so General.ini holds "the" before OK is pressed.
        QVERIFY(Settings().save(WindowPlacement{}, 1));
        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        dialog.edtOmitWord->setText(QStringLiteral("Bank"));
        dialog.btnAddWord->click();
        dialog.edtCurrency->setText(QStringLiteral("EUR"));
        dialog.btnOk->click();
        // 0 is QDialog::Rejected: the dialog did not accept and keeps the user's values.
        QCOMPARE(dialog.result(), 0);
        QVERIFY2(scene.ui.lastMessage().startsWith(QLatin1String("Error at Applying Data.")), qPrintable(scene.ui.lastMessage()));
        QVERIFY(scene.ui.lastMessage().contains(QLatin1String("refused by the test")));
        QCOMPARE(nameSorts(scene), (QStringList{QStringLiteral("Bank of England"), QStringLiteral("BANK OF ENGLAND"), QStringLiteral("Bankside")}));
        QCOMPARE(Settings().FSortOmitWord, QStringList{QStringLiteral("the")});
        IniFile ini(Settings().FIniGeneralUserSettings);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(QStringLiteral("Main"), QStringLiteral("SORT_OMIT_WORDS")), QStringLiteral("the"));
        QCOMPARE(listed(dialog.lstOmitWords), (QStringList{QStringLiteral("the"), QStringLiteral("Bank")}));
        QCOMPARE(dialog.edtCurrency->text(), QStringLiteral("EUR"));
    }

    void failedSaveIsReported()
    {
        CollectionPageScene scene;
        QVERIFY(scene.create(QStringLiteral("save.fdb")));
        Settings().FCurrency = QStringLiteral("$");
        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        // A save that always fails, so OK must report it and leave Settings() as it was.
        dialog.saveSettings = [] { return false; };
        dialog.edtCurrency->setText(QStringLiteral("EUR"));
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), 0);
        QVERIFY(scene.ui.lastMessage().contains(QLatin1String("could not be saved")));
        QCOMPARE(Settings().FCurrency, QStringLiteral("$"));
        QCOMPARE(dialog.edtCurrency->text(), QStringLiteral("EUR"));
    }

    // A renamed Custom 3 reaches "View by", which keeps its choice.
    void renamedCustom3ReachesViewBy()
    {
        CollectionPageScene scene;
        QVERIFY(scene.open(QStringLiteral("custom.fdb"), bankRecords));
        Settings().FRenameCustom3.clear();
        QComboBox *viewBy = scene.page->quickFilters()->viewByBox();
        // Custom 3 is picked in View by before the rename, so the test can see the choice survive
        // it.
        viewBy->setCurrentIndex(int(ViewBy::Custom3));
        QCOMPARE(viewBy->currentText(), QStringLiteral("Custom 3"));

        TfrmKalvorSettings dialog(scene.dm, scene.ui);
        SettingsChange seen;
        // Passes each change on to the page as well as recording it.
        dialog.settingsChanged = [&](const SettingsChange &change) {
            seen = change;
            scene.page->SettingsChanged(change);
        };
        // The surrounding spaces are trimmed, so the stored name is "Grade".
        dialog.edtCustom3->setText(QStringLiteral("  Grade "));
        dialog.btnOk->click();
        QVERIFY(seen.customCaptions);
        // Only the caption flag is raised; the currency was not changed.
        QVERIFY(!seen.currency);
        QCOMPARE(Settings().FRenameCustom3, QStringLiteral("Grade"));
        QCOMPARE(viewBy->currentIndex(), int(ViewBy::Custom3));
        QCOMPARE(viewBy->currentText(), QStringLiteral("Grade"));
        // The item is renamed in place, not added, so the box keeps its count.
        QCOMPARE(viewBy->count(), ViewByCount);
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
