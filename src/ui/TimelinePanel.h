#pragma once
// The panel below the list that holds the campaign timeline: a caption, the
// colours' legend and the timeline itself, scrolled when its bars outgrow
// the panel.

#include <QWidget>

class CampaignTimeline;
class QLabel;
class QScrollArea;

class TimelinePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TimelinePanel(QWidget *parent = nullptr);

    CampaignTimeline *timeline() const { return m_timeline; }
    // Takes the keyboard focus for the timeline (arrows scroll it).
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    CampaignTimeline *m_timeline = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_legend[3] = {};
};
