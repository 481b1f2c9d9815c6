#pragma once

// What the simulator runs: the readers, their links, tags and faults. Read from a JSON scenario
// file and from one-off --reader options.

#include "reportframes.h"
#include "siteeffects.h"
#include "walker.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvi::sim {

struct FaultConfig
{
    double junk = 0;      // chance of junk bytes before a report
    double split = 0;     // chance of a report going out in several separate writes
    double dropEvery = 0; // seconds between dropped connections; 0 = never

    bool any() const { return junk > 0 || split > 0 || dropEvery > 0; }
};

struct SequenceStep
{
    int value = -1; // -1: silent, the tag is not reported during this step
    double seconds = 1;
};

struct TagConfig
{
    enum class Kind { Fixed, Walk, Sequence, Walker };

    QByteArray id;   // 16 characters; for RM800 16 hex digits in upper case
    double rate = 1; // reports per second
    Kind kind = Kind::Fixed;
    int fixed = 180;
    int walkMin = 0;
    int walkMax = 255;
    int walkStep = 5;
    int walkStart = 128;
    QList<SequenceStep> sequence;
    bool repeat = true;
    // Walker: the value follows from the walker's distance to the reader's position.
};

struct ReaderConfig
{
    enum class Link { Tcp, Com };

    QString name;
    ReaderModel model = ReaderModel::QL;
    Link link = Link::Tcp;
    QString address; // empty: the run's default address
    int port = 0;    // TCP; 0 = any free port
    int com = 0;     // COM number
    bool layoutB = false;
    QByteArray prefix; // QL: 4 characters; empty: "R" and the reader's number
    char separator = 'T';
    QByteArray suffix;
    quint16 flags = 0;
    bool offline = false; // the link is not opened at all
    bool mute = false;    // the link is open but the reader never reports
    bool ownFaults = false;
    FaultConfig faults;
    QList<TagConfig> tags;
    bool hasPosition = false;
    QPointF position; // on the floor plan, in pixels
    PathLoss pathLoss;
};

struct Scenario
{
    quint64 seed = 1;
    bool hasSeed = false;
    QString address;
    bool hasFaults = false;
    FaultConfig faults;
    QList<ReaderConfig> readers;
    bool hasWalker = false;
    WalkerConfig walker;
    SiteEffects effects; // walls and shadowing; none unless the scenario has them
};

// Each returns an empty string on success, otherwise a message naming the offending entry.
QString parseScenario(const QByteArray &json, Scenario *out);
QString parseReaderOption(const QString &option, ReaderConfig *out);
QString parseFaultOption(const QString &option, FaultConfig *out);

// Fills defaults that depend on the reader's position and checks the readers against each other
// (no two on the same TCP address and port or the same COM number).
QString finishReaders(QList<ReaderConfig> &readers);

QString modelName(ReaderModel model);

} // namespace korvi::sim
