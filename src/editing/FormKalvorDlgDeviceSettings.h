#pragma once

#include "platform/scan/ScanTypes.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// "Device Settings": a form built from the settings a scanner's driver
// describes, grouped as the driver groups them. What the user changes here
// is collected in order (chosen()) for the scan; the window asks the device
// again after each change (choicesChanged()) and hands the new description
// back with setOptions(), since what one setting allows follows the others.
class TfrmKalvorDlgDeviceSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgDeviceSettings(const QString &device, QWidget *parent = nullptr);

    // Settings the window sets itself (shown, not editable here).
    void setOwnedOptions(const QStringList &names, const QString &why);
    // Builds the form, or brings the one shown up to date when the device
    // describes the same settings.
    void setOptions(const QList<ScanOption> &options, const QString &error);
    const QList<ScanOption> &options() const { return m_options; }

    void setChosen(const QList<QPair<QString, QVariant>> &chosen) { m_chosen = chosen; }
    const QList<QPair<QString, QVariant>> &chosen() const { return m_chosen; }

    // The input of a setting, for tests.
    QWidget *editor(const QString &name) const { return m_editors.value(name); }

signals:
    void choicesChanged();

private:
    void build();
    void refresh();
    QWidget *makeEditor(const ScanOption &option, QWidget *parent);
    void showValue(QWidget *editor, const ScanOption &option);
    void choose(const QString &name, const QVariant &value);
    bool sameShape(const QList<ScanOption> &options) const;

    QList<ScanOption> m_options;
    QList<QPair<QString, QVariant>> m_chosen;
    QHash<QString, QWidget *> m_editors;
    QStringList m_owned;
    QString m_ownedWhy;
    QLabel *m_status;
    QScrollArea *m_scroll;
    bool m_showing = false; // values being put into the inputs, not chosen
};
