#pragma once

#include "health/sitehealth.h"
#include "layout/codepage.h"
#include "layout/filefingerprint.h"
#include "layout/layoutsnapshot.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace korvi {

class IniDocument;
class RunSession;

// The layout's reference tags: tags fixed in place whose level tells whether a reader still hears
// as well as it did. Kept in the layout file in a section of their own, "REFTAGS", keys "01",
// "02", … (a section other tools ignore).
inline constexpr QStringView kReferenceTagSection = u"REFTAGS";
inline constexpr int kMaxReferenceTags = 20;
QStringList readReferenceTags(const IniDocument &document);
// Replaces the section's keys with `tags` (the section goes when `tags` is empty); nothing else of
// the document changes.
void writeReferenceTags(IniDocument &document, const QStringList &tags);

// "site.health.json" beside "site.ini": where a layout's baseline is kept between runs.
QString healthBaselinePath(const QString &layoutPath);

// Site health for a session: follows each run the session starts with one SiteHealth, reads the
// layout's baseline at the first run and keeps it beside the layout, written in one step every
// ten minutes and at the end of each run. A baseline file that cannot be read, or that someone
// else changed since this program read or wrote it, is never written over: the run goes on
// learning and says once why its baseline is not kept.
class HealthWatch : public QObject
{
    Q_OBJECT
public:
    HealthWatch(RunSession &session, HealthSettings settings = {}, QObject *parent = nullptr);
    ~HealthWatch() override; // keeps what was learnt

    // The layout the next runs are of: where its baseline lies and its reference tags. A layout
    // never saved has no baseline file (what is learnt lives only as long as the program).
    void setLayout(const LayoutSnapshot &layout);
    // Learns from a recording of an earlier run of this layout (--baseline RUN.csv) before the
    // first run; false with *error when it cannot be read.
    bool learnFromRecording(const QString &path, QString *error);
    // Live runs move the health's time on every second; a replay moves it by its rows' times alone.
    void setLiveClock(bool live) { m_live = live; }
    // Off for a replay, which tries a baseline on an old log: nothing learnt is written.
    void setKeepsBaseline(bool keep) { m_keeps = keep; }

    SiteHealth &health() { return m_health; }
    const SiteHealth &health() const { return m_health; }
    QString baselinePath() const { return m_baselinePath; }
    // Reads the layout's baseline file, once per layout (the first run does it otherwise).
    void loadBaseline();
    // Writes the baseline now (also called by the timer and at the end of a run). False when it
    // was not written; the reason went out as a notice once.
    bool saveBaseline();

    static constexpr int kSaveEveryMs = 10 * 60 * 1000;
    static constexpr int kJudgeEveryMs = 1000;

signals:
    // Something the user should know about the baseline file, in one line.
    void notice(const QString &line);

private:
    void followSession();
    void seen(qint64 wallMs);
    void tick();

    RunSession &m_session;
    SiteHealth m_health;
    QString m_layoutPath;
    CodePage m_codePage = CodePage::utf8();
    QString m_baselinePath;
    bool m_baselineLoaded = false;
    bool m_mayWrite = true;
    bool m_saidWhy = false;
    FileFingerprint m_onDisk;
    QTimer m_judgeTimer;
    QTimer m_saveTimer;
    bool m_live = true;
    bool m_keeps = true;
    qint64 m_lastEventWallMs = 0;
    QElapsedTimer m_sinceLastEvent;
};

} // namespace korvi
