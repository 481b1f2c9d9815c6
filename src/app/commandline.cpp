/*
 * Turns the program's arguments into one CommandLine value: the mode to run with its options, or
 * an error text. Two passes share the work and their order matters: takeLanguageOption() cuts
 * --lang out of argc/argv first, because the parser in parseCommandLine() does not know that
 * option and would refuse it as unknown. parseCommandLine() then checks the remaining options
 * against each other, and the first check that fails decides the error. Nothing is printed, opened
 * or connected here; values are checked for their form only, and acting on the result is left to
 * the caller.
 */
#include "app/commandline.h"
#include "core/language.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

namespace korvi {

QString commandLineUsage()
{
    // The pieces join into one literal, and Qt looks a translation up by its whole source text, so
    // changing a single line here leaves the entire usage untranslated until the translations are
    // updated. The options in parseCommandLine() carry no descriptions, so a new option shows up
    // in the help only when it is written here by hand.
    return QObject::tr("Usage: korvi-signal-test [options] [LAYOUT.ini]\n"
                          "Signal test tool for tag readers: place readers on a floor plan and watch\n"
                          "how strongly each hears two tags.\n\n"
                          "Options:\n"
                          "  -h, --help          Show this help and exit.\n"
                          "  -v, --version       Show the version and exit.\n"
                          "  --lang en|zh_TW     The interface's language (else the settings' choice,\n"
                          "                      else the locale: LANG, LC_MESSAGES, LC_ALL).\n"
                          "  --record-dir DIR    Record every run into DIR (one CSV file per Start).\n"
                          "  --demo              Start the live demo: ten simulated readers and the window\n"
                          "                      on a copy of the demo layout in the data folder.\n"
                          "  --self-test         Check this installation (open the demo layout, LOAD MAP\n"
                          "                      into the data folder), print the folders used, and exit.\n"
                          "  --list-ports        Print the serial ports present and which COM numbers\n"
                          "                      the port map gives them, and exit (no display needed).\n"
                          "  --web [ADDRESS:]PORT  Share the live map with browsers on the network (also\n"
                          "                      with --headless); prints the view and survey links on\n"
                          "                      stderr. Without ADDRESS it listens on every interface.\n\n"
                          "LAYOUT.ini           A layout file to open at start, as LOAD INI FILE would.\n\n"
                          "Unattended run, no window or display needed:\n"
                          "  korvi-signal-test --headless LAYOUT.ini [--tag1 ID] [--tag2 ID]\n"
                          "                    [--record FILE.csv] [--duration SECONDS]\n"
                          "  Runs until SECONDS have passed or SIGINT/SIGTERM, then prints a summary\n"
                          "  per reader. The tags default to the ones the layout selects.\n\n"
                          "Predicted coverage from a survey, no display needed (exit 2 on bad input):\n"
                          "  korvi-signal-test --survey-model LAYOUT.ini [--survey FILE.csv]\n"
                          "                    [--points OTHER.csv] [--threshold VALUE] [--csv]\n"
                          "  korvi-signal-test --suggest-readers LAYOUT.ini [--survey FILE.csv] --threshold VALUE\n"
                          "                    [--count N] [--area surveyed|plan] [--share PERCENT] [--csv]\n\n"
                          "Hand-over certificate of the layout's zones, no display needed:\n"
                          "  korvi-signal-test --certify LAYOUT.ini [--survey FILE.csv] --out FILE.pdf [--csv]\n"
                          "                    [--surveyor TEXT] [--customer TEXT]\n"
                          "  Prints the zones' table; exit 0 when every zone passes, 1 when one fails,\n"
                          "  2 on bad input.\n\n"
                          "Replay of a recording onto the map (Start/Stop play and stop it):\n"
                          "  korvi-signal-test --replay RUN.csv LAYOUT.ini [--speed FACTOR]\n\n"
                          "Site health, with the window, --headless or --replay:\n"
                          "  --health            Learn each reader's normal (kept in LAYOUT.health.json)\n"
                          "                      and raise alerts: link lost, reader silent, a reference\n"
                          "                      tag down, reports below half their normal.\n"
                          "  --baseline RUN.csv  Learn first from a recording of this layout (with --health).\n\n"
                          "Where each tag is, with --headless:\n"
                          "  --locate-tags       Locate TAG 1 and TAG 2 from the layout's readers and survey,\n"
                          "                      said when they appear and go, and published with --mqtt\n"
                          "                      (PREFIX/tags/TAG/position).\n"
                          "  --locate-tag ID     Locate this tag too (repeatable).\n\n"
                          "Positioning from a survey, no display needed (exit 2 on bad input):\n"
                          "  korvi-signal-test --locate LAYOUT.ini [--survey FILE.csv] [--points OTHER.csv] [--csv]\n\n"
                          "Sites on the network (MQTT):\n"
                          "  --mqtt URL          Publish every run to a broker, with the window or --headless:\n"
                          "                      mqtt://[user@]host[:port]/[prefix] (default prefix\n"
                          "                      korvi/LAYOUT), mqtts:// with --mqtt-ca FILE.\n"
                          "  --mqtt-readings     Publish every decoded reading as well.\n"
                          "  --mqtt-password-file FILE  The broker password (else KORVI_MQTT_PASSWORD).\n"
                          "  korvi-signal-test --watch mqtt://host[:port]/PREFIX\n"
                          "                      Watch a published site live in the window.\n"
                          "  korvi-signal-test --sites mqtt://host[:port]/korvi\n"
                          "                      List the sites on a broker; double-click one to watch it.\n");
}

// Edits argc and argv in place, so the argument list for parseCommandLine() has to be built from
// them afterwards. When --lang is given more than once, the last one decides *code.
bool takeLanguageOption(int &argc, char *argv[], QString *code, QString *error)
{
    code->clear();
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // How many argv entries this option occupies: 2 for "--lang en", 1 for "--lang=en".
        int taken = 0;
        QString value;
        if (arg == "--lang") {
            // The value would be the entry after this one; at the end of argv there is none, only
            // the terminating null pointer.
            if (i + 1 >= argc) {
                *error = QCoreApplication::translate("korvi::CommandLine", "--lang needs a language: en or zh_TW");
                return false;
            }
            value = QString::fromLocal8Bit(argv[i + 1]);
            taken = 2;
        } else if (arg.startsWith("--lang=")) {
            // 7 is the length of "--lang=". With nothing after the sign the value is empty and
            // goes through the same language check as any other.
            value = QString::fromLocal8Bit(arg.mid(7));
            taken = 1;
        } else if (arg == "--") {
            // After "--" everything is an operand, so a file named "--lang" can still be passed;
            // the "--" itself stays for the parser, which treats it the same way.
            break;
        } else {
            continue;
        }
        UiLanguage language;
        if (!parseLanguageCode(value, &language)) {
            *error = QCoreApplication::translate("korvi::CommandLine", "--lang: \"%1\" is not a language; use en or zh_TW")
                         .arg(value);
            return false;
        }
        *code = languageCode(language);
        // Closes the gap, and the <= also moves the null pointer at argv[argc], so the list stays
        // terminated. For {prog, --lang, en, a.ini} with argc 4, i 1 and taken 2, argv[1] becomes
        // a.ini, argv[2] becomes null, and argc drops to 2.
        for (int j = i; j + taken <= argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        // The next unread argument now sits at i itself; without this step the loop's ++i would
        // jump over it and miss a second --lang directly behind the first.
        --i;
    }
    return true;
}

// *address and *port are written only on success, so a refused text leaves the caller's values as
// they were.
bool parseWebListen(const QString &text, QString *address, quint16 *port, QString *error)
{
    QString host;
    QString number = text;
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8950"
    // splits into "[::1]" and "8950", and the brackets are then dropped to leave "::1". Without a
    // colon the whole text is the port and the address stays empty.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.first(colon);
        number = text.sliced(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        // A numeric address only (the program does not look names up); checked whole when it listens.
        const bool numeric = !host.isEmpty() && std::all_of(host.cbegin(), host.cend(), [](QChar c) {
            // Letters a to f are let through for IPv6 groups such as fe80. A host name like
            // "localhost" fails at its first letter, and an empty host, as in ":8950", is refused
            // as well.
            return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(':') ||
                   (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        if (!numeric) {
            *error = QObject::tr("--web needs [ADDRESS:]PORT with a numeric address, not \"%1\"").arg(text);
            return false;
        }
    }
    bool ok = false;
    const uint value = number.toUInt(&ok);
    // The range is tested before the cast to quint16, which would turn 65536 into 0 and so into
    // "any free port". toUInt() accepts a leading '+', hence the separate test; a negative number
    // already fails in toUInt().
    if (!ok || value > 65535 || number.startsWith(QLatin1Char('+'))) {
        *error = QObject::tr("--web needs a port from 0 to 65535, not \"%1\"").arg(text);
        return false;
    }
    *address = host;
    *port = quint16(value);
    return true;
}

// The order of the checks is part of the behaviour: help, version and the port list return before
// the rules on combining options, --watch and --sites return before the --mqtt rules, and the rest
// accumulates in one result.
CommandLine parseCommandLine(const QStringList &arguments)
{
    // The action starts as Window, so a command line that selects no other mode opens the window,
    // with or without a layout.
    CommandLine result;
    QCommandLineParser parser;
    // Help and version are plain options here, so the parser neither prints nor exits by itself.
    // Below, an option with a value name such as "DIR" takes a value, and one without is a switch.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption recordDir(QStringLiteral("record-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption tag1(QStringLiteral("tag1"), QString(), QStringLiteral("ID"));
    const QCommandLineOption tag2(QStringLiteral("tag2"), QString(), QStringLiteral("ID"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption duration(QStringLiteral("duration"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption replay(QStringLiteral("replay"), QString(), QStringLiteral("RUN"));
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("FACTOR"));
    const QCommandLineOption demo(QStringLiteral("demo"), QString());
    const QCommandLineOption selfTest(QStringLiteral("self-test"), QString());
    const QCommandLineOption mqtt(QStringLiteral("mqtt"), QString(), QStringLiteral("URL"));
    const QCommandLineOption mqttCa(QStringLiteral("mqtt-ca"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption mqttPasswordFile(QStringLiteral("mqtt-password-file"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption mqttReadings(QStringLiteral("mqtt-readings"));
    const QCommandLineOption watch(QStringLiteral("watch"), QString(), QStringLiteral("URL"));
    const QCommandLineOption sites(QStringLiteral("sites"), QString(), QStringLiteral("URL"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"), QString());
    const QCommandLineOption web(QStringLiteral("web"), QString(), QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption health(QStringLiteral("health"));
    const QCommandLineOption baseline(QStringLiteral("baseline"), QString(), QStringLiteral("RUN"));
    const QCommandLineOption locateTags(QStringLiteral("locate-tags"));
    const QCommandLineOption locateTag(QStringLiteral("locate-tag"), QString(), QStringLiteral("ID"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(demo);
    parser.addOption(selfTest);
    parser.addOption(listPorts);
    // An option that is declared above but not added to the parser is unknown to it, and using it
    // ends in an error. New options also need a place in the lists below that refuse repeats and
    // combinations.
    for (const QCommandLineOption *option :
         {&recordDir, &headless, &tag1, &tag2, &record, &duration, &replay, &speed, &mqtt, &mqttCa,
          &mqttPasswordFile, &mqttReadings, &watch, &sites, &web, &health, &baseline, &locateTags, &locateTag})
        parser.addOption(*option);

    // parse() reports a failure where process() would end the program, so the caller decides what
    // is printed. It comes before the help check, so an unknown option gives an error even when
    // --help is present.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    // Overwrites whatever action was already chosen, since some checks run after a mode is set:
    // "--headless a.ini --locate-tag ''" is Headless first and becomes Error near the end. Other
    // fields may keep values read so far, so with Error only the error text counts.
    auto fail = [&result](const QString &error) {
        result.action = CommandLine::Action::Error;
        result.error = error;
        return result;
    };
    if (parser.isSet(listPorts)) {
        // A question about this machine; anything else given with it would be ignored silently.
        if (arguments.size() > 2)
            return fail(QObject::tr("--list-ports takes nothing else"));
        result.action = CommandLine::Action::ListPorts;
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    // One operand at most, the layout. The recording of --replay is that option's value, so in
    // "--replay RUN.csv LAYOUT.ini" only the layout is counted here.
    if (positional.size() > 1)
        return fail(QObject::tr("too many arguments"));
    if (!positional.isEmpty())
        result.layout = positional.constFirst();

    // The demo and the self-test bring their own layout and open the window.
    const bool demoSet = parser.isSet(demo);
    const bool selfTestSet = parser.isSet(selfTest);
    if (demoSet && selfTestSet)
        return fail(QObject::tr("--demo and --self-test cannot be combined"));
    // These checks keep Headless and Replay from being chosen further down, which lets the demo or
    // self-test action be set at the very end without replacing another mode.
    if (demoSet || selfTestSet) {
        const QString name = demoSet ? QStringLiteral("--demo") : QStringLiteral("--self-test");
        if (!positional.isEmpty())
            return fail(QObject::tr("%1 takes no layout file").arg(name));
        if (parser.isSet(headless) || parser.isSet(replay))
            return fail(QObject::tr("%1 cannot be used with --headless or --replay").arg(name));
    }
    // Every option appears once: a second value would silently win otherwise.
    for (const QCommandLineOption *option : {&recordDir, &tag1, &tag2, &record, &duration, &replay, &speed, &mqtt,
                                             &mqttCa, &mqttPasswordFile, &watch, &sites, &web, &baseline}) {
        // values() has one entry per occurrence, while value() returns just the last. --locate-tag
        // is missing from the list because it may be repeated; a repeated switch carries no value
        // that could be lost.
        if (parser.values(*option).size() > 1)
            return fail(QObject::tr("--%1 is given more than once").arg(option->names().constFirst()));
    }
    // Watching a site needs nothing of this machine's: no layout, no run of its own.
    if (parser.isSet(watch) || parser.isSet(sites)) {
        const QString name = parser.isSet(watch) ? QStringLiteral("--watch") : QStringLiteral("--sites");
        if (parser.isSet(watch) && parser.isSet(sites))
            return fail(QObject::tr("--watch and --sites cannot be used together"));
        // --mqtt-ca and --mqtt-password-file are left out on purpose, since watching also connects
        // to a broker. An option added for another mode belongs in this list, or it would be
        // dropped without a word.
        for (const QCommandLineOption *option :
             {&headless, &replay, &recordDir, &mqtt, &mqttReadings, &tag1, &tag2, &record, &duration, &speed, &web,
              &health, &baseline, &locateTags, &locateTag}) {
            if (parser.isSet(*option))
                return fail(QObject::tr("%1 cannot be used with --%2").arg(name, option->names().constFirst()));
        }
        if (!positional.isEmpty() || demoSet || selfTestSet)
            return fail(QObject::tr("%1 takes no layout file").arg(name));
        // Both modes share watchUrl, and the action tells whether it is one site or a broker's
        // list.
        result.watchUrl = parser.value(parser.isSet(watch) ? watch : sites);
        if (result.watchUrl.isEmpty())
            return fail(QObject::tr("%1 needs a broker URL").arg(name));
        result.mqttCa = parser.value(mqttCa);
        result.mqttPasswordFile = parser.value(mqttPasswordFile);
        result.action = parser.isSet(watch) ? CommandLine::Action::Watch : CommandLine::Action::Sites;
        // Returning here matters: the check that follows refuses --mqtt-ca and
        // --mqtt-password-file when --mqtt is absent, which is the normal case for --watch and
        // --sites.
        return result;
    }
    if (parser.isSet(mqtt)) {
        result.mqttUrl = parser.value(mqtt);
        // An option can be set and still be empty, as with "--mqtt=", so being set is not proof of
        // a value. The same test recurs for the other file and folder options.
        if (result.mqttUrl.isEmpty())
            return fail(QObject::tr("--mqtt needs a broker URL"));
        if (parser.isSet(replay))
            return fail(QObject::tr("--mqtt publishes live runs; it cannot be used with --replay"));
    } else {
        for (const QCommandLineOption *option : {&mqttCa, &mqttPasswordFile, &mqttReadings}) {
            if (parser.isSet(*option))
                return fail(QObject::tr("--%1 works only with --mqtt, --watch or --sites")
                                .arg(option->names().constFirst()));
        }
    }
    // Without --mqtt these three are known to be unset by now, so they read as empty and false.
    result.mqttCa = parser.value(mqttCa);
    result.mqttPasswordFile = parser.value(mqttPasswordFile);
    result.mqttReadings = parser.isSet(mqttReadings);

    // Needed before the two mode blocks below, which would otherwise both run and leave Replay as
    // the action.
    if (parser.isSet(headless) && parser.isSet(replay))
        return fail(QObject::tr("--headless and --replay cannot be used together"));

    if (parser.isSet(headless)) {
        if (result.layout.isEmpty())
            return fail(QObject::tr("--headless needs a layout file"));
        if (parser.isSet(recordDir))
            return fail(
                QStringLiteral("--record-dir is for the window; use --record FILE.csv with --headless"));
        result.action = CommandLine::Action::Headless;
        // value() is empty both for a missing option and for an empty ID, so these flags keep the
        // two apart and tell the caller whether the layout's tag is to be replaced.
        result.tag1Given = parser.isSet(tag1);
        result.tag2Given = parser.isSet(tag2);
        result.tag1 = parser.value(tag1);
        result.tag2 = parser.value(tag2);
        result.recordFile = parser.value(record);
        if (parser.isSet(record) && result.recordFile.isEmpty())
            return fail(QObject::tr("--record needs a file name"));
        if (parser.isSet(duration)) {
            bool ok = false;
            const double seconds = parser.value(duration).toDouble(&ok);
            // Up to a year; the run's clock and timers count in milliseconds.
            if (!ok || !(seconds > 0) || seconds > 366.0 * 24 * 3600)
                return fail(QObject::tr("--duration needs a number of seconds above 0, not \"%1\"")
                                .arg(parser.value(duration)));
            // Rounds to the nearest millisecond but never down to 0, which would mean running
            // until a signal: 0.0001 s gives 0.1 + 0.5, cut to 0, and is raised to 1. The limit of
            // 31,622,400 s is more milliseconds than 32 bits hold, hence qint64.
            result.durationMs = qMax<qint64>(1, qint64(seconds * 1000.0 + 0.5));
        }
    } else {
        // Refused by name, so that nobody believes a window run is being recorded or timed. This
        // covers --replay, the demo and the self-test too.
        for (const QCommandLineOption *option : {&tag1, &tag2, &record, &duration}) {
            if (parser.isSet(*option))
                return fail(
                    QObject::tr("--%1 works only with --headless").arg(option->names().constFirst()));
        }
    }

    if (parser.isSet(replay)) {
        result.replay = parser.value(replay);
        if (result.replay.isEmpty())
            return fail(QObject::tr("--replay needs a recording"));
        if (result.layout.isEmpty())
            return fail(QObject::tr("--replay needs a layout file after the recording"));
        if (parser.isSet(speed)) {
            bool ok = false;
            result.speed = parser.value(speed).toDouble(&ok);
            if (!ok || !(result.speed >= 0.01) || result.speed > 1000)
                return fail(QObject::tr("--speed needs a factor from 0.01 to 1000, not \"%1\"")
                                .arg(parser.value(speed)));
        }
        result.action = CommandLine::Action::Replay;
    } else if (parser.isSet(speed)) {
        return fail(QObject::tr("--speed works only with --replay"));
    }

    // Headless runs with this option were refused above, so what arrives here has a window.
    if (parser.isSet(recordDir)) {
        result.recordDir = parser.value(recordDir);
        if (result.recordDir.isEmpty())
            return fail(QObject::tr("--record-dir needs a folder"));
    }
    if (parser.isSet(web)) {
        if (selfTestSet)
            return fail(QObject::tr("--web cannot be used with --self-test"));
        QString error;
        // The message from parseWebListen() is already complete and is passed on unchanged. web is
        // set only after the text has been accepted, so webPort 0 together with web true means any
        // free port, not a missing one.
        if (!parseWebListen(parser.value(web), &result.webAddress, &result.webPort, &error))
            return fail(error);
        result.web = true;
    }
    // Entered for --baseline alone as well, so that it gets its own message about needing
    // --health.
    if (parser.isSet(health) || parser.isSet(baseline)) {
        if (demoSet || selfTestSet)
            return fail(QObject::tr("--health cannot be used with --demo or --self-test"));
        if (parser.isSet(baseline) && !parser.isSet(health))
            return fail(QObject::tr("--baseline works only with --health"));
        result.health = true;
        result.baseline = parser.value(baseline);
        if (parser.isSet(baseline) && result.baseline.isEmpty())
            return fail(QObject::tr("--baseline needs a recording"));
    }
    // Where each tag is, from the layout and its survey: unattended runs only (the window has it
    // on its map menu).
    if (parser.isSet(locateTags) || parser.isSet(locateTag)) {
        if (!parser.isSet(headless))
            return fail(QObject::tr("--locate-tags works only with --headless"));
        // A single --locate-tag is enough to switch locating on; TAG 1 and TAG 2 are then located
        // along with the extra tag, even without --locate-tags.
        result.locateTags = true;
        for (const QString &id : parser.values(locateTag)) {
            if (id.trimmed().isEmpty())
                return fail(QObject::tr("--locate-tag needs a tag ID"));
            // IDs are stored without surrounding blanks, in the order given. Repeats are not
            // filtered out, so the same ID given twice appears twice.
            result.locateExtraTags.append(id.trimmed());
        }
    }
    // Set last, once the shared options such as --record-dir, --mqtt and --web have passed their
    // checks, so a bad value there is still reported as an error for a demo.
    if (demoSet)
        result.action = CommandLine::Action::Demo;
    else if (selfTestSet)
        result.action = CommandLine::Action::SelfTest;
    return result;
}

} // namespace korvi
