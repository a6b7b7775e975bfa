/*
 * Declares a dialog that reports how it ended through outcome(), which reads None until the class
 * or a subclass sets m_outcome.
 */
#pragma once
// TForm2, the installation (sign-in) dialog.

#include <QDialog>

struct AppContext;

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    enum class Outcome { None, Activated, Aborted };

    TForm2(AppContext &ctx, QWidget *parent = nullptr);
    Outcome outcome() const { return m_outcome; }

protected:
    AppContext &m_ctx;
    Outcome m_outcome = Outcome::None;
};
