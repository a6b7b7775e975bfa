<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sv_SE">
<context>
    <name>AboutBox</name>
    <message>
        <source>Version %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddTrackDialog</name>
    <message>
        <source>Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange följande uppgifter för </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>att installera nya Spår till  Lumivara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installations ID (xxxxx-xxxxx-xxxxx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange Lösenord för att addera Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange Butiks ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrollera Uppgifter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktivera Konto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Felaktigt ID eller Lösen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksId felaktigt eller Id ej Aktivt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kan inte skriva filen: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avsluta?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DatabaseError</name>
    <message>
        <source>Förbindelsen med databasen bröts. Kontrollera nätverket och starta om programmet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databasen kunde inte utföra åtgärden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teknisk information: %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DescriptionWindow</name>
    <message>
        <source>Beskrivning PDF</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FetchController</name>
    <message>
        <source>Hämtar %1 %2%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FetchCycle</name>
    <message>
        <source>Letar efter nya PDF filer!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Headless</name>
    <message>
        <source>Kan inte ansluta till databasen. Programmet avslutas.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksID ej aktiverat.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HelpDocuments</name>
    <message>
        <source>Kan inte skapa katalog:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InstallDialog</name>
    <message>
        <source>Inställningar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange följande uppgifter för att installera Lumivara Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Användarnamn:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Landskod:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Butiks ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumivara web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange installations ID 15 positioner (xxxxx-xxxxx-xxxxx).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange lösenord för installation av Lumivara Client.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange butiks ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrollera Uppgifter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktivera Konto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Felaktigt ID eller Lösen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksId felaktigt eller Id ej Aktivt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avsluta?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LmvQuery</name>
    <message>
        <source>Parametern %1 i %2 saknar värde.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databasfrågan %1 är inte öppen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fältet %1 finns inte i %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databasfrågan %1 kan inte ändras.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databasfrågan %1 har ingen rad att ändra.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databasfrågan %1 är inte i redigeringsläge.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ändringen kunde inte sparas: raden finns inte längre i databasen (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Lumivara Publish Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arkiv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stäng</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skriv ut...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verktyg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inställningar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Addera Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ta bort Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hjälp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hjälp Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uppdatering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Språk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Om Lumivara Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hämta PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utskrift ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sök</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Söka i PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sida</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF Sortering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kan inte ansluta till databasen. Programmet avslutas.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teknisk information: %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kommande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktuella</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avslutade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrollerar ButiksID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksID ej aktiverat.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Butiksid OK!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PdfPrinter</name>
    <message>
        <source>Avbryt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skriver ut sida %1 av %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PdfView</name>
    <message>
        <source>Miniatyrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Förminska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Förstora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anpassa bredd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hel sida</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filen %1 finns inte eller kan inte läsas.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filen %1 är lösenordsskyddad och kan inte visas.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filen %1 är inte en giltig PDF-fil eller är skadad.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filen %1 kan inte visas.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrintDialogSeam</name>
    <message>
        <source>Skriv ut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skrivarinställningar</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrintMarks</name>
    <message>
        <source>Kontrollerar utskriftsmarkeringar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kan inte skriva filen: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rensar utskriftsmarkeringar.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PublicationListView</name>
    <message>
        <source>Kampanj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tabchange</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoveTrackDialog</name>
    <message>
        <source>Kan inte skriva filen: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ta bort Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Välj spår att ta bort.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spår</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markera borttagning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spara och Publicera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avsluta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kan inte läsa filen: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vill ta bort alla filer för Spår: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Kan inte skriva inställningsfilen %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsOverview</name>
    <message>
        <source>Inställningar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KundID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksId</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksNamn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Land</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lokal sökväg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intervall PDF hämtning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ftp Sökväg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FTP Värd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FTP Användare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Språkval via meny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avsluta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Endast manuell hämtning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minuter</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>Kan inte skapa katalog:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Lumivara Publish Client startar ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrackSelector</name>
    <message>
        <source>Kan inte visa spårbilden %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrollerar ButiksID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ButiksID ej aktiverat.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Butiksid OK!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tracks</name>
    <message>
        <source>Standard Spår</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Verification</name>
    <message>
        <source>Lösenord</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ange lösenord för att logga in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Felaktigt lösenord, programmet avslutas</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ViewerToolbar</name>
    <message>
        <source>Hittar ej texten: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utskrift...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Antal markerade:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
