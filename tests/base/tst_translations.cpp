// The interface's translations: every text of the sources has a finished
// English and British translation (so no new text ships untranslated), and
// the system's own texts read exactly as they must, blanks included.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Checks the translation files in two ways, both built on readTs(), which turns one .ts file into
// a list of Entry records. The first test lets lupdate merge the current source texts into copies
// of the files and then looks for entries without a finished translation. The second reads the
// files in the source tree as they are and compares entries with a table of fixed texts, picked by
// source text and, where a row gives one, by context. Both find the files through the
// LMV_SOURCE_DIR environment variable.
struct Entry
{
    QString context;
    QString source;
    // Not usable for a plural entry: readTs() judges the separate forms there but does not keep
    // them as texts.
    QString translation;
    bool finished = false;
};

// Reads the XML as a stream and carries the latest context name into the messages after it. error
// is written on failure and otherwise left alone, so the caller passes an empty string and checks
// it first: a file that cannot be opened gives an empty list, while broken XML gives the entries
// read up to the break.
QList<Entry> readTs(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    QList<Entry> out;
    QXmlStreamReader xml(&f);
    QString context;
    Entry e;
    // atEnd() also turns true when the reader meets an error, so broken XML ends the loop;
    // hasError() after it tells the two apart.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            // A context's name stands before its messages and stays in force until the next name
            // element.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting from a new entry keeps the source text of the message before from leaking
            // into this one.
            e = Entry{context, {}, {}, false};
        } else if (name == QLatin1String("source")) {
            e.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Linguist files mark open or outdated entries with a type such as unfinished or
            // vanished; a finished one has no type attribute, which reads as an empty string here.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural forms come as <numerusform> children.
            QString text;
            bool allForms = true;
            bool hasForms = false;
            // readElementText() would report an error at a child element, so the translation is
            // read token by token up to its end tag. The atEnd() check stops the loop when the
            // file breaks off inside the element.
            while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")) && !xml.atEnd()) {
                xml.readNext();
                // The reader may deliver one text in several pieces, for example around an entity,
                // so they are joined.
                if (xml.isCharacters())
                    text += xml.text();
                if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                    hasForms = true;
                    // One empty form makes the whole entry unfinished. After that the && no longer
                    // calls readElementText(), so the text of later forms ends up in text; that
                    // does no harm, as finished then depends on allForms.
                    allForms = allForms && !xml.readElementText().isEmpty();
                }
            }
            e.translation = text;
            // Two conditions: no type, and something to show. A text still marked unfinished fails
            // the first, an empty translation without a mark fails the second, and plural forms
            // "file" and "" fail through allForms.
            e.finished = type.isEmpty() && (hasForms ? allForms : !text.isEmpty());
            // The entry is stored as soon as its translation ends, so the source element has to
            // come before it, as it does in .ts files.
            out.append(e);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return out;
}

// Gives an empty string when the variable is not set; the paths built from it then start at
// /translations/, so the tests depend on the variable.
QString sourceDir()
{
    return qEnvironmentVariable("LMV_SOURCE_DIR");
}

// The order matters: systemTexts() pairs index 0 with the English column and index 1 with the
// British one.
const char *const kFiles[] = {"lumivara_en.ts", "lumivara_en_GB.ts"};

} // namespace

class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    // The .ts files brought up to date with the sources (on copies): every
    // text must then have a finished translation in both.
    void everySourceTextTranslated()
    {
        // lupdate rewrites the files it is given, so it works on copies in a folder that is
        // deleted with tmp, and the source tree stays as it was.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QStringList copies;
        for (const char *file : kFiles) {
            const QString copy = tmp.filePath(QLatin1String(file));
            QVERIFY(QFile::copy(sourceDir() + QStringLiteral("/translations/") + QLatin1String(file), copy));
            // QFile::copy() takes the permissions over from the original, so a copy from a
            // read-only source tree could not be updated without this.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            copies << copy;
        }
        QProcess lupdate;
        // The src argument below is relative to this folder; the copies are passed with their full
        // paths.
        lupdate.setWorkingDirectory(sourceDir());
        // -no-obsolete matters for the result: texts gone from the sources would otherwise stay in
        // the file with a type attribute, and readTs() would count them as unfinished. LMV_LUPDATE
        // has to be a string literal from the build, because QStringLiteral accepts nothing else.
        lupdate.start(QStringLiteral(LMV_LUPDATE),
                      QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"),
                                  QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                                  QStringLiteral("src"), QStringLiteral("-ts")} +
                          copies);
        // Up to two minutes. The result is also false when the program could not be started, so
        // that case ends here, before the exit code is looked at.
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        for (const QString &copy : copies) {
            QString error;
            const QList<Entry> entries = readTs(copy, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // With no entries the loop below would find nothing missing and the test would pass
            // without having checked a text.
            QVERIFY(!entries.isEmpty());
            // Collected first, so that one failure lists the whole file's gaps, in the form
            // MainWindow: "Arkiv". A failure in the first file ends the test before the second is
            // looked at.
            QStringList missing;
            for (const Entry &e : entries) {
                if (!e.finished)
                    missing << e.context + QStringLiteral(": \"") + e.source + QLatin1Char('"');
            }
            QVERIFY2(missing.isEmpty(), qPrintable(QFileInfo(copy).fileName() +
                                                   QStringLiteral(" has no finished translation for:\n") +
                                                   missing.join(QLatin1Char('\n'))));
        }
    }

    // The system's texts: the Swedish source, the English and the British
    // text. Without a context the row holds wherever the text is used.
    void systemTexts_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("british");
        // Leaving out gb means that the British text equals the English one, so a fourth argument
        // marks a real difference. The texts are passed to addRow() as arguments, not as its
        // format, so a %1 or 100 % in them is taken literally.
        auto row = [](const char *context, const char *sv, const char *en, const char *gb = nullptr) {
            QTest::addRow("%s %s", context, sv) << QString::fromUtf8(context) << QString::fromUtf8(sv)
                                                << QString::fromUtf8(en) << QString::fromUtf8(gb ? gb : en);
        };
        // Messages.
        row("", "Kommande", "Upcoming");
        // Without a context the row applies to each entry with this source text, so a context that
        // needs its own wording cannot share the text with such a row.
        row("", "Aktuella", "Current");
        row("", "Avslutade", "Ended");
        row("", "Kampanj", "Sale");
        row("", "Start", "Start");
        row("", "Slut", "End");
        row("", "Kontrollerar ButiksID", "Verifies Store ID");
        row("", "ButiksID ej aktiverat.", "Store ID Not Active");
        row("", "Butiksid OK!", "Store id OK!");
        row("", "Letar efter nya PDF filer!", "Looking for new PDF files!");
        // The British text differs in one word, bin for trash. The numbers in %1, %2 and %3 tie
        // the arguments to their places, so both translations keep the same three.
        row("FetchCycle", "%1 av de %2 publikationerna i mappen ska tas bort: de finns inte längre på servern eller hör till en annan butik. Ta bort dem nu? De kan återställas ur papperskorgen i %3 dagar.",
            "%1 of the %2 publications in the folder are to be removed: they are no longer on the server or belong to another store. Remove them now? They can be restored from the trash for %3 days.",
            "%1 of the %2 publications in the folder are to be removed: they are no longer on the server or belong to another store. Remove them now? They can be restored from the bin for %3 days.");
        row("", "Kontrollerar utskriftsmarkeringar.", "Verifies print marks.");
        row("", "Rensar utskriftsmarkeringar.", "Clears the print marks.");
        row("PrintRecorder", "Utskriften är sparad och skickas när tjänsten svarar.",
            "The print is saved and will be sent when the service answers.");
        row("", "Endast manuell hämtning", "Only manual download");
        row("", "Minuter", "Minutes");
        // The source ends in a blank and the translation does not. Blanks take part in both
        // comparisons, so trimming either string in this row would make it fail.
        row("", "Hittar ej texten: ", "Does not find the text:");
        row("", "Antal markerade:", "Number selected:");
        row("", "Utskrift...", "Printer ...");
        row("", "Kan inte skapa katalog:", "Can not create directory");
        // The other way round: here the translation ends in a blank that the source does not have.
        row("", "Standard Spår", "Default Track ");
        row("", "Lösenord", "Password");
        row("", "Ange lösenord för att logga in", "Enter the password to login");
        // This source text has two translations, depending on the context, so both rows have to
        // name theirs; a row without a context would fail on one of them.
        row("Verification", "Felaktigt lösenord, programmet avslutas",
            "Incorrect password, program is closed");
        // The add-track dialog's own wording of the same text.
        row("AddTrackDialog", "Felaktigt lösenord, programmet avslutas",
            "Incorrect password, the program will be terminated");
        row("", "Avsluta?", "Close?");
        row("", "Felaktigt ID eller Lösen", "Invalid ID or password");
        // The two blanks after ID belong to the expected text, as the comparison is exact.
        row("", "ButiksId felaktigt eller Id ej Aktivt", "Store ID  incorrectly or Id Not Active");
        row("", "Vill ta bort alla filer för Spår: ", "Remove all files for Track");
        // Captions.
        row("MainWindow", "Lumivara Publish Client", "Lumivara");
        row("MainWindow", "Arkiv", "File");
        row("MainWindow", "Stäng", "Close");
        row("MainWindow", "Skriv ut...", "Print ...");
        row("MainWindow", "Verktyg", "Tools");
        row("MainWindow", "Inställningar", "Options");
        row("MainWindow", "Addera Spår", "Add Track");
        row("MainWindow", "Ta bort Spår", "Delete Track");
        row("MainWindow", "Hjälp", "Help");
        row("MainWindow", "Hjälp Online", "Help Online");
        row("MainWindow", "Uppdatering", "Update");
        row("MainWindow", "Språk", "Language");
        row("MainWindow", "Om Lumivara Client", "About Lumivara Client");
        row("MainWindow", "Hämta PDF", "Download PDF");
        // The blank before the dots makes this another source text than "Utskrift..." above, which
        // is translated as "Printer ...".
        row("MainWindow", "Utskrift ...", "Print ...");
        row("MainWindow", "Sök", "Search");
        row("MainWindow", "Sida", "Page");
        row("MainWindow", "PDF Sortering", "PDF Sorting");
        row("MainWindow", "Söka i PDF", "Search PDF");
        // No blank at the end here, while AddTrackDialog and RemoveTrackDialog expect "Track "
        // with one for the same source text.
        row("MainWindow", "Spår", "Track");
        // The line below the list on the fetch cycles.
        row("FetchTimeLine", "Ingen hämtning ännu", "No download yet");
        row("FetchTimeLine", "Senast %1: servern svarade inte", "Last %1: the server did not answer");
        row("FetchTimeLine", "Senast %1: %2 misslyckades",
            "Last %1: %2 failed");
        row("FetchTimeLine", "Senast %1: %2 nya, %3 borttagna", "Last %1: %2 new, %3 removed");
        row("FetchTimeLine", "nästa %1", "next %1");
        // The viewer's zoom box, with the key for 100 %.
        row("PdfView", "Förstoring (100 %: %1)", "Zoom (100 %: %1)");
        // The hit list beside the viewer.
        row("SearchHitList", "Fler sidor finns; skriv fler ord för att begränsa sökningen.",
            "There are more pages; type more words to narrow the search.");
        // The row without a context already fixes this wording. Naming the context adds that the
        // text must be present in SearchHitList; otherwise an entry elsewhere would be enough.
        row("SearchHitList", "Aktuella", "Current");
        row("SearchHitList", "Avslutade", "Ended");
        row("SearchHitList", "Inga träffar", "No hits");
        row("SearchHitList", "Kommande", "Upcoming");
        row("SearchHitList", "Sammanhang", "Context");
        row("SearchHitList", "Sida", "Page");
        row("SearchHitList", "Sidor: %1, publikationer: %2", "Pages: %1, publications: %2");
        row("SearchHitList", "Sök i alla", "Search all");
        row("SearchHitList", "Sök i denna publikation", "Search this publication");
        row("SearchHitList", "Sökindexet kan inte läsas just nu; sökningen i PDF:en fungerar som vanligt.", "The search index cannot be read right now; searching in the PDF works as usual.");
        row("SearchHitList", "Träffar: %1", "Hits: %1");
        row("SearchHitList", "Övriga", "Other");
        row("InstallDialog", "Inställningar", "Options");
        // The English text is shorter than the source and ends in a blank, which is part of what
        // is compared.
        row("InstallDialog", "Ange följande uppgifter för att installera Lumivara Client",
            "Enter the following information ");
        row("InstallDialog", "Användarnamn:", "Username:");
        row("InstallDialog", "Landskod:", "Country Code:");
        row("InstallDialog", "Butiks ID:", "Store ID:");
        row("InstallDialog", "Ange installations ID 15 positioner (xxxxx-xxxxx-xxxxx).",
            "Enter the Installation ID 15 digits (xxxxx-xxxxx-xxxxx).");
        row("InstallDialog", "Ange lösenord för installation av Lumivara Client.",
            "Enter the password for the installation of the Lumivara Client.");
        row("InstallDialog", "Ange butiks ID.", "Enter the store ID.");
        row("InstallDialog", "Lumivara web", "Lumivara web");
        row("InstallDialog", "Kontrollera Uppgifter", "Verify information");
        row("InstallDialog", "Aktivera Konto", "Activate account");
        row("InstallDialog", "Avbryt", "Cancel");
        row("SettingsOverview", "Inställningar", "Options");
        row("SettingsOverview", "KundID", "Customer ID");
        row("SettingsOverview", "ButiksId", "Store ID");
        row("SettingsOverview", "ButiksNamn", "Store name");
        row("SettingsOverview", "Ort", "City");
        row("SettingsOverview", "Email", "Email");
        row("SettingsOverview", "Land", "Country");
        row("SettingsOverview", "Lokal sökväg", "Local Path");
        row("SettingsOverview", "Intervall PDF hämtning", "Interval PDF download");
        row("SettingsOverview", "Ftp Sökväg", "FTP Path");
        row("SettingsOverview", "FTP Värd", "FTP Host");
        row("SettingsOverview", "FTP Användare", "FTP Users");
        row("SettingsOverview", "Språkval via meny", "Language selection from the menu");
        row("SettingsOverview", "Spara", "Save");
        row("SettingsOverview", "Avsluta", "Close");
        row("AddTrackDialog", "Spår", "Track ");
        row("AddTrackDialog", "Ange följande uppgifter för ", "Enter the following information ");
        // The source has two blanks before Lumivara, and the British text differs from the English
        // one just by a second blank after install. An editor that collapses blanks would break
        // this row.
        row("AddTrackDialog", "att installera nya Spår till  Lumivara", "to install a new track to Lumivara",
            "to install  a new track to Lumivara");
        row("AddTrackDialog", "Installations ID (xxxxx-xxxxx-xxxxx)", "Customer ID");
        row("AddTrackDialog", "Ange Lösenord för att addera Spår",
            "Enter the password for the installation of a new Track");
        // The source comparison is case-sensitive, so this is not the "Ange butiks ID." of
        // InstallDialog, although both are translated alike.
        row("AddTrackDialog", "Ange Butiks ID", "Enter the store ID.");
        row("AddTrackDialog", "Kontrollera Uppgifter", "Verify information");
        row("AddTrackDialog", "Aktivera Konto", "Activate account");
        row("AddTrackDialog", "Avbryt", "Cancel");
        row("AddTrackDialog", "Kan inte läsa filen: %1", "Cannot read the file: %1");
        row("AddTrackDialog", "Spåret finns redan och läggs inte till igen: %1",
            "The track is already there and is not added again: %1");
        // The same text as in AddTrackDialog. Entries are kept per context, so each of the two
        // needs its own translation and its own row.
        row("Tracks", "Kan inte läsa filen: %1", "Cannot read the file: %1");
        row("RemoveTrackDialog", "Ta bort Spår", "Delete Track");
        row("RemoveTrackDialog", "Välj spår att ta bort.", "Select tracks to delete.");
        row("RemoveTrackDialog", "Spår", "Track ");
        row("RemoveTrackDialog", "Markera borttagning", "Mark removal");
        row("RemoveTrackDialog", "Spara och Publicera", "Save and Publish");
        row("RemoveTrackDialog", "Avsluta", "Close");
        row("DescriptionWindow", "Beskrivning PDF", "Description PDF");
        // What needs doing: marks, print history, timeline, reminder.
        row("CampaignTimeline", "Ej utskriven av denna butik", "Not printed by this store");
        row("CampaignTimeline", "Utskriven av denna butik", "Printed by this store");
        row("CampaignTimeline", "Ändrad sedan utskrift", "Changed since printed");
        row("TimelinePanel", "Tidslinje, fyra veckor", "Timeline, four weeks");
        row("TimelinePanel", "Ej utskriven", "Not printed");
        row("TimelinePanel", "Utskriven", "Printed");
        row("TimelinePanel", "Ändrad sedan utskrift", "Changed since printed");
        row("TodoReminder", "Att sätta upp", "To put up");
        row("TodoReminder", "Startar inom %1 dagar och är ej utskrivna: %2",
            "Starting within %1 days and not printed: %2");
        // A separate entry from the one above, with a third marker for the remaining number; a
        // change of wording has to be made in both.
        row("TodoReminder", "Startar inom %1 dagar och är ej utskrivna: %2 och %3 till",
            "Starting within %1 days and not printed: %2 and %3 more");
        row("TodoReminder", "Ej utskrivna som startar inom %1 dagar: %2",
            "Not printed and starting within %1 days: %2");
        row("PublicationListView", "Ej utskriven av denna butik", "Not printed by this store");
        row("PublicationListView", "Utskriven av denna butik", "Printed by this store");
        row("PublicationListView", "Utskriven av denna butik %1, hela dokumentet",
            "Printed by this store %1, the whole document");
        row("PublicationListView", "Utskriven av denna butik %1, sidorna %2",
            "Printed by this store %1, pages %2");
        row("PublicationListView", "Ändrad sedan utskrift: servern ersatte filen %1",
            "Changed since printed: the server replaced the file %1");
        row("PublicationListView", "Startar inom %1 dagar: %2", "Starts within %1 days: %2");
        row("PublicationListView", "Slutar inom %1 dagar: sista dagen är %2",
            "Ends within %1 days: the last day is %2");
        row("PublicationListView", "Ej utskrivna av denna butik: %1", "Not printed by this store: %1");
        row("DescriptionWindow", "Utskrivet av denna butik:", "Printed by this store:");
        row("DescriptionWindow", "%1: hela dokumentet, %2 sidor", "%1: the whole document, %2 pages");
        row("DescriptionWindow", "%1: sidorna %2 (%3 sidor)", "%1: pages %2 (%3 pages)");
        // The variant without a page count. It is a source text of its own, not the longer one
        // with %2 left empty.
        row("DescriptionWindow", "%1: hela dokumentet", "%1: the whole document");
        row("DescriptionWindow", "%1: sidorna %2", "%1: pages %2");
        // PublicationListView has the same text in its own context, so the two rows keep both
        // places worded alike.
        row("DescriptionWindow", "Ändrad sedan utskrift: servern ersatte filen %1",
            "Changed since printed: the server replaced the file %1");
        // Updates.
        row("UpdateController", "En ny version av Lumivara Client finns att hämta.",
            "A new version of Lumivara Client is available for download.");
        row("UpdateController", "En ny version av Lumivara finns att hämta.",
            "A new version of Lumivara is available for download.");
        row("UpdateController", "Senaste versionen av Lumivara är redan installerad.",
            "The latest version of Lumivara is already installed.");
        row("UpdateController", "Lumivara uppdateras med systemets pakethanterare.",
            "Lumivara is updated through the system's package manager.");
        row("UpdateController", "Vill du söka efter en ny version av Lumivara Client?",
            "Do you want to look for a new version of Lumivara Client?");
        // Files the program cannot read, pictures it cannot show.
        row("SettingsFile", "Kan inte läsa inställningsfilen %1: %2", "Cannot read the settings file %1: %2");
        row("Deployment", "Kan inte läsa driftsfilen %1: %2", "Cannot read the deployment file %1: %2");
        // Lower case and without a full stop, so the text can follow the colon in front of %2 in
        // the two messages above.
        row("IniFile", "filen är större än %1 MiB", "the file is larger than %1 MiB");
        row("MetafilePlayer", "filen är inte en Windows Metafile", "the file is not a Windows Metafile");
        row("MetafilePlayer", "bilden är för krävande att rita", "the picture is too demanding to draw");
        row("MetafilePlayer", "filen är skadad", "the file is damaged");
        // WUPDATE.LOG is a file name and stays the same in the translation.
        row("UpdateController",
            "Den nya versionen kunde inte installeras; version %1 används som förut. Orsaken står i WUPDATE.LOG.",
            "The new version could not be installed; version %1 is used as before. The reason is in WUPDATE.LOG.");
        row("UpdateController", "Det gick inte att söka efter en ny version av Lumivara: %1",
            "Looking for a new version of Lumivara failed: %1");
        row("UpdateController", "Lumivara söker redan efter en ny version.",
            "Lumivara is already looking for a new version.");
        row("UpdateController", "Den nya versionen av Lumivara installeras redan.",
            "The new version of Lumivara is being installed already.");
        row("UpdateCheck", "Uppdateringsservern kan inte nås.", "The update server cannot be reached.");
        row("UpdateCheck", "Uppdateringsserverns styrfil är större än tillåtet och godtas inte.",
            "The update server's control file is larger than allowed and is not accepted.");
        // The compiler joins the two English pieces into one string, so the blank after "is" at
        // the end of the first piece is needed to keep the words apart.
        row("UpdateCheck",
            "Uppdateringsserverns styrfil godtas inte: signaturen stämmer inte eller filen är felaktig.",
            "The update server's control file is not accepted: its signature does not match or the file is "
            "malformed.");
        row("UpdateCheck", "Nyckeln som uppdateringar kontrolleras med saknas eller kan inte läsas.",
            "The key that updates are checked with is missing or cannot be read.");
        row("UpdateCheck", "Ingen uppdateringsserver är angiven för den här installationen.",
            "No update server is set for this installation.");
        row("UpdateCheck", "Sökningen kunde inte slutföras på den här datorn.",
            "The check could not be completed on this computer.");
        // A start without the service.
        row("MainWindow", "Fortsätt utan anslutning", "Continue without a connection");
        row("MainWindow", "Tjänsten svarar fortfarande inte.", "The service still does not answer.");
        row("OfflineBanner", "Ingen anslutning sedan %1: utskrifter sparas och skickas när tjänsten svarar",
            "No connection since %1: prints are saved and sent when the service answers");
        row("OfflineBanner", "Ingen lyckad hämtning av PDF filer är känd på den här datorn.",
            "No successful fetch of PDF files is known on this computer.");
        row("OfflineBanner", "Senaste lyckade hämtning: %1 (%2 nya filer).",
            "Last successful fetch: %1 (%2 new files).");
        row("StoreSession", "Ingen anslutning till tjänsten. Det här går att göra när tjänsten svarar igen.",
            "No connection to the service. This can be done when the service answers again.");
        row("MainWindow", "Skapa supportpaket", "Create support bundle");
        row("MainWindow", "Supportpaketet är sparat:", "The support bundle has been saved:");
        row("SupportBundle", "Supportpaketet kunde inte skapas: %1",
            "The support bundle could not be created: %1");
        // The marker stands late in the English sentence and earlier in the Swedish one; the
        // number in %1 lets a translation move it.
        row("SignIn",
            "Varning: datorns klocka skiljer sig %1 minuter från databasserverns. Kontrollera klockan.",
            "Warning: this computer's clock differs from the database server's by %1 minutes. Check the "
            "clock.");
    }
    void systemTexts()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        QFETCH(QString, british);
        // In the order of kFiles, since one index is used for both arrays.
        const QString expected[] = {english, british};
        for (int i = 0; i < 2; ++i) {
            QString error;
            const QList<Entry> entries =
                readTs(sourceDir() + QStringLiteral("/translations/") + QLatin1String(kFiles[i]), &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Counts the matches, because a loop that finds no entry would otherwise pass in
            // silence.
            int found = 0;
            for (const Entry &e : entries) {
                // An empty context in the row switches the context check off. With "Verification"
                // given, the entry of the same source in AddTrackDialog is passed over.
                if (e.source != source || (!context.isEmpty() && e.context != context))
                    continue;
                ++found;
                // The comparison is exact, blanks and letter case included. The four values go to
                // a single arg() call on purpose: it fills the markers in one pass, whereas
                // chained calls would also replace a %1 inside the translation being reported.
                QVERIFY2(
                    e.translation == expected[i],
                    qPrintable(QStringLiteral("%1 %2: \"%3\", expected \"%4\"")
                                   .arg(QLatin1String(kFiles[i]), e.context, e.translation, expected[i])));
            }
            // Fails when the source text was reworded or moved to another context, so a change in
            // the sources has to be followed in this table.
            QVERIFY2(found > 0, qPrintable(QStringLiteral("no text \"%1\" in %2").arg(source, context)));
        }
    }
};

// No window is opened, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_Translations)
#include "tst_translations.moc"
