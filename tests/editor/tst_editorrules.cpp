// The plain rules of the editor: new device defaults, typed numbers, picture copy names.
#include "editor/editorrules.h"

#include <QTest>

using namespace korvi;

// Runs plain functions against tables of literal inputs and expected results. Qt Test calls each
// slot ending in _data before the test slot of the same name, then runs the test once per row, and
// QFETCH reads the row's columns by name and type, so both must match the addColumn calls. No
// state is shared between rows or tests, so each can run alone and in any order. Nothing here
// needs a window or an event loop, hence the main macro that creates no application object.
class TstEditorRules : public QObject
{
    Q_OBJECT
private slots:
    // The rows sit where the number of digits changes. The last part of the address is 100 plus
    // the slot, so slot 9 gives 109.
    void newDevice_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("1") << 1 << "Korvi #01"
                           << "192.168.1.101";
        QTest::newRow("9") << 9 << "Korvi #09"
                           << "192.168.1.109";
        QTest::newRow("10") << 10 << "Korvi #10"
                            << "192.168.1.110";
        QTest::newRow("99") << 99 << "Korvi #99"
                            << "192.168.1.199";
        // Two digits are the least width of the name's number, not a limit: 100 keeps all three.
        // The address part reaches 100 + 100 = 200.
        QTest::newRow("100") << 100 << "Korvi #100"
                             << "192.168.1.200";
    }
    // Name, address and unit number follow the slot. The other fields must be the same for each
    // row, so they are compared with constants.
    void newDevice()
    {
        QFETCH(int, slot);
        QFETCH(QString, name);
        QFETCH(QString, address);
        const DeviceRecord d = newDeviceRecord(slot);
        QCOMPARE(d.DeviceName, name);
        QCOMPARE(d.IPAddress, address);
        QCOMPARE(d.UnitNo, slot);
        QCOMPARE(d.DeviceType, kTypeQL);
        QCOMPARE(d.Manner, kMannerTcp);
        QCOMPARE(d.PortNo, 5001);
        QCOMPARE(d.ComPortNo, 1);
        QCOMPARE(d.SavedLeft, 20);
        QCOMPARE(d.SavedTop, 20);
        QVERIFY(!d.Selected);
    }

    // Accepted text is leading blanks, one optional sign, an optional hex prefix and at least one
    // digit, right up to the end. In the rejected rows the value column is a filler that the test
    // never compares.
    void parseInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "5001" << true << 5001;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("plus") << "+12" << true << 12;
        QTest::newRow("minus") << "-5" << true << -5;
        QTest::newRow("leading blanks") << "   80" << true << 80;
        QTest::newRow("blanks then sign") << "  -3" << true << -3;
        // 1F90 hex is 4096 + 3840 + 144 + 0 = 8080.
        QTest::newRow("dollar hex") << "$1F90" << true << 8080;
        QTest::newRow("x hex") << "x1f90" << true << 8080;
        QTest::newRow("X hex") << "XFF" << true << 255;
        QTest::newRow("0x hex") << "0x1F90" << true << 8080;
        QTest::newRow("0X hex") << "0Xff" << true << 255;
        // The sign comes before the prefix and applies to the hex value: 10 hex is 16, so the
        // result is -16.
        QTest::newRow("signed hex") << "-$10" << true << -16;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // The digits alone exceed the largest int, so the limit depends on the sign. The literal
        // is a long long for the same reason and is narrowed after the minus.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("hex max") << "$7FFFFFFF" << true << 2147483647;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blanks only") << "   " << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("dollar only") << "$" << false << 0;
        QTest::newRow("0x only") << "0x" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("trailing letter") << "12a" << false << 0;
        QTest::newRow("blank after sign") << "- 5" << false << 0;
        QTest::newRow("hex letter without prefix") << "1F" << false << 0;
        QTest::newRow("decimal point") << "1.5" << false << 0;
        QTest::newRow("tab is not a blank") << "\t5" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("too small") << "-2147483649" << false << 0;
        // This is 2147483648, one above the maximum. It must be refused, not wrapped round to the
        // smallest negative int.
        QTest::newRow("hex too large") << "$80000000" << false << 0;
        // The number does not fit in 64 bits either, so a wider type with one check at the end
        // would not catch it.
        QTest::newRow("many digits") << "99999999999999999999999" << false << 0;
        // QChar::isDigit() is true for these characters too, so this row holds the parser to the
        // digits 0 to 9.
        QTest::newRow("full-width digits") << QString::fromUtf8("１２") << false << 0;
    }
    void parseInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // The qualifier is needed: inside this slot the bare name finds the slot itself, not the
        // function under test.
        const std::optional<qint32> r = korvi::parseInteger(text);
        QCOMPARE(r.has_value(), ok);
        if (ok)
            QCOMPARE(*r, value);
        // The PORT field falls back to 5001 for anything that is not a number.
        QCOMPARE(parsePortText(text), ok ? value : 5001);
    }

    // The stamp is day, hour, minute, second and milliseconds, each padded with zeros: 05 14 03 09
    // 042. Month and year are not part of it.
    void timeStamp_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9, 42)) << "05140309042";
        QTest::newRow("midnight") << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0, 0)) << "31000000000";
        QTest::newRow("last ms") << QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59, 999)) << "01235959999";
    }
    void timeStamp()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, stamp);
        QCOMPARE(pictureTimeStamp(time), stamp);
    }

    // An underscore and the stamp go in before the last dot, or at the end when there is no dot.
    // The extension keeps its case.
    void copyName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("copy");
        QTest::newRow("blank in name") << "Plan A.jpg"
                                       << "Plan A_05140309042.jpg";
        QTest::newRow("two dots") << "plan.old.bmp"
                                  << "plan.old_05140309042.bmp";
        QTest::newRow("no extension") << "plan"
                                      << "plan_05140309042";
        QTest::newRow("upper-case extension") << "FLOOR.JPEG"
                                              << "FLOOR_05140309042.JPEG";
        // A dot at the very start still counts as the separator, so the part before it is empty
        // and the copy starts with the underscore.
        QTest::newRow("only an extension") << ".bmp"
                                           << "_05140309042.bmp";
        QTest::newRow("trailing dot") << "plan."
                                      << "plan_05140309042.";
    }
    void copyName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, copy);
        QCOMPARE(pictureCopyName(fileName, QStringLiteral("05140309042")), copy);
    }

    // The path is cut after its last slash. The folder keeps that slash, so folder and name joined
    // give the path again; without a slash the folder is empty.
    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << "/opt/korvi/plan.jpg"
                              << "/opt/korvi/"
                              << "plan.jpg";
        QTest::newRow("root") << "/plan.jpg"
                              << "/"
                              << "plan.jpg";
        QTest::newRow("no folder") << "plan.jpg"
                                   << ""
                                   << "plan.jpg";
        QTest::newRow("dotted folder") << "/a.b/plan"
                                       << "/a.b/"
                                       << "plan";
    }
    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(folderOfPath(path), folder);
        QCOMPARE(fileNameOfPath(path), name);
    }
};

QTEST_APPLESS_MAIN(TstEditorRules)
#include "tst_editorrules.moc"
