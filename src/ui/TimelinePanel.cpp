#include "ui/TimelinePanel.h"

#include "ui/CampaignTimeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QLabel *legendChip(QWidget *parent, CampaignTimeline::State state)
{
    auto *chip = new QLabel(parent);
    chip->setTextFormat(Qt::PlainText);
    const QColor c = CampaignTimeline::colourOf(state);
    chip->setStyleSheet(QStringLiteral("QLabel { border-left: 12px solid %1; padding-left: 4px; }").arg(c.name()));
    return chip;
}

} // namespace

TimelinePanel::TimelinePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timelinePanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 2, 0, 0);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    head->addWidget(m_caption);
    head->addStretch();
    const CampaignTimeline::State states[] = {CampaignTimeline::State::NotPrinted,
                                              CampaignTimeline::State::Printed,
                                              CampaignTimeline::State::ChangedSincePrinted};
    for (int i = 0; i < 3; ++i) {
        m_legend[i] = legendChip(this, states[i]);
        head->addWidget(m_legend[i]);
    }
    head->addSpacing(4);
    v->addLayout(head);

    m_timeline = new CampaignTimeline;
    m_timeline->setObjectName(QStringLiteral("campaignTimeline"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_timeline);
    v->addWidget(m_scroll, 1);
    retranslate();
}

void TimelinePanel::retranslate()
{
    m_caption->setText(tr("Tidslinje, fyra veckor"));
    m_legend[0]->setText(tr("Ej utskriven"));
    m_legend[1]->setText(tr("Utskriven"));
    m_legend[2]->setText(tr("Ändrad sedan utskrift"));
}

void TimelinePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
