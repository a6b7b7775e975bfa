// What the window system shows in the title bars: each window's own caption
// and nothing appended, the message boxes "LMV Publish Admin". Read from the
// X server (_NET_WM_NAME) with xprop, so the test runs under Xvfb with the
// xcb platform; elsewhere it is skipped.

#include "ScriptedPrompt.h"
#include "ThreadWarnings.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "ui/Application.h"
#include "ui/GuiPrompt.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/SettingsOverview.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

class tst_WindowTitles : public QObject
{
    Q_OBJECT

private:
    // The title the X server holds for a shown window.
    static QString shownTitle(QWidget *w)
    {
        if (!QTest::qWaitForWindowExposed(w))
            return QStringLiteral("<not exposed>");
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_NAME")});
        if (!xprop.waitForFinished(10000))
            return QStringLiteral("<xprop did not answer>");
        const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= \"(.*)\"")).match(out);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<no title: %1>").arg(out.trimmed());
    }

    // Opens a box through the prompt and reads the title of the modal window.
    static QString boxTitle(const std::function<void()> &open)
    {
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            title = box ? shownTitle(box) : QStringLiteral("<no box>");
            if (box)
                box->close();
        });
        open();
        return title;
    }

    AppContext m_ctx;
    ScriptedPrompt m_prompt;

private Q_SLOTS:
    void initTestCase()
    {
        ThreadWarnings::failOnThem();
        Application::setUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test command runs it under Xvfb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs xprop (x11-utils)");
        m_ctx.prompt = &m_prompt;
    }

    void windows()
    {
        MainWindow form(m_ctx);
        form.show();
        QCOMPARE(shownTitle(&form), QStringLiteral("Lumivara Publish Client"));
        SettingsOverview overview(m_ctx, &form);
        overview.show();
        QCOMPARE(shownTitle(&overview), QStringLiteral("Inställningar"));
        InstallDialog install(m_ctx, &form);
        install.show();
        QCOMPARE(shownTitle(&install), install.windowTitle());
    }

    void boxes()
    {
        GuiPrompt prompt;
        QCOMPARE(boxTitle([&] { prompt.message(QStringLiteral("x")); }), QStringLiteral("LMV Publish Admin"));
        QCOMPARE(boxTitle([&] { prompt.warning(QStringLiteral("x")); }), QStringLiteral("LMV Publish Admin"));
        QCOMPARE(boxTitle([&] { prompt.error(QStringLiteral("x")); }), QStringLiteral("LMV Publish Admin"));
        QString value;
        QCOMPARE(boxTitle([&] {
                     prompt.input(QStringLiteral("Lösenord"),
                                  QStringLiteral("Ange lösenord för att logga in"), true, value);
                 }),
                 QStringLiteral("Lösenord"));
    }
};

QTEST_MAIN(tst_WindowTitles)
#include "tst_windowtitles.moc"
