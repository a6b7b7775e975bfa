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
    QFrame *valuesPanel = nullptr, *buttonPanel = nullptr;
    QLabel *customerIdCaption = nullptr, *customerIdValue = nullptr, *storeIdCaption = nullptr,
           *storeIdValue = nullptr, *storeNameCaption = nullptr, *storeNameValue = nullptr,
           *cityCaption = nullptr, *cityValue = nullptr, *emailCaption = nullptr, *emailValue = nullptr,
           *sort1Caption = nullptr, *sort1Value = nullptr, *sort2Caption = nullptr, *sort2Value = nullptr,
           *countryCaption = nullptr, *countryValue = nullptr, *dataFolderCaption = nullptr,
           *dataFolderValue = nullptr, *intervalCaption = nullptr, *intervalValue = nullptr,
           *ftpPathCaption = nullptr, *ftpPathValue = nullptr, *ftpHostCaption = nullptr,
           *ftpHostValue = nullptr, *ftpUserCaption = nullptr, *ftpUserValue = nullptr;
    QCheckBox *languageMenuBox = nullptr;
    QToolButton *saveButton = nullptr, *closeButton = nullptr;

signals:
    // "Spara" with the box ticked: the main window appends the language
    // entries to its menu "Språk".
    void languageMenuRequested();

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildControls();
    // The designed captions in the language in use, and the interval shown.
    void retranslate();

    AppContext &m_ctx;
    bool m_configurationShown = false;
    uint32_t m_shownIntervalMs = 0; // of the last showConfiguration
};
