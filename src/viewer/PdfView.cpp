/*
 * Joins the page view, the thumbnail bar, the text finder and the page marks into one widget with
 * a small panel for zoom and thumbnails. Loading opens the document here for page sizes and
 * search, and passes the path on to the text reader and the picture store. What the child views
 * report is applied to the shared selection or to the other view, then goes out as this widget's
 * own signals. Pages count from 0 inside and from 1 in the page signals and in the results of
 * navigation and search. Loading, clearing and destruction all release the old document by the
 * same path.
 */
#include "viewer/PdfView.h"

#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageTexts.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfThumbnailBar.h"

#include "viewer/ShortcutText.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

// Both views get the same picture store and a pointer to the same selection, so a mark made
// through one shows in the other after a repaint.
PdfView::PdfView(QWidget *parent)
    : QWidget(parent), m_images(new PdfPageImages(this)), m_texts(new PdfPageTexts(this)),
      m_pages(new PdfPageView(m_images, &m_selection, this)),
      m_thumbs(new PdfThumbnailBar(m_images, &m_selection, this))
{
    setObjectName(QStringLiteral("WPViewPDF1"));
    // Must run before the layouts, which take in m_panel, and before setViewOptions, which reads
    // the thumbnail button.
    buildPanel();

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(1);
    body->addWidget(m_thumbs);
    body->addWidget(m_pages, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_panel);
    outer->addLayout(body, 1);
    // Focus given to this widget lands on the page view, where the keys are handled.
    setFocusProxy(m_pages);
    m_finder.setPageTexts(m_texts);

    // The bar follows the page view, so its highlight and scroll position are right before
    // listeners hear of the new page.
    connect(m_pages, &PdfPageView::currentPageChanged, this, [this](int page) {
        m_thumbs->setCurrentPage(page);
        emit currentPageChanged(page + 1);
    });
    connect(m_pages, &PdfPageView::pageClicked, this,
            [this](int page, Qt::KeyboardModifiers m) { pageClicked(page, m, false); });
    connect(m_thumbs, &PdfThumbnailBar::pageClicked, this,
            [this](int page, Qt::KeyboardModifiers m) { pageClicked(page, m, true); });
    connect(m_pages, &PdfPageView::keyPressed, this, &PdfView::keyPressed);
    connect(m_pages, &PdfPageView::pagePainted, this, &PdfView::pagePainted);
    // The first page drawn comes first; the text for search right after it
    // (a search asked sooner starts the reading itself).
    connect(m_pages, &PdfPageView::pagePainted, m_texts, &PdfPageTexts::start);
    connect(m_pages, &PdfPageView::zoomChanged, this, [this] {
        syncZoomBox();
        emit zoomChanged(int(m_pages->zoomPercent() + 0.5));
    });
    // Brings the new children and the button into line with the initial options; the setters push
    // values even when nothing has changed.
    setViewOptions(m_options);
    setDeskColor(m_desk);
}

PdfView::~PdfView()
{
    // The render thread must let go of the file before the document goes.
    closeDocument();
}

void PdfView::buildPanel()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("viewPanel"));
    m_panel->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);

    m_thumbButton = new QToolButton(m_panel);
    m_thumbButton->setObjectName(QStringLiteral("thumbnailsButton"));
    m_thumbButton->setCheckable(true);
    m_thumbButton->setAutoRaise(true);
    m_thumbButton->setFocusPolicy(Qt::NoFocus);
    // Button and option follow each other. A click changes the option, and setViewOptions then
    // finds the button already in the right state, which ends the exchange.
    connect(m_thumbButton, &QToolButton::toggled, this, [this](bool on) {
        setViewOptions(on ? (m_options | wpViewThumbnails) : (m_options & ~ViewOptions(wpViewThumbnails)));
    });

    m_zoomOutButton = new QToolButton(m_panel);
    m_zoomOutButton->setObjectName(QStringLiteral("zoomOutButton"));
    m_zoomOutButton->setText(QStringLiteral("\u2212"));
    m_zoomOutButton->setAutoRaise(true);
    m_zoomOutButton->setFocusPolicy(Qt::NoFocus);
    m_zoomInButton = new QToolButton(m_panel);
    m_zoomInButton->setObjectName(QStringLiteral("zoomInButton"));
    m_zoomInButton->setText(QStringLiteral("+"));
    m_zoomInButton->setAutoRaise(true);
    m_zoomInButton->setFocusPolicy(Qt::NoFocus);
    connect(m_zoomOutButton, &QToolButton::clicked, this, [this] { m_pages->zoomStep(-1); });
    connect(m_zoomInButton, &QToolButton::clicked, this, [this] { m_pages->zoomStep(+1); });

    m_zoomBox = new QComboBox(m_panel);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->setFocusPolicy(Qt::NoFocus);
    // Wide enough for the modes' texts in whichever language is in use.
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The two modes first; their texts come with the other captions.
    m_zoomBox->addItem(QString(), -1);
    // The item data tell the entries apart: -1 is fit width, -2 fit page, and a positive value the
    // percentage itself. The handler below, retranslate and syncZoomBox all rely on these values.
    m_zoomBox->addItem(QString(), -2);
    for (int step : PdfPageView::zoomSteps())
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(step), step);
    // activated comes only from a choice by the user, so setCurrentIndex in syncZoomBox does not
    // set the zoom again.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const int v = m_zoomBox->itemData(index).toInt();
        if (v == -1)
            m_pages->setZoom(PdfPageLayout::ZoomMode::FitWidth);
        else if (v == -2)
            m_pages->setZoom(PdfPageLayout::ZoomMode::FitPage);
        else
            m_pages->setZoom(PdfPageLayout::ZoomMode::Percent, v);
        m_pages->setFocus();
    });

    // The same by keyboard, wherever the focus is in the window.
    auto shortcut = [this](const char *name, const QList<QKeySequence> &keys, auto act) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, act);
        // A shortcut works only while its action belongs to a widget; being a child object is not
        // enough.
        addAction(action);
        return action;
    };
    // Ctrl with the equals key is added because plus shares that key on many keyboards and would
    // otherwise need Shift.
    m_zoomIn = shortcut("zoomInAction",
                        {QKeySequence::ZoomIn, QKeySequence(Qt::ControlModifier | Qt::Key_Equal)},
                        [this] { m_pages->zoomStep(+1); });
    m_zoomOut = shortcut("zoomOutAction", {QKeySequence::ZoomOut}, [this] { m_pages->zoomStep(-1); });
    m_zoomReset = shortcut("zoomResetAction", {QKeySequence(Qt::ControlModifier | Qt::Key_0)},
                           [this] { m_pages->setZoom(PdfPageLayout::ZoomMode::Percent, 100); });

    row->addWidget(m_thumbButton);
    row->addStretch(1);
    row->addWidget(m_zoomOutButton);
    row->addWidget(m_zoomBox);
    row->addWidget(m_zoomInButton);
    // Comes after the actions and the box entries exist, since the tooltips quote the shortcuts
    // and the two mode entries get their texts here.
    retranslate();
    syncZoomBox();
}

void PdfView::retranslate()
{
    m_thumbButton->setText(tr("Miniatyrer"));
    m_zoomOutButton->setToolTip(withShortcut(tr("Förminska"), m_zoomOut));
    m_zoomInButton->setToolTip(withShortcut(tr("Förstora"), m_zoomIn));
    m_zoomBox->setToolTip(tr("Förstoring (100 %: %1)")
                              .arg(m_zoomReset->shortcut().toString(QKeySequence::NativeText)));
    // Looked up by data rather than position, so the entries may be reordered without mixing up
    // the captions.
    m_zoomBox->setItemText(m_zoomBox->findData(-1), tr("Anpassa bredd"));
    m_zoomBox->setItemText(m_zoomBox->findData(-2), tr("Hel sida"));
}

void PdfView::changeEvent(QEvent *e)
{
    // Texts set from code do not change with the translator, so they are set again here.
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(e);
}

bool PdfView::load(const QString &path)
{
    // The old document goes first, whatever happens next: a failed load leaves the view empty
    // instead of showing the previous file.
    closeDocument();
    // An empty path is a request to show nothing. It returns false but reports documentCleared,
    // not loadFailed.
    if (path.isEmpty()) {
        m_fileName.clear();
        m_pages->clearPages();
        m_thumbs->setPages({});
        emit documentCleared();
        return false;
    }
    m_doc = new QPdfDocument(this);
    const QPdfDocument::Error error = m_doc->load(path);
    if (error != QPdfDocument::Error::None || m_doc->status() != QPdfDocument::Status::Ready ||
        m_doc->pageCount() <= 0) {
        // Deletes m_doc. The error was copied before, so it can still be used for the message and
        // the signal.
        closeDocument();
        // A file that cannot be shown must not stay the one printing uses.
        m_fileName.clear();
        m_pages->clearPages(failureText(error, QFileInfo(path).fileName()));
        m_thumbs->setPages({});
        // A file the library opened without complaint can still be unusable
        // (not ready, no pages); a failure never tells "no error".
        emit loadFailed(error == QPdfDocument::Error::None ? QPdfDocument::Error::Unknown : error);
        return false;
    }
    m_texts->open(path);
    QVector<QSizeF> sizes(m_doc->pageCount());
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = m_doc->pagePointSize(i);
    m_fileName = path;
    // The finder, the marks and the picture store are switched to the new file before the views
    // get its pages, so painting asks for pictures of this file. The bar comes before the page
    // view, so a page change reported by the latter finds the new thumbnails in place.
    m_finder.setDocument(m_doc);
    m_selection.reset(int(sizes.size()));
    m_images->open(path, int(sizes.size()));
    m_thumbs->setPages(sizes);
    m_pages->setPages(sizes);
    // Sent last, so a listener can search, navigate or mark pages at once.
    emit documentLoaded(int(sizes.size()));
    return true;
}

void PdfView::clear()
{
    closeDocument();
    m_pages->clearPages();
    m_thumbs->setPages({});
    emit documentCleared();
}

void PdfView::closeDocument()
{
    // The finder's model points at the document and has to be dropped before the delete. All of
    // this also works with no document open, as when a failed load is followed by another load.
    m_finder.setDocument(nullptr);
    m_texts->close();
    m_images->close();
    // Deleted, not just closed: a closed QPdfDocument still holds its file.
    delete m_doc;
    m_doc = nullptr;
    m_selection.reset(0);
}

int PdfView::pageCount() const
{
    // The one test for a usable document: currentPage, document, goToPage and showHit go through
    // it, so they agree on when there is nothing to show.
    return m_doc && m_doc->status() == QPdfDocument::Status::Ready ? m_doc->pageCount() : 0;
}

int PdfView::currentPage() const
{
    return pageCount() > 0 ? m_pages->currentPage() + 1 : 0;
}

QString PdfView::loadMessage() const
{
    return m_pages->message();
}

QPdfDocument *PdfView::document() const
{
    return pageCount() > 0 ? m_doc : nullptr;
}

int PdfView::goToPage(int index)
{
    if (pageCount() <= 0)
        return 0;
    // An index out of range goes to the nearest page, so the caller should use the returned number
    // rather than index + 1.
    m_pages->gotoPage(index);
    return currentPage();
}

int PdfView::findText(const QString &text, FindOptions options)
{
    // Without pages the current page is -1, which is raised to 0; the finder then reports no hit
    // by itself.
    const int start = options.testFlag(FindOption::FromCurrentPage) ? std::max(0, m_pages->currentPage()) : 0;
    const PdfTextHit hit = m_finder.find(text, options.testFlag(FindOption::CaseInsensitive),
                                         options.testFlag(FindOption::Next), start,
                                         options.testFlag(FindOption::Backwards));
    if (!hit.isValid()) {
        m_pages->setHit(PdfTextHit());
        emit textNotFound();
        return -1;
    }
    // Without the Highlight option the hit is only scrolled into view.
    m_pages->setHit(hit, options.testFlag(FindOption::Highlight));
    emit textFound(hit.page + 1);
    return hit.page + 1;
}

int PdfView::showHit(const QString &word, int page, int occurrence)
{
    if (page < 0 || page >= pageCount())
        return -1;
    // Starts anew at the top of the page even if the same word was searched before, so the count
    // does not depend on earlier searches. occurrence counts from 0: for 2, this call gives hit 0
    // and the loop moves on to hits 1 and 2.
    PdfTextHit hit = m_finder.find(word, true, false, page);
    for (int i = 0; i < occurrence && hit.isValid() && hit.page == page; ++i)
        hit = m_finder.find(word, true, true, page);
    // The finder goes on to other pages by itself. A hit elsewhere is not what was asked for, so
    // the page is shown without a highlight.
    if (!hit.isValid() || hit.page != page) {
        m_pages->setHit(PdfTextHit());
        return goToPage(page);
    }
    // The finder keeps this as its last hit, so a later findText with Next and the same query
    // continues from here.
    m_pages->setHit(hit, true);
    emit textFound(page + 1);
    return page + 1;
}

void PdfView::setKnownPageTexts(const QStringList &texts)
{
    // Texts are matched to pages by position alone, so a list of another length is ignored as a
    // whole. Call this after load, because a new document makes the finder forget the texts it was
    // given.
    if (texts.size() != pageCount())
        return;
    for (int page = 0; page < texts.size(); ++page) {
        // A page without letters may still hold text the index could not read.
        if (!texts.at(page).trimmed().isEmpty())
            m_finder.setPageText(page, texts.at(page));
    }
}

void PdfView::setViewOptions(ViewOptions options)
{
    m_options = options;
    const bool thumbs = options.testFlag(wpViewThumbnails);
    // Hiding the bar also makes it withdraw its picture requests.
    m_thumbs->setVisible(thumbs);
    if (m_thumbButton->isChecked() != thumbs)
        m_thumbButton->setChecked(thumbs);
    m_pages->setShowSelection(options.testFlag(wpShowPageSelection));
    m_thumbs->setShowSelection(options.testFlag(wpShowPageSelection));
}

void PdfView::setZoom(PdfPageLayout::ZoomMode mode, double percent)
{
    m_pages->setZoom(mode, percent);
}

double PdfView::zoomPercent() const
{
    return m_pages->zoomPercent();
}

void PdfView::pageClicked(int page, Qt::KeyboardModifiers modifiers, bool fromThumbnail)
{
    // A thumbnail click navigates whether or not pages can be marked. The bar takes no focus
    // itself, so the page view gets it and the keys work there.
    if (fromThumbnail) {
        m_pages->gotoPage(page);
        m_pages->setFocus(Qt::MouseFocusReason);
    }
    if (!m_options.testFlag(wpSelectPage))
        return;
    if (m_selection.click(page, modifiers, m_options.testFlag(wpPageMultiSelection)))
        marksChanged();
}

void PdfView::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    // The marks are cleared only on Escape, and listeners are told only if clear reports a change.
    // The key itself is passed on in either case.
    if (key == Qt::Key_Escape && m_selection.clear())
        marksChanged();
    emit keyHandled(key, modifiers);
}

void PdfView::selectPages(const QList<int> &pages)
{
    if (m_selection.select(pages))
        marksChanged();
}

void PdfView::marksChanged()
{
    // The views only read the selection and are not told when it changes, so both are repainted
    // here. A scroll area paints on its viewport, which is why that is what gets updated.
    m_pages->viewport()->update();
    m_thumbs->viewport()->update();
    emit selectionChanged(m_selection.count());
}

void PdfView::syncZoomBox()
{
    int value = -1;
    switch (m_pages->zoomMode()) {
    case PdfPageLayout::ZoomMode::FitWidth:
        value = -1;
        break;
    case PdfPageLayout::ZoomMode::FitPage:
        value = -2;
        break;
    case PdfPageLayout::ZoomMode::Percent:
        // Rounded to match the whole numbers in the list: 124.6 selects 125. A percentage that is
        // not in the list finds no entry, and the box keeps the one it has.
        value = int(m_pages->zoomPercent() + 0.5);
        break;
    }
    const int index = m_zoomBox->findData(value);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
}

void PdfView::setDeskColor(const QColor &color)
{
    m_desk = color;
    m_pages->setDeskColor(color);
    m_thumbs->setDeskColor(color);
}

QString PdfView::failureText(QPdfDocument::Error error, const QString &name)
{
    // The name is given without its folder. The default also serves a file that opened without an
    // error but has no pages or is not ready.
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return tr("Filen %1 finns inte eller kan inte läsas.").arg(name);
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return tr("Filen %1 är lösenordsskyddad och kan inte visas.").arg(name);
    case QPdfDocument::Error::InvalidFileFormat:
        return tr("Filen %1 är inte en giltig PDF-fil eller är skadad.").arg(name);
    default:
        return tr("Filen %1 kan inte visas.").arg(name);
    }
}
