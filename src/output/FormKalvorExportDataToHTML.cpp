/*
 * Builds the HTML export dialog on ExportDialogBase. It has a destination folder, the shared
 * records choice, radio groups for fields, sort order, text qualifier, existing files and image
 * size, list options, and an index file name. The field and sort lists for the All and Custom
 * choices are filled from defaults the first time they are needed, and after that they keep the
 * user's edits. options and request turn the controls into the values RunHtmlExport needs. Export
 * checks the index name and folder, asks before overwriting the page, and runs the work on the
 * worker; named settings go through currentSettings and applySettings to an ini file.
 */
#include "output/FormKalvorExportDataToHTML.h"

#include "app/KalvorIcons.h"
#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "output/FormKalvorExportFields.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKalvorExportDataToHTML::TfrmKalvorExportDataToHTML(const ExportHandOver &handOver, QWidget *parent)
    : ExportDialogBase(handOver, QStringLiteral("TfrmKalvorExportDataToHTML"), QStringLiteral("Export to HTML"), parent)
{
    // The main-form list comes with the hand-over; fieldList builds the All and Custom lists when
    // they are first needed.
    FstMainFormExportFields = handOver.mainFormFields;
    auto *saveAction = new QAction(KalvorIcon(QStringLiteral("save")), QStringLiteral("Save Export Settings"), this);
    auto *loadAction = new QAction(KalvorIcon(QStringLiteral("open")), QStringLiteral("Load Export Settings"), this);
    // A second ribbon group after Actions holds saving and loading of named settings.
    RibbonGroup *custom = ribbonTab()->addGroup(QStringLiteral("Custom"));
    custom->addLargeButton(saveAction);
    custom->addLargeButton(loadAction);
    connect(saveAction, &QAction::triggered, this, &TfrmKalvorExportDataToHTML::SaveSettings);
    connect(loadAction, &QAction::triggered, this, &TfrmKalvorExportDataToHTML::LoadSettings);

    edtDestination = new QLineEdit;
    edtDestination->setObjectName(QStringLiteral("edtDestination"));
    bodyLayout()->addWidget(ExportFolderRow(QStringLiteral("Destination Folder: "), edtDestination));

    auto *grid = new QGridLayout;
    grid->addWidget(recordsGroup(), 0, 0);
    auto *fieldsBox = new QGroupBox(QStringLiteral("Fields to Export"));
    m_fields = ExportRadioGroup(fieldsBox, {{QStringLiteral("Main Form Settings"), 1}, {QStringLiteral("All Fields"), 2},
                                            {QStringLiteral("Custom Fields"), 3}},
                                QStringLiteral("rbFields"));
    btnEditFields = new QPushButton(QStringLiteral("Edit ..."));
    // The cast holds because ExportRadioGroup gives the box a QVBoxLayout.
    static_cast<QVBoxLayout *>(fieldsBox->layout())->addWidget(btnEditFields, 0, Qt::AlignLeft);
    grid->addWidget(fieldsBox, 0, 1);
    auto *sortBox = new QGroupBox(QStringLiteral("Field Sort Order"));
    m_sort = ExportRadioGroup(sortBox, {{QStringLiteral("Main Form Settings"), 1}, {QStringLiteral("Custom Fields"), 2}},
                              QStringLiteral("rbSort"));
    btnEditSort = new QPushButton(QStringLiteral("Edit ..."));
    static_cast<QVBoxLayout *>(sortBox->layout())->addWidget(btnEditSort, 0, Qt::AlignLeft);
    grid->addWidget(sortBox, 0, 2);

    auto *qualifierBox = new QGroupBox(QStringLiteral("Text Qualifier"));
    m_qualifier = ExportRadioGroup(qualifierBox, {{QStringLiteral("Double Quote (\")"), 1}, {QStringLiteral("Single Quote (')"), 2},
                                                  {QStringLiteral("None"), 3}},
                                   QStringLiteral("rbQualifier"));
    // ExportRadioGroup checked Double Quote first; this line makes None the default instead.
    m_qualifier->button(3)->setChecked(true);
    grid->addWidget(qualifierBox, 1, 0);
    auto *listBox = new QGroupBox(QStringLiteral("List Type"));
    auto *listLayout = new QVBoxLayout(listBox);
    cbIncludeFieldNames = new QCheckBox(QStringLiteral("Include Field Names"));
    cbIncludeFieldNames->setChecked(true);
    listLayout->addWidget(cbIncludeFieldNames);
    auto *columns = new QHBoxLayout;
    columns->addWidget(new QLabel(QStringLiteral("Column Count:")));
    seColumnCount = new QSpinBox;
    // The column count is limited to 1..9 and starts at 2.
    seColumnCount->setRange(1, 9);
    seColumnCount->setValue(2);
    columns->addWidget(seColumnCount);
    columns->addStretch();
    listLayout->addLayout(columns);
    cbIncludeEmptyFields = new QCheckBox(QStringLiteral("Include Empty Fields"));
    listLayout->addWidget(cbIncludeEmptyFields);
    grid->addWidget(listBox, 1, 1);
    auto *existingBox = new QGroupBox(QStringLiteral("Existing Details"));
    m_existing = ExportRadioGroup(existingBox, {{QStringLiteral("Overwrite"), 1}, {QStringLiteral("Skip"), 2}}, QStringLiteral("rbExisting"));
    grid->addWidget(existingBox, 1, 2);
    auto *imagesBox = new QGroupBox(QStringLiteral("Images"));
    m_images = ExportRadioGroup(imagesBox, {{QStringLiteral("Use small images"), 1}, {QStringLiteral("Use large images"), 2}},
                                QStringLiteral("rbImages"));
    grid->addWidget(imagesBox, 2, 2);
    auto *index = new QHBoxLayout;
    index->addWidget(new QLabel(QStringLiteral("Index File Name: ")));
    edtIndexFile = new QLineEdit(QStringLiteral("index.html"));
    edtIndexFile->setObjectName(QStringLiteral("edtIndexFile"));
    index->addWidget(edtIndexFile, 1);
    grid->addLayout(index, 2, 0, 1, 2);
    bodyLayout()->addLayout(grid);
    bodyLayout()->addStretch();

    // Both the unchecked and the checked button emit, so updateEnabling runs twice per change. It
    // only sets enabled states, so repeating it changes nothing.
    connect(m_fields, &QButtonGroup::idToggled, this, [this] { updateEnabling(); });
    connect(m_sort, &QButtonGroup::idToggled, this, [this] { updateEnabling(); });
    connect(btnEditFields, &QPushButton::clicked, this, &TfrmKalvorExportDataToHTML::EditFields);
    connect(btnEditSort, &QPushButton::clicked, this, &TfrmKalvorExportDataToHTML::EditSort);
    // The hooks default to modal dialogs. An empty name from askSaveName or askLoadName means the
    // user cancelled.
    execFieldsDialog = [](TfrmKalvorMultiSelectFieldsExport &d) { return d.exec() == QDialog::Accepted; };
    askSaveName = [this]() -> QString {
        // The 2 passed here matches ExportSettingsFile(2) in SaveSettings and LoadSettings; the
        // text dialog uses 1.
        TfrmKalvorExportSaveSettings d(2, this);
        return d.exec() == QDialog::Accepted ? d.name() : QString();
    };
    askLoadName = [this]() -> QString {
        TfrmKalvorExportLoadSettings d(2, this);
        return d.exec() == QDialog::Accepted ? d.name() : QString();
    };
    // The defaults were checked before the signals were connected, so the Edit buttons are set
    // here once.
    updateEnabling();
    resize(860, 460);
}

int TfrmKalvorExportDataToHTML::fieldsChoice() const
{
    // checkedId is -1 when nothing is checked; qMax turns that into 1, Main Form Settings.
    return qMax(1, m_fields->checkedId());
}

int TfrmKalvorExportDataToHTML::sortChoice() const
{
    return qMax(1, m_sort->checkedId());
}

QStringList &TfrmKalvorExportDataToHTML::fieldList(int choice)
{
    // The reference lets callers replace a choice's list. All (2) and Custom (3) are filled from
    // AllExportFields and DefaultCustomExportFields only on their first use, and later calls
    // return the list as edited. Any other choice gets the main-form list.
    if (choice == 2) {
        if (!m_allFilled) {
            m_allFilled = true;
            FstAllExportFields = AllExportFields(ExportFieldSet::Main);
        }
        return FstAllExportFields;
    }
    if (choice == 3) {
        if (!m_customFilled) {
            m_customFilled = true;
            FstCustomExportFields = DefaultCustomExportFields(ExportFieldSet::Main);
        }
        return FstCustomExportFields;
    }
    return FstMainFormExportFields;
}

void TfrmKalvorExportDataToHTML::updateEnabling()
{
    // Main Form Settings follows the main form and has nothing to edit; All and Custom can be
    // edited. Sort editing is enabled only for Custom.
    btnEditFields->setEnabled(fieldsChoice() != 1);
    btnEditSort->setEnabled(sortChoice() == 2);
}

HtmlExportOptions TfrmKalvorExportDataToHTML::options() const
{
    // options is const but may fill a list on its first use, hence the cast.
    auto *self = const_cast<TfrmKalvorExportDataToHTML *>(this);
    HtmlExportOptions o;
    o.indexFileName = edtIndexFile->text().trimmed();
    o.fields = self->fieldList(fieldsChoice());
    // The qualifier id is cast straight to ExportQualifier; when nothing is checked it becomes 1.
    o.qualifier = ExportQualifier(qMax(1, m_qualifier->checkedId()));
    o.includeFieldNames = cbIncludeFieldNames->isChecked();
    o.includeEmptyFields = cbIncludeEmptyFields->isChecked();
    o.columnCount = seColumnCount->value();
    // Id 2 means Skip; Overwrite covers 1 and the unchecked case.
    o.existing = m_existing->checkedId() == 2 ? ExistingFiles::Skip : ExistingFiles::Overwrite;
    o.pictures = m_images->checkedId() == 2 ? PictureSize::Large : PictureSize::Small;
    // folder is left empty here; Export sets it once the destination has been checked.
    o.gridCaptions = handOver().gridCaptions;
    return o;
}

RecordSourceRequest TfrmKalvorExportDataToHTML::request() const
{
    auto *self = const_cast<TfrmKalvorExportDataToHTML *>(this);
    // Choosing Custom sort for the first time fills the default sort list; later calls keep the
    // edited list.
    if (sortChoice() == 2 && !m_sortFilled) {
        self->m_sortFilled = true;
        self->FstCustomSortFields = DefaultCustomSortFields();
    }
    // The request joins the records choice with either the custom sort order or the main form's
    // order.
    return handOver().request(records(), sortChoice() == 2 ? CustomOrderBy(FstCustomSortFields) : handOver().mainOrderBy);
}

void TfrmKalvorExportDataToHTML::EditFields()
{
    const int choice = fieldsChoice();
    if (choice == 1)
        return;
    TfrmKalvorMultiSelectFieldsExport dialog(fieldList(choice), this);
    if (!execFieldsDialog(dialog))
        return;
    int target = choice;
    // Unticking any field under All moves the edit to Custom, so the All list stays complete. For
    // example, with 10 fields and 8 left ticked, Custom becomes those 8 and its button is checked,
    // which also runs updateEnabling through the group's signal.
    if (choice == 2 && !dialog.allTicked()) {
        // Switches without filling the custom defaults: the result replaces them.
        m_customFilled = true;
        m_fields->button(3)->setChecked(true);
        target = 3;
    }
    fieldList(target) = dialog.result();
}

void TfrmKalvorExportDataToHTML::EditSort()
{
    // Called for its side effect: on first use it fills the default custom sort list, so the
    // dialog opens with that list.
    request();
    TfrmKalvorMultiSelectFieldsSortExport dialog(FstCustomSortFields, this);
    // The sort dialog goes through execFieldsDialog, so it must convert to
    // TfrmKalvorMultiSelectFieldsExport. Only an accepted dialog changes the list, and the result
    // passes through CleanSortEntries first.
    if (execFieldsDialog(dialog))
        FstCustomSortFields = CleanSortEntries(dialog.result());
}

HtmlExportSettings TfrmKalvorExportDataToHTML::currentSettings() const
{
    HtmlExportSettings s;
    s.destinationPath = edtDestination->text().trimmed();
    s.indexFileName = edtIndexFile->text().trimmed();
    s.columnCount = seColumnCount->value();
    // The digits are, in order: records, fields, sort, existing, qualifier, field names and empty
    // fields. applySettings reads digit(1) to digit(7) in the same order.
    s.setDigits(int(records()), fieldsChoice(), sortChoice(), qMax(1, m_existing->checkedId()), qMax(1, m_qualifier->checkedId()),
                cbIncludeFieldNames->isChecked(), cbIncludeEmptyFields->isChecked());
    // The saved field list is the one for the current fields choice.
    s.fieldsExport = options().fields;
    s.fieldsSort = FstCustomSortFields;
    return s;
}

void TfrmKalvorExportDataToHTML::applySettings(const HtmlExportSettings &s)
{
    edtDestination->setText(s.destinationPath);
    edtIndexFile->setText(s.indexFileName);
    seColumnCount->setValue(s.columnCount);
    setRecords(s.digit(1));
    // A saved Custom list is taken as it is and marked filled, so fieldList does not replace it
    // with defaults.
    if (s.digit(2) == 3) {
        m_customFilled = true;
        FstCustomExportFields = s.fieldsExport;
    }
    // Checking a button that is already checked emits nothing, so updateEnabling is also called at
    // the end.
    m_fields->button(s.digit(2))->setChecked(true);
    // A saved custom sort list is marked filled so request does not overwrite it with the
    // defaults.
    if (s.digit(3) == 2) {
        m_sortFilled = true;
        FstCustomSortFields = s.fieldsSort;
    }
    m_sort->button(s.digit(3))->setChecked(true);
    m_existing->button(s.digit(4))->setChecked(true);
    m_qualifier->button(s.digit(5))->setChecked(true);
    cbIncludeFieldNames->setChecked(s.digit(6) == 1);
    cbIncludeEmptyFields->setChecked(s.digit(7) == 1);
    updateEnabling();
}

void TfrmKalvorExportDataToHTML::SaveSettings()
{
    const QString name = askSaveName();
    if (name.isEmpty())
        return;
    // The file is loaded first so that other named settings in it survive the write; a failed save
    // reports the file's path.
    IniFile ini(ExportSettingsFile(2));
    ini.load();
    WriteHtmlExportSettings(ini, name, currentSettings());
    if (!ini.save())
        showMessage(DatabaseUi::MessageKind::Warning, CouldNotCreateFileMessage(ini.path()));
}

void TfrmKalvorExportDataToHTML::LoadSettings()
{
    const QString name = askLoadName();
    if (name.isEmpty())
        return;
    IniFile ini(ExportSettingsFile(2));
    ini.load();
    applySettings(ReadHtmlExportSettings(ini, name));
}

void TfrmKalvorExportDataToHTML::Export()
{
    const QString index = edtIndexFile->text().trimmed();
    // The index name must be a plain file name; otherwise the warning names it and focus returns
    // to the box.
    if (!IsPlainFileName(index)) {
        showMessage(DatabaseUi::MessageKind::Warning, CouldNotCreateFileMessage(index));
        edtIndexFile->setFocus();
        return;
    }
    // PrepareExportFolder checks the typed destination, and its message explains any rejection.
    const ExportFolder folder = PrepareExportFolder(edtDestination->text());
    if (!folder.ok()) {
        showMessage(DatabaseUi::MessageKind::Warning, folder.message);
        edtDestination->setFocus();
        return;
    }
    edtDestination->setText(QDir::toNativeSeparators(folder.path));
    // The page path is the folder path followed directly by the index name, with no separator
    // added here.
    const QString page = folder.path + index;
    // The question appears only when the page exists; answering No ends Export with nothing
    // changed.
    if (QFileInfo::exists(page) && !confirm(FileExistsQuestion(QDir::toNativeSeparators(page))))
        return;
    // Options and request are built on this thread and copied into the worker lambda, so the work
    // never reads the widgets.
    HtmlExportOptions options = this->options();
    options.folder = folder.path;
    const RecordSourceRequest request = this->request();
    runExport(QStringLiteral("Exporting Records..."),
              [request, options](FbAttachment &attachment, const RecordExportControl &control, qint64 *records) {
                  return RunHtmlExport(attachment, request, options, control, records);
              },
              [this, page](qint64 records) {
                  showMessage(DatabaseUi::MessageKind::Information, RecordsExportedMessage(records, QDir::toNativeSeparators(page)));
                  accept();
              });
}
