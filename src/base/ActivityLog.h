#pragma once
// activityLog: the run's activity log, lines about file transfers in the order
// added, written to "Lumi2varaLog.txt" at exit when logging is on.

#include <QString>
#include <QStringList>

class AnsiCodec;

class ActivityLog
{
public:
    void add(const QString &line) { m_lines.append(line); }
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

    // Replaces the file with all lines, CR LF, in the ANSI code page, no BOM.
    // Returns false (and leaves the list as it is) when the file cannot be written.
    bool save(const QString &path, const AnsiCodec &codec, QString *error = nullptr) const;

private:
    QStringList m_lines;
};
