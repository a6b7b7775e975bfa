/*
 * Remembers, for each publication file, when it was printed, which pages, and what the file looked
 * like then, in one JSON file per store and customer. remember() loads the whole file, appends a
 * print and writes it back; annotate() loads it once and fills in the rows of a publication list.
 * Prints of a file are kept oldest first, and both the trimming and the annotation depend on that
 * order.
 */
#include "session/PrintMemory.h"

#include "base/AppContext.h"
#include "store/ServerLayout.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcPrintMemory, "lumivara.printmemory")

namespace {

// Reads from the file's current position to its end, so the file must be open and not yet read
// from. A read error gives an empty value, which is stored as it is.
QByteArray sha256Of(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// The size goes in as a double, the number type of JSON, which is exact up to 2^53. The
// modification time is written in UTC, so it names the same moment if the time zone changes, and
// without fractions of a second.
QJsonObject toJson(const PrintMemory::Print &p)
{
    return QJsonObject{{QStringLiteral("printedAt"), p.printedAt.toString(Qt::ISODate)},
                       {QStringLiteral("pages"), p.pages},
                       {QStringLiteral("size"), double(p.size)},
                       {QStringLiteral("modified"), p.modified.toUTC().toString(Qt::ISODate)},
                       {QStringLiteral("sha256"), QString::fromLatin1(p.sha256)}};
}

PrintMemory::Print fromJson(const QJsonObject &o)
{
    PrintMemory::Print p;
    p.printedAt = QDateTime::fromString(o.value(QStringLiteral("printedAt")).toString(), Qt::ISODate);
    p.pages = o.value(QStringLiteral("pages")).toString();
    // A missing size becomes -1, which no file has, so changedSince() will report such an entry as
    // changed.
    p.size = qint64(o.value(QStringLiteral("size")).toDouble(-1));
    p.modified = QDateTime::fromString(o.value(QStringLiteral("modified")).toString(), Qt::ISODate);
    p.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
    return p;
}

} // namespace

PrintMemory::PrintMemory(const AppContext &ctx) : m_ctx(ctx) {}

QString PrintMemory::path() const
{
    const AppState &s = m_ctx.state;
    if (s.storeId.isEmpty() || s.customerId.isEmpty())
        return {};
    return ServerLayout::localFile(ServerLayout::registerFolderLocal(s), QLatin1String("p_") + s.storeId +
                                                                             QLatin1Char('_') + s.customerId +
                                                                             QLatin1String(".printed"));
}

// A missing file and a damaged one both give an empty result; only the damaged one is logged.
// Within a good file, an entry without a valid print time is dropped and the others are kept.
PrintMemory::Prints PrintMemory::load() const
{
    Prints out;
    const QString file = path();
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (!doc.isObject()) {
        qCWarning(lcPrintMemory) << "ignored, not readable:" << file << error.errorString();
        return out;
    }
    const QJsonObject files = doc.object().value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        QVector<Print> prints;
        for (const QJsonValue &v : it.value().toArray()) {
            const Print p = fromJson(v.toObject());
            if (p.printedAt.isValid())
                prints.append(p);
        }
        if (!prints.isEmpty())
            out.insert(it.key(), prints);
    }
    return out;
}

// Must run while the printed file is still in the publication folder, since its size, time and
// hash are taken from there. Failures are logged and returned as false.
bool PrintMemory::remember(const PrintRecord &print)
{
    const QString file = path();
    const QString folder = ServerLayout::publicationFolder(m_ctx.state);
    const QString printed = ServerLayout::localFile(folder, print.printedFile);
    if (file.isEmpty() || printed.isEmpty()) {
        qCWarning(lcPrintMemory) << "no place to remember the print of" << print.printedFile;
        return false;
    }
    QFile pdf(printed);
    if (!pdf.open(QIODevice::ReadOnly)) {
        qCWarning(lcPrintMemory) << "cannot read the printed file" << printed << pdf.errorString();
        return false;
    }
    Print p;
    p.printedAt = print.printDate;
    // Empty pages stand for the whole document.
    p.pages = print.wholeDocument ? QString() : print.pageList;
    const QFileInfo info(printed);
    p.size = info.size();
    p.modified = info.lastModified().toUTC();
    p.sha256 = sha256Of(pdf);

    Prints all = load();
    // Files gone from the publication folder are forgotten with their prints.
    for (auto it = all.begin(); it != all.end();) {
        // The file just printed is exempt, so its earlier prints stay even if it vanishes
        // meanwhile.
        if (it.key() != print.printedFile && !QFileInfo(ServerLayout::localFile(folder, it.key())).isFile())
            it = all.erase(it);
        else
            ++it;
    }
    // Creates an empty list for a file's first print.
    QVector<Print> &prints = all[print.printedFile];
    prints.append(p);
    if (prints.size() > KeptPerFile)
        prints.remove(0, prints.size() - KeptPerFile);

    QJsonObject files;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QJsonArray list;
        for (const Print &each : it.value())
            list.append(toJson(each));
        files.insert(it.key(), list);
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("files"), files}})
                      .toJson()) < 0 ||
        !out.commit()) {
        qCWarning(lcPrintMemory) << "cannot write" << file << out.errorString();
        return false;
    }
    return true;
}

// Compares size and time without reading the content. A file that is gone counts as unchanged. A
// file saved at 12:00:05.700 is stored as 12:00:05, and comparing whole seconds keeps that from
// looking like a change.
bool PrintMemory::changedSince(const Print &printed, const QString &path)
{
    const QFileInfo now(path);
    if (!now.isFile())
        return false;
    // Time stamps are compared to the second: not every server gives more.
    const qint64 then = printed.modified.toSecsSinceEpoch();
    return now.size() != printed.size || now.lastModified().toSecsSinceEpoch() != then;
}

void PrintMemory::annotate(PublicationList::Result &result) const
{
    // Loaded once and handed to each row, so the JSON is not parsed again for every publication.
    const Prints prints = load();
    if (prints.isEmpty())
        return;
    const QString folder = ServerLayout::publicationFolder(m_ctx.state);
    for (PublicationRow &row : result.rows)
        annotate(row, prints, folder);
    for (PublicationRow &row : result.ahead)
        annotate(row, prints, folder);
}

// Rows without a remembered print are left as they were. The file name must match the stored key
// exactly, including case.
void PrintMemory::annotate(PublicationRow &row, const Prints &prints, const QString &folder) const
{
    const auto it = prints.constFind(row.fileName);
    if (it == prints.cend() || it->isEmpty())
        return;
    // The newest print, since remember() appends at the end.
    const Print &last = it->constLast();
    row.lastPrinted = last.printedAt;
    row.lastPrintedPages = last.pages;
    // Only a printed row can have changed since its print.
    const QString path = ServerLayout::localFile(folder, row.fileName);
    if (row.printed && !path.isEmpty() && changedSince(last, path)) {
        row.changedSincePrinted = true;
        row.changedAt = QFileInfo(path).lastModified();
    }
}
