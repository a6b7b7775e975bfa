#pragma once
// The about box: the program's name, version and legal notice as the build
// gives them (BuildInfo), and the product's web address as a link.

#include <QDialog>

struct AppContext;
class QLabel;

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    AboutBox(AppContext &ctx, QWidget *parent = nullptr);

    QLabel *nameLabel = nullptr, *versionLabel = nullptr, *noticeLabel = nullptr, *addressLabel = nullptr;

private:
    AppContext &m_ctx;
};
