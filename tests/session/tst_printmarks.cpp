/*
 * Runs PrintMarks against a fake server and checks three things after each scenario: the local
 * copy of the marks, the server's copy and the marks still pending. The server is a folder beside
 * the data folder in one temporary directory, so tests set up and inspect both sides as plain
 * files. init() builds a fresh set of objects and cleanup() takes it down, while print() and
 * printedRows() stand for the two sides of normal use: adding and sending a mark, then fetching
 * the marks and building the list from them. Failures are switched on through fields of the fake
 * server, whose counters show how often something was sent or fetched.
 */
#include "FakeMarkServer.h"
#include "TestFiles.h"

#include "base/AppContext.h"
#include "session/PrintMarks.h"
#include "store/PublicationList.h"

#include <QtTest>

namespace {

// Keeps the text and busy flag of each call in two parallel lists, so a test can compare the whole
// sequence of messages and not just the last one.
class RecordingStatus : public StatusLine
{
public:
    bool showStatus(const QString &Text, bool Pg) override
    {
        texts.append(Text);
        busy.append(Pg);
        return true;
    }
    QStringList texts;
    QList<bool> busy;
};

// Both names have 52 characters, so each takes 54 bytes in the marks file with its CRLF. The list
// shows them as "alfa" and "beta", which is what printedRows() returns.
const QString kA = "!_!_!_0046_alfa_20210301_20210331_1001_standard_.pdf";
const QString kB = "!_!_!_0046_beta_20210301_20210331_1001_standard_.pdf";

} // namespace

using TestFiles::crlf;

class tst_PrintMarks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savePrintIdAppendsAnsiCrLf();
    void savePrintIdRaisesWithoutFolder();
    void savePrintIdRefusesLineBreaks();
    void fetchReplacesLocalCopy();
    void upload_data();
    void upload();
    void uploadClosesConnectionOnError();
    void delPrintList_data();
    void delPrintList();

    void failedUploadStillPrinted_data();
    void failedUploadStillPrinted();
    void landedButUnconfirmedNotDoubled();
    void repeatedPrintKeptAfterFailedUpload();
    void pendingOfVanishedPublicationDropped();
    void pendingShownWhenServerUnreachable();
    void clearingWithoutServerCopyKeepsMarks();
    void unchangedMarksNeitherFetchedNorSent_data();
    void unchangedMarksNeitherFetchedNorSent();

private:
    // The path is made of the values set in init(): publicationPath "/1001/0046/", storeId "12"
    // and customerId "1001". Change them together, or the tests look at a file PrintMarks does not
    // use.
    QString serverFile() const { return m_server->serverPath("/1001/0046/reg/p_12_1001.txt"); }
    QString localFile() const { return m_tmp->path() + "/data/reg_1001/p_12_1001.txt"; }
    QString pubFolder() const { return m_tmp->path() + "/data/Pdf_1001"; }
    void addPublication(const QString &name) { WRITE_FILE(pubFolder() + "/" + name, "%PDF-1.4\n"); }
    QStringList printedRows();
    void print(const QString &name); // what the print flow does with the marks

    // m_marks is built from references to *m_ctx and *m_server, so it comes last here and goes
    // first in cleanup().
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<FakeMarkServer> m_server;
    std::unique_ptr<PrintMarks> m_marks;
    RecordingStatus m_status;
    // A fixed time between the two dates in kA and kB, so the list does not depend on the day the
    // tests run.
    FixedClock m_clock{QDateTime(QDate(2021, 3, 15), QTime(12, 0))};
};

// QtTest calls this before each test function and again for each data row, so no marks, pending
// entries or counters carry over from one row to the next.
void tst_PrintMarks::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_ctx = std::make_unique<AppContext>();
    m_ctx->state.customerId = "1001";
    m_ctx->state.storeId = "12";
    m_ctx->state.publicationPath = "/1001/0046/";
    m_ctx->state.dataFolder = m_tmp->path() + "/data";
    m_ctx->status = &m_status;
    m_ctx->clock = &m_clock;
    // addMark() does not create this folder; it throws when the folder is missing, so it has to
    // exist before the tests start.
    QVERIFY(QDir().mkpath(m_tmp->path() + "/data/reg_1001"));
    QVERIFY(QDir().mkpath(pubFolder()));
    QVERIFY(QDir().mkpath(m_tmp->path() + "/server/1001/0046/reg"));
    m_server = std::make_unique<FakeMarkServer>(m_tmp->path() + "/server");
    m_marks = std::make_unique<PrintMarks>(*m_ctx, *m_server);
    // m_status belongs to the test object and outlives a single test, unlike the objects above.
    // Without clearing, the exact comparisons of messages would see those of earlier tests.
    m_status.texts.clear();
    m_status.busy.clear();
}

void tst_PrintMarks::cleanup()
{
    m_marks.reset();
    m_server.reset();
    m_ctx.reset();
    m_tmp.reset();
}

QStringList tst_PrintMarks::printedRows()
{
    PublicationList list(*m_ctx);
    QStringList out;
    // The fetch runs as an argument of rebuild(), so each call of printedRows() also asks the
    // server and may replace the local copy. Tests that count downloads depend on this.
    const auto r =
        list.rebuild(PublicationList::Aktuella, "*.*", m_marks->fetchForList(PublicationList::Aktuella));
    for (const PublicationRow &row : r.rows) {
        if (row.printed)
            out.append(row.name);
    }
    return out;
}

void tst_PrintMarks::print(const QString &name)
{
    m_marks->addMark(name);
    // The size is taken after the mark is added, since it must describe the file about to be sent.
    // The result of upload() is dropped, so an unconfirmed upload passes quietly, but an LmvError
    // still reaches the caller.
    const qint64 size = m_marks->localSize();
    m_marks->upload(size);
}

void tst_PrintMarks::savePrintIdAppendsAnsiCrLf()
{
    QVERIFY(m_marks->addMark(kA));
    QVERIFY(m_marks->addMark(QString::fromUtf8("!_!_!_0046_sommarrea_20210301_20210331_1001_kläder_.pdf")));
    QVERIFY(m_marks->addMark(kA));
    // The letter ä is one byte, E4, in the file. The literal is split after \xe4 because a hex
    // escape takes in all hex digits that follow, and the "de" of "der" would become part of it.
    // The repeated kA must stay as a third line.
    QCOMPARE(TestFiles::read(localFile()), kA.toLatin1() + "\r\n" +
                                               "!_!_!_0046_sommarrea_20210301_20210331_1001_kl\xe4"
                                               "der_.pdf\r\n" +
                                               kA.toLatin1() + "\r\n");
    QCOMPARE(m_marks->localSize(), qint64(TestFiles::read(localFile()).size()));
}

void tst_PrintMarks::savePrintIdRaisesWithoutFolder()
{
    QVERIFY(QDir(m_tmp->path() + "/data/reg_1001").removeRecursively());
    QVERIFY_THROWS_EXCEPTION(LmvError, m_marks->addMark(kA));
    QVERIFY(!QFileInfo::exists(localFile()));
}

void tst_PrintMarks::savePrintIdRefusesLineBreaks()
{
    // Has to be set before the call that logs. It also acts as a check: QtTest fails the test if
    // the expected warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a file name for a print mark"));
    // Marks are separated by line breaks, so this name would be read back as two marks, a.pdf and
    // b.pdf. It is refused with false, not with an exception.
    QVERIFY(!m_marks->addMark("a.pdf\r\nb.pdf"));
    QVERIFY(!QFileInfo::exists(localFile()));
}

void tst_PrintMarks::fetchReplacesLocalCopy()
{
    WRITE_FILE(localFile(), crlf({"stale.pdf"}));
    WRITE_FILE(serverFile(),
               "a.pdf\r\nb.pdf\r\na.pdf\nlast.pdf"); // LF and a last line without break read too
    QCOMPARE(m_marks->fetchForList(1), QStringList({"a.pdf", "b.pdf", "a.pdf", "last.pdf"}));
    // The number passed to fetchForList() ends the message. The empty text with busy false clears
    // the status line afterwards.
    QCOMPARE(m_status.texts, QStringList({"Kontrollerar utskriftsmarkeringar. 1", ""}));
    QCOMPARE(m_status.busy, QList<bool>({true, false}));

    // No copy on the server: the old local copy is gone, nothing is marked.
    QFile::remove(serverFile());
    QVERIFY(m_marks->fetchForList(2).isEmpty());
    QVERIFY(!QFileInfo::exists(localFile()));
}

void tst_PrintMarks::upload_data()
{
    QTest::addColumn<QByteArray>("local"); // "<missing>": no local copy
    QTest::addColumn<int>("failSends");
    QTest::addColumn<bool>("sizeUnsupported");
    QTest::addColumn<int>("sends");
    QTest::addColumn<bool>("confirmed");

    // upload() tries at most three times, so the expected sends are failSends + 1, capped at 3: no
    // failures give 1 send, two give 3, and three also give 3 but without confirmation.
    QTest::newRow("first attempt") << crlf({kA}) << 0 << false << 1 << true;
    QTest::newRow("second attempt") << crlf({kA}) << 1 << false << 2 << true;
    QTest::newRow("third attempt") << crlf({kA}) << 2 << false << 3 << true;
    QTest::newRow("three failures") << crlf({kA}) << 3 << false << 3 << false;
    QTest::newRow("size never confirmed") << crlf({kA}) << 0 << true << 3 << false;
    QTest::newRow("empty file not sent") << QByteArray() << 0 << false << 0 << false;
    QTest::newRow("missing file") << QByteArray("<missing>") << 0 << false << 0 << false;
}

void tst_PrintMarks::upload()
{
    QFETCH(QByteArray, local);
    QFETCH(int, failSends);
    QFETCH(bool, sizeUnsupported);
    QFETCH(int, sends);
    QFETCH(bool, confirmed);

    WRITE_FILE(serverFile(), crlf({"old.pdf"}));
    if (local != "<missing>")
        WRITE_FILE(localFile(), local);
    m_server->failSends = failSends;
    m_server->sizeUnsupported = sizeUnsupported;
    // The warning belongs to uploads that were tried and not confirmed. With an empty or missing
    // local file nothing is sent, so no warning is expected and waiting for one would fail the
    // row.
    if (!confirmed && sends > 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
    QCOMPARE(m_marks->upload(m_marks->localSize()), confirmed);
    QCOMPARE(m_server->sends, sends);
    // More sends than failures means at least one landed. In "size never confirmed" that is 3
    // against 0, so the server has the new content although upload() returned false; in "three
    // failures" it is 3 against 3 and the old copy stays.
    if (sends > failSends && !local.isEmpty())
        QCOMPARE(TestFiles::read(serverFile()), local);
    else
        QCOMPARE(TestFiles::read(serverFile()), crlf({"old.pdf"})); // the server keeps its copy
}

void tst_PrintMarks::uploadClosesConnectionOnError()
{
    WRITE_FILE(localFile(), crlf({kA}));
    m_server->sizeThrows = true;
    QVERIFY_THROWS_EXCEPTION(LmvError, m_marks->upload(m_marks->localSize()));
    // An error while asking for the size ends the upload after the first send; it is not treated
    // as an unconfirmed attempt to be repeated.
    QCOMPARE(m_server->sends, 1);
}

void tst_PrintMarks::delPrintList_data()
{
    QTest::addColumn<QByteArray>("server"); // "<missing>": none on the server
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("localAfter");
    QTest::addColumn<QByteArray>("serverAfter");

    const QString c = "!_!_!_0046_gamma_20210301_20210331_1001_standard_.pdf";
    QTest::newRow("order and repetitions kept") << crlf({kB, kA, "gone.pdf", kB, c}) << QStringList{kA, kB, c}
                                                << crlf({kB, kA, kB, c}) << crlf({kB, kA, kB, c});
    // Names are compared with regard to case: the upper-case kA goes while the exact one stays,
    // and X.pdf does not match the file x.pdf.
    QTest::newRow("other letter case dropped")
        << crlf({kA.toUpper(), kA, "X.pdf"}) << QStringList{kA, "x.pdf"} << crlf({kA}) << crlf({kA});
    QTest::newRow("none survive: empty file, server keeps its copy")
        << crlf({"gone.pdf", "gone.pdf"}) << QStringList{kA} << QByteArray()
        << crlf({"gone.pdf", "gone.pdf"});
    // The last comparison in delPrintList() relies on TestFiles::read() giving "<missing>" for a
    // file that does not exist.
    QTest::newRow("no server copy: empty file, nothing sent")
        << QByteArray("<missing>") << QStringList{kA} << QByteArray() << QByteArray("<missing>");
    QTest::newRow("nothing to drop") << crlf({kA, kA}) << QStringList{kA} << crlf({kA, kA}) << crlf({kA, kA});
}

void tst_PrintMarks::delPrintList()
{
    QFETCH(QByteArray, server);
    QFETCH(QStringList, files);
    QFETCH(QByteArray, localAfter);
    QFETCH(QByteArray, serverAfter);

    if (server != "<missing>")
        WRITE_FILE(serverFile(), server);
    for (const QString &f : files)
        addPublication(f);
    // The folder has the same name as a mark, so a check that merely asks whether the path exists
    // would wrongly keep gone.pdf.
    QDir().mkpath(pubFolder() + "/gone.pdf"); // a folder is no publication
    WRITE_FILE(localFile(), crlf({"stale.pdf"}));

    m_marks->clearStaleMarks();
    QCOMPARE(m_status.texts, QStringList({"Rensar utskriftsmarkeringar.", ""}));
    QCOMPARE(TestFiles::read(localFile()), localAfter);
    QCOMPARE(TestFiles::read(serverFile()), serverAfter);
    // Sent only when the clearing changed the server's copy.
    QCOMPARE(m_server->sends, localAfter.isEmpty() || localAfter == server ? 0 : 1);
}

void tst_PrintMarks::failedUploadStillPrinted_data()
{
    QTest::addColumn<bool>("viaClearing"); // the next upload is the manual fetch's, not a print's
    QTest::newRow("next upload by a print") << false;
    QTest::newRow("next upload by the clearing") << true;
}

void tst_PrintMarks::failedUploadStillPrinted()
{
    QFETCH(bool, viaClearing);
    addPublication(kA);
    addPublication(kB);
    WRITE_FILE(serverFile(), crlf({kA}));
    QCOMPARE(printedRows(), QStringList({"alfa"}));

    // Three failures use up all attempts of one upload, so the next upload gets through.
    m_server->failSends = 3;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
    print(kB);
    QCOMPARE(m_server->sends, 3);
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA})); // the server still has the old copy

    // The rebuild after the print fetches that old copy; beta stays printed.
    QCOMPARE(printedRows(), QStringList({"alfa", "beta"}));
    // The second fetch starts from the same old server copy, so beta must be put back again and
    // not just once.
    QCOMPARE(printedRows(), QStringList({"alfa", "beta"}));

    if (viaClearing) {
        m_marks->clearStaleMarks();
        QCOMPARE(TestFiles::read(serverFile()), crlf({kA, kB}));
    } else {
        // The upload sends the whole local file, so beta, put back by the fetch, travels along
        // with the new mark for alfa.
        print(kA);
        QCOMPARE(TestFiles::read(serverFile()), crlf({kA, kB, kA}));
    }
    QCOMPARE(printedRows(), QStringList({"alfa", "beta"}));
    QVERIFY(m_marks->pending().isEmpty()); // seen on the server: settled
    QVERIFY(!QFileInfo::exists(m_marks->pendingPath()));
}

void tst_PrintMarks::landedButUnconfirmedNotDoubled()
{
    addPublication(kA);
    addPublication(kB);
    WRITE_FILE(serverFile(), crlf({kA}));
    // Brings kA into the local copy first. Without it the local file would hold kB alone, and the
    // upload would replace the server's marks with that.
    m_marks->fetchForList(1);
    m_server->sizeUnsupported = true; // the upload lands, its size is never confirmed
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
    print(kB);
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA, kB}));
    QCOMPARE(m_marks->pending().size(), 1);

    // The server's copy already has kB, so the pending mark is settled and not added again;
    // otherwise the result would be kA, kB, kB.
    QCOMPARE(m_marks->fetchForList(1), QStringList({kA, kB}));
    QVERIFY(m_marks->pending().isEmpty());
    QCOMPARE(TestFiles::read(localFile()), crlf({kA, kB}));
}

void tst_PrintMarks::repeatedPrintKeptAfterFailedUpload()
{
    addPublication(kA);
    WRITE_FILE(serverFile(), crlf({kA}));
    m_marks->fetchForList(1);
    m_server->failSends = 3;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
    print(kA);
    // The 2 is how many times kA should occur in total, not how many marks are missing: one came
    // from the server and one from this print. A fetched copy with one kA therefore gets one more,
    // and repeating the fetch still ends at two. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    QCOMPARE(m_marks->pending(), (QVector<PrintMarks::Pending>{{kA, 2}}));

    // The second print of alfa is put back; the first one is the server's.
    QCOMPARE(m_marks->fetchForList(1), QStringList({kA, kA}));
    QCOMPARE(TestFiles::read(localFile()), crlf({kA, kA}));
    QCOMPARE(m_marks->fetchForList(1), QStringList({kA, kA})); // and not once more

    m_marks->upload(m_marks->localSize());
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA, kA}));
    m_marks->fetchForList(1);
    QVERIFY(m_marks->pending().isEmpty());
}

void tst_PrintMarks::pendingOfVanishedPublicationDropped()
{
    addPublication(kA);
    addPublication(kB);
    WRITE_FILE(serverFile(), crlf({kA}));
    m_marks->fetchForList(1);
    m_server->failSends = 3;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not confirmed"));
    print(kB);
    // The mark for kB is now both pending and without a publication. Clearing must drop it in both
    // places, or the next fetch would bring it back.
    QVERIFY(QFile::remove(pubFolder() + "/" + kB));
    m_marks->clearStaleMarks();
    QVERIFY(m_marks->pending().isEmpty());
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA}));
}

void tst_PrintMarks::pendingShownWhenServerUnreachable()
{
    addPublication(kA);
    addPublication(kB);
    WRITE_FILE(serverFile(), crlf({kA}));
    m_marks->fetchForList(1);
    m_server->reachable = false;
    // print() adds the mark before it uploads, so kB is already stored locally when the exception
    // comes.
    QVERIFY_THROWS_EXCEPTION(LmvError, print(kB)); // the query connection cannot be opened
    // No server copy arrives: the local copy is kept as it was, and beta is shown printed too.
    QCOMPARE(printedRows(), QStringList({"alfa", "beta"}));
    QVERIFY(QFileInfo::exists(localFile()));
    m_server->reachable = true;
    // The server can be reached again but still has only kA, so beta now comes from the pending
    // mark and no longer from a kept local copy.
    QCOMPARE(printedRows(), QStringList({"alfa", "beta"}));
}

// A manual fetch whose copy of the marks cannot be fetched clears nothing:
// the local copy stays whole and nothing goes to the server.
void tst_PrintMarks::clearingWithoutServerCopyKeepsMarks()
{
    addPublication(kA);
    addPublication(kB);
    WRITE_FILE(serverFile(), crlf({kA, kB}));
    m_marks->fetchForList(1);
    QVERIFY(QFile::remove(pubFolder() + "/" + kB));
    m_server->reachable = false;
    // A failed fetch differs from a server that answers without a copy: the latter empties the
    // local file, as a row of delPrintList_data() shows, while here even the mark of the removed
    // kB has to stay.
    m_marks->clearStaleMarks();
    QCOMPARE(TestFiles::read(localFile()), crlf({kA, kB}));
    QCOMPARE(m_server->sends, 0);
    m_server->reachable = true;
    m_marks->clearStaleMarks();
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA}));
}

void tst_PrintMarks::unchangedMarksNeitherFetchedNorSent_data()
{
    QTest::addColumn<bool>("exactTimes");
    QTest::newRow("listing with exact times") << true;
    QTest::newRow("listing without") << false;
}

// A server copy that has not changed since it was fetched, and a local copy
// nothing was added to, are neither fetched nor sent again. A mark printed
// here, or a server copy changed elsewhere (same size, another time), is.
void tst_PrintMarks::unchangedMarksNeitherFetchedNorSent()
{
    QFETCH(bool, exactTimes);
    m_server->exactTimes = exactTimes;
    addPublication(kA);
    addPublication(kB);
    // An hour back, so that the time of this server copy clearly differs from those of later
    // writes.
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
    auto serverWrite = [&](const QByteArray &bytes, const QDateTime &at) {
        WRITE_FILE(serverFile(), bytes);
        QFile f(serverFile());
        // QVERIFY returns only from the lambda. A failure here is recorded, but the test function
        // itself goes on.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(at, QFileDevice::FileModificationTime));
    };
    serverWrite(crlf({kA}), past);

    QCOMPARE(printedRows(), QStringList{"alfa"});
    QCOMPARE(m_server->downloads, 1);
    QCOMPARE(printedRows(), QStringList{"alfa"});
    m_marks->clearStaleMarks();
    // With exact times only the first printedRows() downloads. Without them a copy cannot be
    // recognised as unchanged, so both printedRows() calls and the clearing download: 3.
    const int fetchesWhenUnchanged = exactTimes ? 1 : 3;
    QCOMPARE(m_server->downloads, fetchesWhenUnchanged);
    QCOMPARE(m_server->sends, 0);
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA}));

    // Printed here: the mark reaches the server.
    m_marks->addMark(kB);
    // addMark() alone sends nothing; the clearing does it here. The added mark makes the local
    // copy differ from what was fetched, so even with exact times there is one more download
    // before the single send.
    m_marks->clearStaleMarks();
    QCOMPARE(m_server->downloads, fetchesWhenUnchanged + 1);
    QCOMPARE(m_server->sends, 1);
    QCOMPARE(TestFiles::read(serverFile()), crlf({kA, kB}));

    // Changed elsewhere, to the same size: fetched.
    serverWrite(crlf({kB, kA}), QDateTime::currentDateTimeUtc().addSecs(-60));
    const int before = m_server->downloads;
    QCOMPARE(printedRows(), QStringList({"alfa", "beta"}));
    QCOMPARE(m_server->downloads, before + 1);
    // The rows above read alfa, beta for either order of marks; the order in the file is what
    // proves the new copy was taken over.
    QCOMPARE(TestFiles::read(localFile()), crlf({kB, kA}));
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_PrintMarks)
#include "tst_printmarks.moc"
