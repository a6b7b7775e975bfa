#pragma once
// The start-up splash: picture, a text line, the progress bar PB and the
// product's web address (Label2), which opens in the browser when clicked.

#include <QWidget>

class QLabel;
class QProgressBar;
class UserPrompt;

class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    SplashScreen(const QString &productUrl, UserPrompt *prompt);
    void setProgress(int value);

    QProgressBar *PB = nullptr;
    QLabel *Label2 = nullptr;

    void onProductLinkClicked();

private:
    QString m_productUrl;
    UserPrompt *m_prompt;
};
