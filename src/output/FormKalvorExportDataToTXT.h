/*
 * Declares the text-export dialog, which keeps a main-form, all and custom field list for each of
 * the main, quantity, purchase and sale field sets, plus a custom sort list. It turns its radio
 * groups, check boxes and these lists into TextExportOptions and a RecordSourceRequest. The
 * std::function hooks stand between the dialog and its field, additional-field and save/load-name
 * dialogs, so a caller can answer them without showing anything.
 */
#pragma once

#include "output/ExportText.h"
#include "output/FormKalvorExportCommon.h"

#include <memory>

class FbAttachment;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TfrmKalvorMultiSelectFieldsExport;
class TfrmKalvorMultiSelectFieldsExportAdditional;

// "Export to Text File": which records, fields and order, the delimiter and
// qualifier, with a preview of the first records rebuilt on every change.
class TfrmKalvorExportDataToTXT : public ExportDialogBase
{
    Q_OBJECT
public:
    explicit TfrmKalvorExportDataToTXT(const ExportHandOver &handOver, QWidget *parent = nullptr);
    // Declared here but defined elsewhere because FbAttachment is only forward-declared, and
    // std::unique_ptr needs the complete type wherever it is destroyed.
    ~TfrmKalvorExportDataToTXT() override;

    // The options the controls give now.
    TextExportOptions options() const;
    RecordSourceRequest request() const;
    // 1 "Main Form Settings", 2 "All Fields", 3 "Custom Fields".
    int fieldsChoice() const;
    void setFieldsChoice(int choice);
    // 1 "Main Form Settings", 2 "Custom Fields".
    int sortChoice() const;
    void setSortChoice(int choice);
    QStringList customSort() const { return FstSortFieldsCustom; }

    void RefreshPreview();
    QString previewText() const;
    void Export() override;
    void SaveSettings();
    void LoadSettings();
    // What the settings dialogs and editors give (tests replace them).
    std::function<QString()> askSaveName;
    std::function<QString()> askLoadName;
    std::function<bool(TfrmKalvorMultiSelectFieldsExport &)> execFieldsDialog;
    std::function<bool(TfrmKalvorMultiSelectFieldsExportAdditional &)> execAdditionalDialog;
    void EditFields();
    void EditAdditionalFields();
    void EditSort();

    QLineEdit *destinationBox() const { return edtDestination; }
    TextExportSettings currentSettings() const;
    void applySettings(const TextExportSettings &settings);

protected:
    // Each change to the chosen records rebuilds the preview, so the preview follows the records
    // that Export would read.
    void recordsChanged() override { RefreshPreview(); }
    void showEvent(QShowEvent *event) override;

private:
    QStringList &mainList(int choice);
    QStringList &childList(ExportFieldSet set, int choice);
    void updateEnabling();

    // Each field set keeps its All and Custom lists apart, and the MainForm lists below hold the
    // third choice. mainList and childList return one of them by reference, so an edit made
    // through them changes the stored list itself.
    QStringList FstExportFieldsAll, FstExportFieldsCustom;
    QStringList FstExportFieldsQuantitiesAll, FstExportFieldsQuantitiesCustom;
    QStringList FstExportFieldsPurchasesAll, FstExportFieldsPurchasesCustom;
    QStringList FstExportFieldsSalesAll, FstExportFieldsSalesCustom;
    QStringList FstExportFieldsMainForm, FstExportFieldsQuantitiesMainForm, FstExportFieldsPurchasesMainForm, FstExportFieldsSalesMainForm;
    QStringList FstSortFieldsCustom;
    bool m_allFilled = false, m_customFilled = false, m_sortFilled = false;
    bool m_loading = false;

    QLineEdit *edtDestination = nullptr;
    QButtonGroup *m_fields = nullptr;
    QButtonGroup *m_sort = nullptr;
    QButtonGroup *m_delimiter = nullptr;
    QButtonGroup *m_qualifier = nullptr;
    QCheckBox *cbIncludeFieldNames = nullptr;
    QCheckBox *cbIncludeAdditional = nullptr;
    QPushButton *btnEditFields = nullptr;
    QPushButton *btnEditAdditional = nullptr;
    QPushButton *btnEditSort = nullptr;
    QPlainTextEdit *memPreview = nullptr;
    // The dialog owns the attachment it uses to build the preview, and the attachment is released
    // together with the dialog.
    std::unique_ptr<FbAttachment> m_previewAttachment;
    bool m_shownOnce = false;
};
