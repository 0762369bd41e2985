/*
 * Tests the text, fields and picture export dialogs against one fixture collection of 41 records,
 * built once in initTestCase and shared by every test. handOver builds the state a main form would
 * pass: a filter on country B that yields 13 records, a name order, and optionally a one-record
 * selection. Each test swaps the dialog's message, confirm, save-name, load-name and overwrite
 * callbacks for lambdas, so nothing waits for a user. Runs that go to the worker are awaited
 * through waitForRun before results are checked.
 */
#include "ExportFixture.h"

#include "collection/CollectionFilter.h"
#include "common/IniFile.h"
#include "output/FormKalvorExportDataToHTML.h"
#include "output/FormKalvorExportDataToTXT.h"
#include "output/FormKalvorExportFields.h"
#include "output/FormKalvorExportImages.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

// The dialogs over a small collection: their defaults and enabling, the
// preview, the field dialogs' order, settings that come back, and a run on
// the worker with the dialog's messages.
class TestExportDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textDefaultsAndPreview();
    void textSettingsComeBack();
    void textExportRunsOnTheWorker();
    void fieldDialogsOrder();
    void imagesAskOnTheDialogsThread();

private:
    // The hand-over a main form would give; withSelection adds the awkward record as the only
    // selected item.
    ExportHandOver handOver(bool withSelection) const;
    static bool waitForRun(ExportDialogBase &dialog);

    ExportFixture m_fx;
    // Output files go here and are removed with the test object.
    QTemporaryDir m_out;
};

void TestExportDialogs::initTestCase()
{
    // 40 numbered records plus the eight-digit one make the 41 seen as "All Records".
    QVERIFY(m_fx.create(40));
    QVERIFY(m_out.isValid());
}

ExportHandOver TestExportDialogs::handOver(bool withSelection) const
{
    ExportHandOver h;
    h.databaseFile = m_fx.page.file;
    // Country B holds records 3, 6, …, 39, which is why mainFormItems is 13.
    h.mainFilter = {QStringLiteral(" WHERE (COL.COU_ID = ?)"), {m_fx.countryB}};
    h.mainOrderBy = BuildMainOrderBy({QStringLiteral("NAME")}, {});
    h.mainFormItems = 13;
    h.allItems = m_fx.records.size();
    if (withSelection) {
        h.selectedIds = {m_fx.awkward};
        h.selectedItems = 1;
    }
    // NAME_SORT is given a caption only through gridCaptions, which the preview header then shows
    // as "Sort Name".
    h.mainFormFields = {QStringLiteral("NAME"), QStringLiteral("ISSUED_YEAR"), QStringLiteral("NAME_SORT")};
    h.gridCaptions = {{QStringLiteral("NAME_SORT"), QStringLiteral("Sort Name")}};
    h.quantityFields = {QStringLiteral("CONDITION")};
    return h;
}

bool TestExportDialogs::waitForRun(ExportDialogBase &dialog)
{
    // Polls for up to 30 seconds and returns false if the run is still going.
    return QTest::qWaitFor([&] { return !dialog.isRunning(); }, 30000);
}

void TestExportDialogs::textDefaultsAndPreview()
{
    TfrmKalvorExportDataToTXT dialog(handOver(false));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The counts in the labels come from the hand-over's item counts.
    QCOMPARE(dialog.recordsButton(ExportRecords::MainForm)->text(), QStringLiteral("Main Form Records (13)"));
    QCOMPARE(dialog.recordsButton(ExportRecords::All)->text(), QStringLiteral("All Records (41)"));
    // Disabled because this hand-over has no selection.
    QVERIFY(!dialog.recordsButton(ExportRecords::Selected)->isEnabled());
    QVERIFY(dialog.recordsButton(ExportRecords::MainForm)->isChecked());
    QCOMPARE(dialog.destinationBox()->text(), QStringLiteral(".txt"));
    auto *editFields = dialog.findChild<QPushButton *>(QStringLiteral("btnEditFields"));
    auto *editAdditional = dialog.findChild<QPushButton *>(QStringLiteral("btnEditAdditional"));
    auto *editSort = dialog.findChild<QPushButton *>(QStringLiteral("btnEditSort"));
    // All three edit buttons start disabled under the default field and sort choices.
    QVERIFY(!editFields->isEnabled() && !editAdditional->isEnabled() && !editSort->isEnabled());

    // The page's fields; a column the sets lack keeps the grid's caption.
    QStringList lines = dialog.previewText().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("\"Name\";\"Issued Year\";\"Sort Name\""));
    QCOMPARE(lines.size(), 1 + 13);
    // Sorted by name within country B, the first row is record 3, whose year is 1990 + 3 % 12 =
    // 1993.
    QVERIFY(lines[1].startsWith(QStringLiteral("\"Note 00003\";\"1993\";")));

    // Every change rebuilds it: all records, comma, the first 15 only.
    dialog.recordsButton(ExportRecords::All)->setChecked(true);
    dialog.findChild<QRadioButton *>(QStringLiteral("rbDelimiter2"))->setChecked(true);
    lines = dialog.previewText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1 + TextPreviewRecords);
    // With all records in view, record 1 sorts first; its year is 1991.
    QVERIFY(lines[1].startsWith(QStringLiteral("\"Note 00001 O'Brien\",\"1991\",")));

    dialog.findChild<QRadioButton *>(QStringLiteral("rbFields3"))->setChecked(true);
    // Custom fields enable only the field editor; the additional editor waits for its check box.
    QVERIFY(editFields->isEnabled() && !editAdditional->isEnabled());
    dialog.findChild<QCheckBox *>(QStringLiteral("cbIncludeAdditional"))->setChecked(true);
    QVERIFY(editAdditional->isEnabled());
    QCOMPARE(dialog.options().mainFields, DefaultCustomExportFields(ExportFieldSet::Main));
}

void TestExportDialogs::textSettingsComeBack()
{
    QString saveName = QStringLiteral("Mine");
    {
        TfrmKalvorExportDataToTXT dialog(handOver(true));
        // The save prompt is replaced, so SaveSettings stores under "Mine" without asking.
        dialog.askSaveName = [&] { return saveName; };
        dialog.recordsButton(ExportRecords::Selected)->setChecked(true);
        dialog.findChild<QRadioButton *>(QStringLiteral("rbFields3"))->setChecked(true);
        dialog.findChild<QRadioButton *>(QStringLiteral("rbSort2"))->setChecked(true);
        dialog.destinationBox()->setText(m_out.filePath(QStringLiteral("x.txt")));
        dialog.execFieldsDialog = [](TfrmKalvorMultiSelectFieldsExport &d) {
            // The first field descending.
            QTreeWidgetItem *first = d.grid()->topLevelItem(0);
            // A click on column 1 of the first row is what turns its order to descending, as the
            // next check shows.
            d.grid()->itemClicked(first, 1);
            return true;
        };
        dialog.EditSort();
        QCOMPARE(dialog.customSort().first(), QStringLiteral("COU_ID DESC "));
        // Saved while the Selected choice is on; the dialog is then destroyed at the end of the
        // scope.
        dialog.SaveSettings();
    }
    // Without a selection "Selected Records" falls back to the page's records.
    TfrmKalvorExportDataToTXT dialog(handOver(false));
    dialog.askLoadName = [&] { return saveName; };
    dialog.LoadSettings();
    QVERIFY(dialog.recordsButton(ExportRecords::MainForm)->isChecked());
    QCOMPARE(dialog.fieldsChoice(), 3);
    QCOMPARE(dialog.sortChoice(), 2);
    // The whole custom sort list is restored, including the trailing space in the first entry.
    QCOMPARE(dialog.customSort(), (QStringList{QStringLiteral("COU_ID DESC "), QStringLiteral("ISSUED_YEAR"), QStringLiteral("NAME")}));
    QCOMPARE(dialog.destinationBox()->text(), m_out.filePath(QStringLiteral("x.txt")));
}

void TestExportDialogs::textExportRunsOnTheWorker()
{
    TfrmKalvorExportDataToTXT dialog(handOver(false));
    QStringList messages;
    // Messages are collected instead of shown, so the test can compare their exact text.
    dialog.showMessage = [&](DatabaseUi::MessageKind, const QString &text) { messages.append(text); };
    dialog.confirm = [](const QString &) { return true; };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A bare relative name: the dialog adds ".txt" and fails to create the file, so no run starts.
    dialog.destinationBox()->setText(QStringLiteral("list"));
    dialog.exportAction()->trigger();
    QCOMPARE(messages, QStringList{QStringLiteral("Could not create file: 'list.txt'")});
    QVERIFY(!dialog.isRunning());

    messages.clear();
    // The upper-case ".TXT" is not treated as the extension, so the written file is LIST.TXT.txt.
    const QString target = m_out.filePath(QStringLiteral("LIST.TXT"));
    dialog.destinationBox()->setText(target);
    dialog.exportAction()->trigger();
    QVERIFY(waitForRun(dialog));
    // 13 records, because the main form choice is the default.
    QCOMPARE(messages, QStringList{QStringLiteral("13 Records exported to \"") + target + QStringLiteral(".txt\"")});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(target + QStringLiteral(".txt")));
}

void TestExportDialogs::fieldDialogsOrder()
{
    // SIZE and NAME are passed in that order as the chosen fields.
    TfrmKalvorMultiSelectFieldsExport dialog({QStringLiteral("SIZE"), QStringLiteral("NAME")});
    QVector<FieldChoiceRow> rows = dialog.grid()->rows();
    QCOMPARE(rows[0].field, QStringLiteral("SIZE"));
    QCOMPARE(rows[1].field, QStringLiteral("NAME"));
    QCOMPARE(rows[2].caption, QStringLiteral("Auto Index")); // the others in caption order
    // Fields not passed in come after the chosen ones, unticked.
    QVERIFY(!rows[2].ticked);
    dialog.grid()->setCurrentItem(dialog.grid()->topLevelItem(1));
    dialog.grid()->moveCurrent(FieldChoiceGrid::Move::First);
    // The result lists only ticked fields, in row order, so moving NAME to the top reverses the
    // pair.
    QCOMPARE(dialog.result(), (QStringList{QStringLiteral("NAME"), QStringLiteral("SIZE")}));
    dialog.grid()->topLevelItem(5)->setCheckState(0, Qt::Checked);
    dialog.grid()->setCurrentItem(dialog.grid()->topLevelItem(0));
    dialog.grid()->moveCurrent(FieldChoiceGrid::Move::Last);
    // NAME is now at the top, so moving the top row to the end makes it the last ticked field.
    QCOMPARE(dialog.result().last(), QStringLiteral("NAME"));
    QVERIFY(!dialog.allTicked());
}

void TestExportDialogs::imagesAskOnTheDialogsThread()
{
    TfrmKalvorExportImages dialog(handOver(false));
    QStringList messages;
    dialog.showMessage = [&](DatabaseUi::MessageKind, const QString &text) { messages.append(text); };
    // Remembers which thread the overwrite question runs on.
    QThread *asked = nullptr;
    dialog.askOverwrite = [&](const QString &) {
        asked = QThread::currentThread();
        return OverwriteAnswer::NoToAll;
    };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString folder = m_out.filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(folder));
    // A file already holding the eight-digit record's front picture name forces an overwrite
    // question.
    QFile mine(folder + QLatin1Char('/') + FrontPictureName(m_fx.bigId));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    dialog.recordsButton(ExportRecords::All)->setChecked(true);
    dialog.findChild<QRadioButton *>(QStringLiteral("rbExisting3"))->setChecked(true);
    dialog.destinationBox()->setText(folder);
    dialog.exportAction()->trigger();
    QVERIFY(waitForRun(dialog));
    // The question is asked on the dialog's thread even though the export runs on the worker.
    QCOMPARE(asked, dialog.thread());
    QCOMPARE(messages.size(), 1);
    // Refusing to overwrite still reports all 41 records as exported.
    QVERIFY(messages.first().startsWith(QStringLiteral("41 Records exported to \"")));
    QFile back(mine.fileName());
    QVERIFY(back.open(QIODevice::ReadOnly));
    // NoToAll leaves the existing file's contents untouched.
    QCOMPARE(back.readAll(), QByteArray("mine"));
}

QTEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
