#pragma once
// Shared set-up of the editor tests: a main window on a temporary program folder, file dialogs
// and a clock that answer without a user, and mouse helpers that work in map coordinates.

#include "core/clock.h"
#include "app/filedialogs.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "support/userinput.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The local time of every picture copy: day 5, 14:03:09.042.
class FixedClock : public korvi::Clock
{
public:
    QDateTime localTime() const override { return QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9, 42)); }
};
inline const QString kFixedStamp = QStringLiteral("05140309042");

// Answers each dialog with a prepared path (nothing = cancelled) and records how it was asked.
class ScriptedDialogs : public korvi::FileDialogs
{
public:
    std::optional<QString> openAnswer, saveAnswer, pictureAnswer;
    QString lastFolder, lastFilter;
    int pictureAsked = 0;
    QStringList errors;
    QStringList questions;
    bool reply = true; // the answer to every question: the first one (go on) unless a test says

    std::optional<QString> openFile(QWidget *, const QString &folder, const QString &,
                                    const QString &filter) override
    {
        lastFolder = folder;
        lastFilter = filter;
        return openAnswer;
    }
    std::optional<QString> saveFile(QWidget *, const QString &folder, const QString &,
                                    const QString &filter) override
    {
        lastFolder = folder;
        lastFilter = filter;
        return saveAnswer;
    }
    std::optional<QString> openPicture(QWidget *, const QString &folder, const QString &filter) override
    {
        ++pictureAsked;
        lastFolder = folder;
        lastFilter = filter;
        return pictureAnswer;
    }
    void showError(QWidget *, const QString &text) override { errors.append(text); }
    bool askQuestion(QWidget *, const QString &text, const QString &, const QString &) override
    {
        questions.append(text);
        return reply;
    }
};

// A click on a control, given to its window at the control's place.
inline void click(QWidget *w)
{
    userinput::click(w);
}

// Writes a real picture file, in the format its extension names.
inline bool writePicture(const QString &path, QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    return image.save(path, format);
}

// A shown, active main window whose program folder is a fresh temporary folder.
struct EditorFixture
{
    QTemporaryDir tempDir;
    std::unique_ptr<TfrmMain> w;
    ScriptedDialogs *dialogs = nullptr;

    explicit EditorFixture(const QString &programFolder = QString())
    {
        const QString dir = programFolder.isEmpty() ? tempDir.path() : programFolder;
        w = std::make_unique<TfrmMain>(nullptr, dir);
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w->setFileDialogs(std::move(d));
        w->setClock(std::make_unique<FixedClock>());
        w->placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
        (void)userinput::activate(w.get());
    }

    // NEW, then LOAD MAP with a picture written at `relativePath` under the temporary folder.
    // Returns the picture's path, or an empty string when it could not be written.
    QString newLayoutWithPlan(const QString &relativePath, QSize size, const char *format)
    {
        const QString plan = tempDir.filePath(relativePath);
        if (!writePicture(plan, size, format))
            return {};
        click(w->btn_New);
        dialogs->pictureAnswer = plan;
        click(w->btn_LOADPIC);
        return plan;
    }
};

inline bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Mouse input on the map, the pointer given in map coordinates. The window decides who gets it:
// moves and releases go to the marker pressed, wherever the pointer is, while a button is held.
inline QPoint onMarker(const TKorviUnit *m, QPoint mapPos)
{
    return mapPos - m->pos();
}
inline QPoint centreOf(const TKorviUnit *m)
{
    return m->geometry().topLeft() + QPoint(16, 16);
}

inline void pressAt(TKorviUnit *m, QPoint mapPos, Qt::MouseButton b = Qt::LeftButton)
{
    userinput::press(m, onMarker(m, mapPos), b);
}
inline void moveTo(TKorviUnit *m, QPoint mapPos)
{
    userinput::move(m, onMarker(m, mapPos));
}
inline void releaseAt(TKorviUnit *m, QPoint mapPos, Qt::MouseButton b = Qt::LeftButton)
{
    userinput::release(m, onMarker(m, mapPos), b);
}
// A move with no button held, `pos` relative to the marker.
inline void hoverAt(TKorviUnit *m, QPoint pos)
{
    userinput::move(m, pos);
}

// A double-click on the marker's centre as the platform delivers it: press, release, and a
// second press that becomes the double-click. `whileOpen` runs once inside the modal dialog, if
// one opens, with the dialog active; returns whether one opened.
inline bool doubleClickWithDialog(TKorviUnit *m, const std::function<void(QWidget *)> &whileOpen)
{
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            QPointer<QWidget> guard(modal);
            if (userinput::activate(modal))
                whileOpen(modal);
            // A check that failed inside must not leave the test waiting on an open dialog.
            if (guard && guard->isVisible())
                guard->close();
        }
    });
    timer.start(0);
    userinput::doubleClick(m, QPoint(16, 16));
    timer.stop();
    return opened;
}
