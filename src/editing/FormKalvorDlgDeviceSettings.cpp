/*
 * A form of a scanner device's options, with one editor per option, grouped in boxes by the
 * device's group options. setOptions takes each new option list. It rebuilds the form when the
 * list's shape differs or no form exists yet; otherwise refresh only updates values and enabled
 * state. Every editor change goes through choose, which records the choice in m_chosen, shows a
 * "Reading" status and emits choicesChanged; the status stays up until a later setOptions call
 * with no error hides it. m_showing is set while refresh writes values, so those writes are not
 * reported as choices. Tool tips about owned options are only made in build, so setOwnedOptions
 * must come before the first setOptions for them to show.
 */
#include "editing/FormKalvorDlgDeviceSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

QString numberText(double v, bool fixed)
{
    return fixed ? QString::number(v, 'g', 10) : QString::number(qint64(std::llround(v)));
}

// The decimals follow the step: 0.01 gives 2, 0.5 gives ceil(0.301) = 1 and 1 gives 0. Subtracting
// 1e-9 keeps an exact power of ten such as 0.1 from rounding up one decimal too many. A step of
// zero or below gives 2, and the result is clamped to 0..6.
int decimalsFor(double step)
{
    if (step <= 0)
        return 2;
    return qBound(0, int(std::ceil(-std::log10(step) - 1e-9)), 6);
}

} // namespace

TfrmKalvorDlgDeviceSettings::TfrmKalvorDlgDeviceSettings(const QString &device, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorDlgDeviceSettings"));
    setWindowTitle(QStringLiteral("Device Settings"));
    resize(600, 660);
    auto *layout = new QVBoxLayout(this);
    auto *deviceLabel = new QLabel(QStringLiteral("Device: %1").arg(device), this);
    deviceLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(deviceLabel);
    m_status = new QLabel(QStringLiteral("Reading the device's settings..."), this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The inputs narrow to the width instead: one direction to scroll.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The OK button is relabelled Scan and still accepts the dialog.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Scan"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TfrmKalvorDlgDeviceSettings::setOwnedOptions(const QStringList &names, const QString &why)
{
    m_owned = names;
    m_ownedWhy = why;
}

bool TfrmKalvorDlgDeviceSettings::sameShape(const QList<ScanOption> &options) const
{
    // Only these fields decide whether the editors already built still fit. Values and the active
    // and settable flags are applied by refresh instead.
    if (options.size() != m_options.size())
        return false;
    for (int i = 0; i < options.size(); ++i) {
        const ScanOption &a = options[i];
        const ScanOption &b = m_options[i];
        if (a.name != b.name || a.type != b.type || a.constraint != b.constraint || a.min != b.min || a.max != b.max
            || a.step != b.step || a.words != b.words || a.strings != b.strings || a.count != b.count || a.title != b.title)
            return false;
    }
    return true;
}

void TfrmKalvorDlgDeviceSettings::setOptions(const QList<ScanOption> &options, const QString &error)
{
    // An empty error hides the label, which also clears the "Reading" text that choose puts there.
    m_status->setText(error.isEmpty() ? QString() : QStringLiteral("The device's settings could not be read: %1").arg(error));
    m_status->setVisible(!error.isEmpty());
    if (options.isEmpty() && !error.isEmpty())
        return; // the form shown stays as it was
    // Having no page yet forces a build even when both lists are empty and so compare equal.
    const bool rebuild = !sameShape(options) || !m_scroll->widget();
    m_options = options;
    if (rebuild)
        build();
    else
        refresh();
}

void TfrmKalvorDlgDeviceSettings::build()
{
    // The old editors belong to the page that setWidget deletes further down. Clearing the map
    // first keeps refresh from reaching them.
    m_editors.clear();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    QFormLayout *form = nullptr;
    // Each Group option opens a new box. Options before any group go into a "General" box made
    // only when one is needed, so an empty list makes no box.
    const auto startGroup = [&](const QString &title) {
        auto *box = new QGroupBox(title, page);
        column->addWidget(box);
        form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    };
    for (const ScanOption &o : std::as_const(m_options)) {
        if (o.type == ScanOption::Type::Group) {
            startGroup(o.title);
            continue;
        }
        // Buttons start something on the device at once; nothing to choose.
        if (o.type == ScanOption::Type::Button || o.name.isEmpty())
            continue;
        if (!form)
            startGroup(QStringLiteral("General"));
        QWidget *editor = makeEditor(o, form->parentWidget());
        editor->setObjectName(o.name);
        QString tip = o.description;
        // The owned reason is added only here, so setOwnedOptions after a build changes which
        // editors are enabled, but not their tool tips.
        if (m_owned.contains(o.name))
            tip += QStringLiteral("\n\n") + m_ownedWhy;
        editor->setToolTip(tip.trimmed());
        m_editors.insert(o.name, editor);
        const QString unit = o.unit.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(o.unit);
        const QString caption = (o.title.isEmpty() ? o.name : o.title) + unit + QLatin1Char(':');
        // A check box carries its own caption, so its row's label stays empty.
        if (o.type == ScanOption::Type::Bool)
            form->addRow(QString(), editor);
        else
            form->addRow(caption, editor);
    }
    column->addStretch(1);
    m_scroll->setWidget(page); // the old page goes with it
    // refresh runs under m_showing, so filling the new editors sends no choices.
    refresh();
}

QWidget *TfrmKalvorDlgDeviceSettings::makeEditor(const ScanOption &o, QWidget *parent)
{
    const QString name = o.name;
    const bool number = o.type == ScanOption::Type::Int || o.type == ScanOption::Type::Fixed;
    const bool fixed = o.type == ScanOption::Type::Fixed;
    // A multi-value option becomes a label, and refresh keeps it disabled through its count test.
    if (o.count > 1) {
        // A table of numbers (a gamma curve, say): shown, not edited here.
        auto *label = new QLabel(QStringLiteral("%1 values").arg(o.count), parent);
        return label;
    }
    if (o.type == ScanOption::Type::Bool) {
        auto *box = new QCheckBox(o.title.isEmpty() ? o.name : o.title, parent);
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { choose(name, on); });
        return box;
    }
    // The item data holds the raw number or string, while the item text adds the unit.
    if ((number && o.constraint == ScanOption::Constraint::WordList) || o.constraint == ScanOption::Constraint::StringList) {
        auto *combo = new QComboBox(parent);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        if (number) {
            for (double w : o.words)
                combo->addItem(numberText(w, fixed) + (o.unit.isEmpty() ? QString() : QLatin1Char(' ') + o.unit), w);
        } else {
            for (const QString &s : o.strings)
                combo->addItem(s, s);
        }
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name, combo, fixed, number](int index) {
            if (index < 0)
                return;
            const QVariant data = combo->itemData(index);
            // Integer options are rounded back from the double stored in the item data.
            choose(name, number ? (fixed ? QVariant(data.toDouble()) : QVariant(qRound(data.toDouble()))) : data);
        });
        return combo;
    }
    if (o.type == ScanOption::Type::Int) {
        auto *spin = new QSpinBox(parent);
        const bool range = o.constraint == ScanOption::Constraint::Range;
        // Without a Range constraint the whole int range is allowed. A Range's min and max are
        // truncated to int.
        spin->setRange(range ? int(o.min) : std::numeric_limits<int>::min(), range ? int(o.max) : std::numeric_limits<int>::max());
        if (range && o.step >= 1)
            spin->setSingleStep(int(o.step));
        if (!o.unit.isEmpty())
            spin->setSuffix(QLatin1Char(' ') + o.unit);
        // With keyboard tracking off, a value is reported only on Enter, arrow steps or focus
        // loss, not on each keystroke.
        spin->setKeyboardTracking(false);
        connect(spin, &QSpinBox::valueChanged, this, [this, name](int v) { choose(name, v); });
        return spin;
    }
    if (fixed) {
        auto *spin = new QDoubleSpinBox(parent);
        const bool range = o.constraint == ScanOption::Constraint::Range;
        spin->setDecimals(decimalsFor(range ? o.step : 0));
        spin->setRange(range ? o.min : -32768.0, range ? o.max : 32767.9999);
        if (range && o.step > 0)
            spin->setSingleStep(o.step);
        if (!o.unit.isEmpty())
            spin->setSuffix(QLatin1Char(' ') + o.unit);
        spin->setKeyboardTracking(false);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, name](double v) { choose(name, v); });
        return spin;
    }
    auto *edit = new QLineEdit(parent);
    // editingFinished fires on Enter and on focus loss. The modified test stops unchanged text
    // from being sent, and the reset stops a second Enter from sending it again.
    connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] {
        if (edit->isModified())
            choose(name, edit->text());
        edit->setModified(false);
    });
    return edit;
}

void TfrmKalvorDlgDeviceSettings::refresh()
{
    m_showing = true;
    for (const ScanOption &o : std::as_const(m_options)) {
        QWidget *editor = m_editors.value(o.name);
        if (!editor)
            continue;
        // An editor is enabled only when its option is active, settable, single-valued and not
        // owned.
        editor->setEnabled(o.active && o.settable && o.count <= 1 && !m_owned.contains(o.name));
        // The input being worked in keeps what the user has typed.
        if (!editor->hasFocus() || !editor->isEnabled())
            showValue(editor, o);
    }
    m_showing = false;
}

void TfrmKalvorDlgDeviceSettings::showValue(QWidget *editor, const ScanOption &o)
{
    // An invalid value leaves the editor showing whatever it had.
    if (!o.value.isValid())
        return;
    if (auto *box = qobject_cast<QCheckBox *>(editor)) {
        box->setChecked(o.value.toBool());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The last matching item wins, and numbers match within 1e-9. With no match, the current
        // selection stays.
        int best = -1;
        for (int i = 0; i < combo->count(); ++i) {
            const QVariant data = combo->itemData(i);
            const bool same = o.type == ScanOption::Type::String ? data.toString() == o.value.toString()
                                                                 : qAbs(data.toDouble() - o.value.toDouble()) < 1e-9;
            if (same)
                best = i;
        }
        if (best >= 0)
            combo->setCurrentIndex(best);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(o.value.toInt());
    } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(editor)) {
        dspin->setValue(o.value.toDouble());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(o.value.toString());
        // Resetting the modified flag keeps the shown value from being sent as a choice on the
        // next editingFinished.
        edit->setModified(false);
    }
}

void TfrmKalvorDlgDeviceSettings::choose(const QString &name, const QVariant &value)
{
    // Editors emit their change signals while refresh sets them; m_showing drops those signals
    // here.
    if (m_showing)
        return;
    ChooseScanOption(m_chosen, name, value);
    m_status->setText(QStringLiteral("Reading the device's settings..."));
    m_status->setVisible(true);
    emit choicesChanged();
}
