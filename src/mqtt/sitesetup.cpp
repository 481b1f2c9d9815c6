/*
 * Prepares what a SitePublisher is given: connection settings become a broker target and an opened
 * publisher, and a layout file with its picture becomes the content for setSite(). The two halves
 * are independent and meet only in the prefix, whose last part names the site in the layout.
 */
#include "mqtt/sitesetup.h"

#include "layout/layoutcommands.h"
#include "mqtt/mqttclient.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace korvi {

bool mqttTargetOf(const MqttSettings &settings, const QString &layoutFile, MqttTarget *target, QString *error)
{
    target->caFile = settings.caFile;
    if (!parseMqttUrl(settings.url, target, error))
        return false;
    // A prefix in the URL wins. With neither a prefix nor a layout file it stays empty.
    if (target->prefix.isEmpty() && !layoutFile.isEmpty())
        target->prefix = defaultSitePrefix(layoutFile);
    // A typed password ends the search here, so a bad password file cannot fail the call.
    if (!settings.password.isEmpty()) {
        target->password = settings.password;
        return true;
    }
    return readMqttPassword(settings.passwordFile, target, error);
}

std::unique_ptr<SitePublisher> openSitePublisher(const MqttSettings &settings, const QString &layoutFile,
                                                 QString *error)
{
    MqttTarget target;
    if (!mqttTargetOf(settings, layoutFile, &target, error))
        return nullptr;
    SitePublisher::Options options;
    options.readings = settings.readings;
    auto publisher = std::make_unique<SitePublisher>(std::make_unique<MqttClient>(target, QStringLiteral("korvipub")),
                                                     target.prefix, options);
    if (!publisher->open(error))
        return nullptr;
    return publisher;
}

SiteContent siteContentOf(const QString &prefix, const QString &layoutFile, const QString &pictureName,
                          const QString &pictureFolder, const QList<DeviceRecord> &devices, const QString &tag1,
                          const QString &tag2)
{
    SiteContent content;
    QSize planSize;
    if (!pictureName.isEmpty()) {
        const QString path = findLayoutPicture(pictureName, pictureFolder, layoutFile);
        QFile file(path);
        // The size is checked before anything is read. A picture that is not found, too large or
        // unreadable leaves the plan empty, and the layout then names no picture.
        if (!path.isEmpty() && file.size() <= kMaxPlanPayload && file.open(QIODevice::ReadOnly)) {
            content.plan = file.readAll();
            QBuffer buffer(&content.plan);
            QImageReader reader(&buffer);
            planSize = reader.size();
        }
    }
    // The part after the last slash: korvi/hall gives "hall".
    const QString site = prefix.section(u'/', -1);
    content.layout = siteLayoutOf(site, QFileInfo(layoutFile).fileName(), tag1, tag2,
                                  content.plan.isEmpty() ? QString() : QFileInfo(pictureName).fileName(), planSize,
                                  devices);
    return content;
}

} // namespace korvi
