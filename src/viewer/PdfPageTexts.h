#pragma once
// The text of every page of the open file, read with poppler on threads of
// its own. Qt PDF serialises every call on one lock for all its documents, so
// text read through it waits for the page being rendered and holds up the
// next one; poppler keeps no such lock with Qt PDF. Reading starts at the
// first page once the view has drawn its first page (start), or at once when
// a search asks first, and goes on to the last; a search that needs a page
// not read yet asks for it, and the readers go there next and on from there. Where the machine has two cores
// or more, two readers, each with its own handle on the file, take the pages in turn. The texts are kept,
// levelled for comparing (PdfTextFinder::levelled), until the file is closed.

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class PdfPageTexts : public QObject
{
    Q_OBJECT
public:
    explicit PdfPageTexts(QObject *parent = nullptr);
    ~PdfPageTexts() override;

    // The file to read; reading waits for start() or the first question.
    void open(const QString &path);
    // Starts reading the file opened, unless it has started already.
    void start();
    // Returns once the readers have let go of the file.
    void close();

    // The pages poppler counts in the file, once it has opened it; -1 when
    // there is no file or poppler cannot read it. A caller whose own count
    // differs must not use the texts.
    int pageCount();
    // The levelled text of a page (0-based), read first when it has not been
    // yet. False when the text is not known: no file, poppler cannot read the
    // file or the page, or finds no letters on the page (pictures only, or
    // glyphs without a text mapping); the caller must then look at the page
    // itself.
    bool text(int page, QString *levelled);
    // Pages of a file poppler can read done so far, with letters or without.
    int pagesRead() const { return m_read.load(); }
    // The text of a page as it reads (not levelled), for a screen reader;
    // false unless it has been read already: this never waits for a reader.
    bool readText(int page, QString *text);

signals:
    // A page's text has been read (0-based); sent from a reader's thread.
    void pageRead(int page);

private:
    enum State : char { Unread, InHand, Known, Unknown };
    static constexpr int NotYetCounted = -2;
    void run(const QString &path);
    // The next unread page from m_next on, wrapping; -1 when none is left.
    int nextPage();

    QString m_path;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    std::vector<QString> m_texts;
    std::vector<QString> m_readable; // as the page reads, for readText
    std::vector<State> m_state;
    int m_count = -1;
    int m_next = 0;
    int m_readers = 0; // readers that still have pages to go
    bool m_stop = false;
    std::atomic<int> m_read{0};
};
