/*
 * Keeps the text index up to date on one thread and answers questions from it on another, with
 * jobs posted to each thread's event loop and run in order. Callers only post; results travel back
 * as queued calls to the thread of this object. The two sides share the index file, the stop flag
 * and a generation number, which rises when the index has been opened and makes the reading side
 * drop its connection. An index must be opened first, since indexing jobs posted before that pass
 * without doing anything.
 */
#include "search/SearchService.h"

#include "search/PdfTextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcTextIndex, "lmv.textindex")

// Runs posted jobs on its thread.
class SearchService::Worker : public QObject
{
public:
    // Queued even when called from the worker's own thread, so a job that posts another one
    // finishes before the new one starts.
    void post(std::function<void()> job)
    {
        QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
    }
};

SearchService::SearchService(QObject *parent) : QObject(parent)
{
    // Opened is an argument of a signal, and Qt can carry it through a queued connection only once
    // the type is registered.
    qRegisterMetaType<TextIndex::Opened>();
    m_builder = new Worker;
    m_reader = new Worker;
    // The workers have no parent, because Qt refuses to move an object that has one. Their
    // deletion is therefore tied to the end of their threads.
    m_builder->moveToThread(&m_builderThread);
    m_reader->moveToThread(&m_readerThread);
    connect(&m_builderThread, &QThread::finished, m_builder, &QObject::deleteLater);
    connect(&m_readerThread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_builderThread.setObjectName(QStringLiteral("text index"));
    m_readerThread.setObjectName(QStringLiteral("text search"));
    // Not the idle class: a thread that runs only when nothing else wants to
    // can be stopped while it holds a lock the window waits for (posting an
    // event to the window's thread takes one).
    m_builderThread.start(QThread::LowPriority);
    m_readerThread.start();
}

SearchService::~SearchService()
{
    // Set before the blocking calls below, which wait behind every job already queued. Without it,
    // closing would wait until the whole backlog had been indexed.
    m_stop = true;
    // Each thread closes its own connection before it ends; the jobs still
    // queued before it see the stop and do nothing.
    QMetaObject::invokeMethod(m_builder, [this] { m_writer.reset(); }, Qt::BlockingQueuedConnection);
    // A Qt database connection may be used only on the thread that made it, so each index is
    // destroyed there and not by the member destructors, which run on the destroying thread.
    QMetaObject::invokeMethod(m_reader, [this] { m_readerIndex.reset(); }, Qt::BlockingQueuedConnection);
    m_builderThread.quit();
    m_readerThread.quit();
    m_builderThread.wait();
    m_readerThread.wait();
}

// The count goes up when a job is posted and down when it has run, even if it was skipped, so
// idle() still comes without a usable index. A job that posts others raises the count before it
// lowers its own, so the count can't touch zero between them.
void SearchService::build(const std::function<void(TextIndex &)> &job)
{
    ++m_pending;
    m_builder->post([this, job] {
        if (!m_stop && m_writer && m_writer->isOpen())
            job(*m_writer);
        if (--m_pending == 0)
            QMetaObject::invokeMethod(this, [this] { emit idle(); }, Qt::QueuedConnection);
    });
}

void SearchService::open(const QString &indexFile)
{
    if (indexFile == m_file)
        return;
    m_file = indexFile;
    ++m_pending;
    // Posted directly and not through build(), which would skip the job because there is no open
    // writer yet.
    m_builder->post([this, indexFile] {
        m_writer = std::make_unique<TextIndex>(indexFile);
        QDir().mkpath(QFileInfo(indexFile).absolutePath());
        QString why;
        const TextIndex::Opened how = m_writer->open(&why);
        if (how == TextIndex::Opened::Failed)
            qCWarning(lcTextIndex) << "the text index" << indexFile << "cannot be opened:" << why;
        else if (how == TextIndex::Opened::Rebuilt)
            qCWarning(lcTextIndex) << "the text index" << indexFile << "was unreadable and is made anew:" << why;
        // Raised after the index has been opened, so that the next question reconnects. A reader
        // left on a deleted index file could go on reading the old contents.
        ++m_generation;
        QMetaObject::invokeMethod(this, [this, how, why] { emit opened(how, why); }, Qt::QueuedConnection);
        if (--m_pending == 0)
            QMetaObject::invokeMethod(this, [this] { emit idle(); }, Qt::QueuedConnection);
    });
}

bool SearchService::indexFile(TextIndex &index, const QString &path, const std::atomic<bool> *stop)
{
    // The stamp is taken before the pages are read. If the file is replaced during the reading,
    // the stored stamp is the older one, and the next comparison finds the file stale.
    const TextIndex::Stamp stamp = TextIndex::stampOf(path);
    if (stamp.size < 0)
        return index.drop(path);
    QStringList pages;
    PdfTextFile pdf;
    if (pdf.open(path)) {
        const int count = std::min(pdf.pageCount(), int(TextIndex::MaxPages));
        for (int page = 0; page < count; ++page) {
            // Leaves before put(), so a half-read file is never stored and its previous entry, if
            // there is one, stays as it was.
            if (stop && *stop)
                return false;
            pages.append(pdf.pageText(page));
        }
    }
    if (!index.put(path, stamp, pages)) {
        qCWarning(lcTextIndex) << "cannot index" << path << ":" << index.lastError();
        return false;
    }
    return true;
}

QStringList SearchService::staleFiles(const TextIndex &index, const QString &folder, QStringList *gone)
{
    // Paths are compared as plain strings, so the folder is brought to the same absolute form as
    // the paths stored by fileChanged().
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QHash<QString, TextIndex::Stamp> known = index.entries(clean);
    QSet<QString> present;
    QStringList stale;
    const QFileInfoList files = QDir(clean).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = info.absoluteFilePath();
        present.insert(path);
        const auto it = known.constFind(path);
        if (it == known.cend() || *it != TextIndex::stampOf(path))
            stale.append(path);
    }
    // What is known to the index but was not seen in the listing has been deleted or moved away.
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (!present.contains(it.key()) && gone)
            gone->append(it.key());
    }
    return stale;
}

void SearchService::follow(const QString &folder)
{
    // The comparison runs on the indexing thread, but each file found becomes a job of its own.
    // That way files are counted one by one in pending(), and a stop takes effect between them.
    build([this, folder](TextIndex &index) {
        QStringList gone;
        for (const QString &path : staleFiles(index, folder, &gone))
            fileChanged(path);
        for (const QString &path : qAsConst(gone))
            fileRemoved(path);
    });
}

void SearchService::fileChanged(const QString &path)
{
    const QString clean = QFileInfo(path).absoluteFilePath();
    build([this, clean](TextIndex &index) {
        // Asked twice (fetched, then opened before its turn came): read once.
        const TextIndex::Stamp now = TextIndex::stampOf(clean);
        if (now.size >= 0 && index.indexedStamp(clean) == now)
            return;
        if (indexFile(index, clean, &m_stop))
            QMetaObject::invokeMethod(this, [this, clean] { emit indexChanged(clean); }, Qt::QueuedConnection);
    });
}

void SearchService::fileRemoved(const QString &path)
{
    const QString clean = QFileInfo(path).absoluteFilePath();
    build([this, clean](TextIndex &index) {
        if (index.drop(clean))
            QMetaObject::invokeMethod(this, [this, clean] { emit indexChanged(clean); }, Qt::QueuedConnection);
    });
}

// Runs a question on the answering thread. After a stop the job is dropped and its reply is never
// called.
void SearchService::ask(std::function<void()> job)
{
    m_reader->post([this, job = std::move(job)] {
        if (m_stop)
            return;
        // The reading connection follows the index file when it is made anew.
        if (m_readerGeneration != m_generation.load()) {
            m_readerGeneration = m_generation.load();
            m_readerIndex.reset();
        }
        job();
    });
}

namespace {

// Opens the reading connection when it is not open: false with the reason.
bool ready(std::unique_ptr<TextIndex> &index, const QString &file, QString *why)
{
    if (index && index->isOpen())
        return true;
    index = std::make_unique<TextIndex>(file);
    return index->openExisting(why);
}

} // namespace

void SearchService::searchFile(const QString &typed, const QString &path, Reply<Results> reply)
{
    // Each question takes a number, and its job gives up without a reply if a later number exists
    // when its turn comes. Three letters typed while the thread is busy make questions 1, 2 and 3,
    // and only 3 is searched.
    const int question = ++m_fileQuestion;
    const QString file = m_file, clean = QFileInfo(path).absoluteFilePath();
    ask([this, typed, clean, file, question, reply = std::move(reply)] {
        if (question != m_fileQuestion.load())
            return;
        Results r;
        r.typed = typed;
        if (!ready(m_readerIndex, file, &r.error)) {
            r.available = false;
        } else {
            r.hits = m_readerIndex->searchFile(typed, clean);
            // An empty list can mean no hits or a failed query; the error text tells them apart,
            // because searchFile() clears it at the start.
            r.error = m_readerIndex->lastError();
            r.available = r.error.isEmpty();
        }
        QMetaObject::invokeMethod(this, [reply, r] { reply(r); }, Qt::QueuedConnection);
    });
}

void SearchService::searchFolder(const QString &typed, const QString &folder, Reply<Results> reply)
{
    // Counted apart from the file questions, so a search in the folder doesn't cancel one in the
    // open file.
    const int question = ++m_folderQuestion;
    const QString file = m_file, clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    ask([this, typed, clean, file, question, reply = std::move(reply)] {
        if (question != m_folderQuestion.load())
            return;
        Results r;
        r.typed = typed;
        if (!ready(m_readerIndex, file, &r.error)) {
            r.available = false;
        } else {
            r.hits = m_readerIndex->searchFolder(typed, clean, FolderHitLimit, &r.more);
            r.error = m_readerIndex->lastError();
            r.available = r.error.isEmpty();
        }
        QMetaObject::invokeMethod(this, [reply, r] { reply(r); }, Qt::QueuedConnection);
    });
}

// Has no question number, so requests for different files don't displace each other. An index that
// can't be opened gives an empty list, just like a file that is not indexed in its present
// version.
void SearchService::pageTexts(const QString &path, Reply<QStringList> reply)
{
    const QString file = m_file, clean = QFileInfo(path).absoluteFilePath();
    ask([this, clean, file, reply = std::move(reply)] {
        QStringList texts;
        QString why;
        if (ready(m_readerIndex, file, &why))
            texts = m_readerIndex->pageTexts(clean, TextIndex::stampOf(clean));
        QMetaObject::invokeMethod(this, [reply, texts] { reply(texts); }, Qt::QueuedConnection);
    });
}
