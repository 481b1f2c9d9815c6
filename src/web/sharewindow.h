#pragma once

#include "web/sharelayout.h"
#include "web/sharestate.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QImage;
class QLabel;
class QPushButton;
class QSpinBox;
class QCheckBox;

namespace korvi {

class MapWindow;
class ShareServer;
class SurveyController;

// The window's side of sharing the live map: "Share on the network…" on the map menu, the
// dialog with the links and their QR codes, the layout as the pages see it, and the survey
// actions of survey links, which go to the survey controller as clicks on the floor plan. This
// is the one place that knows both the window and the share server.
class ShareControl : public QObject
{
    Q_OBJECT
public:
    // Owned by `window`; `survey` may be nullptr (no survey actions then). The pages follow every
    // run of the window's session and show its layout snapshot.
    ShareControl(MapWindow &window, SurveyController *survey);
    ~ShareControl() override;

    // Starts sharing on `address` (empty: every interface) and `port` (0: any free one). A share
    // going on is stopped first: its links stop working.
    bool startShare(const QString &address, quint16 port, QString *error);
    // Ends the share: the port closes and every page's connection ends.
    void stopShare();
    ShareServer *server() const { return m_server.get(); }

    void showDialog();
    QDialog *dialog() const { return m_dialog; }

signals:
    void shareChanged();

private:
    class Survey;

    void updateDialog();
    void refreshLayout();
    // The layout as the window shows it now: its snapshot, on the floor plan the map shows.
    ShareLayout currentLayout() const;

    MapWindow &m_window;
    ShareState m_state;
    std::unique_ptr<Survey> m_survey;
    std::unique_ptr<ShareServer> m_server;
    QPointer<QDialog> m_dialog;
    QCheckBox *m_everyInterface = nullptr;
    QSpinBox *m_port = nullptr;
    QPushButton *m_startStop = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_viewLink = nullptr;
    QLabel *m_surveyLink = nullptr;
    QLabel *m_viewCode = nullptr;
    QLabel *m_surveyCode = nullptr;
};

// A QR code of `text`, `scale` pixels a module, with the quiet zone around it; a null image when
// the text does not fit in one.
QImage qrCodeImage(const QByteArray &text, int scale = 4);

} // namespace korvi
