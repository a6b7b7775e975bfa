/*
 * Stores the text of PDF pages in an SQLite full-text table and turns matches into hits with a
 * line of context. One table holds a row per file with its size and time, the other a row per page
 * that has text, and the two are tied together only by arithmetic on the row number. Writes
 * replace or remove a whole file in one transaction, so a reader sees the old pages or the new
 * ones but no mixture. Opening checks the layout and the contents, and an index that fails is
 * deleted and begun again. Each object has its own named connection, to be used on the thread that
 * opened it.
 */
#include "search/TextIndex.h"

#include "search/SearchQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace {

// The layout this program writes; another one is made anew.
constexpr int SchemaVersion = 1;
// A page's rows are file id * PageSpan + page, so that one file's pages are
// one range of row ids.
constexpr qint64 PageSpan = qint64(TextIndex::MaxPages) + 1;

// Characters of context on either side of a hit.
constexpr int ContextBefore = 40;
constexpr int ContextAfter = 60;

QString errorOf(const QSqlQuery &q)
{
    return q.lastError().text();
}

// The page text as stored: compatibility forms unfolded (a ligature "ﬀ" is
// "ff" to the tokenizer too), and the context marks can never come from a page.
QString storable(const QString &page)
{
    QString text = page.normalized(QString::NormalizationForm_KC);
    text.remove(QChar(TextIndex::MarkStart));
    text.remove(QChar(TextIndex::MarkEnd));
    return text;
}

// Counts matches that don't overlap, ignoring case, and includes those inside longer words: "Pump
// pumps " holds "pump" twice.
int countIn(const QString &text, const QString &word)
{
    int n = 0;
    for (int at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + int(word.size()), Qt::CaseInsensitive))
        ++n;
    return n;
}

// One hit per marked word of a page's marked text, each with a line around it.
void cutHits(const QString &marked, const QString &path, int page, QVector<TextIndex::Hit> *out, int limit,
             bool firstOnly)
{
    // The marks are taken out while their places are noted as offsets into the unmarked text, so
    // later cutting can't split a pair. With marks around pump in "a pump b", the span is start 2,
    // length 4.
    QString plain;
    plain.reserve(marked.size());
    QVector<QPair<int, int>> spans; // start, length in plain
    int start = -1;
    for (const QChar c : marked) {
        if (c == QChar(TextIndex::MarkStart)) {
            start = int(plain.size());
        } else if (c == QChar(TextIndex::MarkEnd)) {
            // An end without a start, or a pair with nothing between, yields no span.
            if (start >= 0 && plain.size() > start)
                spans.append({start, int(plain.size()) - start});
            start = -1;
        } else {
            plain.append(c);
        }
    }
    for (const auto &span : spans) {
        if (out->size() >= limit)
            return;
        const int s = span.first, len = span.second;
        TextIndex::Hit hit;
        hit.path = path;
        hit.page = page;
        hit.word = plain.mid(s, len);
        // The number of earlier matches of the same word on the page, so the first one is 0. It
        // counts plain substrings, including those that are not hits themselves.
        hit.occurrence = countIn(plain.left(s), hit.word);
        // A word of 4 letters at 100 in a page of 500 characters gives the window 60 to 164, which
        // is then narrowed at both ends.
        int from = std::max(0, s - ContextBefore);
        int to = std::min(int(plain.size()), s + len + ContextAfter);
        // Whole words at the ends of the line.
        if (from > 0) {
            // Moves forward to just after the next space: with the window starting at 60 and a
            // space at 63, the line starts at 64. If there is no space before the hit, the cut
            // stays where it was, so the hit itself is never lost.
            int space = from;
            while (space < s && !plain.at(space).isSpace())
                ++space;
            if (space < s)
                from = space + 1;
        }
        if (to < plain.size()) {
            // The same from the other end, moving back to a space. It stops at the end of the hit,
            // and then keeps the original cut.
            int space = to;
            while (space > s + len && !plain.at(space).isSpace())
                --space;
            if (space > s + len)
                to = space;
        }
        hit.context = (from > 0 ? QStringLiteral("… ") : QString()) + plain.mid(from, s - from) +
                      QChar(TextIndex::MarkStart) + hit.word + QChar(TextIndex::MarkEnd) +
                      plain.mid(s + len, to - s - len) + (to < plain.size() ? QStringLiteral(" …") : QString());
        // Line breaks and runs of spaces from the page become single spaces, so the context fits
        // on one line.
        hit.context = hit.context.simplified();
        out->append(hit);
        if (firstOnly)
            return;
    }
}

} // namespace

TextIndex::TextIndex(const QString &file) : m_file(file)
{
    // Qt keeps connections by name for the whole process, so two objects with the same name would
    // take each other's. The counter is atomic because objects are made on different threads.
    static std::atomic<int> next{0};
    m_connection = QStringLiteral("lmv-textindex-%1").arg(next++);
}

TextIndex::~TextIndex()
{
    close();
}

// The false keeps Qt from opening the connection merely because it was asked about.
bool TextIndex::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

void TextIndex::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in a block of its own, because removeDatabase() requires that no handle
        // to the connection is left.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Opens the file and proves it usable. With create, a new file is given its tables; without it, a
// missing file or one with no layout yet is a failure. On failure the connection may be left in
// place, and the callers close it.
bool TextIndex::connect(bool create, QString *why)
{
    close();
    // SQLite would make an empty file when opening a missing one, so a reader has to be turned
    // away before that.
    if (!create && !QFileInfo::exists(m_file)) {
        *why = QStringLiteral("no index file %1").arg(m_file);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_file);
    // Waits up to 10 seconds for a lock held by another connection before reporting the database
    // as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        *why = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // Readers go on while a file is being indexed.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA user_version")) ||
        !q.next()) {
        *why = errorOf(q);
        return false;
    }
    const int version = q.value(0).toInt();
    // SQLite reports version 0 for a database that never set one, which includes a file just made.
    // For a reader, 0 falls through to the mismatch below.
    if (version == 0 && create)
        return ensureSchema(why);
    if (version != SchemaVersion) {
        *why = QStringLiteral("index layout %1, not %2").arg(version).arg(SchemaVersion);
        return false;
    }
    // Damage inside the file shows here, not at opening.
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next() ||
        q.value(0).toString() != QLatin1String("ok")) {
        *why = q.lastError().isValid() ? errorOf(q) : q.value(0).toString();
        return false;
    }
    // Trial queries on both tables: a missing table or an unusable full-text index fails here,
    // while open() can still rebuild the file. Whether a row comes back doesn't matter.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM files")) ||
        !q.exec(QStringLiteral("SELECT rowid FROM page_text WHERE page_text MATCH 'a' LIMIT 1"))) {
        *why = errorOf(q);
        return false;
    }
    return true;
}

// Tables and version number are committed together. If anything fails, the version stays 0 and the
// next opening with create tries again.
bool TextIndex::ensureSchema(QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS files (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, "
        "size INTEGER NOT NULL, modified INTEGER NOT NULL, pages INTEGER NOT NULL)",
        // Letter case folded and accents removed: "raksallad" finds "Räksallad".
        "CREATE VIRTUAL TABLE IF NOT EXISTS page_text USING fts5(body, tokenize = 'unicode61 remove_diacritics 2')",
    };
    if (!db.transaction()) {
        *why = db.lastError().text();
        return false;
    }
    for (const char *s : statements) {
        if (!q.exec(QString::fromLatin1(s))) {
            *why = errorOf(q);
            db.rollback();
            return false;
        }
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)) || !db.commit()) {
        *why = q.lastError().isValid() ? errorOf(q) : db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Requires a closed connection. The side files have to go with the database, since a leftover
// write-ahead log doesn't belong to the new file that takes its name.
bool TextIndex::removeFiles()
{
    bool ok = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString f = m_file + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            ok = false;
    }
    return ok;
}

TextIndex::Opened TextIndex::open(QString *why)
{
    QString reason;
    // Measured before connecting, because connecting makes the file. An empty file counts as not
    // having existed.
    const bool existed = QFileInfo(m_file).size() > 0;
    if (connect(true, &reason))
        return existed ? Opened::Ready : Opened::Created;
    close();
    // Unreadable or of another layout: it is only a copy of what the files say.
    QString again;
    // After a successful rebuild the caller is told why the old index was given up, not how the
    // new one went.
    if (removeFiles() && connect(true, &again)) {
        if (why)
            *why = reason;
        return Opened::Rebuilt;
    }
    close();
    // The second reason is empty when the old files could not be removed, since no second attempt
    // was made; then the first one is reported.
    if (why)
        *why = again.isEmpty() ? reason : again;
    return Opened::Failed;
}

bool TextIndex::openExisting(QString *why)
{
    QString reason;
    if (connect(false, &reason))
        return true;
    close();
    if (why)
        *why = reason;
    return false;
}

TextIndex::Stamp TextIndex::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// The closing slash keeps neighbours apart: "/docs/" is no prefix of "/docs2/a.pdf", while "/docs"
// would be. The root folder already ends in one.
QString TextIndex::inFolder(const QString &folder) const
{
    QString prefix = QDir::cleanPath(folder);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix.append(QLatin1Char('/'));
    return prefix;
}

// An unknown path and a failed query both give the default stamp, so in either case the file looks
// as if it were not indexed.
TextIndex::Stamp TextIndex::indexedStamp(const QString &path) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT size, modified FROM files WHERE path = :path"));
    q.bindValue(QStringLiteral(":path"), path);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

QHash<QString, TextIndex::Stamp> TextIndex::entries(const QString &folder) const
{
    QHash<QString, Stamp> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const QString prefix = inFolder(folder);
    // Compares the start of the path literally. With LIKE, a % or _ in a folder name would act as
    // a wildcard.
    q.prepare(QStringLiteral("SELECT path, size, modified FROM files WHERE substr(path, 1, :n) = :prefix"));
    q.bindValue(QStringLiteral(":n"), int(prefix.size()));
    q.bindValue(QStringLiteral(":prefix"), prefix);
    if (!q.exec()) {
        m_error = errorOf(q);
        return out;
    }
    while (q.next()) {
        const QString path = q.value(0).toString();
        // Only the folder's own files, not those of folders inside it.
        if (path.indexOf(QLatin1Char('/'), prefix.size()) < 0)
            out.insert(path, {q.value(1).toLongLong(), q.value(2).toLongLong()});
    }
    return out;
}

// Replaces everything stored about a file. A file without text still gets its row in files, which
// is how a later comparison knows that this version has been read.
bool TextIndex::put(const QString &path, const Stamp &stamp, const QStringList &pages)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // The query's error is read before the rollback, and the false it returns lets each step end
    // with one return.
    const auto fail = [&] {
        m_error = errorOf(q);
        db.rollback();
        return false;
    };
    q.prepare(QStringLiteral("SELECT id FROM files WHERE path = :path"));
    q.bindValue(QStringLiteral(":path"), path);
    if (!q.exec())
        return fail();
    qint64 id = -1;
    if (q.next()) {
        id = q.value(0).toLongLong();
        // Clears the file's whole range, because the new version may have fewer pages than the
        // old. If PageSpan were 1001, file 3 would own rows 3003 to 4003 and its page 5 would be
        // row 3008; dividing 3008 by 1001 gives back file 3, remainder page 5.
        q.prepare(QStringLiteral("DELETE FROM page_text WHERE rowid BETWEEN :lo AND :hi"));
        q.bindValue(QStringLiteral(":lo"), id * PageSpan);
        q.bindValue(QStringLiteral(":hi"), id * PageSpan + PageSpan - 1);
        if (!q.exec())
            return fail();
        // The id is kept, so the new pages go into the range just emptied. The values for size,
        // time and pages are bound further down, for this statement and the INSERT alike.
        q.prepare(QStringLiteral("UPDATE files SET size = :size, modified = :modified, pages = :pages WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), id);
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO files (path, size, modified, pages) VALUES (:path, :size, :modified, :pages)"));
        q.bindValue(QStringLiteral(":path"), path);
    }
    // A page number at or above PageSpan would land in the range of the next file, so the count is
    // capped.
    const int count = std::min(int(pages.size()), MaxPages);
    q.bindValue(QStringLiteral(":size"), stamp.size);
    q.bindValue(QStringLiteral(":modified"), stamp.modified);
    q.bindValue(QStringLiteral(":pages"), count);
    if (!q.exec())
        return fail();
    // Has to be read before the query is prepared again for the pages, as it belongs to the INSERT
    // just run.
    if (id < 0)
        id = q.lastInsertId().toLongLong();
    q.prepare(QStringLiteral("INSERT INTO page_text (rowid, body) VALUES (:row, :body)"));
    for (int page = 0; page < count; ++page) {
        const QString text = storable(pages.at(page));
        // Blank pages get no row, but they are counted in files.pages, from which pageTexts()
        // restores them.
        if (text.trimmed().isEmpty())
            continue;
        q.bindValue(QStringLiteral(":row"), id * PageSpan + page);
        q.bindValue(QStringLiteral(":body"), text);
        if (!q.exec())
            return fail();
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Forgets a file and its pages together. A path that was not indexed is also a success, so true
// means that the index doesn't hold the file now.
bool TextIndex::drop(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id FROM files WHERE path = :path"));
    q.bindValue(QStringLiteral(":path"), path);
    bool ok = q.exec();
    if (ok && q.next()) {
        const qint64 id = q.value(0).toLongLong();
        q.prepare(QStringLiteral("DELETE FROM page_text WHERE rowid BETWEEN :lo AND :hi"));
        q.bindValue(QStringLiteral(":lo"), id * PageSpan);
        q.bindValue(QStringLiteral(":hi"), id * PageSpan + PageSpan - 1);
        ok = q.exec();
        if (ok) {
            q.prepare(QStringLiteral("DELETE FROM files WHERE id = :id"));
            q.bindValue(QStringLiteral(":id"), id);
            ok = q.exec();
        }
    }
    if (!ok || !db.commit()) {
        // With ok still true, it was the commit that failed, and its error is on the connection
        // and not on the query.
        m_error = ok ? db.lastError().text() : errorOf(q);
        db.rollback();
        return false;
    }
    return true;
}

QVector<TextIndex::Hit> TextIndex::searchFile(const QString &typed, const QString &path, int limit) const
{
    QVector<Hit> out;
    m_error.clear();
    const QString match = SearchQuery::matchExpression(typed);
    // The full-text engine rejects an empty expression, so text without any words ends here as no
    // hits and no error.
    if (match.isEmpty())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT id FROM files WHERE path = :path"));
    q.bindValue(QStringLiteral(":path"), path);
    if (!q.exec()) {
        m_error = errorOf(q);
        return out;
    }
    if (!q.next())
        return out;
    const qint64 id = q.value(0).toLongLong();
    // The two numbers must be the code points of MarkStart and MarkEnd, for cutHits() looks for
    // those. Row order within the range is page order.
    q.prepare(QStringLiteral("SELECT rowid, highlight(page_text, 0, char(57344), char(57345)) FROM page_text "
                             "WHERE page_text MATCH :match AND rowid BETWEEN :lo AND :hi ORDER BY rowid"));
    q.bindValue(QStringLiteral(":match"), match);
    q.bindValue(QStringLiteral(":lo"), id * PageSpan);
    q.bindValue(QStringLiteral(":hi"), id * PageSpan + PageSpan - 1);
    if (!q.exec()) {
        m_error = errorOf(q);
        return out;
    }
    // A page may hold several hits, so the limit is checked here between pages and again inside
    // cutHits().
    while (q.next() && out.size() < limit)
        cutHits(q.value(1).toString(), path, int(q.value(0).toLongLong() % PageSpan), &out, limit, false);
    return out;
}

QVector<TextIndex::Hit> TextIndex::searchFolder(const QString &typed, const QString &folder, int limit,
                                                bool *more) const
{
    if (more)
        *more = false;
    QVector<Hit> out;
    m_error.clear();
    const QString match = SearchQuery::matchExpression(typed);
    if (match.isEmpty())
        return out;
    const QString prefix = inFolder(folder);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // Integer division of the row number gives the file's id, which is all that joins a page to
    // its file.
    q.prepare(QStringLiteral(
        "SELECT f.path, t.rowid, highlight(page_text, 0, char(57344), char(57345)) FROM page_text t "
        "JOIN files f ON f.id = t.rowid / :span WHERE page_text MATCH :match AND substr(f.path, 1, :n) = :prefix "
        // In the full-text index's own order: no sort, and the context is
        // made only for the rows taken.
        "ORDER BY t.rowid LIMIT :limit"));
    // One row beyond the limit is asked for, to learn whether there are more. With a limit of 500
    // and 501 rows from the folder itself, the last one only sets the flag.
    q.bindValue(QStringLiteral(":limit"), qint64(limit) + 1);
    q.bindValue(QStringLiteral(":span"), PageSpan);
    q.bindValue(QStringLiteral(":match"), match);
    q.bindValue(QStringLiteral(":n"), int(prefix.size()));
    q.bindValue(QStringLiteral(":prefix"), prefix);
    if (!q.exec()) {
        m_error = errorOf(q);
        return out;
    }
    while (q.next()) {
        const QString path = q.value(0).toString();
        // Skips files in nested folders. This comes before the limit check, so such a row can't
        // set the flag by itself.
        if (path.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
            continue;
        if (out.size() >= limit) {
            if (more)
                *more = true;
            break;
        }
        cutHits(q.value(2).toString(), path, int(q.value(1).toLongLong() % PageSpan), &out, limit, true);
    }
    // Rows arrive by file id, which has nothing to do with names, so they are put in order of path
    // and page here. The limit was applied before this: it keeps the lowest row numbers, not the
    // first paths.
    std::stable_sort(out.begin(), out.end(), [](const Hit &a, const Hit &b) {
        return a.path != b.path ? a.path < b.path : a.page < b.page;
    });
    return out;
}

QStringList TextIndex::pageTexts(const QString &path, const Stamp &stamp) const
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT id, size, modified, pages FROM files WHERE path = :path"));
    q.bindValue(QStringLiteral(":path"), path);
    if (!q.exec() || !q.next()) {
        m_error = errorOf(q);
        return out;
    }
    // Text of another version would not match the pages of the present file, so it counts as not
    // indexed.
    if (Stamp{q.value(1).toLongLong(), q.value(2).toLongLong()} != stamp)
        return out;
    const qint64 id = q.value(0).toLongLong();
    const int pages = q.value(3).toInt();
    // One empty string per page first, so that a place in the list is the page number even where
    // blank pages have no row.
    for (int i = 0; i < pages; ++i)
        out.append(QString());
    q.prepare(QStringLiteral("SELECT rowid, body FROM page_text WHERE rowid BETWEEN :lo AND :hi"));
    q.bindValue(QStringLiteral(":lo"), id * PageSpan);
    q.bindValue(QStringLiteral(":hi"), id * PageSpan + PageSpan - 1);
    if (!q.exec()) {
        m_error = errorOf(q);
        // Gives up the prepared list too, because empty strings would look like pages without
        // text.
        return {};
    }
    while (q.next()) {
        const int page = int(q.value(0).toLongLong() % PageSpan);
        if (page < out.size())
            out[page] = q.value(1).toString();
    }
    return out;
}

// Removes only the marks; the dots that show where the line was cut remain.
QString TextIndex::plain(const QString &context)
{
    QString out = context;
    out.remove(QChar(MarkStart));
    out.remove(QChar(MarkEnd));
    return out;
}
