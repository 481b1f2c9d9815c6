#pragma once
// Keyboard and mouse input as a user gives it. Every click goes to the top-level window's
// QWindow at the place where a widget is shown, and every key to that window, so the platform
// decides who receives it: the widget under the pointer, the one holding the mouse after a
// press, the focus widget (a combo box rather than its inner line edit), the dialog's default
// button. A test names the widget only to say where to click.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace userinput {

// The platform window of the top-level window that shows `w`.
inline QWindow *windowOf(const QWidget *w)
{
    return w->window()->windowHandle();
}

// A point of `w` (its centre by default) in its top-level window's coordinates.
inline QPoint windowPos(const QWidget *w, QPoint local = QPoint(-1, -1))
{
    if (local == QPoint(-1, -1))
        local = w->rect().center();
    return w->mapTo(w->window(), local);
}

// Shows the top-level window of `w` and makes it the active one, as a user's first click would.
inline bool activate(QWidget *w)
{
    QWidget *top = w->window();
    top->show();
    top->activateWindow();
    return QTest::qWaitForWindowActive(top);
}

// A user can only click what is shown: a click meant for a hidden control would land on
// whatever stands there now, so it fails the test instead.
inline bool shown(const QWidget *w, const char *file, int line)
{
    if (w && w->isVisible())
        return true;
    QTest::qFail(
        qPrintable(QStringLiteral("clicked %1, which is not shown").arg(w ? w->objectName() : "nothing")),
        file, line);
    return false;
}

inline void press(const QWidget *w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = {})
{
    if (!shown(w, __FILE__, __LINE__))
        return;
    QTest::mousePress(windowOf(w), button, modifiers, windowPos(w, local));
}

inline void release(const QWidget *w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseRelease(windowOf(w), button, modifiers, windowPos(w, local));
}

inline void click(const QWidget *w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = {})
{
    if (!shown(w, __FILE__, __LINE__))
        return;
    QTest::mouseClick(windowOf(w), button, modifiers, windowPos(w, local));
}

// Moves the pointer over `w`'s point; buttons held by an earlier press stay held.
inline void move(const QWidget *w, QPoint local)
{
    QTest::mouseMove(windowOf(w), windowPos(w, local));
}

// Press, release, press, release in quick succession: the platform turns the second press into
// a double-click.
inline void doubleClick(const QWidget *w, QPoint local = QPoint(-1, -1))
{
    if (!shown(w, __FILE__, __LINE__))
        return;
    QTest::mouseDClick(windowOf(w), Qt::LeftButton, {}, windowPos(w, local));
}

// A turn of the mouse wheel by `delta` (120 = one notch away from the user) with the pointer over
// `w`'s point, given to the top-level window as the platform gives it: the window passes it to
// the widget under the pointer, and on up its parents while none takes it.
inline void wheel(const QWidget *w, int delta, QPoint local = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = {})
{
    if (!shown(w, __FILE__, __LINE__))
        return;
    QWindow *window = windowOf(w);
    const QPointF pos = windowPos(w, local);
    QWheelEvent event(pos, window->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

// A key pressed and released in the window that shows `w`; it reaches that window's focus widget.
inline void key(const QWidget *w, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(windowOf(w), k, modifiers);
}

// Types `text` character by character into the window that shows `w`.
inline void type(const QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        const char ascii = c.toLatin1();
        const Qt::Key k = ascii ? Qt::Key(QTest::asciiToKey(ascii)) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, windowOf(w), k, QString(c), Qt::NoModifier);
    }
}

// Clicks into a text box or an editable combo box, selects its whole text and types `text`
// over it.
inline void replaceText(const QWidget *w, const QString &text)
{
    click(w);
    key(w, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        key(w, Qt::Key_Backspace);
    else
        type(w, text);
}

} // namespace userinput
