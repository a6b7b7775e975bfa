#pragma once
// The campaign timeline: the upcoming and current publications drawn as bars
// over the next four weeks, today marked, each bar coloured by its state
// (not printed, printed, changed since printed). A click on a bar asks for
// the publication to be opened. It draws the rows it was given and reads
// nothing itself; only the bars in view are painted, so a long list costs
// what one screen of it costs.

#include "store/PublicationList.h"

#include <QDate>
#include <QVector>
#include <QWidget>

class CampaignTimeline : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Days = 28;
    static constexpr int BarHeight = 18;
    static constexpr int RowGap = 4;
    static constexpr int ScaleHeight = 22;

    enum class State { NotPrinted, Printed, ChangedSincePrinted };

    explicit CampaignTimeline(QWidget *parent = nullptr);

    // The rows to draw (upcoming and current), as of day today; those
    // outside the four weeks are left out.
    void setRows(const QVector<PublicationRow> &rows, const QDate &today);

    const QVector<PublicationRow> &rows() const { return m_rows; }
    QDate today() const { return m_today; }
    static State stateOf(const PublicationRow &row);
    static QColor colourOf(State state);

    // Where a row's bar lies, in this widget; empty when outside the four weeks.
    QRect barRect(int index) const;
    // The row whose bar lies at point, or -1.
    int rowAt(const QPoint &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A bar was clicked: the publication's file name and the tab it is in.
    void publicationClicked(const QString &fileName, int tab);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int dayWidth() const;
    int left() const { return 4; }
    QString tipOf(const PublicationRow &row) const;

    QVector<PublicationRow> m_rows;
    QDate m_today;
};
