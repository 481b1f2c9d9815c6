#pragma once

#include "web/sharelayout.h"
#include "survey/locator.h"

#include <QDialog>
#include <QTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>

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
    // Where the tag of `box` is, from whoever locates it: the pages of a share show it, and a
    // share begun later in the run shows the last one.
    void setTagPosition(int box, const TagPosition &position);

    void showDialog();
    QDialog *dialog() const { return m_dialog; }

signals:
    void shareChanged();

private:
    class Survey;

    // Pixels a module of the QR codes: a 33-module link code with its quiet zone is 246 px, which
    // a phone reads from a laptop's screen at arm's length.
    static constexpr int kQrModulePixels = 6;
    // How long the dialog says connections are being refused after the last refusal.
    static constexpr int kRefusalNoteMs = 10000;

    void updateDialog();
    // The address Start sharing listens on: every network when ticked, else the address of the
    // last share when it had one (--web ADDRESS:PORT), else this computer only.
    QString addressToStart() const;
    static QString addressText(const QString &address);
    void refreshLayout();
    // The layout as the window shows it now: its snapshot, on the floor plan the map shows.
    ShareLayout currentLayout() const;

    MapWindow &m_window;
    std::array<std::optional<TagPosition>, 2> m_positions; // of this run
    std::unique_ptr<Survey> m_survey;
    std::unique_ptr<ShareServer> m_server;
    // The address of the share going on or the last one ("": every network).
    QString m_address;
    // Runs while the dialog says connections are being refused.
    QTimer m_refusalNote;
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
