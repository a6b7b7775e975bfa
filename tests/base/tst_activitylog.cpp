// The activity log file and the code page it is written in.

#include "base/ActivityLog.h"
#include "base/AnsiCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Saves logs to disk and compares the raw bytes, so line ends and encoding are checked together.
// Two of the tests first leave an older file at the path, because save must replace it, not append
// to it. Qt Test runs codec once for each row of codec_data, pairing the two by name. The tests
// share no state.
class tst_ActivityLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesLinesInOrderWithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lumi2varaLog.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier run\r\nmore\r\n");
        old.close();

        ActivityLog log;
        log.add(QStringLiteral("FTP Completed"));
        log.add(QStringLiteral("Hämtar kampanj_€.pdf"));
        log.add(QStringLiteral("FTP Completed"));
        QVERIFY(log.save(path, AnsiCodec()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The repeated line must appear twice. Each non-ASCII character takes one byte, ä as E4
        // and € as 80, where UTF-8 would need two and three.
        QCOMPARE(f.readAll(), QByteArray("FTP Completed\r\nH\xE4" "mtar kampanj_\x80.pdf\r\nFTP Completed\r\n"));
    }

    void emptyLogReplacesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lumi2varaLog.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier run\r\n");
        old.close();
        QVERIFY(ActivityLog().save(path, AnsiCodec()));
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void unwritableFolderFails()
    {
        QString err;
        QVERIFY(!ActivityLog().save(QStringLiteral("/nonexistent-folder/Lumi2varaLog.txt"), AnsiCodec(), &err));
        QVERIFY(!err.isEmpty());
    }

    void codec_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1252 Swedish") << "" << "ÅÄÖåäö" << QByteArray("\xC5\xC4\xD6\xE5\xE4\xF6");
        QTest::newRow("1252 euro and quotes") << "Windows-1252" << "€“”" << QByteArray("\x80\x93\x94");
        QTest::newRow("1252 unmappable") << "cp1252" << "Ł" << QByteArray("?");
        // The literal is split because a hex escape takes in all hex digits after it, and d is
        // one.
        QTest::newRow("1250 Polish") << "windows-1250" << "Łódź" << QByteArray("\xA3\xF3" "d\x9F");
    }
    void codec()
    {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        AnsiCodec c(page);
        QCOMPARE(c.encode(text), bytes);
        // Ł became "?", which cannot be turned back, so such rows are checked one way only.
        if (!bytes.contains('?'))
            QCOMPARE(c.decode(bytes), text);
    }
};

QTEST_GUILESS_MAIN(tst_ActivityLog)
#include "tst_activitylog.moc"
