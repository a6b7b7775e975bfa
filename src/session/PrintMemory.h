#pragma once
// The store's own memory of the files it printed: for every print, the
// publication's size, time stamp and SHA-256 at that moment. It lives in the
// register folder beside the pending print marks ("p_<store>_<customer>.printed",
// JSON), is written whole through a temporary file, and is ignored when it is
// missing or unreadable. The shared print-mark file and the print table are
// not touched by it.
//
// With it the list can tell "changed since printed": the server replaced the
// file after this store printed it, so the local copy's size or time stamp
// no longer matches the one remembered at the print.

#include "session/PrintRecord.h"
#include "store/PublicationList.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QVector>

struct AppContext;

Q_DECLARE_LOGGING_CATEGORY(lcPrintMemory)

class PrintMemory
{
public:
    struct Print
    {
        QDateTime printedAt;
        QString pages; // the pages printed; empty for the whole document
        qint64 size = -1;
        QDateTime modified; // the file's time stamp (UTC)
        QByteArray sha256;  // hex
    };
    // Prints by file name, oldest first.
    using Prints = QHash<QString, QVector<Print>>;

    // At most this many prints are kept per file.
    static constexpr int KeptPerFile = 20;

    explicit PrintMemory(const AppContext &ctx);

    // Empty when the ids cannot make a local name.
    QString path() const;

    // Remembers the printed file as it lies in the publication folder now.
    // False (logged) when the file cannot be read or the memory not written;
    // the print itself stands either way.
    bool remember(const PrintRecord &print);

    // The memory; empty when missing or unreadable.
    Prints load() const;

    // Sets what the memory knows on the printed rows of result: when each was
    // last printed, and whether its file has changed since.
    void annotate(PublicationList::Result &result) const;

    // The file at path differs from the one printed.
    static bool changedSince(const Print &printed, const QString &path);

private:
    void annotate(PublicationRow &row, const Prints &prints, const QString &folder) const;

    const AppContext &m_ctx;
};
