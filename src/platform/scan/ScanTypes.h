#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// A scanner device as SANE names it.
struct ScanDevice
{
    QString name;   // what sane_open takes
    QString vendor;
    QString model;
    QString type;
    // "Vendor Model (name)" for a list the user picks from.
    QString label() const;
};

Q_DECLARE_METATYPE(ScanDevice)

struct ScanSettings
{
    enum class Colour { BlackAndWhite, Grey, Colour };
    QString device;
    Colour colour = Colour::Colour;
    int dpi = 100;
    // Further device options by SANE name (as a device's own settings
    // dialog would set them); values that do not fit are left out.
    QList<QPair<QString, QVariant>> options;
};

// One setting a device offers, as its driver describes it. A device's own
// settings form is built from a list of these; groups are entries of their
// own that head the settings after them.
struct ScanOption
{
    enum class Type { Bool, Int, Fixed, String, Button, Group };
    enum class Constraint { None, Range, WordList, StringList };
    QString name;        // what the driver takes; empty for a group
    QString title;
    QString description;
    Type type = Type::Int;
    QString unit;        // "mm", "dpi", "%", ... or empty
    Constraint constraint = Constraint::None;
    double min = 0;      // a range, with its step (0: any value)
    double max = 0;
    double step = 0;
    QList<double> words; // the allowed numbers
    QStringList strings; // the allowed texts
    // The current value (bool, int, double or text); for an option of
    // several numbers, the first of them.
    QVariant value;
    int count = 1;       // numbers an option holds
    bool active = true;  // applies with the other settings as they are
    bool settable = true;
    bool advanced = false;
};

Q_DECLARE_METATYPE(ScanOption)

// A device's settings chosen in its form, in the order they were last
// changed: a driver may reset one setting when another changes, so they are
// applied in that order. Choosing a setting again moves it to the end.
void ChooseScanOption(QList<QPair<QString, QVariant>> &chosen, const QString &name, const QVariant &value);

// What a scanned picture may have: Qt's own limit on decoding (128 MB at 32
// bits a pixel) applies to scans too.
inline constexpr qint64 MaxScanPixels = 128LL * 1024 * 1024 / 4;
