/*
 * Frames the campaign timeline with a bold caption, a colour legend and a vertical scroll area.
 * The constructor builds these once and ends with retranslate, which supplies all the words and
 * runs again at each language change. The legend takes its colours from CampaignTimeline, so the
 * panel holds no colour values of its own.
 */
#include "ui/TimelinePanel.h"

#include "viewer/AccessibleText.h"

#include "ui/CampaignTimeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A fixed square of 12 by 12 pixels in the state's colour. The label belongs to the given parent,
// which deletes it.
QLabel *legendSwatch(QWidget *parent, CampaignTimeline::State state)
{
    QPixmap swatch(12, 12);
    swatch.fill(CampaignTimeline::colourOf(state));
    auto *label = new QLabel(parent);
    label->setPixmap(swatch);
    return label;
}

} // namespace

TimelinePanel::TimelinePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timelinePanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 2, 0, 0);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    v->addWidget(m_caption);
    // The order here must match the texts that retranslate gives m_legend: index 0 is not printed,
    // 1 printed, 2 changed since printed. Swapping two states would put the wrong word beside a
    // colour.
    const CampaignTimeline::State states[] = {CampaignTimeline::State::NotPrinted,
                                              CampaignTimeline::State::Printed,
                                              CampaignTimeline::State::ChangedSincePrinted};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            head->addSpacing(12);
        head->addWidget(legendSwatch(this, states[i]));
        m_legend[i] = new QLabel(this);
        m_legend[i]->setTextFormat(Qt::PlainText);
        head->addWidget(m_legend[i]);
    }
    head->addStretch();
    // A line of its own: the legend's words are long in some languages.
    v->addLayout(head);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    m_timeline = new CampaignTimeline;
    m_timeline->setObjectName(QStringLiteral("campaignTimeline"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the scroll area resize the timeline to the space available. As the horizontal bar is
    // switched off, width beyond the viewport would have no scroll bar to reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_timeline);
    v->addWidget(m_scroll, 1);
    retranslate();
}

// The caption is set first because its text is read back below as the accessible name of the
// scroll area and the timeline.
void TimelinePanel::retranslate()
{
    m_caption->setText(tr("Tidslinje, fyra veckor"));
    m_legend[0]->setText(tr("Ej utskriven"));
    m_legend[1]->setText(tr("Utskriven"));
    m_legend[2]->setText(tr("Ändrad sedan utskrift"));
    // The bars are only drawn; the list above holds the same publications as text.
    setAccessibleText(m_scroll, m_caption->text());
    setAccessibleText(m_timeline, m_caption->text(),
                      tr("Publikationerna de kommande fyra veckorna som staplar, färgade efter utskrift; "
                         "listan ovanför visar dem som text"));
}

void TimelinePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
