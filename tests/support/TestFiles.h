#pragma once
// Local files for the tests: write (folders made, time stamp set), read,
// list. WRITE_FILE stops the test at the call when the file cannot be
// written, so no test goes on against a fixture that is not there.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace TestFiles {

// Writes the bytes (folders made) and, when given, the modification time.
inline bool write(const QString &path, const QByteArray &data, const QDateTime &mtime = QDateTime())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.flush();
    return !mtime.isValid() || f.setFileTime(mtime, QFileDevice::FileModificationTime);
}

// Sets a file's modification time without touching its contents.
inline bool setTime(const QString &path, const QDateTime &mtime)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(mtime, QFileDevice::FileModificationTime);
}

// The file's bytes; "<missing>" when there is no file to read.
inline QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names in a folder (files and folders), sorted.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Lines as a CR LF text file holds them (ANSI letters only).
inline QByteArray crlf(const QStringList &lines)
{
    QByteArray b;
    for (const QString &l : lines)
        b += l.toLatin1() + "\r\n";
    return b;
}

} // namespace TestFiles

#define WRITE_FILE(path, ...)                                                                                \
    QVERIFY2(TestFiles::write(path, __VA_ARGS__), qPrintable(QStringLiteral("cannot write ") + (path)))
