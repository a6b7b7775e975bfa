#pragma once
// A quit hot key for the whole application (not the desktop): once
// registered it takes its key combination in every window of this program,
// also over a line edit's own use of it and while the owning dialog is
// hidden, until it is destroyed. Other programs keep the key. As with a
// desktop hot key, only one registration of a combination holds at a time:
// a second one fails and stays inactive.

#include <QKeyCombination>
#include <QObject>

class AppHotKey : public QObject
{
    Q_OBJECT
public:
    explicit AppHotKey(QKeyCombination key, QObject *parent = nullptr);
    ~AppHotKey() override;

    // Starts listening; false when another AppHotKey holds the combination.
    bool registerKey();
    bool isRegistered() const { return m_registered; }
    QKeyCombination key() const { return m_key; }

signals:
    void activated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool matches(const QEvent *event) const;

    QKeyCombination m_key;
    bool m_registered = false;
    bool m_inHandler = false;
};
