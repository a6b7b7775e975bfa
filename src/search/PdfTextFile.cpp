#include "search/PdfTextFile.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <mutex>

namespace {

// Poppler writes its complaints about damaged files to stderr; the viewer
// reports on the same file where it matters.
void quiet(const std::string &, void *) {}

} // namespace

PdfTextFile::PdfTextFile()
{
    static const bool silenced = (poppler::set_debug_error_function(quiet, nullptr), true);
    Q_UNUSED(silenced);
}

PdfTextFile::~PdfTextFile() = default;

bool PdfTextFile::open(const QString &path)
{
    close();
    {
        // Poppler sets itself up on the first document; not twice at once.
        static std::mutex loading;
        std::lock_guard<std::mutex> lock(loading);
        m_doc.reset(poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    }
    if (m_doc && m_doc->is_locked())
        m_doc.reset();
    return m_doc != nullptr;
}

void PdfTextFile::close()
{
    m_doc.reset();
}

int PdfTextFile::pageCount() const
{
    return m_doc ? m_doc->pages() : -1;
}

QString PdfTextFile::pageText(int page) const
{
    if (!m_doc || page < 0 || page >= m_doc->pages())
        return QString();
    const std::unique_ptr<poppler::page> p(m_doc->create_page(page));
    if (!p)
        return QString();
    const poppler::ustring raw = p->text(poppler::rectf(), poppler::page::raw_order_layout);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.data()), qsizetype(raw.size()));
}
