#pragma once
// What a server said about itself at a logon (its greeting, its FEAT lines,
// whether it refused OPTS UTF8 ON), kept so that the next logon to it, in
// this cycle or a later run, need not ask again. They are used only while the
// server greets the same way and for MaxAgeHours after they were asked; a
// cycle with a failure forgets them, so the next asks afresh. A file of the
// program's own in the data folder, written atomically; a missing or
// unreadable one is as none.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct FtpServerFacts
{
    static constexpr const char *FileName = "LmvFtpServer.json";
    static constexpr int MaxAgeHours = 24;

    QString server;   // host, port and user
    QString greeting; // the first line of the server's greeting
    QStringList features;
    bool utf8OptionRefused = false;
    QDateTime asked; // UTC, when FEAT was sent

    bool freshAt(const QDateTime &now) const
    {
        // A time ahead of now (the clock was put back) is not fresh either.
        if (!asked.isValid())
            return false;
        const qint64 age = asked.secsTo(now);
        return age >= 0 && age < MaxAgeHours * 3600;
    }
    bool operator==(const FtpServerFacts &o) const
    {
        return server == o.server && greeting == o.greeting && features == o.features &&
               utf8OptionRefused == o.utf8OptionRefused && asked == o.asked;
    }

    static QString key(const QString &host, quint16 port, const QString &user);
    // The facts kept in folder for server, fresh at now; none otherwise.
    static std::optional<FtpServerFacts> load(const QString &folder, const QString &server,
                                              const QDateTime &now);
    bool save(const QString &folder) const;
    static void forget(const QString &folder);
};
