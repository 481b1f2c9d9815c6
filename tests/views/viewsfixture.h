#pragma once

// The views' tests: a layout on disk with a plain floor plan, the window with a fixed clock and
// scripted file dialogs, and the user's right-click and menu choice on the map.

#include "core/clock.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "support/scripteddialogs.h"
#include "views/runviews.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace viewstest {

inline const QString kTag1 = QStringLiteral("2010072910309001");
inline const QString kTag2 = QStringLiteral("2010072910309002");
inline const QColor kPlanColour(240, 236, 220);

// A clock whose local time stands still; the millisecond count runs with the real one, so the
// run's stale rule behaves as in the field.
class StillClock : public korvi::Clock
{
public:
    QDateTime local = QDateTime(QDate(2026, 12, 16), QTime(14, 15, 3));
    QDateTime localTime() const override { return local; }
};

struct LayoutDevice
{
    QString name;
    QString link; // "127.0.0.1:PORT" or a COM number
    QPoint pos;   // Left, Top
    int type = 1;
};

// Writes a floor plan of `planSize` in one plain colour and a layout naming it and the devices.
inline QString writeLayout(const QTemporaryDir &dir, const QString &name, QSize planSize,
                           const QList<LayoutDevice> &devices)
{
    QImage plan(planSize, QImage::Format_RGB32);
    plan.fill(kPlanColour);
    const QString planPath = dir.filePath(QStringLiteral("plan.bmp"));
    if (!plan.save(planPath, "BMP"))
        return {};
    QByteArray ini = "[KORVI]\nPicture=" + planPath.toUtf8() + "\n";
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const LayoutDevice &d = devices[i];
        ini += QStringLiteral("[KORVI%1]\nName=%2\nCommunication=%3\nTop=%4\nLeft=%5\nType=%6\n")
                   .arg(i + 1, 3, 10, QLatin1Char('0'))
                   .arg(d.name, d.link)
                   .arg(d.pos.y())
                   .arg(d.pos.x())
                   .arg(d.type)
                   .toUtf8();
    }
    ini += "[TAG01]\n01=" + kTag1.toUtf8() + "\n[TAG02]\n01=" + kTag2.toUtf8() + "\n";
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
        return {};
    return file.fileName();
}

// The window as the program builds it, with its views, a still local time and scripted dialogs.
struct ViewsWindow
{
    ViewsWindow()
    {
        window = std::make_unique<TfrmMain>();
        auto c = std::make_unique<StillClock>();
        clock = c.get();
        window->setClock(std::move(c));
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        window->setFileDialogs(std::move(d));
        views = new korvi::RunViews(*window);
    }

    bool open(const QString &layout)
    {
        window->OpenLayoutAtStart(layout);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // The window-relative position of a point of the map canvas.
    QPoint onWindow(QPoint mapPos) const { return window->sclBase->mapTo(window.get(), mapPos); }

    // A right-click on the map at `mapPos`: the open menu, or nullptr when none opened.
    QMenu *rightClick(QPoint mapPos) const
    {
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, onWindow(mapPos));
        QTest::qWait(0);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    static QStringList entries(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *a : menu->actions())
            texts << a->text();
        return texts;
    }

    // Clicks the menu's entry `text`; false when the menu has none.
    static bool choose(QMenu *menu, const QString &text)
    {
        if (!menu)
            return false;
        for (QAction *a : menu->actions()) {
            if (a->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return true;
            }
        }
        return false;
    }

    // A left click on the window's Start/Stop button.
    void clickStart() const
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          window->btnStart->mapTo(window.get(), window->btnStart->rect().center()));
    }

    std::unique_ptr<TfrmMain> window;
    StillClock *clock = nullptr;
    ScriptedDialogs *dialogs = nullptr;
    korvi::RunViews *views = nullptr; // owned by the window
};

} // namespace viewstest
