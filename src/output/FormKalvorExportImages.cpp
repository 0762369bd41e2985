/*
 * Provides the image-export dialog: the user picks a destination folder, how existing files are
 * treated (ids 1 Overwrite, 2 Skip, 3 Ask), which records to use and small or large pictures.
 * Export checks the folder, then runs RunImageExport through runExport with copies of the request
 * and options. Overwrite questions from the running export are answered on the dialog's own
 * thread. When the export finishes, the dialog reports the record count and closes.
 */
#include "output/FormKalvorExportImages.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

TfrmKalvorExportImages::TfrmKalvorExportImages(const ExportHandOver &handOver, QWidget *parent)
    : ExportDialogBase(handOver, QStringLiteral("TfrmKalvorExportImages"), QStringLiteral("Export Images"), parent)
{
    edtDestination = new QLineEdit;
    edtDestination->setObjectName(QStringLiteral("edtDestination"));
    bodyLayout()->addWidget(ExportFolderRow(QStringLiteral("Destination Folder: "), edtDestination));
    auto *grid = new QGridLayout;
    auto *existingBox = new QGroupBox(QStringLiteral("Existing Details"));
    m_existing = ExportRadioGroup(existingBox, {{QStringLiteral("Overwrite"), 1}, {QStringLiteral("Skip"), 2}, {QStringLiteral("Ask"), 3}},
                                  QStringLiteral("rbExisting"));
    grid->addWidget(existingBox, 0, 0);
    grid->addWidget(recordsGroup(), 0, 1);
    auto *imagesBox = new QGroupBox(QStringLiteral("Images"));
    m_images = ExportRadioGroup(imagesBox, {{QStringLiteral("Export small images"), 1}, {QStringLiteral("Export large images"), 2}},
                                QStringLiteral("rbImages"));
    grid->addWidget(imagesBox, 0, 2);
    bodyLayout()->addLayout(grid);
    bodyLayout()->addStretch();

    // Maps the four message-box buttons to OverwriteAnswer. Any other result, such as closing the
    // box, counts as No.
    askOverwrite = [this](const QString &path) {
        const auto answer = QMessageBox::question(this, windowTitle(), FileExistsQuestion(QDir::toNativeSeparators(path)),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll);
        switch (answer) {
        case QMessageBox::Yes: return OverwriteAnswer::Yes;
        case QMessageBox::NoToAll: return OverwriteAnswer::NoToAll;
        case QMessageBox::YesToAll: return OverwriteAnswer::YesToAll;
        default: return OverwriteAnswer::No;
        }
    };
    resize(720, 300);
}

void TfrmKalvorExportImages::showEvent(QShowEvent *event)
{
    ExportDialogBase::showEvent(event);
    // Each time the dialog is shown, the records choice is reset to the main form and existing
    // files to Overwrite.
    recordsButton(ExportRecords::MainForm)->setChecked(true);
    m_existing->button(1)->setChecked(true);
}

ImageExportOptions TfrmKalvorExportImages::options() const
{
    ImageExportOptions o;
    // checkedId is -1 when no button is checked; qMax turns that into 1, which is Overwrite.
    o.existing = ExistingFiles(qMax(1, m_existing->checkedId()));
    // Only id 2 gives large pictures, so an unchecked group exports small ones.
    o.size = m_images->checkedId() == 2 ? PictureSize::Large : PictureSize::Small;
    return o;
}

void TfrmKalvorExportImages::Export()
{
    const ExportFolder folder = PrepareExportFolder(edtDestination->text());
    // When the folder is rejected, the warning is shown and focus returns to the folder box, and
    // no export is started.
    if (!folder.ok()) {
        showMessage(DatabaseUi::MessageKind::Warning, folder.message);
        edtDestination->setFocus();
        return;
    }
    edtDestination->setText(QDir::toNativeSeparators(folder.path));
    ImageExportOptions options = this->options();
    options.folder = folder.path;
    // The pictures come in the file's own order.
    const RecordSourceRequest request = handOver().request(records(), SqlClause());
    runExport(QStringLiteral("Exporting Images..."),
              [this, request, options](FbAttachment &attachment, const RecordExportControl &control, qint64 *records) {
                  // "Ask" is answered on the dialog's thread while the export waits.
                  const OverwritePolicy::Ask ask = [this](const QString &path) {
                      // askOnOwnerThread runs askOverwrite on the dialog's thread and returns its
                      // answer, so the export waits on each Ask until the user replies.
                      return runner().askOnOwnerThread<OverwriteAnswer>([this, path] { return askOverwrite(path); });
                  };
                  return RunImageExport(attachment, request, options, ask, control, records);
              },
              [this, folder](qint64 records) {
                  // The finish handler reports the count with the folder in native separators,
                  // then accepts, which closes the dialog.
                  showMessage(DatabaseUi::MessageKind::Information, RecordsExportedMessage(records, QDir::toNativeSeparators(folder.path)));
                  accept();
              });
}
