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
        QLineEdit *edFind = nullptr;
        QLineEdit *edPage = nullptr;
        QLabel *NumPages = nullptr;
        QAbstractButton *SpeedButton4 = nullptr; // "Sök"
        QAbstractButton *SpeedButton2 = nullptr; // print
        PdfView *WPViewPDF1 = nullptr;
    };

    // Connects the controls' and the viewer's events to the handlers below.
    ViewerToolbar(const Controls &controls, UserPrompt *prompt, QObject *parent = nullptr);

    // The page display: "/" + page count and the page shown, or both empty.
    void UpdateStatus();
    // "Utskrift..." or "Antal markerade:" + number of marked pages.
    void UpdatePrintCaption();

    void edFindChange();
    void edFindKeyUp();
    void SpeedButton4Click();
    void edPageChange();
    void WPViewPDF1ChangeViewPage();
    void WPViewPDF1KeyDown();
    void WPViewPDF1ViewerMessage();

    // The text of the previous search; empty at start.
    QString LastFind;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Controls m_c;
    UserPrompt *m_prompt;
};
