#include "ui/AboutBox.h"

#include "base/AppContext.h"
#include "base/BuildInfo.h"
#include "session/HelpDocuments.h"
#include "ui/CaptionedValue.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutBox::AboutBox(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(8);
    auto label = [this, v](const char *name, const QString &text) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        // Made for each opening, so its words are those of the language in use.
        CaptionedValue::setCaption(l, QString());
        l->setText(text);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(l);
        return l;
    };
    nameLabel = label("ProductName", BuildInfo::productName());
    QFont bold = nameLabel->font();
    bold.setBold(true);
    bold.setPointSize(12);
    nameLabel->setFont(bold);
    versionLabel = label("FileVersion", tr("Version %1 (%2)").arg(BuildInfo::version(), BuildInfo::commit()));
    noticeLabel = label("LegalCopyright", BuildInfo::legalNotice());
    const QString address = m_ctx.deploy.productUrl;
    addressLabel = label("Notes", address);
    CaptionedValue::setCaption(addressLabel, tr("Webbadress"));
    if (HelpDocuments::mayOpen(address)) {
        addressLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
        addressLabel->setTextFormat(Qt::RichText);
        addressLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(addressLabel, &QLabel::linkActivated, this, [this](const QString &link) {
            if (m_ctx.prompt)
                m_ctx.prompt->openUrl(link);
        });
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addSpacing(8);
    v->addWidget(buttons);
}
