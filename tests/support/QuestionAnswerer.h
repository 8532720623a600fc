#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

// Answers the message boxes the program asks with (a question at quit runs
// its own event loop), as the user would, while it lives: a shown modal box
// is read, handed to the test, and the button whose title the test gives
// back is clicked. Header only: the test support library stays free of
// widgets.
class QuestionAnswerer : public QObject
{
public:
    // Takes the box, returns the title of the button to click.
    using Answer = std::function<QString(QMessageBox *)>;

    explicit QuestionAnswerer(Answer answer)
        : m_answer(std::move(answer))
    {
        m_look.setInterval(kLookEveryMs);
        connect(&m_look, &QTimer::timeout, this, [this] { look(); });
        m_look.start();
    }

    // Each question asked: its text, a line break, its informative text.
    QStringList asked() const { return m_asked; }

private:
    static constexpr int kLookEveryMs = 20;

    void look()
    {
        auto *message = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!message || !message->isVisible())
            return;
        m_asked << message->text() + QLatin1Char('\n') + message->informativeText();
        const QString choice = m_answer(message);
        for (QAbstractButton *button : message->buttons()) {
            if (button->text() == choice)
                button->click();
        }
    }

    Answer m_answer;
    QTimer m_look;
    QStringList m_asked;
};
