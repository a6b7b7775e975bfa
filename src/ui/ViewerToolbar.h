#pragma once
// The tool bar's search and page controls and the print button's caption,
// kept in step with the viewer. The main window hands over its controls;
// the handlers carry the names of the window's events.

#include <QObject>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class UserPrompt;
class PdfView;

class ViewerToolbar : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QLineEdit *searchField = nullptr;
        QLineEdit *pageField = nullptr;
        QLabel *pageCountLabel = nullptr;
        QAbstractButton *searchButton = nullptr; // "Sök"
        QAbstractButton *printButton = nullptr;  // print
        PdfView *viewer = nullptr;
    };

    // Connects the controls' and the viewer's events to the handlers below.
    ViewerToolbar(const Controls &controls, UserPrompt *prompt, QObject *parent = nullptr);

    // The page display: "/" + page count and the page shown, or both empty.
    void updateStatus();
    // "Utskrift..." or "Antal markerade:" + number of marked pages.
    void updatePrintCaption();
    // The print button's caption again, in the language in use, once it is
    // this tool bar's (until then it is the window's designed one).
    void retranslate();

    void onSearchTextChanged();
    void onSearchKeyReleased();
    void onSearchClicked();
    // The search field's text again, towards the start (Shift+F3).
    void onSearchBackwards();
    void onPageEntered();
    void onViewPageChanged();
    void onViewerKeyPressed();
    // The viewer's notifications; each refreshes the print caption,
    // whatever it tells.
    void onViewerDocumentLoaded();
    void onViewerDocumentCleared();
    void onViewerLoadFailed();
    void onViewerSelectionChanged();
    void onViewerZoomChanged();
    void onViewerTextFound();
    void onViewerTextNotFound();

    // The text of the previous search; empty at start.
    QString lastSearch;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(bool backwards);

    Controls m_c;
    UserPrompt *m_prompt;
    bool m_captionSet = false;
};
