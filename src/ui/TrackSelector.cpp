#include "ui/TrackSelector.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LmvError.h"
#include "session/Engine.h"
#include "session/EngineSide.h"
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

namespace {

// What a switch changes in the window's state: the identity in use and
// what its sign-in read. The rest may have changed on the window meanwhile.
void takeIdentity(AppState &to, const AppState &from)
{
    to.customerId = from.customerId;
    to.storeId = from.storeId;
    to.publicationPath = from.publicationPath;
    to.storeName = from.storeName;
    to.storeCity = from.storeCity;
    to.storeEmail = from.storeEmail;
    to.storeSort1 = from.storeSort1;
    to.storeSort2 = from.storeSort2;
    to.country = from.country;
    to.sortName1 = from.sortName1;
    to.sortName2 = from.sortName2;
    to.acceptedStorePassword = from.acceptedStorePassword;
}

} // namespace

TrackSelector::TrackSelector(AppContext &ctx, Engine &engine, const Controls &controls, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_engine(engine), m_c(controls)
{
    m_c.image->setScaledContents(false);
    m_c.image->setAlignment(Qt::AlignCenter);
    // Only a pick of the user switches; filling the selector does not.
    connect(m_c.selector, &QComboBox::activated, this, &TrackSelector::onPicked);
}

void TrackSelector::show(const Tracks::Selector &tracks)
{
    if (tracks.skippedLines > 0)
        m_ctx.activityLog.add(QStringLiteral("Track file: %1 line(s) too long to be a track left out")
                                  .arg(tracks.skippedLines));
    const QString picked = m_c.selector->currentIndex() >= 0 ? m_c.selector->currentText() : QString();
    m_c.caption->setVisible(tracks.present);
    m_c.selector->setVisible(tracks.present);
    m_c.selector->clear();
    m_c.selector->addItems(tracks.entries);
    m_c.selector->setCurrentIndex(picked.isNull() ? -1 : int(tracks.entries.indexOf(picked)));
    m_standardIndex = tracks.present ? int(tracks.entries.size()) - 1 : -1;
    if (!tracks.error.isEmpty())
        HandlerGuard::run(m_ctx, [&] { throw LmvError(tracks.error); });
}

void TrackSelector::showAtStart(const Tracks::Selector &tracks)
{
    show(tracks);
    HandlerGuard::run(m_ctx, [this] { showImage(); });
}

void TrackSelector::refresh()
{
    QPointer<TrackSelector> self(this);
    m_engine.post([](EngineSide &side) { return Tracks::load(side.ctx); },
                  [self](const Tracks::Selector &tracks) {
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
    if (path.isEmpty() || !QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MetafilePlayer::maxFileSize)
        throw LmvError(tr("Kan inte visa spårbilden %1").arg(QDir::toNativeSeparators(path)));
    const MetafilePlayer player(file.readAll());
    if (!player.result().ok) {
        m_ctx.activityLog.add(QStringLiteral("Track image %1 not shown: %2")
                                  .arg(QDir::toNativeSeparators(path), player.result().reason));
        throw LmvError(tr("Kan inte visa spårbilden %1").arg(QDir::toNativeSeparators(path)) +
                       QStringLiteral(": ") + player.result().userReason());
    }
    const qreal ratio = m_c.image->devicePixelRatioF();
    QPixmap picture(m_c.image->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const MetafileResult drawn = player.draw(painter, QRectF(QPointF(0, 0), QSizeF(m_c.image->size())));
    painter.end();
    if (!drawn.ok)
        m_ctx.activityLog.add(QStringLiteral("Track image %1 shown only in part: %2")
                                  .arg(QDir::toNativeSeparators(path), drawn.reason));
    m_c.image->setPixmap(picture);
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
        m_switching = true;
        m_c.selector->setEnabled(false);
        m_c.fetch->setHeld(true); // the timer waits too
        auto ended = std::make_shared<bool>(false);
        m_engine.post(
            [next](EngineSide &side) {
                side.ctx.state = next;
                return Tracks::signIn(side.ctx, side.database(), side.transfer);
            },
            [this, ended](const Tracks::Switch &r) {
                *ended = HandlerGuard::run(m_ctx, [&] { finish(r.state, r.signIn); });
            },
            [this, ended] {
                if (*ended)
                    return; // the list's rebuild ends the switch
                // An error box has been shown; the track in use stays.
                m_switching = false;
                m_c.selector->setEnabled(true);
                m_c.fetch->setHeld(false);
                emit switched(false);
            });
    });
}

void TrackSelector::finish(const AppState &state, const SignIn::Result &signedIn)
{
    if (!signedIn.storeActive) {
        m_ctx.showStatus(tr("ButiksID ej aktiverat."), true);
        m_ctx.prompt->message(tr("ButiksID ej aktiverat.") + QStringLiteral(" (") + state.storeId +
                              QLatin1Char(')'));
        endProgram();
    }
    takeIdentity(m_ctx.state, state);
    applyKinds(signedIn.kinds);
    // An image that cannot be shown gets its error box; the switch goes on,
    // so the list, the marks and the fetch follow the new identity.
    HandlerGuard::run(m_ctx, [this] { showImage(); });

    const int tab = m_c.statusTabs->currentIndex();
    m_c.overview->showConfiguration();
    m_c.printButton->setEnabled(false);
    m_c.printAction->setEnabled(false);
    m_c.list->rebuild(tab, [this](bool) {
        m_c.list->openRow(m_c.list->firstRow());
        m_ctx.showStatus(QString(), false);
        m_c.fetch->setHeld(false);
        m_c.fetch->startTimer();
        m_ctx.showStatus(tr("Butiksid OK!"), false);
        m_switching = false;
        m_c.selector->setEnabled(true);
        emit switched(true);
    });
    Tracks::removeOldStoreFile(m_ctx.state);
}

void TrackSelector::applyKinds(const QStringList &kinds)
{
    m_c.kindFilter->clear();
    m_c.kindFilter->addItems(kinds);
    m_c.kindFilter->setCurrentIndex(kinds.isEmpty() ? -1 : 0);
}
