/*
 * Reader threads and callers meet in vectors indexed by page and guarded by m_mutex. The first
 * reader to open the file sizes them; then each reader claims a page with nextPage, extracts and
 * levels its text outside the lock, stores it and wakes the waiters. pageCount and text start the
 * readers if need be and wait on m_changed, while readText only looks. m_path and m_threads have
 * no lock, so open, start, close, pageCount and text belong on one thread, which must not be a
 * reader's, since close joins those.
 */
#include "viewer/PdfPageTexts.h"

#include "viewer/PdfTextFinder.h"

#include "search/PdfTextFile.h"

PdfPageTexts::PdfPageTexts(QObject *parent) : QObject(parent) {}

PdfPageTexts::~PdfPageTexts()
{
    close();
}

void PdfPageTexts::open(const QString &path)
{
    close();
    m_path = path;
}

void PdfPageTexts::start()
{
    if (m_path.isEmpty() || !m_threads.empty())
        return;
    // hardware_concurrency may give 0 when it cannot tell; that counts as one reader here.
    const int readers = std::thread::hardware_concurrency() > 1 ? 2 : 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = NotYetCounted;
        m_next = 0;
        m_stop = false;
        // Set before the first thread is launched, because each reader takes itself off this count
        // as it ends.
        m_readers = readers;
    }
    m_read = 0;
    for (int i = 0; i < readers; ++i)
        m_threads.emplace_back([this, path = m_path] { run(path); });
}

void PdfPageTexts::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The pages in hand are finished first: at most a few milliseconds.
    for (std::thread &t : m_threads)
        t.join();
    m_threads.clear();
    m_path.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.clear();
    m_readable.clear();
    m_state.clear();
    m_count = -1;
    m_readers = 0;
    m_read = 0;
}

int PdfPageTexts::pageCount()
{
    start();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count != NotYetCounted || m_readers == 0; });
    return m_count == NotYetCounted ? -1 : m_count;
}

bool PdfPageTexts::text(int page, QString *levelled)
{
    start();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count != NotYetCounted || m_readers == 0; });
    if (page < 0 || size_t(page) >= m_state.size())
        return false;
    // Once no reader is left the state cannot change any more, so a page still Unread ends the
    // wait instead of holding it forever.
    const auto pending = [&] {
        const State state = m_state[size_t(page)];
        return (state == Unread || state == InHand) && m_readers > 0;
    };
    if (pending()) {
        // Go there next; the pages after it follow in order.
        if (m_state[size_t(page)] == Unread)
            m_next = page;
        m_changed.wait(lock, [&] { return !pending(); });
    }
    if (m_state[size_t(page)] != Known)
        return false;
    *levelled = m_texts[size_t(page)];
    return true;
}

bool PdfPageTexts::readText(int page, QString *text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (page < 0 || size_t(page) >= m_state.size() || m_state[size_t(page)] != Known)
        return false;
    *text = m_readable[size_t(page)];
    return true;
}

// Call with m_mutex held. With 5 pages and m_next at 3 the search goes 3, 4, 0, 1, 2. The page is
// marked InHand before the lock is given up, so two readers never take the same one.
int PdfPageTexts::nextPage()
{
    const int count = int(m_state.size());
    for (int step = 0; step < count; ++step) {
        const int page = (m_next + step) % count;
        if (m_state[size_t(page)] == Unread) {
            m_state[size_t(page)] = InHand;
            m_next = (page + 1) % count;
            return page;
        }
    }
    return -1;
}

void PdfPageTexts::run(const QString &path)
{
    PdfTextFile doc;
    const int count = doc.open(path) ? doc.pageCount() : -1;
    bool agreed = true;
    {
        // The first reader to have the file open counts its pages.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == NotYetCounted) {
            m_count = count;
            m_texts.assign(size_t(std::max(0, count)), QString());
            m_readable.assign(size_t(std::max(0, count)), QString());
            m_state.assign(size_t(std::max(0, count)), Unread);
        } else {
            // A reader that counts differently leaves without reading a page, as its page numbers
            // might not fit the vectors.
            agreed = count == m_count;
        }
    }
    m_changed.notify_all();
    while (agreed) {
        int page;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            page = m_stop ? -1 : nextPage();
            if (page < 0)
                break;
        }
        // Raw order is the order the page draws its text in, as Qt PDF
        // searches it; no layout analysis is needed for levelled text.
        const QString readable = doc.pageText(page).trimmed();
        const QString levelled = PdfTextFinder::levelled(readable);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts[size_t(page)] = levelled;
            m_readable[size_t(page)] = readable;
            m_state[size_t(page)] = levelled.isEmpty() ? Unknown : Known;
        }
        ++m_read;
        m_changed.notify_all();
        // Sent with the lock released, so a directly connected slot can call readText without a
        // deadlock.
        emit pageRead(page);
    }
    // Let go of the file before anyone is told the reading is over.
    doc.close();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_readers;
    }
    m_changed.notify_all();
}
