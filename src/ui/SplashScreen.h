#pragma once
// The start-up splash: picture, a text line, the progress bar progressBar and the
// product's web address (productLink), which opens in the browser when clicked.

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

    QProgressBar *progressBar = nullptr;
    QLabel *productLink = nullptr;

    void onProductLinkClicked();

private:
    QString m_productUrl;
    UserPrompt *m_prompt;
};
