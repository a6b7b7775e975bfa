#pragma once
// The text index of the local publications: one SQLite file in the data
// folder with the text of every page of every indexed file, searched with
// SQLite's full-text engine (FTS5, the unicode61 tokenizer folding letter
// case and removing accents). Each file is kept with its size and time of
// change, so that a replaced file is seen and indexed again. A file that is
// missing, unreadable or of another layout is set aside and made anew:
// everything in it can be read again from the publications.
//
// One object is one connection, used from the thread that opened it. Writes
// are transactions: a crash leaves the file as it was before the write.

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

class TextIndex
{
public:
    // Marks around the matched word in a context; they never occur in text
    // read from a page (taken out when it is stored).
    static constexpr char16_t MarkStart = 0xE000;
    static constexpr char16_t MarkEnd = 0xE001;
    // Pages of a file beyond this are not indexed.
    static constexpr int MaxPages = 65535;

    explicit TextIndex(const QString &file);
    ~TextIndex();
    TextIndex(const TextIndex &) = delete;
    TextIndex &operator=(const TextIndex &) = delete;

    enum class Opened { Failed, Ready, Created, Rebuilt };
    // Opens the file, making it when it is not there and anew when it cannot
    // be read; why says what failed (the driver's words).
    Opened open(QString *why = nullptr);
    // Opens an existing index for reading only; never makes or repairs it.
    bool openExisting(QString *why = nullptr);
    bool isOpen() const;
    void close();
    QString file() const { return m_file; }

    // What tells one version of a file from another.
    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = -1; // milliseconds since the epoch
        bool operator==(const Stamp &o) const { return size == o.size && modified == o.modified; }
        bool operator!=(const Stamp &o) const { return !(*this == o); }
    };
    static Stamp stampOf(const QString &path);

    // The stamp path was indexed with; an invalid one (size -1) when it was not.
    Stamp indexedStamp(const QString &path) const;
    // The indexed files in folder (their paths) and their stamps.
    QHash<QString, Stamp> entries(const QString &folder) const;
    // The texts of path's pages, in place of what was indexed of it.
    bool put(const QString &path, const Stamp &stamp, const QStringList &pages);
    // Forgets path.
    bool drop(const QString &path);

    struct Hit
    {
        QString path;
        int page = -1;      // 0-based
        QString context;    // a line around the hit, the matched word between MarkStart and MarkEnd
        QString word;       // the matched word as the page writes it
        int occurrence = 0; // how many times word (any letter case) is on the page before this hit
    };
    // Every hit of typed (SearchQuery) in the file path, page by page.
    QVector<Hit> searchFile(const QString &typed, const QString &path, int limit = 2000) const;
    // One hit per page of every indexed file in folder that holds typed,
    // ordered by path and page: the first limit pages in the order the
    // files were indexed (*more set when there are more).
    QVector<Hit> searchFolder(const QString &typed, const QString &folder, int limit = 2000,
                              bool *more = nullptr) const;
    // The page texts of path when the index holds the version stamp; empty otherwise.
    QStringList pageTexts(const QString &path, const Stamp &stamp) const;
    // The last error of a query (the driver's words); empty when none.
    QString lastError() const { return m_error; }

    // context without its marks.
    static QString plain(const QString &context);

private:
    bool connect(bool create, QString *why);
    bool ensureSchema(QString *why);
    bool removeFiles();
    QString inFolder(const QString &folder) const;

    QString m_file;
    QString m_connection;
    mutable QString m_error;
};
Q_DECLARE_METATYPE(TextIndex::Opened)
