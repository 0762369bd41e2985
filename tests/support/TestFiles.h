#pragma once

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtTest>

// Small file helpers for tests that write hand-made files and read back what
// the code wrote.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

inline QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a picture file made from an image, as a record stores them.
inline QByteArray encodedPicture(const QImage &image, const char *format = "JPG", int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}
