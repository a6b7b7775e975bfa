#pragma once
// A print that was done, as the print flow hands it to the recorder, and
// what became of its record.

#include <QDateTime>
#include <QString>

struct PrintRecord
{
    QString printedFile; // file name of the printed publication, no folder
    QString addName;     // the list's name column of the current row
    QString pageList;    // the marked pages ("7,5,2,"); empty for the whole document
    bool wholeDocument = true;
    int pageCount = 0; // pages of the document
    QDateTime printDate;
    int tab = 0; // the list's tab when the print began, rebuilt afterwards
};

struct PrintOutcome
{
    enum class Record {
        Recorded, // the row is in the database
        Journaled // the database did not take it: kept in the print journal, sent later
    };
    Record record = Record::Recorded;
    QString reason; // why it was journaled (the database's text)
};
