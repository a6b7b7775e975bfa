<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sv_SE">
<context>
    <name>AboutBox</name>
    <message>
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message>
        <source>Webbadress</source>
        <translation>Web address</translation>
    </message>
</context>
<context>
    <name>AddTrackDialog</name>
    <message>
        <source>Spår</source>
        <translation>Track </translation>
    </message>
    <message>
        <source>Ange följande uppgifter för </source>
        <translation>Enter the following information </translation>
    </message>
    <message>
        <source>att installera nya Spår till  Lumivara</source>
        <translation>to install a new track to Lumivara</translation>
    </message>
    <message>
        <source>Installations ID (xxxxx-xxxxx-xxxxx)</source>
        <translation>Customer ID</translation>
    </message>
    <message>
        <source>Ange Lösenord för att addera Spår</source>
        <translation>Enter the password for the installation of a new Track</translation>
    </message>
    <message>
        <source>Ange Butiks ID</source>
        <translation>Enter the store ID.</translation>
    </message>
    <message>
        <source>Kontrollera Uppgifter</source>
        <translation>Verify information</translation>
    </message>
    <message>
        <source>Aktivera Konto</source>
        <translation>Activate account</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Felaktigt ID eller Lösen</source>
        <translation>Invalid ID or password</translation>
    </message>
    <message>
        <source>ButiksId felaktigt eller Id ej Aktivt</source>
        <translation>Store ID  incorrectly or Id Not Active</translation>
    </message>
    <message>
        <source>Felaktigt lösenord, programmet avslutas</source>
        <translation>Incorrect password, the program will be terminated</translation>
    </message>
    <message>
        <source>Kan inte läsa filen: %1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>Spåret finns redan och läggs inte till igen: %1</source>
        <translation>The track is already there and is not added again: %1</translation>
    </message>
    <message>
        <source>Kan inte skriva filen: %1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>Avsluta?</source>
        <translation>Close?</translation>
    </message>
    <message>
        <source>Installations ID</source>
        <translation>Installation ID</translation>
    </message>
    <message>
        <source>Lösenord</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Butiks ID</source>
        <translation>Store ID</translation>
    </message>
    <message>
        <source>Användarnamn</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Butiksnamn</source>
        <translation>Store name</translation>
    </message>
    <message>
        <source>Landskod</source>
        <translation>Country code</translation>
    </message>
    <message>
        <source>Kontrollerar installations ID, lösenord och butiks ID mot tjänsten</source>
        <translation>Checks the installation ID, password and store ID with the service</translation>
    </message>
    <message>
        <source>Lägger till spåret och publicerar spårfilen</source>
        <translation>Adds the track and publishes the track file</translation>
    </message>
</context>
<context>
    <name>CampaignTimeline</name>
    <message>
        <source>Ej utskriven av denna butik</source>
        <translation>Not printed by this store</translation>
    </message>
    <message>
        <source>Utskriven av denna butik</source>
        <translation>Printed by this store</translation>
    </message>
    <message>
        <source>Ändrad sedan utskrift</source>
        <translation>Changed since printed</translation>
    </message>
</context>
<context>
    <name>ContrastChoice</name>
    <message>
        <source>Kontrast</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Som i systemet</source>
        <translation>As in the system</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Hög kontrast</source>
        <translation>High contrast</translation>
    </message>
</context>
<context>
    <name>DatabaseError</name>
    <message>
        <source>Förbindelsen med databasen bröts. Kontrollera nätverket och starta om programmet.</source>
        <translation>The connection to the database was lost. Check the network and restart the program.</translation>
    </message>
    <message>
        <source>Databasen kunde inte utföra åtgärden.</source>
        <translation>The database could not carry out the operation.</translation>
    </message>
    <message>
        <source>Teknisk information: %1: %2</source>
        <translation>Technical information: %1: %2</translation>
    </message>
</context>
<context>
    <name>Deployment</name>
    <message>
        <source>Kan inte läsa driftsfilen %1: %2</source>
        <translation>Cannot read the deployment file %1: %2</translation>
    </message>
</context>
<context>
    <name>DescriptionWindow</name>
    <message>
        <source>Beskrivning PDF</source>
        <translation>Description PDF</translation>
    </message>
    <message>
        <source>Utskrivet av denna butik:</source>
        <translation>Printed by this store:</translation>
    </message>
    <message>
        <source>%1: hela dokumentet, %2 sidor</source>
        <translation>%1: the whole document, %2 pages</translation>
    </message>
    <message>
        <source>%1: sidorna %2 (%3 sidor)</source>
        <translation>%1: pages %2 (%3 pages)</translation>
    </message>
    <message>
        <source>%1: hela dokumentet</source>
        <translation>%1: the whole document</translation>
    </message>
    <message>
        <source>%1: sidorna %2</source>
        <translation>%1: pages %2</translation>
    </message>
    <message>
        <source>Ändrad sedan utskrift: servern ersatte filen %1</source>
        <translation>Changed since printed: the server replaced the file %1</translation>
    </message>
    <message>
        <source>Beskrivning</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Publikationens beskrivning och när denna butik skrev ut den</source>
        <translation>The publication&apos;s description and when this store printed it</translation>
    </message>
</context>
<context>
    <name>FetchController</name>
    <message>
        <source>Hämtar %1 %2%</source>
        <translation>Downloading %1 %2%</translation>
    </message>
</context>
<context>
    <name>FetchCycle</name>
    <message>
        <source>Letar efter nya PDF filer!</source>
        <translation>Looking for new PDF files!</translation>
    </message>
    <message>
        <source>%1 av de %2 publikationerna i mappen ska tas bort: de finns inte längre på servern eller hör till en annan butik. Ta bort dem nu? De kan återställas ur papperskorgen i %3 dagar.</source>
        <translation>%1 of the %2 publications in the folder are to be removed: they are no longer on the server or belong to another store. Remove them now? They can be restored from the trash for %3 days.</translation>
    </message>
</context>
<context>
    <name>FetchTimeLine</name>
    <message>
        <source>Ingen hämtning ännu</source>
        <translation>No download yet</translation>
    </message>
    <message>
        <source>Senast %1: servern svarade inte</source>
        <translation>Last %1: the server did not answer</translation>
    </message>
    <message>
        <source>Senast %1: %2 misslyckades</source>
        <translation>Last %1: %2 failed</translation>
    </message>
    <message>
        <source>Senast %1: %2 nya, %3 borttagna</source>
        <translation>Last %1: %2 new, %3 removed</translation>
    </message>
    <message>
        <source>nästa %1</source>
        <translation>next %1</translation>
    </message>
    <message>
        <source>Endast manuell hämtning</source>
        <translation>Only manual download</translation>
    </message>
    <message>
        <source>När den senaste hämtningen av PDF filer gjordes, hur den gick och när nästa görs</source>
        <translation>When PDF files were last fetched, how it went and when the next fetch is due</translation>
    </message>
    <message>
        <source>Senast %1: avbröts av ett fel</source>
        <translation>Last %1: stopped by an error</translation>
    </message>
</context>
<context>
    <name>Headless</name>
    <message>
        <source>Kan inte ansluta till databasen. Programmet avslutas.</source>
        <translation>Cannot connect to the database. The program will close.</translation>
    </message>
    <message>
        <source>ButiksID ej aktiverat.</source>
        <translation>Store ID Not Active</translation>
    </message>
</context>
<context>
    <name>HelpDocuments</name>
    <message>
        <source>Kan inte skapa katalog:</source>
        <translation>Can not create directory</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>filen är större än %1 MiB</source>
        <translation>the file is larger than %1 MiB</translation>
    </message>
</context>
<context>
    <name>InstallDialog</name>
    <message>
        <source>Inställningar</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Ange följande uppgifter för att installera Lumivara Client</source>
        <translation>Enter the following information </translation>
    </message>
    <message>
        <source>Användarnamn:</source>
        <translation>Username:</translation>
    </message>
    <message>
        <source>Landskod:</source>
        <translation>Country Code:</translation>
    </message>
    <message>
        <source>Butiks ID:</source>
        <translation>Store ID:</translation>
    </message>
    <message>
        <source>Lumivara web</source>
        <translation>Lumivara web</translation>
    </message>
    <message>
        <source>Ange installations ID 15 positioner (xxxxx-xxxxx-xxxxx).</source>
        <translation>Enter the Installation ID 15 digits (xxxxx-xxxxx-xxxxx).</translation>
    </message>
    <message>
        <source>Ange lösenord för installation av Lumivara Client.</source>
        <translation>Enter the password for the installation of the Lumivara Client.</translation>
    </message>
    <message>
        <source>Ange butiks ID.</source>
        <translation>Enter the store ID.</translation>
    </message>
    <message>
        <source>Kontrollera Uppgifter</source>
        <translation>Verify information</translation>
    </message>
    <message>
        <source>Aktivera Konto</source>
        <translation>Activate account</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Felaktigt ID eller Lösen</source>
        <translation>Invalid ID or password</translation>
    </message>
    <message>
        <source>ButiksId felaktigt eller Id ej Aktivt</source>
        <translation>Store ID  incorrectly or Id Not Active</translation>
    </message>
    <message>
        <source>Avsluta?</source>
        <translation>Close?</translation>
    </message>
    <message>
        <source>Installations ID</source>
        <translation>Installation ID</translation>
    </message>
    <message>
        <source>Lösenord</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Butiks ID</source>
        <translation>Store ID</translation>
    </message>
    <message>
        <source>Öppnar Lumivaras webbplats i webbläsaren</source>
        <translation>Opens the Lumivara web site in the browser</translation>
    </message>
    <message>
        <source>Kontrollerar installations ID, lösenord och butiks ID mot tjänsten</source>
        <translation>Checks the installation ID, password and store ID with the service</translation>
    </message>
    <message>
        <source>Sparar uppgifterna och aktiverar installationen</source>
        <translation>Saves the details and activates the installation</translation>
    </message>
    <message>
        <source>Arbetar</source>
        <translation>Working</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Lumivara Publish Client</source>
        <translation>Lumivara</translation>
    </message>
    <message>
        <source>Arkiv</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Stäng</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Skriv ut...</source>
        <translation>Print ...</translation>
    </message>
    <message>
        <source>Verktyg</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Inställningar</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Addera Spår</source>
        <translation>Add Track</translation>
    </message>
    <message>
        <source>Ta bort Spår</source>
        <translation>Delete Track</translation>
    </message>
    <message>
        <source>Hjälp</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Hjälp Online</source>
        <translation>Help Online</translation>
    </message>
    <message>
        <source>Uppdatering</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Språk</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Om Lumivara Client</source>
        <translation>About Lumivara Client</translation>
    </message>
    <message>
        <source>Hämta PDF</source>
        <translation>Download PDF</translation>
    </message>
    <message>
        <source>Utskrift ...</source>
        <translation>Print ...</translation>
    </message>
    <message>
        <source>Sök</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Söka i PDF</source>
        <translation>Search PDF</translation>
    </message>
    <message>
        <source>Sida</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>PDF Sortering</source>
        <translation>PDF Sorting</translation>
    </message>
    <message>
        <source>Spår</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>Kan inte ansluta till databasen. Programmet avslutas.</source>
        <translation>Cannot connect to the database. The program will close.</translation>
    </message>
    <message>
        <source>Teknisk information: %1: %2</source>
        <translation>Technical information: %1: %2</translation>
    </message>
    <message>
        <source>Kommande</source>
        <translation>Upcoming</translation>
    </message>
    <message>
        <source>Aktuella</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Avslutade</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Kontrollerar ButiksID</source>
        <translation>Verifies Store ID</translation>
    </message>
    <message>
        <source>ButiksID ej aktiverat.</source>
        <translation>Store ID Not Active</translation>
    </message>
    <message>
        <source>Butiksid OK!</source>
        <translation>Store id OK!</translation>
    </message>
    <message>
        <source>Skriv ut sidor</source>
        <translation>Print pages</translation>
    </message>
    <message>
        <source>Fortsätt utan anslutning</source>
        <translation>Continue without a connection</translation>
    </message>
    <message>
        <source>Tjänsten svarar fortfarande inte.</source>
        <translation>The service still does not answer.</translation>
    </message>
    <message>
        <source>Skapa supportpaket</source>
        <translation>Create support bundle</translation>
    </message>
    <message>
        <source>Supportpaketet är sparat:</source>
        <translation>The support bundle has been saved:</translation>
    </message>
    <message>
        <source>Skriv ut hela publikationen igen</source>
        <translation>Print the whole publication again</translation>
    </message>
    <message>
        <source>Skriv ut samma sidor igen (%1)</source>
        <translation>Print the same pages again (%1)</translation>
    </message>
    <message>
        <source>Senast utskriven %1</source>
        <translation>Last printed %1</translation>
    </message>
    <message>
        <source>Publikationen kan inte skrivas ut igen: den har inte längre de sidorna, eller en utskrift pågår.</source>
        <translation>The publication cannot be printed again: it no longer has those pages, or a print is under way.</translation>
    </message>
    <message>
        <source>Hämtar nya PDF filer från servern nu</source>
        <translation>Fetches new PDF files from the server now</translation>
    </message>
    <message>
        <source>Skriver ut publikationen som visas, eller de markerade sidorna</source>
        <translation>Prints the publication shown, or the marked pages</translation>
    </message>
    <message>
        <source>Öppnar hjälpen på webben</source>
        <translation>Opens the help on the web</translation>
    </message>
    <message>
        <source>Ord att hitta i publikationen som visas</source>
        <translation>Words to find in the publication shown</translation>
    </message>
    <message>
        <source>Sidan som visas; skriv ett nummer och tryck Enter för att gå dit</source>
        <translation>The page shown; type a number and press Enter to go there</translation>
    </message>
    <message>
        <source>Visar bara publikationer av det valda slaget</source>
        <translation>Shows only publications of the kind chosen</translation>
    </message>
    <message>
        <source>Spåret vars publikationer visas</source>
        <translation>The track whose publications are shown</translation>
    </message>
    <message>
        <source>Spårets bild</source>
        <translation>Track image</translation>
    </message>
    <message>
        <source>Publikationernas status</source>
        <translation>Publication status</translation>
    </message>
    <message>
        <source>Kommande, aktuella och avslutade publikationer</source>
        <translation>Upcoming, current and ended publications</translation>
    </message>
    <message>
        <source>Publikationer</source>
        <translation>Publications</translation>
    </message>
    <message>
        <source>Publikationerna i den valda fliken: namn, start, slut och utskriftsmarkering</source>
        <translation>The publications of the tab chosen: name, start, end and print mark</translation>
    </message>
    <message>
        <source>Arbetar</source>
        <translation>Working</translation>
    </message>
    <message>
        <source>Verktygsfält</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Statusrad</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>Visa</source>
        <translation>View</translation>
    </message>
</context>
<context>
    <name>MetafilePlayer</name>
    <message>
        <source>filen är inte en Windows Metafile</source>
        <translation>the file is not a Windows Metafile</translation>
    </message>
    <message>
        <source>bilden är för krävande att rita</source>
        <translation>the picture is too demanding to draw</translation>
    </message>
    <message>
        <source>filen är skadad</source>
        <translation>the file is damaged</translation>
    </message>
</context>
<context>
    <name>OfflineBanner</name>
    <message>
        <source>Ingen anslutning sedan %1: utskrifter sparas och skickas när tjänsten svarar</source>
        <translation>No connection since %1: prints are saved and sent when the service answers</translation>
    </message>
    <message>
        <source>Ingen lyckad hämtning av PDF filer är känd på den här datorn.</source>
        <translation>No successful fetch of PDF files is known on this computer.</translation>
    </message>
    <message>
        <source>Senaste lyckade hämtning: %1 (%2 nya filer).</source>
        <translation>Last successful fetch: %1 (%2 new files).</translation>
    </message>
    <message>
        <source>Programmet har ingen anslutning till tjänsten</source>
        <translation>The program has no connection to the service</translation>
    </message>
</context>
<context>
    <name>PageRangeField</name>
    <message>
        <source>t.ex. 2,5-7</source>
        <translation>e.g. 2,5-7</translation>
    </message>
    <message>
        <source>Sidorna som ska skrivas ut, till exempel 2,5-7. Enter markerar dem.</source>
        <translation>The pages to print, for example 2,5-7. Enter marks them.</translation>
    </message>
    <message>
        <source>Ingen publikation är öppen.</source>
        <translation>No publication is open.</translation>
    </message>
    <message>
        <source>”%1” är inga sidor. Skriv sidorna till exempel som 2,5-7.</source>
        <translation>“%1” is not a list of pages. Type the pages as, for example, 2,5-7.</translation>
    </message>
    <message>
        <source>Sidorna ”%1” finns inte: publikationen har %2 sidor.</source>
        <translation>Pages “%1” do not exist: the publication has %2 pages.</translation>
    </message>
</context>
<context>
    <name>PdfPrinter</name>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Skriver ut sida %1 av %2</source>
        <translation>Printing page %1 of %2</translation>
    </message>
</context>
<context>
    <name>PdfView</name>
    <message>
        <source>Miniatyrer</source>
        <translation>Thumbnails</translation>
    </message>
    <message>
        <source>Förminska</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Förstoring (100 %: %1)</source>
        <translation>Zoom (100 %: %1)</translation>
    </message>
    <message>
        <source>Förstora</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Anpassa bredd</source>
        <translation>Fit width</translation>
    </message>
    <message>
        <source>Hel sida</source>
        <translation>Whole page</translation>
    </message>
    <message>
        <source>Filen %1 finns inte eller kan inte läsas.</source>
        <translation>The file %1 does not exist or cannot be read.</translation>
    </message>
    <message>
        <source>Filen %1 är lösenordsskyddad och kan inte visas.</source>
        <translation>The file %1 is password protected and cannot be shown.</translation>
    </message>
    <message>
        <source>Filen %1 är inte en giltig PDF-fil eller är skadad.</source>
        <translation>The file %1 is not a valid PDF file or is damaged.</translation>
    </message>
    <message>
        <source>Filen %1 kan inte visas.</source>
        <translation>The file %1 cannot be shown.</translation>
    </message>
    <message>
        <source>Visar eller döljer sidornas miniatyrer</source>
        <translation>Shows or hides the page thumbnails</translation>
    </message>
    <message>
        <source>Förstoring</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Publikationens sidor</source>
        <translation>Publication pages</translation>
    </message>
    <message>
        <source>Sidorna i liten bild; klicka för att visa eller markera en sida</source>
        <translation>The pages in small pictures; click to show or mark a page</translation>
    </message>
    <message>
        <source>Sida %1 av %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Visningens verktyg</source>
        <translation>Viewer tools</translation>
    </message>
</context>
<context>
    <name>PrintDialogSeam</name>
    <message>
        <source>Skriv ut</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Skrivarinställningar</source>
        <translation>Printer Settings</translation>
    </message>
</context>
<context>
    <name>PrintMarks</name>
    <message>
        <source>Kontrollerar utskriftsmarkeringar.</source>
        <translation>Verifies print marks.</translation>
    </message>
    <message>
        <source>Kan inte skriva filen: %1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>Rensar utskriftsmarkeringar.</source>
        <translation>Clears the print marks.</translation>
    </message>
</context>
<context>
    <name>PrintRecorder</name>
    <message>
        <source>Utskriften är sparad och skickas när tjänsten svarar.</source>
        <translation>The print is saved and will be sent when the service answers.</translation>
    </message>
</context>
<context>
    <name>PrinterStateText</name>
    <message>
        <source>pausad</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>papperet är slut</source>
        <translation>out of paper</translation>
    </message>
    <message>
        <source>papperet tar snart slut</source>
        <translation>paper is running low</translation>
    </message>
    <message>
        <source>papperstrassel</source>
        <translation>paper jam</translation>
    </message>
    <message>
        <source>tonern tar snart slut</source>
        <translation>toner is running low</translation>
    </message>
    <message>
        <source>tonern är slut</source>
        <translation>out of toner</translation>
    </message>
    <message>
        <source>färgen tar snart slut</source>
        <translation>ink is running low</translation>
    </message>
    <message>
        <source>färgen är slut</source>
        <translation>out of ink</translation>
    </message>
    <message>
        <source>skrivaren svarar inte</source>
        <translation>the printer does not answer</translation>
    </message>
    <message>
        <source>en lucka är öppen</source>
        <translation>a door is open</translation>
    </message>
    <message>
        <source>ansluter till skrivaren</source>
        <translation>connecting to the printer</translation>
    </message>
    <message>
        <source>stoppad</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>tar inte emot utskrifter</source>
        <translation>not accepting print jobs</translation>
    </message>
    <message>
        <source>Skrivaren ”%1”: %2</source>
        <translation>Printer “%1”: %2</translation>
    </message>
    <message>
        <source>Skrivaren ”%1” är inte redo: %2</source>
        <translation>Printer “%1” is not ready: %2</translation>
    </message>
    <message>
        <source>Skrivaren ”%1” är inte redo: %2.

Skriva ut ändå? Utskriften väntar i kön tills skrivaren är redo.</source>
        <translation>Printer “%1” is not ready: %2.

Print anyway? The print waits in the queue until the printer is ready.</translation>
    </message>
    <message>
        <source>alla %1 sidor</source>
        <translation>all %1 pages</translation>
    </message>
    <message>
        <source>sidan %1</source>
        <translation>page %1</translation>
    </message>
    <message>
        <source>sidorna %1</source>
        <translation>pages %1</translation>
    </message>
    <message>
        <source>Utskriften av ”%1” (%2) är klar.</source>
        <translation>The print of “%1” (%2) is done.</translation>
    </message>
    <message>
        <source>Utskriften av ”%1” (%2) avbröts av skrivaren.</source>
        <translation>The print of “%1” (%2) was aborted by the printer.</translation>
    </message>
    <message>
        <source>Utskriften av ”%1” (%2) avbröts.</source>
        <translation>The print of “%1” (%2) was cancelled.</translation>
    </message>
    <message>
        <source>Utskriften av ”%1” (%2) kunde inte följas till slut.</source>
        <translation>The print of “%1” (%2) could not be followed to its end.</translation>
    </message>
    <message>
        <source>Skriva ut samma sidor igen?</source>
        <translation>Print the same pages again?</translation>
    </message>
    <message>
        <source>Det gick inte att skriva ut igen: %1</source>
        <translation>Could not print again: %1</translation>
    </message>
</context>
<context>
    <name>PublicationListView</name>
    <message>
        <source>Kampanj</source>
        <translation>Sale</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Slut</source>
        <translation>End</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>Tabchange</source>
        <translation>Tabchange</translation>
    </message>
    <message>
        <source>Ej utskriven av denna butik</source>
        <translation>Not printed by this store</translation>
    </message>
    <message>
        <source>Utskriven av denna butik</source>
        <translation>Printed by this store</translation>
    </message>
    <message>
        <source>Utskriven av denna butik %1, hela dokumentet</source>
        <translation>Printed by this store %1, the whole document</translation>
    </message>
    <message>
        <source>Utskriven av denna butik %1, sidorna %2</source>
        <translation>Printed by this store %1, pages %2</translation>
    </message>
    <message>
        <source>Ändrad sedan utskrift: servern ersatte filen %1</source>
        <translation>Changed since printed: the server replaced the file %1</translation>
    </message>
    <message>
        <source>Startar inom %1 dagar: %2</source>
        <translation>Starts within %1 days: %2</translation>
    </message>
    <message>
        <source>Slutar inom %1 dagar: sista dagen är %2</source>
        <translation>Ends within %1 days: the last day is %2</translation>
    </message>
    <message>
        <source>Ej utskrivna av denna butik: %1</source>
        <translation>Not printed by this store: %1</translation>
    </message>
    <message>
        <source>utskriven</source>
        <translation>printed</translation>
    </message>
    <message>
        <source>utskriven, ändrad sedan utskrift</source>
        <translation>printed, changed since printed</translation>
    </message>
    <message>
        <source>ej utskriven</source>
        <translation>not printed</translation>
    </message>
    <message>
        <source>%1, %2 till %3, %4</source>
        <translation>%1, %2 to %3, %4</translation>
    </message>
    <message>
        <source>Utskriven</source>
        <translation>Printed</translation>
    </message>
    <message>
        <source>Filnamn</source>
        <translation>File name</translation>
    </message>
</context>
<context>
    <name>RemoveTrackDialog</name>
    <message>
        <source>Kan inte skriva filen: %1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>Ta bort Spår</source>
        <translation>Delete Track</translation>
    </message>
    <message>
        <source>Välj spår att ta bort.</source>
        <translation>Select tracks to delete.</translation>
    </message>
    <message>
        <source>Spår</source>
        <translation>Track </translation>
    </message>
    <message>
        <source>Markera borttagning</source>
        <translation>Mark removal</translation>
    </message>
    <message>
        <source>Spara och Publicera</source>
        <translation>Save and Publish</translation>
    </message>
    <message>
        <source>Avsluta</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Kan inte läsa filen: %1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>Vill ta bort alla filer för Spår: </source>
        <translation>Remove all files for Track</translation>
    </message>
    <message>
        <source>Spåret som ska tas bort</source>
        <translation>The track to remove</translation>
    </message>
    <message>
        <source>Markerar det valda spåret för borttagning</source>
        <translation>Marks the chosen track for removal</translation>
    </message>
    <message>
        <source>Sparar spårfilen utan de markerade spåren och publicerar den</source>
        <translation>Saves the track file without the marked tracks and publishes it</translation>
    </message>
</context>
<context>
    <name>SearchHitList</name>
    <message>
        <source>Fler sidor finns; skriv fler ord för att begränsa sökningen.</source>
        <translation>There are more pages; type more words to narrow the search.</translation>
    </message>
    <message>
        <source>Aktuella</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Avslutade</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Inga träffar</source>
        <translation>No hits</translation>
    </message>
    <message>
        <source>Kommande</source>
        <translation>Upcoming</translation>
    </message>
    <message>
        <source>Sammanhang</source>
        <translation>Context</translation>
    </message>
    <message>
        <source>Sida</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Sidor: %1, publikationer: %2</source>
        <translation>Pages: %1, publications: %2</translation>
    </message>
    <message>
        <source>Sök i alla</source>
        <translation>Search all</translation>
    </message>
    <message>
        <source>Sök i denna publikation</source>
        <translation>Search this publication</translation>
    </message>
    <message>
        <source>Sökindexet kan inte läsas just nu; sökningen i PDF:en fungerar som vanligt.</source>
        <translation>The search index cannot be read right now; searching in the PDF works as usual.</translation>
    </message>
    <message>
        <source>Träffar: %1</source>
        <translation>Hits: %1</translation>
    </message>
    <message>
        <source>Övriga</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Var sökningen söker</source>
        <translation>Where the search looks</translation>
    </message>
    <message>
        <source>Sökträffar</source>
        <translation>Search hits</translation>
    </message>
    <message>
        <source>Sidan och orden runt varje träff; Enter eller ett klick visar träffen</source>
        <translation>The page and the words around each hit; Enter or a click shows the hit</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Kan inte skriva inställningsfilen %1: %2</source>
        <translation>Cannot write the settings file %1: %2</translation>
    </message>
    <message>
        <source>Kan inte läsa inställningsfilen %1: %2</source>
        <translation>Cannot read the settings file %1: %2</translation>
    </message>
</context>
<context>
    <name>SettingsOverview</name>
    <message>
        <source>Inställningar</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>KundID</source>
        <translation>Customer ID</translation>
    </message>
    <message>
        <source>ButiksId</source>
        <translation>Store ID</translation>
    </message>
    <message>
        <source>ButiksNamn</source>
        <translation>Store name</translation>
    </message>
    <message>
        <source>Ort</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Land</source>
        <translation>Country</translation>
    </message>
    <message>
        <source>Lokal sökväg</source>
        <translation>Local Path</translation>
    </message>
    <message>
        <source>Intervall PDF hämtning</source>
        <translation>Interval PDF download</translation>
    </message>
    <message>
        <source>Ftp Sökväg</source>
        <translation>FTP Path</translation>
    </message>
    <message>
        <source>FTP Värd</source>
        <translation>FTP Host</translation>
    </message>
    <message>
        <source>FTP Användare</source>
        <translation>FTP Users</translation>
    </message>
    <message>
        <source>Språkval via meny</source>
        <translation>Language selection from the menu</translation>
    </message>
    <message>
        <source>Spara</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Avsluta</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Endast manuell hämtning</source>
        <translation>Only manual download</translation>
    </message>
    <message>
        <source>Minuter</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>Visar språkvalet i Hjälp-menyn</source>
        <translation>Shows the language choice in the Help menu</translation>
    </message>
    <message>
        <source>Sparar valet av språkmeny</source>
        <translation>Saves the choice of language menu</translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>Kan inte skapa katalog:</source>
        <translation>Can not create directory</translation>
    </message>
    <message>
        <source>Varning: datorns klocka skiljer sig %1 minuter från databasserverns. Kontrollera klockan.</source>
        <translation>Warning: this computer&apos;s clock differs from the database server&apos;s by %1 minutes. Check the clock.</translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Lumivara Publish Client startar ...</source>
        <translation>Lumivara Publish Client is starting ...</translation>
    </message>
</context>
<context>
    <name>SqlRows</name>
    <message>
        <source>Fältet %1 finns inte i %2.</source>
        <translation>The field %1 does not exist in %2.</translation>
    </message>
</context>
<context>
    <name>StoreSession</name>
    <message>
        <source>Ingen anslutning till tjänsten. Det här går att göra när tjänsten svarar igen.</source>
        <translation>No connection to the service. This can be done when the service answers again.</translation>
    </message>
</context>
<context>
    <name>SupportBundle</name>
    <message>
        <source>Supportpaketet kunde inte skapas: %1</source>
        <translation>The support bundle could not be created: %1</translation>
    </message>
</context>
<context>
    <name>TimelinePanel</name>
    <message>
        <source>Tidslinje, fyra veckor</source>
        <translation>Timeline, four weeks</translation>
    </message>
    <message>
        <source>Ej utskriven</source>
        <translation>Not printed</translation>
    </message>
    <message>
        <source>Utskriven</source>
        <translation>Printed</translation>
    </message>
    <message>
        <source>Ändrad sedan utskrift</source>
        <translation>Changed since printed</translation>
    </message>
    <message>
        <source>Publikationerna de kommande fyra veckorna som staplar, färgade efter utskrift; listan ovanför visar dem som text</source>
        <translation>The publications of the coming four weeks as bars, colored by print; the list above shows them as text</translation>
    </message>
</context>
<context>
    <name>TodoReminder</name>
    <message>
        <source>Att sätta upp</source>
        <translation>To put up</translation>
    </message>
    <message>
        <source>Startar inom %1 dagar och är ej utskrivna: %2</source>
        <translation>Starting within %1 days and not printed: %2</translation>
    </message>
    <message>
        <source>Startar inom %1 dagar och är ej utskrivna: %2 och %3 till</source>
        <translation>Starting within %1 days and not printed: %2 and %3 more</translation>
    </message>
    <message>
        <source>Ej utskrivna som startar inom %1 dagar: %2</source>
        <translation>Not printed and starting within %1 days: %2</translation>
    </message>
</context>
<context>
    <name>TrackSelector</name>
    <message>
        <source>Kan inte visa spårbilden %1</source>
        <translation>Cannot show the track image %1</translation>
    </message>
    <message>
        <source>Kontrollerar ButiksID</source>
        <translation>Verifies Store ID</translation>
    </message>
    <message>
        <source>ButiksID ej aktiverat.</source>
        <translation>Store ID Not Active</translation>
    </message>
    <message>
        <source>Butiksid OK!</source>
        <translation>Store id OK!</translation>
    </message>
</context>
<context>
    <name>Tracks</name>
    <message>
        <source>Standard Spår</source>
        <translation>Default Track </translation>
    </message>
    <message>
        <source>Kan inte läsa filen: %1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Ingen uppdateringsserver är angiven för den här installationen.</source>
        <translation>No update server is set for this installation.</translation>
    </message>
    <message>
        <source>Nyckeln som uppdateringar kontrolleras med saknas eller kan inte läsas.</source>
        <translation>The key that updates are checked with is missing or cannot be read.</translation>
    </message>
    <message>
        <source>Uppdateringsservern kan inte nås.</source>
        <translation>The update server cannot be reached.</translation>
    </message>
    <message>
        <source>Uppdateringsserverns styrfil är större än tillåtet och godtas inte.</source>
        <translation>The update server&apos;s control file is larger than allowed and is not accepted.</translation>
    </message>
    <message>
        <source>Uppdateringsserverns styrfil godtas inte: signaturen stämmer inte eller filen är felaktig.</source>
        <translation>The update server&apos;s control file is not accepted: its signature does not match or the file is malformed.</translation>
    </message>
    <message>
        <source>Sökningen kunde inte slutföras på den här datorn.</source>
        <translation>The check could not be completed on this computer.</translation>
    </message>
</context>
<context>
    <name>UpdateController</name>
    <message>
        <source>Den nya versionen av Lumivara installeras redan.</source>
        <translation>The new version of Lumivara is being installed already.</translation>
    </message>
    <message>
        <source>Lumivara söker redan efter en ny version.</source>
        <translation>Lumivara is already looking for a new version.</translation>
    </message>
    <message>
        <source>Det gick inte att söka efter en ny version av Lumivara: %1</source>
        <translation>Looking for a new version of Lumivara failed: %1</translation>
    </message>
    <message>
        <source>Vill du söka efter en ny version av Lumivara Client?</source>
        <translation>Do you want to look for a new version of Lumivara Client?</translation>
    </message>
    <message>
        <source>En ny version av Lumivara Client finns att hämta.</source>
        <translation>A new version of Lumivara Client is available for download.</translation>
    </message>
    <message>
        <source>Lumivara uppdateras med systemets pakethanterare.</source>
        <translation>Lumivara is updated through the system&apos;s package manager.</translation>
    </message>
    <message>
        <source>Den här kopian av Lumivara körs från sin byggkatalog och uppdateras inte.</source>
        <translation>This copy of Lumivara runs from its build folder and is not updated.</translation>
    </message>
    <message>
        <source>Den nya versionen kunde inte installeras; version %1 används som förut. Orsaken står i WUPDATE.LOG.</source>
        <translation>The new version could not be installed; version %1 is used as before. The reason is in WUPDATE.LOG.</translation>
    </message>
    <message>
        <source>Senaste versionen av Lumivara är redan installerad.</source>
        <translation>The latest version of Lumivara is already installed.</translation>
    </message>
    <message>
        <source>En ny version av Lumivara finns att hämta.</source>
        <translation>A new version of Lumivara is available for download.</translation>
    </message>
</context>
<context>
    <name>Verification</name>
    <message>
        <source>Lösenord</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Ange lösenord för att logga in</source>
        <translation>Enter the password to login</translation>
    </message>
    <message>
        <source>Felaktigt lösenord, programmet avslutas</source>
        <translation>Incorrect password, program is closed</translation>
    </message>
</context>
<context>
    <name>ViewerToolbar</name>
    <message>
        <source>Hittar ej texten: </source>
        <translation>Does not find the text:</translation>
    </message>
    <message>
        <source>Utskrift...</source>
        <translation>Printer ...</translation>
    </message>
    <message>
        <source>Antal markerade:</source>
        <translation>Number selected:</translation>
    </message>
</context>
</TS>
