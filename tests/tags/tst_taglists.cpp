// The tag lists driven with the keyboard and mouse: what a key does to the list, to the text in
// the box and to the layout file.
#include "support/userinput.h"

#include "app/frmmain.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace ui = userinput;

namespace {

const QByteArray kLayout = "[KORVI]\r\n"
                           "[KORVI001]\r\nName=Hall\r\nCommunication=127.0.0.1:5001\r\nTop=60\r\nLeft=60\r\n"
                           "[TAG01]\r\n01=A1\r\n02=A2\r\n"
                           "[TAG02]\r\n01=B1\r\n02=B2\r\n";

QStringList items(const QComboBox *c)
{
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

// The entries of a tag section as the file holds them, keys "01", "02", ... in order.
QStringList fileEntries(const QString &path, int listNumber)
{
    korvi::IniDocument doc;
    if (!doc.load(path))
        return {QStringLiteral("<unreadable>")};
    QStringList list;
    const QString section = korvi::tagSectionName(listNumber);
    for (int e = 1; doc.hasKey(section, korvi::tagKeyName(e)); ++e)
        list << doc.readString(section, korvi::tagKeyName(e));
    return list;
}

struct Window
{
    QTemporaryDir dir;
    QString ini;
    TfrmMain w{nullptr, dir.path()};

    explicit Window(const QByteArray &layout = kLayout)
    {
        ini = dir.filePath(QStringLiteral("site.ini"));
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(layout);
        f.close();
        // Opened as the command line opens a layout.
        w.OpenLayoutAtStart(ini);
        w.placeOnScreen(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080));
    }
    QComboBox *list(int k) const { return k == 1 ? w.cmbTag01 : w.cmbTag02; }
};

} // namespace

class TstTagLists : public QObject
{
    Q_OBJECT
private slots:
    // Both lists start from the file: entries X1, X2 (A for list 1, B for list 2), text X2.
    // `typed` replaces the text first (null: the loaded text stays); then `keys` are pressed.
    void keys_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("entries"); // in the list and in the file
        QTest::addColumn<QString>("text");

        const int selectAll = int(Qt::ControlModifier) | int(Qt::Key_A);
        const int selectLast = int(Qt::ShiftModifier) | int(Qt::Key_Left);
        for (int k : {1, 2}) {
            const QString x = k == 1 ? QStringLiteral("A") : QStringLiteral("B");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("list %d: %s", k, name) << k;
            };
            row("Enter, new text with blanks")
                << " N7 " << QList<int>{Qt::Key_Return} << QStringList{x + "1", x + "2", "N7"} << "N7";
            row("Enter, known text in other case") << x.toLower() + "1" << QList<int>{Qt::Key_Return}
                                                   << QStringList{x + "1", x + "2"} << x + "1";
            row("full stop, text found") << x.toLower() + "1" << QList<int>{Qt::Key_Period}
                                         << QStringList{x + "2"} << x.toLower() + "1";
            row("full stop, text not found")
                << "XY" << QList<int>{Qt::Key_Period} << QStringList{x + "1", x + "2"} << "XY.";
            row("Delete, all selected")
                << QString() << QList<int>{selectAll, Qt::Key_Delete} << QStringList{x + "1"} << x + "1";
            row("Delete, all selected, last entry")
                << QString() << QList<int>{selectAll, Qt::Key_Delete, selectAll, Qt::Key_Delete}
                << QStringList{} << "";
            row("Delete, part selected") << QString() << QList<int>{Qt::Key_End, selectLast, Qt::Key_Delete}
                                         << QStringList{x + "1", x + "2"} << x;
        }
    }
    void keys()
    {
        QFETCH(int, list);
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, entries);
        QFETCH(QString, text);
        Window t;
        QVERIFY(ui::activate(&t.w));
        QComboBox *combo = t.list(list);
        QCOMPARE(combo->currentText(), QStringLiteral("%1").arg(list == 1 ? "A2" : "B2"));
        const QStringList otherBefore = fileEntries(t.ini, 3 - list);

        ui::click(combo);
        if (!typed.isNull())
            ui::replaceText(combo, typed);
        for (int k : keys)
            ui::key(combo, Qt::Key(k & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask));

        QCOMPARE(items(combo), entries);
        QCOMPARE(combo->currentText(), text);
        QCOMPARE(fileEntries(t.ini, list), entries);
        QCOMPARE(fileEntries(t.ini, 3 - list), otherBefore);
        // The list keeps the focus, so the user can go on typing in it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(combo));
        QVERIFY(t.w.pnlRun->isEnabled());
    }

    // What is typed is what a run measures: leaving the box does not replace the text with an
    // entry that differs from it only in letter case.
    void textKeepsItsCaseWhenFocusLeaves()
    {
        Window t(QByteArray(kLayout).replace("02=A2", "02=2010072910309ABC"));
        QVERIFY(ui::activate(&t.w));
        QCOMPARE(items(t.w.cmbTag01), QStringList({"A1", "2010072910309ABC"}));

        ui::replaceText(t.w.cmbTag01, QStringLiteral("2010072910309abc"));
        ui::click(t.w.cmbTag02);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w.cmbTag02));
        QCOMPARE(t.w.cmbTag01->currentText(), QStringLiteral("2010072910309abc"));
        QCOMPARE(items(t.w.cmbTag01), QStringList({"A1", "2010072910309ABC"}));
    }

    // "+" with the mouse and Enter on the focused "+" both add the text of their list.
    void plusButtons()
    {
        Window t;
        QVERIFY(ui::activate(&t.w));
        ui::replaceText(t.w.cmbTag02, QStringLiteral(" b1 "));
        ui::click(t.w.btnAddTag02);
        QCOMPARE(items(t.w.cmbTag02), QStringList({"B1", "B2"}));
        QCOMPARE(t.w.cmbTag02->currentText(), QStringLiteral("B1"));

        ui::replaceText(t.w.cmbTag01, QStringLiteral("C3"));
        ui::key(t.w.cmbTag01, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.w.btnAddTag01));
        ui::key(t.w.cmbTag01, Qt::Key_Return);
        QCOMPARE(items(t.w.cmbTag01), QStringList({"A1", "A2", "C3"}));
        QCOMPARE(fileEntries(t.ini, 1), QStringList({"A1", "A2", "C3"}));
        QCOMPARE(fileEntries(t.ini, 2), QStringList({"B1", "B2"}));
    }
};

QTEST_MAIN(TstTagLists)
#include "tst_taglists.moc"
