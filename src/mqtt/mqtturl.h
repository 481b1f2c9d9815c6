#pragma once

#include <QString>
#include <QtGlobal>

namespace korvi {

// Where a site is published or watched: "mqtt://[user@]host[:port]/[prefix]", or "mqtts://" for
// TLS. The password is never part of the URL (it would end up in shell histories, process lists
// and logs): it comes from KORVI_MQTT_PASSWORD or a password file.
struct MqttTarget
{
    bool tls = false;
    QString user;
    QString host;
    quint16 port = 0; // 1883, or 8883 for TLS, when the URL names none
    QString prefix;   // topic prefix without '/' at either end; empty when the URL gives none
    QString caFile;   // certificate authority file for TLS (--mqtt-ca)
    QString password; // filled by readMqttPassword(), never printed

    // The URL as it may be shown and logged: scheme, user, host, port and prefix, no password.
    QString displayUrl() const;
};

// Parses a broker URL. Nothing parsed (and *error set) for another scheme, a missing host, a port
// outside 1..65535, a password in the URL, or a prefix with MQTT wildcards ('+', '#') or empty levels.
bool parseMqttUrl(const QString &url, MqttTarget *target, QString *error);

// The password for `target`: the first line of `passwordFile` when one is given, else what
// takeEnvironmentMqttPassword() took (none: no password). False with *error set when the file
// cannot be read.
bool readMqttPassword(const QString &passwordFile, MqttTarget *target, QString *error);

// Takes KORVI_MQTT_PASSWORD out of the environment, so that no program started from this one (a
// setup tool, a watch, an opener) inherits it, and wipes its text from the process's environment
// block. The program calls it first thing; later calls give what the first one took.
QString takeEnvironmentMqttPassword();

// One topic level made of `text`: letters, digits, '-', '_' and '.' stay, every other character
// becomes '_'; an empty result becomes "site".
QString topicSafe(const QString &text);

// The default prefix of a site: "korvi/" and the layout file's name without extension, topic-safe.
QString defaultSitePrefix(const QString &layoutFile);

} // namespace korvi
