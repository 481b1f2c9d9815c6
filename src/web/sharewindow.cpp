/*
 * Runs the network share of one map window: it creates and deletes the ShareServer, feeds it the
 * layout, tag positions and survey, and shows its state in a dialog with links and QR codes.
 * Whether m_server is set is the one sign that a share is on; the button, the updates and the
 * dialog all go by it. Changes in the window reach the pages through this object, which drops them
 * or keeps them for later while nothing is shared. Starting and stopping both end by redrawing the
 * dialog and announcing the change.
 */
#include "web/sharewindow.h"

#include "app/mapwindow.h"
#include "layout/layoutsnapshot.h"
#include "session/runsession.h"
#include "survey/surveycontroller.h"
#include "web/sharelayoutfile.h"
#include "web/shareserver.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <qrencode.h>

namespace korvi {

// Survey links act on the window's survey as clicks on the floor plan.
class ShareControl::Survey : public ShareSurvey
{
public:
    explicit Survey(SurveyController *controller) : m_controller(controller) {}

    bool isSurveying() const override { return m_controller && m_controller->isSurveying(); }
    QList<Point> surveyPoints() const override
    {
        QList<Point> points;
        if (m_controller) {
            // A point counts as heard when at least one reader heard it, that is when heardCount()
            // is above 0.
            for (const SurveyPoint &p : m_controller->points())
                points.append({p.number, p.pos, p.heardCount() > 0});
        }
        return points;
    }
    // The missing controller and the walked route are ruled out first, since neither may reach the
    // controller's own takePointAt(). Its reasons are then translated one to one into those the
    // pages know.
    ShareRefusal takePointAt(QPoint planPos) override
    {
        if (!m_controller)
            return ShareRefusal::NoSurveyHere;
        // A click of the window while a route is walked marks a turn; a tap on the phone must not
        // become one (nor its undo take a whole stretch back).
        if (m_controller->isWalking())
            return ShareRefusal::RouteWalking;
        using Why = SurveyController::PointRefusal;
        // There is no default case, so a compiler can warn when a new reason is added to the
        // controller and not translated here.
        switch (m_controller->takePointAt(planPos)) {
        case Why::None: return ShareRefusal::None;
        case Why::NoSurvey: return ShareRefusal::NoSurveyOn;
        case Why::RunStopped: return ShareRefusal::RunStopped;
        case Why::OutsideMap: return ShareRefusal::OutsideMap;
        case Why::OutsidePlan: return ShareRefusal::OutsidePlan;
        case Why::ReaderOrPointThere: return ShareRefusal::ReaderOrPointThere;
        case Why::NotSaved: return ShareRefusal::NotSaved;
        }
        return ShareRefusal::None;
    }
    ShareRefusal undoLastPoint() override
    {
        if (!m_controller || !m_controller->isSurveying())
            return ShareRefusal::NoSurveyOn;
        if (m_controller->isWalking())
            return ShareRefusal::RouteWalking;
        // Success is judged by the number of points before and after the call. With 3 points
        // before, 2 after means the undo worked and 3 after gives NotRemoved.
        const qsizetype before = m_controller->points().size();
        if (before == 0)
            return ShareRefusal::NothingToUndo;
        m_controller->undoLastPoint();
        return m_controller->points().size() < before ? ShareRefusal::None : ShareRefusal::NotRemoved;
    }

private:
    // Becomes null by itself when the controller is deleted, which is why each method tests it
    // before use.
    QPointer<SurveyController> m_controller;
};

// Draws the text as a QR code with `scale` pixels per module. A scale below 1 or text that cannot
// be encoded gives a null image.
QImage qrCodeImage(const QByteArray &text, int scale)
{
    if (scale < 1)
        return QImage();
    // Version 0 lets the library pick the smallest code that fits. The last argument keeps upper
    // and lower case apart, which matters for the link's lower-case token.
    QRcode *code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return QImage();
    const int quiet = 4;
    // The quiet zone of 4 modules lies on both sides: a code 29 modules wide at scale 4 gives (29
    // + 8) * 4 = 148 pixels.
    const int size = (code->width + 2 * quiet) * scale;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each byte says whether the module is dark; the other bits
            // hold the library's own marks and have to be masked off.
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
        }
    }
    // The code belongs to the caller of the library and needs its own free function.
    QRcode_free(code);
    return image;
}

ShareLayout ShareControl::currentLayout() const
{
    ShareLayout layout = shareLayoutOf(m_window.layoutSnapshot());
    // The plan as the map shows it (also one loaded since the last save); a JPEG keeps a phone's
    // download small.
    const MapWindow::FloorPlan plan = m_window.floorPlan();
    // The size is set even without a picture, so the pages still know the plan's extent; the image
    // type is set only together with the image bytes.
    layout.planSize = plan.area.size();
    if (!plan.picture.isNull()) {
        QBuffer buffer(&layout.plan);
        buffer.open(QIODevice::WriteOnly);
        plan.picture.save(&buffer, "JPEG", 85);
        layout.planType = "image/jpeg";
    }
    return layout;
}

ShareControl::ShareControl(MapWindow &window, SurveyController *survey)
    : QObject(&window), m_window(window), m_survey(std::make_unique<Survey>(survey))
{
    // Each start() of a running single-shot timer begins its wait anew, so the note stays up while
    // refusals go on and one last updateDialog() removes it.
    m_refusalNote.setSingleShot(true);
    connect(&m_refusalNote, &QTimer::timeout, this, &ShareControl::updateDialog);
    // The server reads the run from the session's model when sharing starts: nothing here
    // follows the run before that, but the tags' last positions of this run.
    connect(&window.session(), &RunSession::runStarted, this, [this] { m_positions.fill(std::nullopt); });
    // Made anew on load, save, NEW and at every start: the devices as the run has them, also when
    // edited since the last save.
    connect(&window, &MapWindow::layoutSnapshotChanged, this, &ShareControl::refreshLayout);
    // Without a survey there is nothing to listen to. The Survey object exists all the same and
    // answers with refusals and an empty list.
    if (survey) {
        connect(survey, &SurveyController::pointsChanged, this, [this] {
            if (m_server)
                m_server->surveyChanged();
        });
        connect(survey, &SurveyController::surveyingChanged, this, [this] {
            if (m_server)
                m_server->surveyChanged();
        });
    }
    window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
        menu->addAction(tr("Share on the network…"), this, &ShareControl::showDialog);
    });
}

// The server holds a plain pointer to m_survey and a reference to the window's session, so it is
// ended here, before any member is destroyed.
ShareControl::~ShareControl()
{
    stopShare();
}

void ShareControl::refreshLayout()
{
    // Reading the plan and packing it as JPEG is work, so it is skipped while nothing is shared;
    // startShare() makes a fresh layout itself.
    if (m_server)
        m_server->setLayout(currentLayout());
}

void ShareControl::setTagPosition(int box, const TagPosition &position)
{
    if (box < 1 || box > 2)
        return;
    // Kept also without a server, so that a share begun later can show the last known position at
    // once.
    m_positions[size_t(box - 1)] = position;
    if (m_server)
        m_server->setTagPosition(box, position);
}

// Ends any share going on and starts a new one; an empty address means every interface. On failure
// *error is set, false is returned and nothing is shared, not even what was shared before.
bool ShareControl::startShare(const QString &address, quint16 port, QString *error)
{
    // The old server goes first so that its port is free again; otherwise a restart on the same
    // port would fail.
    stopShare();
    const QHostAddress host = address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    // Text that does not parse as an IP address gives a null QHostAddress, so a host name ends up
    // here too.
    if (host.isNull()) {
        *error = tr("\"%1\" is not an address of this machine").arg(address);
        return false;
    }
    // The server stays local until it listens and has its data. If start() fails it is deleted on
    // return, and m_address keeps its former value.
    auto server = std::make_unique<ShareServer>(m_window.session());
    if (!server->start(host, port, error))
        return false;
    for (int box = 1; box <= 2; ++box) {
        if (m_positions[size_t(box - 1)])
            server->setTagPosition(box, *m_positions[size_t(box - 1)]);
    }
    m_address = address;
    server->setLayout(currentLayout());
    server->setSurvey(m_survey.get());
    connect(server.get(), &ShareServer::pageCountChanged, this, &ShareControl::updateDialog);
    connect(server.get(), &ShareServer::connectionRefused, this, [this] {
        // The note goes kRefusalNoteMs after the last refusal.
        m_refusalNote.start(kRefusalNoteMs);
        updateDialog();
    });
    // Has to come before updateDialog(), which reads the port, page count and links from m_server.
    m_server = std::move(server);
    updateDialog();
    emit shareChanged();
    return true;
}

void ShareControl::stopShare()
{
    if (!m_server)
        return;
    // reset() makes m_server null before it deletes the server, so a slot run during the deletion
    // already finds no share.
    m_server.reset();
    updateDialog();
    emit shareChanged();
}

void ShareControl::showDialog()
{
    // The dialog is built on the first call and reused afterwards, so later calls only refresh it
    // and bring it to the front.
    if (!m_dialog) {
        auto *dialog = new QDialog(&m_window);
        dialog->setObjectName(QStringLiteral("shareDialog"));
        dialog->setWindowTitle(tr("Share on the network"));
        auto *grid = new QGridLayout(dialog);
        m_everyInterface = new QCheckBox(tr("Every network of this computer"), dialog);
        // As the share going on (or the last one) has it: --web 127.0.0.1:PORT stays on loopback
        // through Stop sharing and Start sharing.
        m_everyInterface->setChecked(m_address.isEmpty());
        m_everyInterface->setToolTip(tr("Off: this computer only (for a browser on it)"));
        m_port = new QSpinBox(dialog);
        // Leaves out 0, which would mean any free port, and keeps the value within quint16 for the
        // cast at the start.
        m_port->setRange(1, 65535);
        m_port->setValue(ShareServer::kDefaultPort);
        m_startStop = new QPushButton(dialog);
        m_startStop->setObjectName(QStringLiteral("shareStartStop"));
        m_status = new QLabel(dialog);
        m_status->setWordWrap(true);
        m_viewLink = new QLabel(dialog);
        m_surveyLink = new QLabel(dialog);
        for (QLabel *l : {m_viewLink, m_surveyLink}) {
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            l->setWordWrap(true);
        }
        m_viewCode = new QLabel(dialog);
        m_surveyCode = new QLabel(dialog);
        for (QLabel *l : {m_viewCode, m_surveyCode})
            l->setAlignment(Qt::AlignCenter);
        auto *note = new QLabel(
            tr("A phone on the same network opens a link or scans its code. Anyone who gets a link "
                           "can watch the run while the share lasts; the survey link can also take and undo "
                           "survey points. Stop sharing ends every connection; a new share makes new links."),
            dialog);
        note->setWordWrap(true);
        grid->addWidget(m_everyInterface, 0, 0, 1, 2);
        grid->addWidget(new QLabel(tr("Port:"), dialog), 1, 0);
        grid->addWidget(m_port, 1, 1);
        grid->addWidget(m_startStop, 2, 0, 1, 2);
        grid->addWidget(m_status, 3, 0, 1, 2);
        grid->addWidget(new QLabel(tr("View (map, readers):"), dialog), 4, 0);
        grid->addWidget(new QLabel(tr("Survey (also takes points):"), dialog), 4, 1);
        grid->addWidget(m_viewCode, 5, 0);
        grid->addWidget(m_surveyCode, 5, 1);
        grid->addWidget(m_viewLink, 6, 0);
        grid->addWidget(m_surveyLink, 6, 1);
        grid->addWidget(note, 7, 0, 1, 2);
        connect(m_everyInterface, &QCheckBox::toggled, this, &ShareControl::updateDialog);
        connect(m_startStop, &QPushButton::clicked, this, [this] {
            if (m_server) {
                stopShare();
                return;
            }
            QString error;
            // A failed start with no share on does not go through updateDialog(), so the reason
            // stays in the status line until the next update overwrites it.
            if (!startShare(addressToStart(), quint16(m_port->value()), &error))
                m_status->setText(tr("Not shared: %1").arg(error));
        });
        // Set last: updateDialog() takes m_dialog as the sign that all the widgets it touches
        // exist.
        m_dialog = dialog;
    }
    updateDialog();
    m_dialog->show();
    m_dialog->raise();
}

// Brings every widget in line with m_server and m_address. It may be called at any time and does
// nothing until the dialog has been built.
void ShareControl::updateDialog()
{
    if (!m_dialog)
        return;
    const bool on = m_server != nullptr;
    m_startStop->setText(on ? tr("Stop sharing") : tr("Start sharing"));
    m_everyInterface->setEnabled(!on);
    m_port->setEnabled(!on);
    if (!on) {
        m_status->setText(tr("Not shared. Start sharing listens on %1.").arg(addressText(addressToStart())));
        for (QLabel *l : {m_viewLink, m_surveyLink, m_viewCode, m_surveyCode})
            l->clear();
        // An empty label would keep the fixed size of its last code, so both shrink to nothing.
        for (QLabel *l : {m_viewCode, m_surveyCode})
            l->setFixedSize(0, 0);
        return;
    }
    // Shows the port really in use, which can differ from the spin box when the share was not
    // started from the dialog or asked for port 0.
    m_port->setValue(m_server->port());
    {
        // The box's toggled signal leads back to this method, so it is held while the box is set
        // to match the share.
        const QSignalBlocker quiet(m_everyInterface);
        m_everyInterface->setChecked(m_address.isEmpty());
    }
    QString status = tr("Shared on %1, port %2; %3 page(s) open.")
                         .arg(addressText(m_address))
                         .arg(m_server->port())
                         .arg(m_server->pageCount());
    if (m_refusalNote.isActive())
        status += QLatin1Char(' ') + tr("Connections are being refused: too many are open without a request, "
                                        "or too many pages (%1 refused so far). A phone may have to try again.")
                                         .arg(m_server->refusedConnections());
    m_status->setText(status);
    const QString host = m_server->linkHost();
    const QString view = m_server->viewLink(host);
    const QString survey = m_server->surveyLink(host);
    // The same links mean the same codes. This is the usual case when only the page count changed,
    // and it spares encoding both again.
    if (m_viewLink->text() == view && m_surveyLink->text() == survey)
        return;
    m_viewLink->setText(view);
    m_surveyLink->setText(survey);
    // Each code whole and square with its quiet zone, never squeezed by the dialog's layout: the
    // label is the code's size and the dialog grows to hold it.
    const auto showCode = [](QLabel *label, const QString &link) {
        const QImage code = qrCodeImage(link.toUtf8(), kQrModulePixels);
        label->setPixmap(QPixmap::fromImage(code));
        label->setFixedSize(code.size());
    };
    showCode(m_viewCode, view);
    showCode(m_surveyCode, survey);
    m_dialog->adjustSize();
}

QString ShareControl::addressToStart() const
{
    if (!m_everyInterface || m_everyInterface->isChecked())
        return m_everyInterface ? QString() : m_address;
    // A specific address given with --web stays; otherwise this computer only.
    return m_address.isEmpty() ? QStringLiteral("127.0.0.1") : m_address;
}

// The wording for the status line. An address is marked as local for the whole loopback range, not
// only for 127.0.0.1.
QString ShareControl::addressText(const QString &address)
{
    if (address.isEmpty())
        return tr("every network of this computer");
    if (QHostAddress(address).isLoopback())
        return tr("%1 (this computer only)").arg(address);
    return address;
}

} // namespace korvi
