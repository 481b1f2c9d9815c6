#pragma once

#include "core/devicerecord.h"
#include "mqtt/mqtturl.h"
#include "mqtt/sitemessages.h"
#include "mqtt/sitepublisher.h"

#include <QList>
#include <QString>
#include <memory>

namespace korvi {

// What a broker connection is given on the command line or in a dialog.
struct MqttSettings
{
    QString url;
    QString caFile;
    QString passwordFile; // empty: KORVI_MQTT_PASSWORD
    bool readings = false;
    QString password;     // typed in a dialog, held in memory only; before the file and the environment
};

// The broker target of `settings` with its password; `layoutFile` gives the default prefix
// (korvi/LAYOUT) when the URL names none. False with *error for a bad URL or password file.
bool mqttTargetOf(const MqttSettings &settings, const QString &layoutFile, MqttTarget *target, QString *error);

// A publisher for `settings`, opened (connecting in the background); nullptr with *error when the
// URL, the password file or the TLS set-up is wrong.
std::unique_ptr<SitePublisher> openSitePublisher(const MqttSettings &settings, const QString &layoutFile,
                                                 QString *error);

// The layout and plan of a site as published: `devices` of the layout file `layoutFile`, whose
// picture is `pictureName` (looked up as the window does: the picture folder, then beside the
// layout; empty for the built-in plan, which every watcher has).
struct SiteContent
{
    SiteLayout layout;
    QByteArray plan;
};
SiteContent siteContentOf(const QString &prefix, const QString &layoutFile, const QString &pictureName,
                          const QString &pictureFolder, const QList<DeviceRecord> &devices, const QString &tag1,
                          const QString &tag2);

} // namespace korvi
