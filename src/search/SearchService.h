#pragma once
// The text index at work: files are indexed on a thread of its own, one at
// a time, as they arrive (and once for every file of a followed folder that
// is new or changed since it was indexed); questions are answered on another
// thread, so that a long file being indexed never holds up a search. Both
// threads have their own connection to the index file. Replies come on the
// thread this object lives on; a question asked again before its answer
// came (a person typing) is answered only for the latest text.

#include "search/TextIndex.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class SearchService : public QObject
{
    Q_OBJECT
public:
    struct Results
    {
        QString typed;
        QVector<TextIndex::Hit> hits;
        bool more = false;     // there are more hits than those given
        bool available = true; // false: the index could not be opened or read
        QString error;         // why, in the driver's words
    };
    template <typename T> using Reply = std::function<void(const T &)>;

    explicit SearchService(QObject *parent = nullptr);
    // Stops indexing after the page in hand and waits for both threads.
    ~SearchService() override;

    // The index file to use (opened, made or made anew on the indexing thread).
    void open(const QString &indexFile);
    // Indexes every publication (*.pdf) of folder that is new or changed and
    // forgets those of the folder that are gone.
    void follow(const QString &folder);
    // A file arrived or was replaced (nothing is done when the index holds
    // its present version) / was removed.
    void fileChanged(const QString &path);
    void fileRemoved(const QString &path);

    // Every hit in the file path, page by page.
    void searchFile(const QString &typed, const QString &path, Reply<Results> reply);
    // One hit per page of every indexed publication in folder, at most
    // FolderHitLimit of them: enough to look through, and answered at once.
    static constexpr int FolderHitLimit = 500;
    void searchFolder(const QString &typed, const QString &folder, Reply<Results> reply);
    // The page texts of path, when the index holds its present version.
    void pageTexts(const QString &path, Reply<QStringList> reply);

    // Files waiting to be indexed or dropped (the one in hand counted).
    int pending() const { return m_pending.load(); }

    // The same work done in place, for a caller that has no window to keep
    // answering (the command line): the publications (*.pdf) of folder that
    // are new or changed since they were indexed, and the indexed files of
    // folder that are gone.
    static QStringList staleFiles(const TextIndex &index, const QString &folder, QStringList *gone);
    // Reads path's pages into the index (an unreadable file with no text, so
    // that it is not read again until it changes); forgets it when it is
    // gone. False when the index could not be written or stop was set.
    static bool indexFile(TextIndex &index, const QString &path, const std::atomic<bool> *stop = nullptr);

signals:
    void opened(TextIndex::Opened how, const QString &why);
    // A file was indexed or forgotten: answers given before may have changed.
    void indexChanged(const QString &path);
    // Nothing is left to index.
    void idle();

private:
    void build(const std::function<void(TextIndex &)> &job);
    void ask(std::function<void()> job);

    class Worker;
    QThread m_builderThread, m_readerThread;
    Worker *m_builder = nullptr, *m_reader = nullptr;
    QString m_file;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_pending{0};
    std::atomic<int> m_generation{0}; // the index file was made anew this many times
    std::atomic<int> m_fileQuestion{0}, m_folderQuestion{0};
    // Owned by the indexing thread.
    std::unique_ptr<TextIndex> m_writer;
    // Owned by the answering thread.
    std::unique_ptr<TextIndex> m_readerIndex;
    int m_readerGeneration = -1;
};
