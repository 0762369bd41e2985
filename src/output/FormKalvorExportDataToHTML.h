/*
 * Declares the HTML export dialog. Besides the ExportDialogBase interface, it exposes options,
 * request and the settings round trip, plus three std::function hooks that replace the naming and
 * field dialogs. Its private state keeps one field list per fields choice and the custom sort
 * list, with flags that record which of the lazily built lists are filled.
 */
#pragma once

#include "output/ExportHtml.h"
#include "output/FormKalvorExportCommon.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TfrmKalvorMultiSelectFieldsExport;

// "Export to HTML": a page of tables with each record's pictures and fields,
// and its folder of pictures.
class TfrmKalvorExportDataToHTML : public ExportDialogBase
{
    Q_OBJECT
public:
    explicit TfrmKalvorExportDataToHTML(const ExportHandOver &handOver, QWidget *parent = nullptr);

    HtmlExportOptions options() const;
    RecordSourceRequest request() const;
    int fieldsChoice() const;
    int sortChoice() const;
    void Export() override;
    void EditFields();
    void EditSort();
    void SaveSettings();
    void LoadSettings();
    HtmlExportSettings currentSettings() const;
    void applySettings(const HtmlExportSettings &settings);

    // Returning an empty string counts as cancel, and SaveSettings or LoadSettings then does
    // nothing.
    std::function<QString()> askSaveName;
    std::function<QString()> askLoadName;
    // Returns whether the dialog was accepted; EditSort passes the sort dialog through it too.
    std::function<bool(TfrmKalvorMultiSelectFieldsExport &)> execFieldsDialog;
    QLineEdit *destinationBox() const { return edtDestination; }
    QLineEdit *indexFileBox() const { return edtIndexFile; }

private:
    QStringList &fieldList(int choice);
    void updateEnabling();

    // Holds the main-form, All and Custom field lists, one per fields choice, and the custom sort
    // list.
    QStringList FstMainFormExportFields, FstAllExportFields, FstCustomExportFields, FstCustomSortFields;
    // Each flag is set once its list is filled, so later uses keep the edits; EditFields and
    // applySettings set them when they store a list directly.
    bool m_allFilled = false, m_customFilled = false, m_sortFilled = false;

    QLineEdit *edtDestination = nullptr;
    QLineEdit *edtIndexFile = nullptr;
    QButtonGroup *m_fields = nullptr;
    QButtonGroup *m_sort = nullptr;
    QButtonGroup *m_qualifier = nullptr;
    QButtonGroup *m_existing = nullptr;
    QButtonGroup *m_images = nullptr;
    QCheckBox *cbIncludeFieldNames = nullptr;
    QCheckBox *cbIncludeEmptyFields = nullptr;
    QSpinBox *seColumnCount = nullptr;
    QPushButton *btnEditFields = nullptr;
    QPushButton *btnEditSort = nullptr;
};

