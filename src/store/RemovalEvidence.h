#pragma once
// What a folder's listing says about the local publications: which are not
// listed (and so are asked about one by one), or why the listing cannot be
// taken as evidence at all. Names compare without regard to letter case; the
// server's own spelling of every listed local publication is learnt, so that
// a server that tells case apart is later asked with its own name.

#include <QHash>
#include <QString>
#include <QStringList>

namespace RemovalEvidence {

struct Listing
{
    bool listed = false; // the server sent a listing
    QString why;         // why not, when not
    QString doubt;       // why it is not the whole folder (cut short, unreadable lines)
    QStringList names;   // the names it holds
};

struct Result
{
    QString stop;                     // why nothing can be removed on this listing; empty when it can
    QStringList notListed;            // local publications the listing leaves out
    QHash<QString, QString> spelling; // lower-case local name -> the server's spelling, for listed ones
};

Result compare(const QStringList &local, const Listing &listing);

// The reply to MDTM that says a file is not on the server. Anything else (a
// time, "not implemented", a time-out) keeps the file.
inline bool saysGone(int replyCode)
{
    return replyCode == 550;
}

} // namespace RemovalEvidence
