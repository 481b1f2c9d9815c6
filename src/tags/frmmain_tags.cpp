// The two tag ID lists: adding, picking and removing entries, and keeping them in the layout file.
#include "app/frmmain.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "layout/layoutcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

namespace {

// Trims the combo box's text, writing it back only when it changed.
QString trimComboText(QComboBox *combo)
{
    const QString trimmed = korvi::trimControls(combo->currentText());
    if (trimmed != combo->currentText())
        combo->setEditText(trimmed);
    return trimmed;
}

// The first entry equal to the whole text, letter case ignored; -1 when none.
int findEntry(const QComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Selects the entry equal to the text, appending the text first when the list lacks it.
// Returns true when it was appended.
bool selectOrAppend(QComboBox *combo, const QString &text)
{
    int i = findEntry(combo, text);
    const bool appended = i < 0;
    if (appended) {
        combo->addItem(text);
        i = findEntry(combo, text);
    }
    combo->setCurrentIndex(i);
    return appended;
}

// SaveTagList disables the run panel while it writes, which takes the focus away from the list
// being typed in. The control that had the focus gets it back once the panel is enabled again,
// so the next key still reaches that list.
class FocusKeeper
{
public:
    FocusKeeper() : m_focus(QApplication::focusWidget()) {}
    void restore() const
    {
        if (m_focus && m_focus->isEnabled() && m_focus->isVisible() && !m_focus->hasFocus())
            m_focus->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> m_focus;
};

QStringList entries(const QComboBox *combo)
{
    QStringList list;
    list.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    return list;
}

} // namespace

QComboBox *TfrmMain::tagCombo(int listNumber) const
{
    return listNumber == 1 ? cmbTag01 : cmbTag02;
}

QStringList TfrmMain::tagEntries(int listNumber) const
{
    return entries(tagCombo(listNumber));
}

bool TfrmMain::SaveTagList(int listNumber, QComboBox *combo)
{
    pnlRun->setEnabled(false);
    // Without an existing layout file the change stays in memory.
    if (CurFile.isEmpty() || !QFileInfo(CurFile).isFile())
        return true;
    // This write keeps what another writer put into the file since this window read it, so it
    // does not make their change this window's own: Save is still to notice it.
    const bool unchangedOnDisk = m_layoutOnDisk.isOf(CurFile) && m_layoutOnDisk.matchesDisk();
    korvi::IniDocument document(m_codePage);
    QString error;
    bool ok = document.load(CurFile, &error);
    QStringList &listOnDisk = m_tagListsOnDisk[size_t(listNumber - 1)];
    if (ok && !unchangedOnDisk && m_layoutOnDisk.isOf(CurFile)) {
        // Someone else wrote the file since: if they changed this very list, writing it would
        // undo their change without a word.
        const QStringList fileList = korvi::readTagList(document, listNumber);
        if (fileList != listOnDisk && !ConfirmReplaceTagList(listNumber)) {
            // Keep the file's list: the window shows it, the typed text stays, nothing is written.
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(fileList);
            combo->setEditText(text);
            listOnDisk = fileList;
            return true;
        }
    }
    if (ok) {
        korvi::writeTagList(document, listNumber, entries(combo));
        ok = document.save(CurFile, &error);
    }
    if (ok) {
        listOnDisk = korvi::readTagList(document, listNumber);
        if (unchangedOnDisk)
            m_layoutOnDisk = korvi::FileFingerprint::of(CurFile, document.toBytes());
    }
    if (!ok) {
        m_dialogs->showError(
            this,
            tr("The tag list could not be saved to\n%1\n\n%2").arg(QDir::toNativeSeparators(CurFile), error));
    }
    return ok;
}

void TfrmMain::btnAddTag01Click()
{
    const FocusKeeper focus;
    selectOrAppend(cmbTag01, trimComboText(cmbTag01));
    SaveTagList(1, cmbTag01);
    pnlRun->setEnabled(true);
    focus.restore();
}

void TfrmMain::btnAddTag02Click()
{
    const FocusKeeper focus;
    selectOrAppend(cmbTag02, trimComboText(cmbTag02));
    SaveTagList(2, cmbTag02);
    pnlRun->setEnabled(true);
    focus.restore();
}

// Enter adds or picks the text; a full stop removes the entry equal to the text. The two lists
// consume Enter in opposite cases, as they always have.
static bool tagKeyPress(TfrmMain *w, int listNumber, QComboBox *combo, QChar key)
{
    const FocusKeeper focus;
    const QString text = trimComboText(combo);
    const int i = findEntry(combo, text);
    bool consumed = false;
    if (key.unicode() == 13) {
        const bool appended = selectOrAppend(combo, text);
        w->SaveTagList(listNumber, combo);
        consumed = listNumber == 1 ? appended : !appended;
    } else if (key == u'.' && i >= 0) {
        combo->removeItem(i);
        combo->setEditText(text); // removing the entry must not change the text
        w->SaveTagList(listNumber, combo);
        consumed = true;
    }
    w->pnlRun->setEnabled(true);
    focus.restore();
    return consumed;
}

// Delete with the whole text selected (or an empty text) removes the entry equal to the text.
static bool tagKeyDown(TfrmMain *w, int listNumber, QComboBox *combo, int key)
{
    const FocusKeeper focus;
    bool consumed = false;
    if (key == Qt::Key_Delete) {
        const QString text = trimComboText(combo);
        const qsizetype selected = combo->lineEdit() ? combo->lineEdit()->selectedText().size() : 0;
        const int i = selected == text.size() ? findEntry(combo, text) : -1;
        if (i >= 0) {
            combo->removeItem(i);
            if (combo->count() > 0) {
                combo->setCurrentIndex(0);
                combo->setEditText(combo->itemText(0));
            } else {
                combo->setEditText(QString());
            }
            w->SaveTagList(listNumber, combo);
            consumed = true;
        }
    }
    w->pnlRun->setEnabled(true);
    focus.restore();
    return consumed;
}

bool TfrmMain::cmbTag01KeyPress(QChar key)
{
    return tagKeyPress(this, 1, cmbTag01, key);
}
bool TfrmMain::cmbTag02KeyPress(QChar key)
{
    return tagKeyPress(this, 2, cmbTag02, key);
}
bool TfrmMain::cmbTag01KeyDown(int key)
{
    return tagKeyDown(this, 1, cmbTag01, key);
}
bool TfrmMain::cmbTag02KeyDown(int key)
{
    return tagKeyDown(this, 2, cmbTag02, key);
}

// Releasing a key in list 1 needs nothing more: the Delete key has already selected entry 0.
void TfrmMain::cmbTag01KeyUp(int) {}

void TfrmMain::setRunTagText(int listNumber, const QString &text)
{
    QComboBox *combo = tagCombo(listNumber);
    if (combo && combo->currentText() != text)
        combo->setEditText(text);
}

bool TfrmMain::ConfirmReplaceTagList(int listNumber)
{
    return m_dialogs->askQuestion(
        this,
        tr("The tag list TAG %1 in\n%2\nhas been changed by another window or program since this "
           "window loaded or saved it.\n\nReplace it with the list shown here, or keep the file's "
           "list (the window then shows it)?")
            .arg(listNumber)
            .arg(QDir::toNativeSeparators(CurFile)),
        tr("Replace"), tr("Keep the file's list"));
}
