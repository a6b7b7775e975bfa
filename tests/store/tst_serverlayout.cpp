/*
 * Checks the names and paths that ServerLayout builds from an AppState or from bare ids, for the
 * server's folders and for the local data folder. The pure name tests compare fixed strings, while
 * the local ones work in a temporary folder that is removed when the test returns. Where a slot
 * has a partner ending in _data, Qt Test runs it once per row of that table.
 */
#include "base/AppState.h"
#include "store/ServerLayout.h"

#include <QtTest>

class tst_ServerLayout : public QObject
{
    Q_OBJECT

private slots:
    void remote();
    void fileNames();
    void localFolders_data();
    void localFolders();
    void localFolderInOtherCase();
    void unsafeIds_data();
    void unsafeIds();
    void publicationFiles();
    void publicationFilesMissingFolder();
    void folderOrderKey_data();
    void folderOrderKey();
};

void tst_ServerLayout::remote()
{
    AppState s;
    s.customerId = "1001";
    s.country = "0046 ";
    s.publicationPath = "/1001/0046/";
    QCOMPARE(ServerLayout::customerFolder("1001"), QStringLiteral("/1001"));
    QCOMPARE(ServerLayout::countryFolder(s), QStringLiteral("1001/0046 ")); // as read from the store record
    // The blank after the country is dropped here, whereas countryFolder keeps it: "0046 " gives
    // "0046/" in this path.
    QCOMPARE(ServerLayout::storeFolder("1001", "0046 "), QStringLiteral("/1001/0046/"));
    QCOMPARE(ServerLayout::registerFolder(s.publicationPath), QStringLiteral("/1001/0046/reg"));
    // Differs from registerFolder only by the closing slash.
    QCOMPARE(ServerLayout::registerUploadFolder(s.publicationPath), QStringLiteral("/1001/0046/reg/"));
    QCOMPARE(ServerLayout::helpFolder(), QStringLiteral("client_help/"));
}

void tst_ServerLayout::fileNames()
{
    AppState s;
    s.customerId = "1001";
    s.storeId = "12";
    // Store before customer here; the track files below put the customer first.
    QCOMPARE(ServerLayout::printMarkFileName(s), QStringLiteral("p_12_1001.txt"));
    QCOMPARE(ServerLayout::trackFileName("1001", "12"), QStringLiteral("AddTrack_1001_12.txt"));
    // The upload name differs from trackFileName only in letter case, and QCOMPARE on strings is
    // case-sensitive, so the two can't be swapped.
    QCOMPARE(ServerLayout::trackUploadFileName("1001", "12"), QStringLiteral("addtrack_1001_12.txt"));
    QCOMPARE(ServerLayout::trackImageName("1001"), QStringLiteral("track_1001.wmf"));
    QCOMPARE(ServerLayout::groupListFileName("1001"), QStringLiteral("grouplist_1001.txt"));
    QCOMPARE(ServerLayout::helpDocumentName("0046"), QStringLiteral("Lumivara_Client_0046.pdf"));
    QCOMPARE(ServerLayout::oldStoreFileName("1001"), QStringLiteral("store_1001.txt"));
    QCOMPARE(ServerLayout::oldCustomerFileName(), QStringLiteral("Kundreg.txt"));
}

void tst_ServerLayout::localFolders_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("no trailing separator") << "";
    QTest::newRow("trailing /") << "/";
    QTest::newRow("two trailing /") << "//";
    QTest::newRow("trailing \\") << "\\";
}

void tst_ServerLayout::localFolders()
{
    QFETCH(QString, suffix);
    // Nothing is created inside it, so the expected names are the spellings used when the disk
    // holds no match.
    QTemporaryDir tmp;
    const QString data = tmp.path();
    AppState s;
    // Whatever separators end the data folder, the results hold exactly one: data + "//" still
    // gives data + "/Pdf_1001".
    s.dataFolder = data + suffix;
    s.customerId = "1001";
    s.storeId = "12";
    QCOMPARE(ServerLayout::publicationFolder(s), data + "/Pdf_1001");
    QCOMPARE(ServerLayout::registerFolderLocal(s), data + "/reg_1001");
    QCOMPARE(ServerLayout::helpFolderLocal(s.dataFolder), data + "/Help");
    QCOMPARE(ServerLayout::printMarkPath(s), data + "/reg_1001/p_12_1001.txt");
    QCOMPARE(ServerLayout::trackImagePath(data + suffix, "1001"), data + "/track_1001.wmf");
}

void tst_ServerLayout::localFolderInOtherCase()
{
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkdir("PDF_abc"));
    QVERIFY(QDir(tmp.path()).mkpath("Reg_abc"));
    QFile f(tmp.path() + "/Reg_abc/P_12_abc.TXT");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    AppState s;
    s.dataFolder = tmp.path();
    s.customerId = "abc";
    s.storeId = "12";
    // The spelling on disk wins over the built one: "Pdf_abc" is looked for, "PDF_abc" is
    // returned.
    QCOMPARE(ServerLayout::publicationFolder(s), tmp.path() + "/PDF_abc");
    QCOMPARE(ServerLayout::registerFolderLocal(s), tmp.path() + "/Reg_abc");
    QCOMPARE(ServerLayout::printMarkPath(s), tmp.path() + "/Reg_abc/P_12_abc.TXT");
    // A customer id in other letter case finds the same folder, as on Windows.
    s.customerId = "ABC";
    QCOMPARE(ServerLayout::publicationFolder(s), tmp.path() + "/PDF_abc");
}

void tst_ServerLayout::unsafeIds_data()
{
    QTest::addColumn<QString>("cid");
    QTest::newRow("slash") << "1001/../../etc";
    QTest::newRow("backslash") << "..\\x";
    // Has no separator at all, so a check for slashes alone would let it through.
    QTest::newRow("drive") << "C:";
    QTest::newRow("line break") << "10\n01";
}

void tst_ServerLayout::unsafeIds()
{
    QFETCH(QString, cid);
    QTemporaryDir tmp;
    AppState s;
    s.dataFolder = tmp.path();
    s.customerId = cid;
    s.storeId = "12";
    // Must come before the call that warns. Each ignoreMessage covers one message and fails the
    // test if none arrives, so it is repeated for every refusal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused local name"));
    QVERIFY(ServerLayout::publicationFolder(s).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused local name"));
    QVERIFY(ServerLayout::registerFolderLocal(s).isEmpty());
    // An empty folder also gives an empty path, but no warning is expected for it.
    QVERIFY(ServerLayout::localFile(QString(), "x.txt").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused local name"));
    QVERIFY(ServerLayout::localFile(tmp.path(), "../x.txt").isEmpty());
}

void tst_ServerLayout::publicationFiles()
{
    QTemporaryDir tmp;
    QDir d(tmp.path());
    for (const char *n :
         {"b.pdf", "A.PDF", "c.Pdf", ".hidden.pdf", "notes.txt", "abc.pdf", "ab_x.pdf", "x.pdf.tmp"}) {
        // The files stay empty, so only their names can decide which are listed.
        QFile f(d.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A folder and links with matching names must be left out, even the link whose target is a
    // listed file beside it.
    QVERIFY(d.mkdir("folder.pdf"));
    QVERIFY(QFile::link(d.filePath("b.pdf"), d.filePath("link.pdf")));
    QVERIFY(QFile::link("/etc/hostname", d.filePath("outside.pdf")));
    // Ascending by the upper-cased name: "_" sorts after the letters.
    const QStringList expected{".hidden.pdf", "A.PDF", "abc.pdf", "ab_x.pdf", "b.pdf", "c.Pdf"};
    // "ABC.PDF" comes before "AB_X.PDF" because C (0x43) is below _ (0x5F); lower-cased, c (0x63)
    // would put them the other way round.
    QCOMPARE(ServerLayout::publicationFiles(tmp.path()), expected);
}

void tst_ServerLayout::publicationFilesMissingFolder()
{
    QTemporaryDir tmp;
    QVERIFY(ServerLayout::publicationFiles(tmp.path() + "/none").isEmpty());
    QVERIFY(ServerLayout::publicationFiles(QString()).isEmpty());
}

void tst_ServerLayout::folderOrderKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII") << QStringLiteral("!_Kampanj_{x}~_20210301.pdf");
    // Upper-casing ÿ and µ leads to characters outside Latin-1, so a shortcut confined to that
    // range would go wrong here.
    QTest::newRow("Latin-1") << QString::fromUtf8("Kläder_Ålesund_øre_ÿ_µ_þ.pdf");
    // The key can be longer than the name: ß becomes SS, giving "STRASSE.PDF".
    QTest::newRow("sharp s") << QString::fromUtf8("Straße.pdf");
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("Ǆemal_ﬁsk_Ωmega.pdf");
    QTest::newRow("empty") << QString();
}

void tst_ServerLayout::folderOrderKey()
{
    // The order of the upper-cased names, whatever the shortcut.
    QFETCH(QString, name);
    QCOMPARE(ServerLayout::folderOrderKey(name), name.toUpper());
}

QTEST_GUILESS_MAIN(tst_ServerLayout)
#include "tst_serverlayout.moc"
