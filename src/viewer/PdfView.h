#pragma once
// The PDF viewer component of the main window: pages one under
// the other with a thumbnails panel, zoom, keyboard navigation, page marking,
// text search with the hit highlighted. It offers no
// way to save, copy text, fill forms, edit, or follow links out of a document.

#include "viewer/PdfPageLayout.h"
#include "viewer/PdfPageSelection.h"
#include "viewer/PdfTextFinder.h"

#include <QColor>
#include <QPdfDocument>
#include <QWidget>

class PdfPageImages;
class PdfPageTexts;
class PdfPageView;
class PdfThumbnailBar;
class QAction;
class QComboBox;
class QToolButton;

class PdfView : public QWidget
{
    Q_OBJECT
public:
    enum ViewOption {
        wpDontHighlightLinks = 0x01,
        wpSelectPage = 0x02,
        wpPageMultiSelection = 0x04,
        wpShowPageSelection = 0x08,
        wpHighlightFields = 0x10,
        wpViewThumbnails = 0x20,
    };
    Q_DECLARE_FLAGS(ViewOptions, ViewOption)

    // What the viewer never allows; there is no switch to allow it.
    enum SecurityOption {
        wpDisableSave = 0x01,
        wpDisableCopy = 0x02,
        wpDisableForms = 0x04,
        wpDisableEdit = 0x08,
        wpDisablePDFSecurityOverride = 0x10,
    };
    Q_DECLARE_FLAGS(SecurityOptions, SecurityOption)

    // How findText searches.
    enum class FindOption {
        Highlight = 0x01,       // the hit is marked on its page
        FromCurrentPage = 0x02, // a new search starts at the page shown, not the first
        CaseInsensitive = 0x04,
        Next = 0x08,     // continues after the previous hit of the same text
        Backwards = 0x10, // towards the start: the hit before, wrapping to the last
    };
    Q_DECLARE_FLAGS(FindOptions, FindOption)

    explicit PdfView(QWidget *parent = nullptr);
    ~PdfView() override;

    // Shows the file. Returns false and shows the reason on the desk when it
    // cannot be shown; an empty path just empties the view. Only a file
    // shown successfully becomes the current file.
    bool load(const QString &path);
    // Empties the view; the current file is kept.
    void clear();
    // Page count; 0 when nothing is loaded.
    int pageCount() const;
    // The page shown, 1-based; 0 when nothing is loaded.
    int currentPage() const;
    // Shows page `index` (0-based; beyond the last means the last) and
    // returns the page shown, 1-based; 0 without a document.
    int goToPage(int index);
    // Marked pages.
    int selectedPageCount() const { return m_selection.count(); }
    bool isPageSelected(int index) const { return m_selection.isSelected(index); }
    // Returns the 1-based page of the hit, or -1 when the text is not found.
    // Next continues after the previous hit of the same text and wraps past
    // the last hit to the first; any other search starts anew, at the first
    // page or, with FromCurrentPage, at the page shown. The hit is always
    // scrolled into view.
    int findText(const QString &text, FindOptions options);
    // Shows page `page` (0-based) with hit number `occurrence` of word on
    // it (letter case ignored) highlighted; the page alone when the word is
    // not found there. Returns the 1-based page shown, or -1 without it.
    int showHit(const QString &word, int page, int occurrence);
    // The text of each page of the open document, known from elsewhere (the
    // text index): searches skip the pages that cannot hold the text at
    // once. Ignored unless there is one text per page.
    void setKnownPageTexts(const QStringList &texts);

    // The last file shown successfully (with its folder).
    QString fileName() const { return m_fileName; }
    // The text on the desk after a failed load; empty otherwise.
    QString loadMessage() const;
    QList<int> selectedPages() const { return m_selection.pages(); }
    // Marks exactly these pages (0-based), as if clicked; selectionChanged
    // follows when the marks change.
    void selectPages(const QList<int> &pages);
    // The open document, for printing; nullptr when none.
    QPdfDocument *document() const;

    ViewOptions viewOptions() const { return m_options; }
    void setViewOptions(ViewOptions options);
    SecurityOptions securityOptions() const { return SecurityOptions(0x1F); }

    QColor deskColor() const { return m_desk; }
    void setDeskColor(const QColor &color);
    // Text is always drawn anti-aliased; the choice is only remembered.
    bool advancedFontDrawing() const { return m_advancedFontDrawing; }
    void setAdvancedFontDrawing(bool on) { m_advancedFontDrawing = on; }
    void setZoom(PdfPageLayout::ZoomMode mode, double percent = 100.0);
    double zoomPercent() const;
    // The keyboard's zoom, anywhere in the window: Ctrl+plus, Ctrl+minus
    // and Ctrl+0 (100 %).
    QAction *zoomInAction() const { return m_zoomIn; }
    QAction *zoomOutAction() const { return m_zoomOut; }
    QAction *zoomResetAction() const { return m_zoomReset; }

    PdfPageView *pageView() const { return m_pages; }
    const PdfPageImages *pageImages() const { return m_images; }
    const PdfPageTexts *pageTexts() const { return m_texts; }
    PdfThumbnailBar *thumbnailBar() const { return m_thumbs; }

signals:
    // The shown page changed (1-based, 0 when nothing is shown).
    void currentPageChanged(int page);
    // A key was pressed in the view, after the view has acted on it.
    void keyHandled(int key, Qt::KeyboardModifiers modifiers);
    // A file is shown.
    void documentLoaded(int pageCount);
    // The view was emptied (clear, or load with an empty path).
    void documentCleared();
    // A file could not be shown; the view is empty and says why.
    void loadFailed(QPdfDocument::Error error);
    // Pages were marked or unmarked by the user.
    void selectionChanged(int selectedPages);
    // The zoom changed, in whole percent.
    void zoomChanged(int percent);
    // A search hit, on this page (1-based).
    void textFound(int page);
    // A search found nothing.
    void textNotFound();
    // A page was drawn at the present zoom (0-based), first time per zoom.
    void pagePainted(int page);

protected:
    void changeEvent(QEvent *e) override;

private:
    void buildPanel();
    // The panel's captions in the language in use.
    void retranslate();
    void closeDocument();
    void pageClicked(int page, Qt::KeyboardModifiers modifiers, bool fromThumbnail);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // Redraws the marks and tells of the change.
    void marksChanged();
    void syncZoomBox();
    static QString failureText(QPdfDocument::Error error, const QString &name);

    QPdfDocument *m_doc = nullptr; // only while a document is shown
    PdfTextFinder m_finder;
    PdfPageSelection m_selection;
    PdfPageImages *m_images;
    PdfPageTexts *m_texts;
    PdfPageView *m_pages;
    PdfThumbnailBar *m_thumbs;
    QWidget *m_panel = nullptr;
    QToolButton *m_thumbButton = nullptr, *m_zoomOutButton = nullptr, *m_zoomInButton = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QAction *m_zoomIn = nullptr, *m_zoomOut = nullptr, *m_zoomReset = nullptr;
    QString m_fileName;
    ViewOptions m_options = ViewOptions(wpSelectPage | wpPageMultiSelection | wpShowPageSelection |
                                        wpViewThumbnails | wpDontHighlightLinks);
    QColor m_desk = QColor(0x80, 0x80, 0x80);
    bool m_advancedFontDrawing = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PdfView::ViewOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(PdfView::SecurityOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(PdfView::FindOptions)
