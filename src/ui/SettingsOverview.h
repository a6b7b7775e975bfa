#pragma once
// SettingsOverview, the settings overview: the account and transfer settings in use,
// as the last showConfiguration left them, and the one editable setting, whether the
// interface language is chosen from the main window's menu. Opened modeless.

#include <QDialog>

struct AppContext;
class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

class SettingsOverview : public QDialog
{
    Q_OBJECT
public:
    SettingsOverview(AppContext &ctx, QWidget *parent = nullptr);

    // Fills the value labels from the run's state (after a passed store
    // check and after each switch of track).
    void showConfiguration();
    // "5 Minuter", "1,5 Minuter" (the user's number format) or, for 0,
    // "Endast manuell hämtning".
    static QString intervalText(uint32_t pdfTimerMs);

    // Handlers, as connected to the controls.
    void onActivated();
    void onLanguageMenuToggled();
    void onSaveClicked();
    void onCloseClicked();
    // Writes MenuLang from the check box (this dialog's own writer).
    void saveLanguageMenu();

    // Controls, named as in the window's definition.
    QFrame *Panel1 = nullptr, *Panel2 = nullptr;
    QLabel *Label6 = nullptr, *lbCId = nullptr, *Label5 = nullptr, *lbStoreId = nullptr, *Label1 = nullptr,
           *lbStoreName = nullptr, *Label2 = nullptr, *lbCity = nullptr, *Label3 = nullptr,
           *lbEmail = nullptr, *lbSortName1 = nullptr, *lbSort1 = nullptr, *lbSortName2 = nullptr,
           *lbSort2 = nullptr, *Label4 = nullptr, *countryValue = nullptr, *Label10 = nullptr,
           *FtpLocDir = nullptr, *lbPDFTimer = nullptr, *PDFTimer = nullptr, *Label7 = nullptr,
           *FtpPath = nullptr, *Label8 = nullptr, *FtpHost = nullptr, *Label9 = nullptr,
           *FtpUsername = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;

signals:
    // "Spara" with the box ticked: the main window appends the language
    // entries to its menu "Språk".
    void languageMenuRequested();

protected:
    bool event(QEvent *e) override;

private:
    void buildControls();

    AppContext &m_ctx;
};
