#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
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

// What a scanned picture may have: Qt's own limit on decoding (128 MB at 32
// bits a pixel) applies to scans too.
inline constexpr qint64 MaxScanPixels = 128LL * 1024 * 1024 / 4;
