#include "mqtt/mqttwiring.h"

#include "app/appfolders.h"
#include "app/mapwindow.h"
#include "app/runlisteners.h"
#include "app/picturebox.h"
#include "layout/layoutcommands.h"
#include "layout/layoutsnapshot.h"
#include "monitor/colourscale.h"
#include "mqtt/mqttclient.h"
#include "mqtt/sitepublisher.h"
#include "mqtt/sitewatch.h"
#include "record/mapnote.h"
#include "record/unattendedrun.h"
#include "session/runsession.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace korvi {

namespace {

const QString kCaption = QStringLiteral("訊號測試工具");

void printLine(std::FILE *to, const QString &line)
{
    // The whole line goes out in one write and is flushed, so it shows at once even when the
    // stream is a file or a pipe.
    const QByteArray bytes = (QStringLiteral("korvi-signal-test: ") + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

MqttSettings settingsOf(const CommandLine &options, const QString &url)
{
    return {url, options.mqttCa, options.mqttPasswordFile, options.mqttReadings, {}};
}

} // namespace

QString checkMqttOptions(const CommandLine &options)
{
    const QString url = options.watchUrl.isEmpty() ? options.mqttUrl : options.watchUrl;
    if (url.isEmpty())
        return QString();
    MqttTarget target;
    QString error;
    if (!mqttTargetOf({url, options.mqttCa, options.mqttPasswordFile, false, {}}, QString(), &target, &error))
        return error;
    if (options.action == CommandLine::Action::Watch && target.prefix.isEmpty())
        return QObject::tr("--watch needs the site's prefix in the URL: mqtt://host/korvi/SITE");
    if (target.tls && (target.caFile.isEmpty() || !QFileInfo(target.caFile).isReadable()))
        return target.caFile.isEmpty()
                   ? QObject::tr("mqtts:// needs the broker's certificate authority: --mqtt-ca FILE")
                   : QObject::tr("cannot read the certificate authority file %1").arg(target.caFile);
    return QString();
}

// ---- The unattended run ----

std::unique_ptr<SitePublisher> publishUnattendedRun(UnattendedRun &run, RunSession &session,
                                                    const CommandLine &options, QString *error)
{
    std::unique_ptr<SitePublisher> publisher =
        openSitePublisher(settingsOf(options, options.mqttUrl), options.layout, error);
    if (!publisher)
        return nullptr;
    const QString layoutPath = QFileInfo(options.layout).absoluteFilePath();
    const SiteContent site =
        siteContentOf(publisher->prefix(), layoutPath, run.layout().pictureName,
                      AppFolders::forProgram().pictureFolder(), run.layout().devices, run.tag1(), run.tag2());
    publisher->setSite(site.layout, site.plan);
    SitePublisher *p = publisher.get();
    // One more listener of the session: every run it starts is published from its first event.
    p->followSession(session);
    QObject::connect(p, &SitePublisher::notice, p, [](const QString &line) { printLine(stderr, line); });
    // Another publisher on the prefix at the first connection: the run asked for is not the run
    // that starts, so it ends (the program's exit code says so). Refused later (the other took
    // the prefix during an outage), the run goes on unpublished, as said in the notice.
    QObject::connect(p, &SitePublisher::refused, &run, [&run, p] {
        if (!p->hasPublished())
            run.finish();
    });
    run.setStatusAddition([p] { return p->statusText(); });
    printLine(stderr, QObject::tr("publishing to %1").arg(p->statusText().section(u' ', 1, 1)));
    return publisher;
}

// ---- The window's publishing ----

namespace {

class WindowPublishing : public QObject
{
public:
    WindowPublishing(MapWindow &window, RunListeners *listeners)
        : QObject(&window), m_window(window), m_listeners(listeners)
    {
        // The window makes a new snapshot when a layout is loaded and when a run starts (before
        // its source is made), so each run is published with its own tags and devices.
        connect(&window, &MapWindow::layoutSnapshotChanged, this, [this] {
            if (m_publisher)
                publishSite();
        });
        window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int) {
            // A refused publisher is gone for the user at once, though it is let go only once
            // control is back in the event loop.
            QAction *action = menu->addAction(publishing() ? QObject::tr("Stop publishing to MQTT")
                                                           : QObject::tr("Publish to MQTT…"));
            action->setObjectName(QStringLiteral("actionPublishMqtt"));
            connect(action, &QAction::triggered, this, [this] {
                if (publishing())
                    stop();
                else
                    askAndStart();
            });
        });
    }

    bool start(const MqttSettings &settings, QString *error)
    {
        stop();
        const QString layoutFile = m_window.layoutSnapshot().file;
        m_publisher =
            openSitePublisher(settings, layoutFile.isEmpty() ? QStringLiteral("layout.ini") : layoutFile, error);
        if (!m_publisher)
            return false;
        m_settings = settings;
        connect(m_publisher.get(), &SitePublisher::notice, this, &WindowPublishing::showNotice);
        connect(m_publisher.get(), &SitePublisher::refused, this, [this] {
            // The notice has said why and where else to publish; the menu offers publishing again.
            QTimer::singleShot(0, this, [this] { drop(); });
        });
        publishSite();
        // Site health, while it is watched, goes to the broker with the run.
        if (m_listeners)
            m_listeners->setPublisher(m_publisher.get());
        // From the next run on; the one under way, if any, is not published.
        m_publisher->followSession(m_window.session());
        return true;
    }

    void stop()
    {
        if (m_message)
            m_message->close();
        drop();
    }

private:
    bool publishing() const { return m_publisher && !m_publisher->hasRefused(); }

    void drop()
    {
        if (m_listeners)
            m_listeners->setPublisher(nullptr);
        m_publisher.reset(); // says "offline"
    }

    // Needs a publisher: callers test m_publisher or have just set it. The tags are cleaned by
    // trimControls() before they are sent.
    void publishSite()
    {
        const LayoutSnapshot &layout = m_window.layoutSnapshot();
        SiteContent site = siteContentOf(m_publisher->prefix(), layout.file, layout.pictureName,
                                         m_window.folders().pictureFolder(), layout.devices,
                                         trimControls(layout.tag1), trimControls(layout.tag2));
        m_publisher->setSite(site.layout, site.plan);
    }

    void askAndStart()
    {
        QDialog dialog(&m_window);
        dialog.setObjectName(QStringLiteral("publishMqttDialog"));
        dialog.setWindowTitle(QObject::tr("Publish to MQTT"));
        auto *form = new QFormLayout;
        auto *url = new QLineEdit(m_settings.url.isEmpty() ? QStringLiteral("mqtt://127.0.0.1/") : m_settings.url);
        url->setObjectName(QStringLiteral("mqttUrl"));
        url->setMinimumWidth(320);
        auto *password = new QLineEdit;
        password->setObjectName(QStringLiteral("mqttPassword"));
        password->setEchoMode(QLineEdit::Password);
        password->setPlaceholderText(QObject::tr("from KORVI_MQTT_PASSWORD when empty"));
        auto *readings = new QCheckBox(QObject::tr("Publish every reading"));
        readings->setObjectName(QStringLiteral("mqttReadings"));
        readings->setChecked(m_settings.readings);
        form->addRow(QObject::tr("Broker URL"), url);
        form->addRow(QObject::tr("Password"), password);
        form->addRow(QString(), readings);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addLayout(form);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return;
        MqttSettings settings = m_settings;
        settings.url = url->text().trimmed();
        settings.readings = readings->isChecked();
        // A password typed here stays in memory only (never in the environment, which every
        // program started from the window would inherit); the environment's is the fallback.
        settings.password = password->text();
        if (!settings.password.isEmpty())
            settings.passwordFile.clear();
        QString error;
        const bool ok = start(settings, &error);
        if (!ok)
            showNotice(QObject::tr("Cannot publish to MQTT: %1").arg(error));
    }

    // Keeps a single message box: while one is open, a new notice replaces its text, so repeated
    // broker trouble does not pile up windows. The box deletes itself when closed, which clears
    // the QPointer, and the next notice makes a new one. It is not modal, so the run can still be
    // operated.
    void showNotice(const QString &line)
    {
        printLine(stderr, line);
        if (m_message) {
            m_message->setText(line);
            return;
        }
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("korvi-signal-test"), line, QMessageBox::Ok,
                                    &m_window);
        box->setObjectName(QStringLiteral("mqttMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        m_message = box;
    }

    MapWindow &m_window;
    QPointer<RunListeners> m_listeners; // owned by the window, as this is
    MqttSettings m_settings;
    std::unique_ptr<SitePublisher> m_publisher;
    QPointer<QMessageBox> m_message;
};

} // namespace

bool installPublishing(MapWindow &window, const MqttSettings &settings, QString *error, RunListeners *listeners)
{
    auto *publishing = new WindowPublishing(window, listeners); // owned by the window
    if (settings.url.isEmpty())
        return true;
    return publishing->start(settings, error);
}

// ---- Watching a site ----

namespace {

// The watch window: the site's layout shown on the map as it came from the broker, its plan as
// the watch decoded it (neither is written anywhere), its run shown through a WatchSource, the
// window's edit commands and Start off. What the window cannot show as the site has it (a plan,
// the site's clock) is one line each in the map's note.
class WatchControl : public QObject
{
public:
    WatchControl(MapWindow &window, std::unique_ptr<SiteWatch> watch)
        : QObject(&window), m_window(window), m_watch(std::move(watch))
    {
        static_assert(SiteWatch::kMaxPlanSize == PictureBox::kMaxPictureSize,
                      "a watch shows the plans the window opens");
        m_watch->setParent(this);
        // The watch is the window's run source: the run showSite starts shows the site's run.
        m_window.session().setSourceFactory([this](const QList<DeviceRecord> &devices, const QString &tag1,
                                             const QString &tag2) -> std::unique_ptr<RunEventSource> {
            return std::make_unique<WatchSource>(m_watch.get(), devices, tag1, tag2);
        });
        connect(m_watch.get(), &SiteWatch::siteChanged, this, &WatchControl::showSite);
        connect(m_watch.get(), &SiteWatch::planChanged, this, &WatchControl::showPlan);
        connect(m_watch.get(), &SiteWatch::statusChanged, this, &WatchControl::showTitle);
        connect(m_watch.get(), &SiteWatch::alertsChanged, this, &WatchControl::showAlerts);
        connect(m_watch.get(), &SiteWatch::notice, this, [](const QString &line) { printLine(stderr, line); });
        m_titleTimer.setInterval(1000);
        connect(&m_titleTimer, &QTimer::timeout, this, &WatchControl::showTitle);
        m_titleTimer.start();
        lockCommands();
        showTitle();
    }

private:
    void lockCommands() { m_window.disableLayoutCommands(); }

    void showTitle()
    {
        QString state;
        if (!m_watch->isConnected())
            state = QObject::tr("broker not connected");
        else if (!m_watch->online())
            state = QObject::tr("waiting for the site");
        else if (!*m_watch->online())
            state = QObject::tr("offline");
        else if (const std::optional<qint64> silent = m_watch->silentFor())
            state = SiteHearing::notHeardText(*silent); // its retained "online" may be all that is left of it
        else
            state = QObject::tr("online");
        //: The watch window's title: the caption, the watched site's prefix, its state.
        m_window.setWindowTitle(QObject::tr("%1 — %2 (%3)").arg(kCaption, m_watch->prefix(), state));
        MapNote::on(m_window.mapView())
            ->setLine(QStringLiteral("watchClock"), clockOffsetLine(m_watch->siteClock().offsetMs()));
    }

    // Site health's open alerts of the watched site, in the map's note.
    void showAlerts()
    {
        const QList<PublishedAlert> &alerts = m_watch->alerts();
        QString line;
        if (!alerts.isEmpty()) {
            QStringList named;
            for (qsizetype i = 0; i < alerts.size() && i < kAlertsNamed; ++i)
                named << QStringLiteral("%1 %2: %3 (%4)").arg(alerts[i].slot).arg(alerts[i].reader, alerts[i].kind,
                                                                                   alerts[i].figures);
            line = QObject::tr("Site health: %1 open: %2").arg(alerts.size()).arg(named.join(QStringLiteral("; ")));
            if (alerts.size() > kAlertsNamed)
                line += QObject::tr("; and %1 more").arg(alerts.size() - kAlertsNamed);
        }
        MapNote::on(m_window.mapView())->setLine(QStringLiteral("watchHealth"), line);
    }
    static constexpr qsizetype kAlertsNamed = 3;

    void showSite()
    {
        const std::optional<SiteLayout> &layout = m_watch->layout();
        if (!layout)
            return; // the rest comes with the next retained message
        const QByteArray key = encodeLayout(*layout);
        if (key == m_shownLayout)
            return;
        m_shownLayout = key;
        m_window.showLayout(layoutSnapshotOf(*layout)); // stops the watch of the old layout
        m_shownPicture = 0;
        m_planShown = false;
        showPlan();
        const std::optional<SiteRun> &run = m_watch->run();
        const QString tag1 = run && !run->tag1.isEmpty() ? run->tag1 : layout->tag1;
        const QString tag2 = run && !run->tag1.isEmpty() ? run->tag2 : layout->tag2;
        m_window.setRunTagText(1, tag1.isEmpty() ? QStringLiteral("-") : tag1);
        m_window.setRunTagText(2, tag2);
        if (!layout->devices.isEmpty())
            m_window.startRun();
        lockCommands();
        showTitle();
    }

    // The plan as the watch has it, on the map of the layout shown: the picture once decoded;
    // while one decodes, the picture shown before (or a blank map); a blank map of the layout's
    // size, with the reason, when it cannot be shown.
    void showPlan()
    {
        const std::optional<SiteLayout> &layout = m_watch->layout();
        if (!layout || m_shownLayout.isEmpty())
            return; // shown with the layout
        const SitePlan &plan = m_watch->plan();
        const QSize blank = !layout->planSize.isEmpty() ? layout->planSize : plan.size;
        QString line;
        switch (plan.state) {
        case SitePlan::State::None:
            if (!layout->planName.isEmpty())
                line = m_watch->planKnown() ? QObject::tr("The site publishes no plan.") : QObject::tr("Waiting for the site's plan…");
            break;
        case SitePlan::State::Decoding:
            line = QObject::tr("Loading the plan (%1 x %2 pixels)…").arg(plan.size.width()).arg(plan.size.height());
            break;
        case SitePlan::State::Ready:
            break;
        case SitePlan::State::Refused:
            line = QObject::tr("Plan not shown: %1.").arg(plan.problem);
            break;
        }
        MapNote::on(m_window.mapView())->setLine(QStringLiteral("watchPlan"), line);
        if (plan.state == SitePlan::State::Ready) {
            if (m_shownPicture == plan.picture.cacheKey())
                return;
            m_shownPicture = plan.picture.cacheKey();
            m_planShown = true;
            m_window.showFloorPlan(plan.picture, blank);
            return;
        }
        // A plan being decoded replaces the picture only when it is there.
        if (plan.state == SitePlan::State::Decoding && m_planShown)
            return;
        m_shownPicture = 0;
        m_window.showFloorPlan(QImage(), blank);
    }

    MapWindow &m_window;
    std::unique_ptr<SiteWatch> m_watch;
    QByteArray m_shownLayout;
    qint64 m_shownPicture = 0; // cache key of the plan picture on the map; 0 for none
    bool m_planShown = false;  // the map shows a plan picture of the layout on screen
    QTimer m_titleTimer;
};

bool watchTarget(const CommandLine &options, MqttTarget *target, QString *error)
{
    return mqttTargetOf({options.watchUrl, options.mqttCa, options.mqttPasswordFile, false, {}}, QString(), target, error);
}

// Prints the error and gives the exit code for a failed start, so a caller can return both in one
// statement.
int failLine(const QString &error)
{
    printLine(stderr, error);
    return 2;
}

} // namespace

void installWatch(MapWindow &window, std::unique_ptr<SiteWatch> watch)
{
    // Not leaked: the constructor makes the window its parent, which deletes it.
    new WatchControl(window, std::move(watch));
}

std::unique_ptr<SiteWatch> openSiteWatch(const CommandLine &options, QString *error)
{
    MqttTarget target;
    if (!watchTarget(options, &target, error))
        return nullptr;
    if (target.prefix.isEmpty()) {
        *error = QObject::tr("--watch needs the site's prefix in the URL: mqtt://host/korvi/SITE");
        return nullptr;
    }
    auto watch = std::make_unique<SiteWatch>(std::make_unique<MqttClient>(target, QStringLiteral("korviwat")),
                                             target.prefix);
    if (!watch->open(error))
        return nullptr;
    return watch;
}

// ---- The site list ----

namespace {

class SiteList : public QWidget
{
public:
    SiteList(const MqttTarget &target, const CommandLine &options, const QString &program)
        : m_target(target), m_options(options),
          m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : program)
    {
        setObjectName(QStringLiteral("siteList"));
        setWindowTitle(QObject::tr("%1 — sites on %2").arg(kCaption, target.displayUrl()));
        m_tree = new QTreeWidget(this);
        m_tree->setObjectName(QStringLiteral("sites"));
        m_tree->setRootIsDecorated(false);
        m_tree->setHeaderLabels({QObject::tr("Site"), QObject::tr("Status"), QObject::tr("Run"),
                                 QObject::tr("Readers connected"), QObject::tr("Weakest TAG 1"),
                                 QObject::tr("Open alerts")});
        m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_tree);
        resize(600, 200);
        const QString base = target.prefix;
        m_client = std::make_unique<MqttClient>(target, QStringLiteral("korvisit"));
        m_client->setSubscriptions({base + QStringLiteral("/+/status"), base + QStringLiteral("/+/run"),
                                    base + QStringLiteral("/+/layout"), base + QStringLiteral("/+/readers/+/state"),
                                    base + QStringLiteral("/+/alerts")});
        connect(m_client.get(), &MqttClient::messageReceived, this,
                [this](const QString &topic, const QByteArray &payload, bool retained) {
                    onMessage(topic, payload, retained);
                });
        connect(m_client.get(), &MqttClient::connected, this, [this] {
            m_listeningMs = QDateTime::currentMSecsSinceEpoch();
            if (!m_lastProblem.isEmpty())
                printLine(stderr, QObject::tr("MQTT: listing the sites on %1 again").arg(m_target.displayUrl()));
            m_lastProblem.clear();
        });
        connect(m_client.get(), &MqttClient::connectionLost, this, [this](const QString &r) { m_lastProblem = r; });
        connect(m_client.get(), &MqttClient::connectFailed, this, [this](const QString &r) {
            if (r == m_lastProblem)
                return; // one line per reason, not one per retry
            m_lastProblem = r;
            printLine(stderr, QObject::tr("MQTT: cannot reach the broker: %1; retrying").arg(r));
        });
        connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
            openWatch(item->text(0));
        });
        m_refresh.setInterval(500);
        connect(&m_refresh, &QTimer::timeout, this, &SiteList::refresh);
        m_refresh.start();
    }

    // False means a fault of the set-up. A broker that cannot be reached is reported through
    // connectFailed and tried again, so the list still opens.
    bool open(QString *error) { return m_client->open(error); }
    qint64 ignoredMessages() const { return m_ignored; }

private:
    struct Site
    {
        std::optional<bool> online;
        std::optional<SiteRun> run;
        std::optional<std::array<bool, kSlotTableSize>> layoutSlots; // the layout's readers, once it came
        std::map<int, ReaderState> states;
        QList<PublishedAlert> alerts; // site health's open alerts, when the site publishes them
        SiteHearing hearing;
        SiteClock clock; // readings are aged on this computer's clock, as in the watch
        bool dirty = true;
    };

    void onMessage(const QString &topic, const QByteArray &payload, bool retained)
    {
        const QString rest = topic.mid(m_target.prefix.size() + 1);
        const QString name = rest.section(u'/', 0, 0);
        if (name.isEmpty() || name.size() > 200) {
            ++m_ignored;
            return;
        }
        const QString sitePrefix = m_target.prefix + u'/' + name;
        const SiteTopic kind = classifyTopic(sitePrefix, topic);
        QString error;
        if (topic == sitePrefix + QStringLiteral("/alerts")) {
            if (const auto alerts = parsePublishedAlerts(payload, &error)) {
                m_sites[name].alerts = *alerts;
                m_sites[name].dirty = true;
            } else {
                ++m_ignored;
            }
            return;
        }
        Site &site = m_sites[name];
        site.dirty = true;
        site.hearing.listening(m_listeningMs);
        const std::optional<SiteStatus> status =
            kind.kind == SiteTopic::Kind::Status ? parseSiteStatus(payload, &error) : std::nullopt;
        site.hearing.heard(retained, status, QDateTime::currentMSecsSinceEpoch());
        switch (kind.kind) {
        case SiteTopic::Kind::Status:
            if (const std::optional<qint64> time = statusHeartbeatTime(payload); time && !retained)
                site.clock.sample(*time, QDateTime::currentMSecsSinceEpoch());
            if (status)
                site.online = status->online;
            else
                ++m_ignored;
            break;
        case SiteTopic::Kind::Run:
            if (std::optional<SiteRun> run = parseRun(payload, &error))
                site.run = run;
            else
                ++m_ignored;
            break;
        case SiteTopic::Kind::Layout:
            if (std::optional<SiteLayout> layout = parseLayout(payload, &error)) {
                site.layoutSlots.emplace();
                for (const SiteDevice &d : layout->devices)
                    (*site.layoutSlots)[size_t(d.slot)] = true;
            } else
                ++m_ignored;
            break;
        case SiteTopic::Kind::ReaderState:
            if (payload.isEmpty())
                site.states.erase(kind.slot);
            else if (std::optional<ReaderState> state = parseReaderState(payload, kind.slot, &error)) {
                qint64 newest = 0; // a live state was published at once after its newest reading
                for (const BoxReport &box : state->boxes)
                    newest = box.state == BoxState::Band ? std::max(newest, box.timeMs) : newest;
                if (!retained && newest > 0)
                    site.clock.sample(newest, QDateTime::currentMSecsSinceEpoch());
                site.states[kind.slot] = *state;
            }
            else
                ++m_ignored;
            break;
        default:
            ++m_ignored;
            break;
        }
    }

    void refresh()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (auto &[name, site] : m_sites) {
            QTreeWidgetItem *item = m_items.value(name);
            if (!item) {
                item = new QTreeWidgetItem(m_tree, {name});
                m_items.insert(name, item);
                m_tree->sortItems(0, Qt::AscendingOrder);
            }
            // A site not heard for the silence is not known to be online, whatever it left retained.
            const std::optional<qint64> silent = site.hearing.silentFor(now);
            const bool live = site.online.value_or(false) && !silent;
            int connected = 0;
            int readers = 0;
            int weakest = -1;
            for (const auto &[slot, state] : site.states) {
                // Only the layout's readers count: a retained state of a reader the layout lost
                // is no reader of the site.
                if (site.layoutSlots && !(*site.layoutSlots)[size_t(slot)])
                    continue;
                ++readers;
                if (state.linkKnown && state.link == LinkState::Connected)
                    ++connected;
                const BoxReport &box = state.boxes[0];
                const std::optional<qint64> age = site.clock.ageMs(box.timeMs, now);
                if (live && box.state == BoxState::Band && age && *age <= WatchSource::kStaleMs &&
                    (weakest < 0 || box.value < weakest))
                    weakest = box.value;
            }
            if (site.layoutSlots)
                readers = int(std::count(site.layoutSlots->cbegin(), site.layoutSlots->cend(), true));
            item->setText(1, !site.online ? QStringLiteral("?")
                             : !*site.online ? QObject::tr("offline")
                             : silent        ? SiteHearing::notHeardText(*silent)
                                             : QObject::tr("online"));
            item->setText(2, site.run && site.run->running && live ? QObject::tr("running") : QObject::tr("stopped"));
            item->setText(3, QObject::tr("%1 of %2").arg(connected).arg(readers));
            item->setText(4, weakest < 0 ? QStringLiteral("-") : QString::number(weakest));
            QStringList alertLines;
            for (const PublishedAlert &a : site.alerts)
                alertLines << QStringLiteral("%1 %2: %3 (%4)").arg(a.slot).arg(a.reader, a.kind, a.figures);
            item->setText(5, site.alerts.isEmpty() ? QString()
                                                   : QStringLiteral("%1: %2").arg(site.alerts.size()).arg(site.alerts.first().reader + u' ' + site.alerts.first().kind));
            item->setToolTip(5, alertLines.join(u'\n'));
            item->setForeground(5, site.alerts.isEmpty() ? QBrush() : QBrush(Qt::red));
            if (weakest >= 0) {
                const SignalBand &band = kSignalBands[size_t(signalBandIndex(weakest))];
                const QColor colour = QColor::fromRgb(colourRefToRgb(*parseColourRef(QString::fromLatin1(band.colourText))));
                item->setBackground(4, colour);
                item->setForeground(4, band.whiteCaption ? Qt::white : Qt::black);
            } else {
                item->setBackground(4, QBrush());
                item->setForeground(4, QBrush());
            }
        }
    }

    void openWatch(const QString &site)
    {
        QUrl url;
        url.setScheme(m_target.tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
        url.setHost(m_target.host);
        url.setPort(m_target.port);
        url.setUserName(m_target.user);
        url.setPath(u'/' + m_target.prefix + u'/' + site);
        QStringList args{QStringLiteral("--watch"), url.toString()};
        if (!m_options.mqttCa.isEmpty())
            args << QStringLiteral("--mqtt-ca") << m_options.mqttCa;
        // The password reaches the watch through a pipe it reads as its password file, never
        // through its environment or command line.
        int pipeEnds[2] = {-1, -1};
        if (!m_options.mqttPasswordFile.isEmpty()) {
            args << QStringLiteral("--mqtt-password-file") << m_options.mqttPasswordFile;
        } else if (!m_target.password.isEmpty() && ::pipe(pipeEnds) == 0) {
            const QByteArray line = m_target.password.toUtf8() + '\n';
            // A password is far shorter than a pipe's buffer: the write does not wait.
            const bool written = ::write(pipeEnds[1], line.constData(), size_t(line.size())) == line.size();
            ::close(pipeEnds[1]);
            if (written)
                args << QStringLiteral("--mqtt-password-file") << QStringLiteral("/dev/fd/%1").arg(pipeEnds[0]);
        }
        QProcess::startDetached(m_program, args);
        if (pipeEnds[0] >= 0)
            ::close(pipeEnds[0]);
    }

    MqttTarget m_target;
    CommandLine m_options;
    QString m_program;
    std::unique_ptr<MqttClient> m_client;
    QTreeWidget *m_tree = nullptr;
    std::map<QString, Site> m_sites;
    QHash<QString, QTreeWidgetItem *> m_items;
    QTimer m_refresh;
    qint64 m_ignored = 0;
    qint64 m_listeningMs = 0;
    QString m_lastProblem;
};

} // namespace

std::unique_ptr<QWidget> openSiteList(MqttTarget target, const CommandLine &options, QString *error,
                                      const QString &program)
{
    if (target.prefix.isEmpty())
        target.prefix = QStringLiteral("korvi");
    auto list = std::make_unique<SiteList>(target, options, program);
    if (!list->open(error))
        return nullptr;
    return list;
}

// Needs an existing QApplication. It returns 2 when the set-up fails, otherwise the event loop's
// exit code; the list is destroyed after the loop has ended.
int runSitesWindow(const CommandLine &options)
{
    MqttTarget target;
    QString error;
    if (!watchTarget(options, &target, &error))
        return failLine(error);
    const std::unique_ptr<QWidget> list = openSiteList(target, options, &error);
    if (!list)
        return failLine(error);
    list->show();
    return QApplication::exec();
}

} // namespace korvi
