#include "viewer/PdfPageTexts.h"

#include "viewer/PdfTextFinder.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>

namespace {

// Poppler writes its complaints about damaged files to stderr; Qt PDF
// reports on the same file where it matters.
void quiet(const std::string &, void *) {}

} // namespace

PdfPageTexts::PdfPageTexts(QObject *parent) : QObject(parent)
{
    // Once, before any reader of any viewer runs.
    static const bool silenced = (poppler::set_debug_error_function(quiet, nullptr), true);
    Q_UNUSED(silenced);
}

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
    const int readers = std::thread::hardware_concurrency() > 1 ? 2 : 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = NotYetCounted;
        m_next = 0;
        m_stop = false;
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
    std::unique_ptr<poppler::document> doc;
    {
        // Poppler sets itself up on the first document; not twice at once.
        static std::mutex loading;
        std::lock_guard<std::mutex> lock(loading);
        doc.reset(poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    }
    const int count = doc && !doc->is_locked() ? doc->pages() : -1;
    bool agreed = true;
    {
        // The first reader to have the file open counts its pages.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == NotYetCounted) {
            m_count = count;
            m_texts.assign(size_t(std::max(0, count)), QString());
            m_state.assign(size_t(std::max(0, count)), Unread);
        } else {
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
        QString levelled;
        const std::unique_ptr<poppler::page> p(doc ? doc->create_page(page) : nullptr);
        if (p) {
            // Raw order is the order the page draws its text in, as Qt PDF
            // searches it; no layout analysis is needed for levelled text.
            const poppler::ustring raw = p->text(poppler::rectf(), poppler::page::raw_order_layout);
            levelled = PdfTextFinder::levelled(
                QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.data()), qsizetype(raw.size())));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts[size_t(page)] = levelled;
            m_state[size_t(page)] = levelled.isEmpty() ? Unknown : Known;
        }
        ++m_read;
        m_changed.notify_all();
    }
    // Let go of the file before anyone is told the reading is over.
    doc.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_readers;
    }
    m_changed.notify_all();
}
