#pragma once

#include "output/ExportPictures.h"
#include "output/FormKalvorExportCommon.h"

class QLineEdit;

// "Export Images": the records' stored front and back pictures as files
// named after their automatic index.
class TfrmKalvorExportImages : public ExportDialogBase
{
    Q_OBJECT
public:
    explicit TfrmKalvorExportImages(const ExportHandOver &handOver, QWidget *parent = nullptr);

    ImageExportOptions options() const;
    void Export() override;
    QLineEdit *destinationBox() const { return edtDestination; }
    // Asked for a file that exists under "Ask" (tests answer it).
    std::function<OverwriteAnswer(const QString &path)> askOverwrite;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *edtDestination = nullptr;
    QButtonGroup *m_existing = nullptr;
    QButtonGroup *m_images = nullptr;
};
