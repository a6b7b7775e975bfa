#pragma once
// The first activation's downloads of the track image and the track file of
// the identity in use (customerId, storeId): a stale track image in the
// program folder is deleted first, so a missing one on the server leaves
// none. Downloads never raise; the track code looks at what is on disk.

struct AppContext;
class QString;
class FtpTransferService;

namespace TrackDownloads {

// "track_<cid>.wmf" from "/<cid>" into the program folder, then
// "AddTrack_<cid>_<sid>.txt" from publicationPath + "reg" into the register folder.
void fetch(AppContext &ctx, FtpTransferService &transfer);

// "track_<cid>.wmf" from "/<cid>" into the program folder: replaced only when
// a new one arrived, deleted only when the server's folder holds none.
void fetchImage(const AppContext &ctx, FtpTransferService &transfer, const QString &customerId);

// Keeps the transfers' connection open from a track's downloads through the
// fetch cycle that follows them, so that a track costs one logon; within
// another such scope (a run of several tracks) the logon goes on and the
// track reads each folder afresh. The end of the outermost scope closes the
// connection.
class OneLogon
{
public:
    explicit OneLogon(FtpTransferService &transfer);
    ~OneLogon();
    OneLogon(const OneLogon &) = delete;
    OneLogon &operator=(const OneLogon &) = delete;

private:
    FtpTransferService &m_transfer;
};

} // namespace TrackDownloads
