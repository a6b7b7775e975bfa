/*
 * Fills a combo box from track data and turns a pick in it into a sign-in under another identity.
 * onPicked hands a changed copy of the state to the session, which answers through finish, where
 * the dependent controls are refreshed and the list rebuilt, and through an end callback that
 * reports failure. m_switching blocks another pick from the accepted request until the rebuild is
 * done. The picture takes its own path: showImage runs draw on a pool thread and the result is
 * queued back.
 */
#include "ui/TrackSelector.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LmvError.h"
#include "session/StoreSession.h"
#include "session/Tracks.h"
#include "store/ServerLayout.h"
#include "ui/FetchController.h"
#include "ui/PublicationListView.h"
#include "ui/SettingsOverview.h"
#include "viewer/MetafilePlayer.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QThreadPool>

TrackSelector::TrackSelector(AppContext &ctx, StoreSession &session, const Controls &controls, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_session(session), m_c(controls)
{
    // showImage supplies a pixmap already drawn for the label's size and pixel ratio, so the label
    // must not scale it again.
    m_c.image->setScaledContents(false);
    m_c.image->setAlignment(Qt::AlignCenter);
    // Only a pick of the user switches; filling the selector does not.
    connect(m_c.selector, &QComboBox::activated, this, &TrackSelector::onPicked);
    // No second pick while a switch runs, and none without a connection (a
    // track's store check needs the service).
    auto follow = [this](const StoreSession::Snapshot &snapshot) {
        m_c.selector->setEnabled(snapshot.phase != StoreSession::Phase::Switching &&
                                 snapshot.phase != StoreSession::Phase::Offline);
    };
    connect(&m_session, &StoreSession::changed, this, follow);
    follow(m_session.snapshot());
}

void TrackSelector::show(const Tracks::Selector &tracks)
{
    if (tracks.skippedLines > 0)
        m_ctx.activityLog.add(QStringLiteral("Track file: %1 line(s) too long to be a track left out")
                                  .arg(tracks.skippedLines));
    // The text is taken before clear() and looked up afterwards, since the entry may have moved.
    // With B picked, a new list A, X, B selects index 2, and a list without B gives -1.
    const QString picked = m_c.selector->currentIndex() >= 0 ? m_c.selector->currentText() : QString();
    m_c.caption->setVisible(tracks.present);
    m_c.selector->setVisible(tracks.present);
    m_c.selector->clear();
    m_c.selector->addItems(tracks.entries);
    // Qt selects the first item when an empty combo box is filled, so the index is set even when
    // it is -1.
    m_c.selector->setCurrentIndex(picked.isNull() ? -1 : int(tracks.entries.indexOf(picked)));
    m_standardIndex = tracks.present ? int(tracks.entries.size()) - 1 : -1;
    if (!tracks.error.isEmpty())
        HandlerGuard::run(m_ctx, [&] { throw LmvError(tracks.error); });
}

void TrackSelector::showAtStart(const Tracks::Selector &tracks)
{
    show(tracks);
    showImage();
}

void TrackSelector::refresh()
{
    // The answer can come after this object is gone; the guarded pointer is then null and nothing
    // is shown.
    QPointer<TrackSelector> self(this);
    m_session.loadTracks([self](const Tracks::Selector &tracks) {
        if (self)
            self->show(tracks);
    });
}

void TrackSelector::retranslate()
{
    if (m_standardIndex >= 0 && m_standardIndex < m_c.selector->count())
        m_c.selector->setItemText(m_standardIndex, Tracks::standardEntry(m_ctx.state));
}

void TrackSelector::showImage()
{
    const QString path = ServerLayout::trackImagePath(m_ctx.programFolder, m_ctx.state.customerId);
    if (path.isEmpty() || !QFile::exists(path)) {
        emit imageShown();
        return;
    }
    // If requests 1 and 2 overlap and 1 finishes last, it finds m_imageAsked at 2 and is dropped,
    // so it cannot cover the newer picture.
    const int asked = ++m_imageAsked;
    // Widgets may be used only on the GUI thread, so the worker gets plain values.
    const QSize size = m_c.image->size();
    const qreal ratio = m_c.image->devicePixelRatioF();
    QPointer<TrackSelector> self(this);
    QThreadPool::globalInstance()->start([self, asked, path, size, ratio] {
        const Drawn drawn = draw(path, size, ratio);
        QMetaObject::invokeMethod(
            self.data(),
            [self, asked, drawn] {
                if (!self || asked != self->m_imageAsked)
                    return;
                // A log line can come with an error or with a picture, so it is tested on its own.
                // The QPixmap is made on this thread; the worker deals in QImage.
                if (!drawn.logLine.isEmpty())
                    self->m_ctx.activityLog.add(drawn.logLine);
                if (!drawn.error.isEmpty())
                    HandlerGuard::run(self->m_ctx, [&] { throw LmvError(drawn.error); });
                else
                    self->m_c.image->setPixmap(QPixmap::fromImage(drawn.image));
                emit self->imageShown();
            },
            Qt::QueuedConnection);
    });
}

TrackSelector::Drawn TrackSelector::draw(const QString &path, const QSize &size, qreal ratio)
{
    Drawn r;
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is not read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MetafilePlayer::maxFileSize) {
        r.error = tr("Kan inte visa spårbilden %1").arg(QDir::toNativeSeparators(path));
        return r;
    }
    const MetafilePlayer player(file.readAll());
    if (!player.result().ok) {
        r.logLine = QStringLiteral("Track image %1 not shown: %2")
                        .arg(QDir::toNativeSeparators(path), player.result().reason);
        r.error = tr("Kan inte visa spårbilden %1").arg(QDir::toNativeSeparators(path)) + QStringLiteral(": ") +
                  player.result().userReason();
        return r;
    }
    // Allocated in device pixels but painted in label coordinates: a 100 by 40 label at ratio 1.5
    // gets 150 by 60 pixels, while the painter still works in 100 by 40.
    r.image = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    r.image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, which would show wherever the metafile paints nothing.
    r.image.fill(Qt::transparent);
    QPainter painter(&r.image);
    painter.setRenderHint(QPainter::Antialiasing);
    const MetafileResult drawn = player.draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    // A partial picture sets no error, so showImage still displays it.
    if (!drawn.ok)
        r.logLine = QStringLiteral("Track image %1 shown only in part: %2")
                        .arg(QDir::toNativeSeparators(path), drawn.reason);
    return r;
}

void TrackSelector::onPicked(int index)
{
    HandlerGuard::run(m_ctx, [&] {
        if (index < 0 || m_switching)
            return;
        AppState next = m_ctx.state;
        // Without both ids the track in use is checked again as it is.
        Tracks::pick(m_ctx, next, TrackLine::parse(m_c.selector->itemText(index)));
        if (next.storeId.isEmpty()) {
            Tracks::removeOldStoreFile(next);
            return;
        }
        m_ctx.showStatus(tr("Kontrollerar ButiksID"), true);
        // Both callbacks can run after this method has returned, so they share the flag on the
        // heap. It tells the second one whether finish() got through or m_switching has to be
        // cleared there.
        auto ended = std::make_shared<bool>(false);
        const bool asked = m_session.switchTrack(
            next,
            [this, ended](const SignIn::Result &r) { *ended = HandlerGuard::run(m_ctx, [&] { finish(r); }); },
            [this, ended] {
                if (*ended)
                    return; // the list's rebuild ends the switch
                // An error box has been shown; the track in use stays.
                m_switching = false;
                emit switched(false);
            });
        if (!asked)
            return;
        m_switching = true;
    });
}

void TrackSelector::finish(const SignIn::Result &signedIn)
{
    if (!signedIn.storeActive) {
        m_ctx.showStatus(tr("ButiksID ej aktiverat."), true);
        m_ctx.prompt->message(tr("ButiksID ej aktiverat.") + QStringLiteral(" (") + signedIn.storeId +
                              QLatin1Char(')'));
        endProgram();
    }
    applyKinds(signedIn.kinds);
    // An image that cannot be shown gets its error box; the switch goes on,
    // so the list, the marks and the fetch follow the new identity.
    showImage();

    // The rebuild gets the tab that is current at this point, whatever the calls in between do.
    const int tab = m_c.statusTabs->currentIndex();
    m_c.overview->showConfiguration();
    m_c.printButton->setEnabled(false);
    m_c.printAction->setEnabled(false);
    m_c.list->rebuild(tab, [this](bool) {
        m_c.list->openRow(m_c.list->firstRow());
        m_ctx.showStatus(QString(), false);
        m_session.switchEnded();
        m_c.fetch->startTimer();
        m_ctx.showStatus(tr("Butiksid OK!"), false);
        // Cleared before the signal, so a slot that asks switching() already gets false.
        m_switching = false;
        emit switched(true);
    });
    Tracks::removeOldStoreFile(m_ctx.state);
}

void TrackSelector::applyKinds(const QStringList &kinds)
{
    m_c.kindFilter->clear();
    m_c.kindFilter->addItems(kinds);
    // The first kind is preselected; an empty list leaves no selection.
    m_c.kindFilter->setCurrentIndex(kinds.isEmpty() ? -1 : 0);
}
