/*
 * Keeps prints that still wait to be sent in a text file, one JSON object per line. read() decodes
 * line by line and counts the lines it cannot use. update() reads the whole file, lets a callback
 * change the entries and replaces the file in one step; append() goes through it. A journal
 * without entries is kept as no file at all.
 */
#include "session/PrintJournal.h"

#include "base/LocalPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcPrintJournal, "lumivara.printjournal")

namespace {

const char kFileName[] = "print-journal.txt";
// Holds neither a zone nor milliseconds: the clock reading is written and comes back as local
// time, cut to the second. encode() and decode() must share it.
const char kTimeFormat[] = "yyyy-MM-ddTHH:mm:ss";

// The rename that put the new journal in place is on the disk too.
void syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    // Syncing the folder makes a changed directory entry durable, after a removal as well as a
    // rename; otherwise a power loss could bring the old journal back. A failure here is not
    // reported, as the change itself has been made.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(folder)
#endif
}

} // namespace

QString PrintJournal::Entry::describe() const
{
    const QString range = wholeDocument ? QStringLiteral("whole document, %1 page(s)").arg(totalPages)
                                        : QStringLiteral("pages %1 of %2").arg(pages).arg(totalPages);
    // An entry whose row is sent stays in the journal until its mark is dealt with too.
    QString state = rowSent ? QStringLiteral("record sent, mark waiting") : QStringLiteral("record waiting");
    return QStringList{printDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       customerId + QLatin1Char(',') + storeId,
                       publicationName,
                       range,
                       printedFile,
                       state}
        .join(QLatin1Char('\t'));
}

// A field added to Entry needs a place here and in encode() and decode(); otherwise differing
// entries compare equal, or the value is lost at the next update().
bool PrintJournal::Entry::operator==(const Entry &o) const
{
    return customerId == o.customerId && storeId == o.storeId && storeName == o.storeName &&
           country == o.country && publicationName == o.publicationName && pages == o.pages &&
           wholeDocument == o.wholeDocument && totalPages == o.totalPages && printedPages == o.printedPages &&
           printDate == o.printDate && printedFile == o.printedFile && markCount == o.markCount &&
           rowSent == o.rowSent;
}

// An empty data folder leaves the path empty: read() then gives no entries, and update() fails.
PrintJournal::PrintJournal(const QString &dataFolder)
    : m_path(dataFolder.isEmpty() ? QString()
                                  : LocalPaths::resolve(dataFolder, QString::fromLatin1(kFileName)))
{
}

QByteArray PrintJournal::encode(const Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("customer"), e.customerId);
    o.insert(QStringLiteral("store"), e.storeId);
    o.insert(QStringLiteral("storeName"), e.storeName);
    o.insert(QStringLiteral("country"), e.country);
    o.insert(QStringLiteral("publication"), e.publicationName);
    o.insert(QStringLiteral("pages"), e.pages);
    o.insert(QStringLiteral("whole"), e.wholeDocument);
    o.insert(QStringLiteral("totalPages"), e.totalPages);
    o.insert(QStringLiteral("printedPages"), e.printedPages);
    o.insert(QStringLiteral("printed"), e.printDate.toString(QString::fromLatin1(kTimeFormat)));
    o.insert(QStringLiteral("file"), e.printedFile);
    o.insert(QStringLiteral("mark"), e.markCount);
    o.insert(QStringLiteral("sent"), e.rowSent);
    // The compact form has no line breaks, and JSON escapes those inside strings, so an entry is
    // exactly one line. read() relies on this when it splits the file.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// *entry is written only after the whole line has been accepted; on false it is untouched.
bool PrintJournal::decode(const QByteArray &line, Entry *entry)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // The three readers refuse a missing key as well as a wrong type, so nothing is silently
    // converted or defaulted.
    const auto text = [&o](const char *key, QString *out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return false;
        *out = v.toString();
        return true;
    };
    const auto number = [&o](const char *key, int *out) {
        const QJsonValue v = o.value(QLatin1String(key));
        // JSON has a single number type, so negative, fractional and too large values are refused
        // here. For 2.5 toInt() gives its default 0, which differs from 2.5; 3.0 gives 3 and
        // passes.
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() != double(v.toInt()))
            return false;
        *out = v.toInt();
        return true;
    };
    const auto flag = [&o](const char *key, bool *out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return false;
        *out = v.toBool();
        return true;
    };
    Entry e;
    QString printed;
    // Extra keys are ignored, but one missing key makes the whole line unreadable. A new field
    // demanded here would therefore turn the lines of existing journals into unreadable ones.
    if (!text("customer", &e.customerId) || !text("store", &e.storeId) || !text("storeName", &e.storeName) ||
        !text("country", &e.country) || !text("publication", &e.publicationName) ||
        !text("pages", &e.pages) || !flag("whole", &e.wholeDocument) ||
        !number("totalPages", &e.totalPages) || !number("printedPages", &e.printedPages) ||
        !text("printed", &printed) || !text("file", &e.printedFile) || !number("mark", &e.markCount) ||
        !flag("sent", &e.rowSent))
        return false;
    e.printDate = QDateTime::fromString(printed, QString::fromLatin1(kTimeFormat));
    if (!e.printDate.isValid() || e.customerId.isEmpty() || e.storeId.isEmpty())
        return false;
    *entry = e;
    return true;
}

PrintJournal::Contents PrintJournal::read() const
{
    Contents c;
    // No file is the normal state of an empty journal and not an error.
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return c;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        c.ok = false;
        c.error = f.errorString();
        return c;
    }
    const QByteArray bytes = f.readAll();
    // readAll() does not report a failure itself. A partial read has to count as one, because
    // update() would write the shortened list back and lose the other entries.
    if (f.error() != QFileDevice::NoError) {
        c.ok = false;
        c.error = f.errorString();
        return c;
    }
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The line break after the last entry leaves an empty piece: two entries split into three.
        // It must not count as unreadable.
        if (line.trimmed().isEmpty())
            continue;
        Entry e;
        if (decode(line, &e))
            c.entries.append(e);
        else
            ++c.unreadable;
    }
    if (c.unreadable > 0)
        qCWarning(lcPrintJournal) << c.unreadable << "unreadable line(s) in" << m_path;
    return c;
}

// When this returns false the journal on the disk is as it was, but change may already have run,
// so the callback should not do anything outside the entries that relies on success.
bool PrintJournal::update(const std::function<void(QVector<Entry> &)> &change, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        qCWarning(lcPrintJournal).noquote() << text;
        return false;
    };
    if (m_path.isEmpty())
        return fail(QStringLiteral("no data folder for the print journal"));
    Contents c = read();
    if (!c.ok)
        return fail(QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(m_path), c.error));
    if (c.unreadable > 0) {
        // The lines that could not be read go nowhere: the damaged file is
        // kept for whoever looks after the installation.
        const QString aside = m_path + QStringLiteral(".unreadable-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        // The copy must succeed before going on, as the rewrite drops the unreadable lines.
        // QFile::copy() does not overwrite, hence the time down to milliseconds in the name.
        if (!QFile::copy(m_path, aside))
            return fail(QStringLiteral("cannot keep the damaged print journal as %1")
                            .arg(QDir::toNativeSeparators(aside)));
        qCWarning(lcPrintJournal) << "damaged print journal kept as" << aside;
    }
    change(c.entries);

    if (c.entries.isEmpty()) {
        // Asks first whether the file exists, so a change that leaves a journal empty which had no
        // file is a success.
        if (QFileInfo::exists(m_path) && !QFile::remove(m_path))
            return fail(QStringLiteral("cannot remove %1").arg(QDir::toNativeSeparators(m_path)));
        syncFolder(QFileInfo(m_path).absolutePath());
        return true;
    }
    QByteArray bytes;
    // qAsConst keeps the loop from detaching, and so copying, the vector.
    for (const Entry &e : qAsConst(c.entries))
        bytes += encode(e) + '\n';
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes a temporary file, flushes it to the disk and renames it.
    QSaveFile f(m_path);
    // If opening or writing falls short, commit() is not reached; QSaveFile then discards its
    // temporary file and the old journal stays.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fail(
            QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), f.errorString()));
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

// Entries are not compared with those present: appending the same one twice keeps both.
bool PrintJournal::append(const Entry &entry, QString *error)
{
    // Capturing by reference is enough, since update() calls the change before it returns.
    return update([&entry](QVector<Entry> &entries) { entries.append(entry); }, error);
}
