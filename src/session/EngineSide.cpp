/*
 * Builds a set of fetch and print objects around a private copy of the window's context; the
 * database and the recorder come into being on first use.
 */
#include "session/EngineSide.h"

#include "db/DatabaseError.h"
#include "db/ServiceDatabase.h"
#include "session/PrintRecorder.h"

EngineSide::EngineSide(const AppContext &window, StatusLine *status, UserPrompt *prompt)
    : ctx(window), transfer(ctx), files(transfer), marks(ctx, files), cycle(ctx, transfer, nullptr, &marks)
{
    ctx.status = status;
    ctx.prompt = prompt;
    // The cycle is given no database, so this loader opens one when the group names are first
    // needed.
    cycle.setGroupLoader([this] { return database().storeGroups(ctx.state.customerId, ctx.state.storeId); });
}

EngineSide::~EngineSide() = default;

ServiceDatabase &EngineSide::database()
{
    if (!m_db) {
        auto db = std::make_unique<ServiceDatabase>(ctx.deploy);
        const ServiceDatabase::OpenResult opened = db->open();
        if (!opened.ok)
            throw DatabaseError::unreachable(opened.object, opened.driverText);
        // Stored after a successful open, so that a later call tries again after a failure.
        m_db = std::move(db);
    }
    return *m_db;
}

PrintRecorder &EngineSide::recorder()
{
    if (!m_recorder)
        m_recorder = std::make_unique<PrintRecorder>(ctx, marks, database());
    return *m_recorder;
}
