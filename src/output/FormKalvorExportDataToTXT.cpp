/*
 * Builds the text-file export dialog on ExportDialogBase. It has a destination file, the records
 * choice, radio groups for fields, sort, delimiter and qualifier, options for field names and
 * additional tables, and a live preview. Each fields choice keeps four lists, the main list plus
 * quantities, purchases and sales, which are built on first use and keep later edits. Every change
 * of a choice or option reruns RefreshPreview on a separate database attachment; m_loading
 * suppresses those runs while several controls change together, and one refresh follows. Export
 * checks the destination, asks before overwriting, and runs RunTextExport on the worker with
 * copies of the request and options.
 */
#include "output/FormKalvorExportDataToTXT.h"

#include "app/KalvorIcons.h"
#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "output/FormKalvorExportFields.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

TfrmKalvorExportDataToTXT::TfrmKalvorExportDataToTXT(const ExportHandOver &handOver, QWidget *parent)
    : ExportDialogBase(handOver, QStringLiteral("TfrmKalvorExportDataToTXT"), QStringLiteral("Export to Text File"), parent)
{
    // The four main-form lists come with the hand-over; mainList builds the All and Custom lists.
    FstExportFieldsMainForm = handOver.mainFormFields;
    FstExportFieldsQuantitiesMainForm = handOver.quantityFields;
    FstExportFieldsPurchasesMainForm = handOver.purchaseFields;
    FstExportFieldsSalesMainForm = handOver.saleFields;

    auto *saveAction = new QAction(KalvorIcon(QStringLiteral("save")), QStringLiteral("Save Export Settings"), this);
    auto *loadAction = new QAction(KalvorIcon(QStringLiteral("open")), QStringLiteral("Load Export Settings"), this);
    RibbonGroup *custom = ribbonTab()->addGroup(QStringLiteral("Custom"));
    custom->addLargeButton(saveAction);
    custom->addLargeButton(loadAction);
    connect(saveAction, &QAction::triggered, this, &TfrmKalvorExportDataToTXT::SaveSettings);
    connect(loadAction, &QAction::triggered, this, &TfrmKalvorExportDataToTXT::LoadSettings);

    // Destination
    auto *destination = new QHBoxLayout;
    destination->addWidget(new QLabel(QStringLiteral("Destination File: ")));
    // The box starts as ".txt", and clearing it restores that text when editing finishes.
    edtDestination = new QLineEdit(QStringLiteral(".txt"));
    edtDestination->setObjectName(QStringLiteral("edtDestination"));
    destination->addWidget(edtDestination, 1);
    auto *browse = new QToolButton;
    browse->setText(QStringLiteral("..."));
    destination->addWidget(browse);
    bodyLayout()->addLayout(destination);
    connect(edtDestination, &QLineEdit::editingFinished, this, [this] {
        if (edtDestination->text().trimmed().isEmpty())
            edtDestination->setText(QStringLiteral(".txt"));
    });
    connect(browse, &QToolButton::clicked, this, [this] {
        // The save dialog opens in the backup folder. DontConfirmOverwrite leaves the overwrite
        // question to Export, which asks whenever the file exists.
        const QString file = QFileDialog::getSaveFileName(this, windowTitle(), Settings().FBackupFolder,
                                                          QStringLiteral("Text File (*.txt)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            edtDestination->setText(QDir::toNativeSeparators(file));
    });

    auto *grid = new QGridLayout;
    grid->addWidget(recordsGroup(), 0, 0);

    auto *fieldsBox = new QGroupBox(QStringLiteral("Fields to Export"));
    m_fields = ExportRadioGroup(fieldsBox, {{QStringLiteral("Main Form Settings"), 1}, {QStringLiteral("All Fields"), 2},
                                      {QStringLiteral("Custom Fields"), 3}},
                          QStringLiteral("rbFields"));
    // The cast holds because ExportRadioGroup gives the box a QVBoxLayout.
    auto *fieldsLayout = static_cast<QVBoxLayout *>(fieldsBox->layout());
    btnEditFields = new QPushButton(QStringLiteral("Edit ..."));
    btnEditFields->setObjectName(QStringLiteral("btnEditFields"));
    fieldsLayout->addWidget(btnEditFields, 0, Qt::AlignLeft);
    auto *additional = new QHBoxLayout;
    cbIncludeAdditional = new QCheckBox(QStringLiteral("Include Additional Tables"));
    cbIncludeAdditional->setObjectName(QStringLiteral("cbIncludeAdditional"));
    btnEditAdditional = new QPushButton(QStringLiteral("Edit ..."));
    btnEditAdditional->setObjectName(QStringLiteral("btnEditAdditional"));
    additional->addWidget(cbIncludeAdditional);
    additional->addWidget(btnEditAdditional);
    additional->addStretch();
    fieldsLayout->addLayout(additional);
    grid->addWidget(fieldsBox, 0, 1);

    auto *sortBox = new QGroupBox(QStringLiteral("Field Sort Order"));
    m_sort = ExportRadioGroup(sortBox, {{QStringLiteral("Main Form Settings"), 1}, {QStringLiteral("Custom Fields"), 2}}, QStringLiteral("rbSort"));
    btnEditSort = new QPushButton(QStringLiteral("Edit ..."));
    btnEditSort->setObjectName(QStringLiteral("btnEditSort"));
    static_cast<QVBoxLayout *>(sortBox->layout())->addWidget(btnEditSort, 0, Qt::AlignLeft);
    grid->addWidget(sortBox, 0, 2);

    auto *delimiterBox = new QGroupBox(QStringLiteral("Delimeters"));
    // The ids do not follow the list order: Tab is listed first but has id 3.
    m_delimiter = ExportRadioGroup(delimiterBox, {{QStringLiteral("Tab"), 3}, {QStringLiteral("Semicolon (;)"), 1},
                                            {QStringLiteral("Comma (,)"), 2}, {QStringLiteral("Space"), 4}},
                             QStringLiteral("rbDelimiter"));
    grid->addWidget(delimiterBox, 1, 0);
    auto *qualifierBox = new QGroupBox(QStringLiteral("Text Qualifier"));
    m_qualifier = ExportRadioGroup(qualifierBox, {{QStringLiteral("Double Quote (\")"), 1}, {QStringLiteral("Single Quote (')"), 2},
                                            {QStringLiteral("None"), 3}},
                             QStringLiteral("rbQualifier"));
    grid->addWidget(qualifierBox, 1, 1);
    auto *optionsBox = new QGroupBox(QStringLiteral("Options"));
    auto *optionsLayout = new QVBoxLayout(optionsBox);
    cbIncludeFieldNames = new QCheckBox(QStringLiteral("Include Field Names"));
    cbIncludeFieldNames->setObjectName(QStringLiteral("cbIncludeFieldNames"));
    cbIncludeFieldNames->setChecked(true);
    optionsLayout->addWidget(cbIncludeFieldNames);
    optionsLayout->addStretch();
    grid->addWidget(optionsBox, 1, 2);
    bodyLayout()->addLayout(grid);

    bodyLayout()->addWidget(new QLabel(QStringLiteral("Preview (15 Records)")));
    memPreview = new QPlainTextEdit;
    memPreview->setObjectName(QStringLiteral("memPreview"));
    memPreview->setReadOnly(true);
    memPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read-only, unwrapped text in the system fixed font keeps the delimited columns lined up.
    memPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    bodyLayout()->addWidget(memPreview, 1);

    // The defaults are checked before the signals are connected, so construction starts no
    // preview. ExportRadioGroup checked Tab first, and the delimiter line below switches it to
    // Semicolon (id 1).
    m_fields->button(1)->setChecked(true);
    m_sort->button(1)->setChecked(true);
    m_delimiter->button(1)->setChecked(true);
    m_qualifier->button(1)->setChecked(true);

    for (QButtonGroup *g : {m_fields, m_sort, m_delimiter, m_qualifier}) {
        // Only the newly checked button reacts, so each change gives one refresh.
        connect(g, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (!on)
                return;
            updateEnabling();
            RefreshPreview();
        });
    }
    for (QCheckBox *c : {cbIncludeFieldNames, cbIncludeAdditional}) {
        // Checkbox toggles refresh on both states, because turning an option off changes the
        // output too.
        connect(c, &QCheckBox::toggled, this, [this] {
            updateEnabling();
            RefreshPreview();
        });
    }
    connect(btnEditFields, &QPushButton::clicked, this, &TfrmKalvorExportDataToTXT::EditFields);
    connect(btnEditAdditional, &QPushButton::clicked, this, &TfrmKalvorExportDataToTXT::EditAdditionalFields);
    connect(btnEditSort, &QPushButton::clicked, this, &TfrmKalvorExportDataToTXT::EditSort);

    execFieldsDialog = [](TfrmKalvorMultiSelectFieldsExport &d) { return d.exec() == QDialog::Accepted; };
    execAdditionalDialog = [](TfrmKalvorMultiSelectFieldsExportAdditional &d) { return d.exec() == QDialog::Accepted; };
    askSaveName = [this]() -> QString {
        // The 1 passed here matches ExportSettingsFile(1) in SaveSettings and LoadSettings; the
        // HTML dialog uses 2.
        TfrmKalvorExportSaveSettings d(1, this);
        return d.exec() == QDialog::Accepted ? d.name() : QString();
    };
    askLoadName = [this]() -> QString {
        TfrmKalvorExportLoadSettings d(1, this);
        return d.exec() == QDialog::Accepted ? d.name() : QString();
    };
    updateEnabling();
    resize(900, 680);
}

TfrmKalvorExportDataToTXT::~TfrmKalvorExportDataToTXT() = default;

int TfrmKalvorExportDataToTXT::fieldsChoice() const
{
    return qMax(1, m_fields->checkedId());
}

void TfrmKalvorExportDataToTXT::setFieldsChoice(int choice)
{
    // An id with no button is ignored and the current choice stays.
    if (QAbstractButton *b = m_fields->button(choice))
        b->setChecked(true);
}

int TfrmKalvorExportDataToTXT::sortChoice() const
{
    return qMax(1, m_sort->checkedId());
}

void TfrmKalvorExportDataToTXT::setSortChoice(int choice)
{
    if (QAbstractButton *b = m_sort->button(choice))
        b->setChecked(true);
}

QStringList &TfrmKalvorExportDataToTXT::mainList(int choice)
{
    // The returned reference lets callers replace a list. Choice 2 fills all four All lists and
    // choice 3 all four Custom lists, only on first use; any other choice gives the main-form
    // list.
    if (choice == 2) {
        if (!m_allFilled) {
            m_allFilled = true;
            FstExportFieldsAll = AllExportFields(ExportFieldSet::Main);
            FstExportFieldsQuantitiesAll = AllExportFields(ExportFieldSet::Quantities);
            FstExportFieldsPurchasesAll = AllExportFields(ExportFieldSet::Purchases);
            FstExportFieldsSalesAll = AllExportFields(ExportFieldSet::Sales);
        }
        return FstExportFieldsAll;
    }
    if (choice == 3) {
        if (!m_customFilled) {
            m_customFilled = true;
            FstExportFieldsCustom = DefaultCustomExportFields(ExportFieldSet::Main);
            FstExportFieldsQuantitiesCustom = DefaultCustomExportFields(ExportFieldSet::Quantities);
            FstExportFieldsPurchasesCustom = DefaultCustomExportFields(ExportFieldSet::Purchases);
            FstExportFieldsSalesCustom = DefaultCustomExportFields(ExportFieldSet::Sales);
        }
        return FstExportFieldsCustom;
    }
    return FstExportFieldsMainForm;
}

QStringList &TfrmKalvorExportDataToTXT::childList(ExportFieldSet set, int choice)
{
    mainList(choice); // fills the lists of the choice on first use
    // Each set picks the list of the same choice. The default branch serves Sales and any set
    // other than Quantities or Purchases.
    switch (set) {
    case ExportFieldSet::Quantities:
        return choice == 2 ? FstExportFieldsQuantitiesAll : choice == 3 ? FstExportFieldsQuantitiesCustom : FstExportFieldsQuantitiesMainForm;
    case ExportFieldSet::Purchases:
        return choice == 2 ? FstExportFieldsPurchasesAll : choice == 3 ? FstExportFieldsPurchasesCustom : FstExportFieldsPurchasesMainForm;
    default:
        return choice == 2 ? FstExportFieldsSalesAll : choice == 3 ? FstExportFieldsSalesCustom : FstExportFieldsSalesMainForm;
    }
}

void TfrmKalvorExportDataToTXT::updateEnabling()
{
    // Additional tables can be edited only when the fields are editable and the tables are
    // included.
    const bool editable = fieldsChoice() != 1;
    btnEditFields->setEnabled(editable);
    btnEditAdditional->setEnabled(editable && cbIncludeAdditional->isChecked());
    btnEditSort->setEnabled(sortChoice() == 2);
}

TextExportOptions TfrmKalvorExportDataToTXT::options() const
{
    // options is const but may fill lists on first use, hence the cast.
    auto *self = const_cast<TfrmKalvorExportDataToTXT *>(this);
    TextExportOptions o;
    o.delimiter = ExportDelimiter(qMax(1, m_delimiter->checkedId()));
    o.qualifier = ExportQualifier(qMax(1, m_qualifier->checkedId()));
    o.includeFieldNames = cbIncludeFieldNames->isChecked();
    o.includeAdditional = cbIncludeAdditional->isChecked();
    const int choice = fieldsChoice();
    // All four lists come from the same fields choice.
    o.mainFields = self->mainList(choice);
    o.quantityFields = self->childList(ExportFieldSet::Quantities, choice);
    o.purchaseFields = self->childList(ExportFieldSet::Purchases, choice);
    o.saleFields = self->childList(ExportFieldSet::Sales, choice);
    o.gridCaptions = handOver().gridCaptions;
    return o;
}

RecordSourceRequest TfrmKalvorExportDataToTXT::request() const
{
    // The first use of Custom sort fills the default sort list; later calls keep the edited list.
    if (sortChoice() == 2) {
        auto *self = const_cast<TfrmKalvorExportDataToTXT *>(this);
        if (!self->m_sortFilled) {
            self->m_sortFilled = true;
            self->FstSortFieldsCustom = DefaultCustomSortFields();
        }
    }
    return handOver().request(records(), sortChoice() == 2 ? CustomOrderBy(FstSortFieldsCustom) : handOver().mainOrderBy);
}

void TfrmKalvorExportDataToTXT::showEvent(QShowEvent *event)
{
    ExportDialogBase::showEvent(event);
    // Only the first show builds the preview, so the preview's database attachment is made when
    // the dialog appears rather than at construction.
    if (!m_shownOnce) {
        m_shownOnce = true;
        RefreshPreview();
    }
}

void TfrmKalvorExportDataToTXT::RefreshPreview()
{
    // Skipped while a batch of control changes is under way or an export runs.
    if (m_loading || isRunning())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The preview keeps its own attachment across refreshes and creates it on first use.
        if (!m_previewAttachment) {
            m_previewAttachment = std::make_unique<FbAttachment>();
            m_previewAttachment->attach(handOver().databaseFile, handOver().connectOptions);
        }
        memPreview->setPlainText(TextExportPreview(*m_previewAttachment, request(), options()).join(QLatin1Char('\n')));
    } catch (const KalvorError &e) {
        // A KalvorError shows its message in place of the preview, and the attachment is dropped
        // so that the next refresh attaches again.
        memPreview->setPlainText(QStringLiteral("Error Message: ") + e.message());
        m_previewAttachment.reset();
    }
    QApplication::restoreOverrideCursor();
}

QString TfrmKalvorExportDataToTXT::previewText() const
{
    return memPreview->toPlainText();
}

void TfrmKalvorExportDataToTXT::EditFields()
{
    const int choice = fieldsChoice();
    if (choice == 1)
        return;
    TfrmKalvorMultiSelectFieldsExport dialog(mainList(choice), this);
    if (!execFieldsDialog(dialog))
        return;
    const QStringList result = dialog.result();
    // Unticking any field under All switches to Custom. mainList(3) first fills the four custom
    // lists with defaults, then the custom main list takes the result, while the custom child
    // lists keep their defaults.
    if (choice == 2 && !dialog.allTicked()) {
        mainList(3);
        FstExportFieldsCustom = result;
        // m_loading stops the toggle handler from refreshing in the middle of the edit; a single
        // refresh follows below.
        m_loading = true;
        setFieldsChoice(3);
        m_loading = false;
    } else {
        mainList(choice) = result;
    }
    updateEnabling();
    RefreshPreview();
}

void TfrmKalvorExportDataToTXT::EditAdditionalFields()
{
    const int choice = fieldsChoice();
    if (choice == 1)
        return;
    // The dialog gets the three child lists of the current choice.
    TfrmKalvorMultiSelectFieldsExportAdditional dialog(childList(ExportFieldSet::Quantities, choice),
                                                       childList(ExportFieldSet::Purchases, choice),
                                                       childList(ExportFieldSet::Sales, choice), this);
    if (!execAdditionalDialog(dialog))
        return;
    int target = choice;
    // Unticking anything under All switches to Custom, whose main list becomes a copy of the All
    // main list, so only the child lists differ. With 12 main fields under All, for example,
    // Custom gets the same 12.
    if (choice == 2 && !dialog.allTicked()) {
        const QStringList allMain = mainList(2);
        mainList(3) = allMain;
        target = 3;
        m_loading = true;
        setFieldsChoice(3);
        m_loading = false;
    }
    // The child lists of the target choice take the dialog's results.
    for (ExportFieldSet set : {ExportFieldSet::Quantities, ExportFieldSet::Purchases, ExportFieldSet::Sales})
        childList(set, target) = dialog.result(set);
    updateEnabling();
    RefreshPreview();
}

void TfrmKalvorExportDataToTXT::EditSort()
{
    request(); // the custom sort's first-use list
    TfrmKalvorMultiSelectFieldsSortExport dialog(FstSortFieldsCustom, this);
    // Cancelling leaves the sort list and the preview unchanged.
    if (!execFieldsDialog(dialog))
        return;
    FstSortFieldsCustom = CleanSortEntries(dialog.result());
    RefreshPreview();
}

TextExportSettings TfrmKalvorExportDataToTXT::currentSettings() const
{
    TextExportSettings s;
    s.destination = edtDestination->text();
    // The digits are, in order: records, fields, sort, delimiter, qualifier, field names and
    // additional tables. applySettings reads them in the same order.
    s.setDigits(int(records()), fieldsChoice(), sortChoice(), qMax(1, m_delimiter->checkedId()), qMax(1, m_qualifier->checkedId()),
                cbIncludeFieldNames->isChecked(), cbIncludeAdditional->isChecked());
    // The saved lists are those of the current fields choice.
    const TextExportOptions o = options();
    s.fieldsExport = o.mainFields;
    s.fieldsQuantities = o.quantityFields;
    s.fieldsPurchases = o.purchaseFields;
    s.fieldsSales = o.saleFields;
    s.fieldsSort = FstSortFieldsCustom;
    return s;
}

void TfrmKalvorExportDataToTXT::applySettings(const TextExportSettings &s)
{
    // m_loading keeps each check below from refreshing the preview; one refresh runs at the end.
    m_loading = true;
    edtDestination->setText(s.destination.isEmpty() ? QStringLiteral(".txt") : s.destination);
    setRecords(s.digit(1));
    // A saved Custom choice first fills the custom defaults, then takes the saved main list. The
    // saved child lists replace the defaults only when additional tables were on (digit 7 is 1).
    if (s.digit(2) == 3) {
        mainList(3);
        FstExportFieldsCustom = s.fieldsExport;
        if (s.digit(7) == 1) {
            FstExportFieldsQuantitiesCustom = s.fieldsQuantities;
            FstExportFieldsPurchasesCustom = s.fieldsPurchases;
            FstExportFieldsSalesCustom = s.fieldsSales;
        }
    }
    setFieldsChoice(s.digit(2));
    if (s.digit(3) == 2) {
        // A saved custom sort list is marked filled so request does not replace it with the
        // defaults.
        m_sortFilled = true;
        FstSortFieldsCustom = s.fieldsSort;
    }
    setSortChoice(s.digit(3));
    m_delimiter->button(s.digit(4))->setChecked(true);
    m_qualifier->button(s.digit(5))->setChecked(true);
    cbIncludeFieldNames->setChecked(s.digit(6) == 1);
    cbIncludeAdditional->setChecked(s.digit(7) == 1);
    m_loading = false;
    // Checking a button that is already checked emits nothing, so enabling is updated explicitly
    // here.
    updateEnabling();
    RefreshPreview();
}

void TfrmKalvorExportDataToTXT::SaveSettings()
{
    const QString name = askSaveName();
    if (name.isEmpty())
        return;
    IniFile ini(ExportSettingsFile(1));
    // The file is loaded first so that other named settings in it survive the write.
    ini.load();
    WriteTextExportSettings(ini, name, currentSettings());
    if (!ini.save())
        showMessage(DatabaseUi::MessageKind::Warning, CouldNotCreateFileMessage(ini.path()));
}

void TfrmKalvorExportDataToTXT::LoadSettings()
{
    const QString name = askLoadName();
    if (name.isEmpty())
        return;
    IniFile ini(ExportSettingsFile(1));
    ini.load();
    applySettings(ReadTextExportSettings(ini, name));
}

void TfrmKalvorExportDataToTXT::Export()
{
    // CheckTextDestination validates the typed path, and its message explains any rejection.
    const TextDestination destination = CheckTextDestination(edtDestination->text());
    if (!destination.ok()) {
        showMessage(DatabaseUi::MessageKind::Warning, destination.message);
        edtDestination->setFocus();
        return;
    }
    // The box is rewritten only when the checked path differs from the trimmed text.
    if (destination.path != edtDestination->text().trimmed())
        edtDestination->setText(destination.path);
    const QFileInfo info(destination.path);
    // The file's folder must already exist, since nothing here creates it.
    if (!info.absoluteDir().exists()) {
        showMessage(DatabaseUi::MessageKind::Warning, CouldNotCreateFileMessage(destination.path));
        edtDestination->setFocus();
        return;
    }
    // The question appears only when the file exists; answering No ends Export with nothing
    // changed.
    if (info.exists() && !confirm(FileExistsQuestion(destination.path)))
        return;
    const RecordSourceRequest request = this->request();
    // The request and options are built on this thread and copied into the worker lambda, so the
    // work never reads the widgets.
    const TextExportOptions options = this->options();
    const QString path = destination.path;
    runExport(QStringLiteral("Exporting Records..."),
              [request, options, path](FbAttachment &attachment, const RecordExportControl &control, qint64 *records) {
                  return RunTextExport(attachment, request, options, path, control, records);
              },
              [this, path](qint64 records) {
                  showMessage(DatabaseUi::MessageKind::Information, RecordsExportedMessage(records, path));
                  accept();
              });
}
