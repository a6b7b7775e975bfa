// Where the per-installation files live: the program's own folder where it
// can be written, else the user's data folder; --home wins. And which
// deployment file a run reads.

#include "base/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class tst_ProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void choose()
    {
        QTemporaryDir own, home;
        QVERIFY(own.isValid() && home.isValid());
        QCOMPARE(ProgramFolder::choose(own.path(), QString()), QDir::cleanPath(own.path()));
        QCOMPARE(ProgramFolder::choose(own.path(), home.path()), QDir::cleanPath(home.path()));
        // A folder that cannot be written (here: one that is not there).
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QCOMPARE(ProgramFolder::choose(own.filePath(QStringLiteral("gone")), QString()),
                 QDir::cleanPath(data));
        QVERIFY(QFileInfo(data).isDir());
        // A version of a self-updating installation keeps its files in the root.
        const QString bin = own.filePath(QStringLiteral("releases/2.1.0/bin"));
        QVERIFY(QDir().mkpath(bin));
        QCOMPARE(ProgramFolder::choose(bin, QString()), QDir::cleanPath(own.path()));
        QCOMPARE(ProgramFolder::installationRoot(bin), QDir::cleanPath(own.path()));
        QCOMPARE(ProgramFolder::installationRoot(own.path()), QDir::cleanPath(own.path()));
        // A package's program is left to the package manager.
        QVERIFY(ProgramFolder::installationRoot(QStringLiteral("/usr/bin")).isEmpty());
        QVERIFY(ProgramFolder::installationRoot(own.filePath(QStringLiteral("gone"))).isEmpty());
        // Nor is a program run from the folder it was built in.
        QFile cache(QDir(own.path()).filePath(QStringLiteral("CMakeCache.txt")));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.close();
        QVERIFY(ProgramFolder::installationRoot(own.path()).isEmpty());
        QCOMPARE(ProgramFolder::choose(own.path(), QString()), QDir::cleanPath(own.path()));
    }

    void deploymentFolder_data()
    {
        QTest::addColumn<QStringList>("holding"); // of "folder", "exe", "system"
        QTest::addColumn<QString>("chosen");
        QTest::newRow("in the folder") << QStringList{"folder", "exe", "system"} << "folder";
        QTest::newRow("beside the program") << QStringList{"exe", "system"} << "exe";
        QTest::newRow("the system's") << QStringList{"system"} << "system";
        QTest::newRow("none: the folder") << QStringList{} << "folder";
    }
    void deploymentFolder()
    {
        QFETCH(QStringList, holding);
        QFETCH(QString, chosen);
        QTemporaryDir root;
        QHash<QString, QString> path;
        for (const char *name : {"folder", "exe", "system"}) {
            path.insert(QLatin1String(name), root.filePath(QLatin1String(name)));
            QVERIFY(QDir().mkpath(path.value(QLatin1String(name))));
        }
        for (const QString &h : holding) {
            QFile f(path.value(h) + QStringLiteral("/Lumivara_Deploy.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(
            ProgramFolder::deploymentFolder(path.value("folder"), path.value("exe"), path.value("system")),
            path.value(chosen));
    }
};

QTEST_GUILESS_MAIN(tst_ProgramFolder)
#include "tst_programfolder.moc"
