// Loading and writing layout files, and the LOAD INI FILE and Save commands.
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/picturebox.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "layout/layoutcommands.h"
#include "survey/planscale.h"
#include "survey/zones.h"

#include <QComboBox>
#include <QPushButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <optional>

void TfrmMain::LoadLayout(const QString &path)
{
    // Only a regular file is a layout; anything else (nothing, a folder, a device) loads nothing.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    CurFile = path;
    ClearLayout();

    korvi::IniDocument document(m_codePage);
    QString error;
    if (!document.load(path, &error)) {
        qWarning("korvi-signal-test: %s", qPrintable(error));
        m_layoutOnDisk = {};
        m_tagListsOnDisk = {};
    } else {
        m_layoutOnDisk = korvi::FileFingerprint::of(path, document.toBytes());
        const korvi::LayoutContent layout = korvi::readLayout(document);
        m_tagListsOnDisk = {layout.tags1, layout.tags2};
        m_pixelsPerMetre = layout.pixelsPerMetre;
        m_planScalePicture = layout.picture;

        // A picture that is missing or cannot be decoded leaves the map blank, but its name is
        // kept and written back by the next save: the plan may only be out of reach for now.
        // The devices and tag lists still load.
        if (!layout.picture.isEmpty()) {
            SetMapPictureName(layout.picture);
            const QString found = korvi::findLayoutPicture(layout.picture, m_folders.pictureFolder(), path);
            QString reason;
            if (found.isEmpty()) {
                const QString where = QDir::isAbsolutePath(layout.picture)
                                          ? tr("was not found.")
                                          : tr("was found neither in\n%1\nnor beside the layout.")
                                                .arg(QDir::toNativeSeparators(m_folders.pictureFolder()));
                m_dialogs->showError(this, tr("The floor plan \"%1\" that the layout\n%2\nasks for %3\n\n"
                                              "The map stays blank; the layout keeps the name.")
                                               .arg(layout.picture, QDir::toNativeSeparators(path), where));
            } else if (!imgMap->loadFromFile(found, &reason)) {
                m_dialogs->showError(this, tr("The floor plan\n%1\ncould not be loaded:\n%2\n\nThe map stays "
                                              "blank; the layout keeps the name.")
                                               .arg(QDir::toNativeSeparators(found), reason));
            }
        }

        for (const korvi::DeviceRecord &device : layout.devices)
            PlaceUnit(device.UnitNo, device);
        cmbTag01->addItems(layout.tags1);
        cmbTag02->addItems(layout.tags2);
    }
    ShowLoadedLayout();
}

void TfrmMain::showLayout(const korvi::LayoutSnapshot &layout)
{
    stopRun();
    CurFile.clear();
    ClearLayout();
    m_layoutOnDisk = {};
    m_tagListsOnDisk = {};
    SetMapPictureName(layout.pictureName);
    m_pixelsPerMetre = layout.pixelsPerMetre;
    m_planScalePicture = layout.pictureName;
    for (const korvi::DeviceRecord &device : layout.devices) {
        if (korvi::isValidSlot(device.UnitNo))
            PlaceUnit(device.UnitNo, device);
    }
    cmbTag01->addItems(layout.tags1);
    cmbTag02->addItems(layout.tags2);
    ShowLoadedLayout();
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(false); // EDIT saves into the layout's file, and there is none
}

void TfrmMain::ClearLayout()
{
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);

    // The map and the tables are rebuilt from nothing.
    imgMap->clearPicture();
    m_blankPlanSize = QSize();
    imgMap->setGeometry(QRect(QPoint(0, 0), EmptyMapSize()));
    SetMapPictureName(QString());
    m_pixelsPerMetre = 0;
    m_planScalePicture.clear();
    ClearDeviceTables();
    UnitCount = 0;
    SelectedUnit = 0;

    cmbTag01->clear();
    cmbTag01->setEditText(QString());
    cmbTag02->clear();
    cmbTag02->setEditText(QString());
}

void TfrmMain::ShowLoadedLayout()
{
    for (QComboBox *combo : {cmbTag01, cmbTag02}) {
        if (combo->count() > 0)
            combo->setCurrentIndex(combo->count() - 1);
        else
            combo->setEditText(QString());
    }

    if (UnitCount > 0 && KorviU[1]) {
        SelectedUnit = 1;
        TKorviUnit *first = KorviU[1];
        first->raise();
        lblUnitText->show();
        lblUnitText->setText(first->Device.DeviceName);
        lblUnitText->resize(CaptionWidth(first->Device.DeviceName), lblUnitText->height());
        PlaceUnitCaption(first);
        lblUnitText->raise();
    }
    ShowSelectedPosition();

    // The zoom this layout was last shown at (100 % for one never zoomed).
    RestoreZoom();

    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
    TakeLayoutSnapshot();
    emit layoutLoaded();
}

bool TfrmMain::WriteLayout(const QString &path, QString *error)
{
    // One read, all changes in memory, one atomic replace: a failure leaves the old file whole.
    korvi::IniDocument document(m_codePage);
    if (!document.load(path, error))
        return false;
    korvi::writeLayout(document, MapPictureName(), DeviceTable());
    WritePlanScale(document, m_layoutOnDisk.isOf(path));
    // A file without tag lists (a new one above all) gets the lists on screen: the reload would
    // otherwise empty them. A file's own lists are never replaced here.
    for (int k = 1; k <= 2; ++k) {
        const QStringList entries = tagEntries(k);
        if (!entries.isEmpty() && !document.hasSection(korvi::tagSectionName(k)))
            korvi::writeTagList(document, k, entries);
    }
    // Zones are kept in the layout file alone: a layout saved under another name takes the
    // section of the file it was loaded from along, byte for byte. A file's own zones are never
    // replaced here.
    if (!m_layoutOnDisk.isOf(path) && !CurFile.isEmpty() && m_layoutOnDisk.isOf(CurFile) &&
        !document.hasSection(korvi::kZonesSection)) {
        QFile loaded(CurFile);
        if (loaded.open(QIODevice::ReadOnly) && loaded.size() <= korvi::IniDocument::kMaxFileSize) {
            const QByteArray zones = korvi::zonesSectionBytes(loaded.readAll());
            if (!zones.isEmpty())
                document = korvi::IniDocument::fromBytes(korvi::withZonesSection(document.toBytes(), zones), m_codePage);
        }
    }
    if (!document.save(path, error))
        return false;
    m_layoutOnDisk = korvi::FileFingerprint::of(path, document.toBytes());
    m_tagListsOnDisk = {korvi::readTagList(document, 1), korvi::readTagList(document, 2)};
    return true;
}

void TfrmMain::WritePlanScale(korvi::IniDocument &document, bool sameFile) const
{
    using korvi::kLayoutSection;
    using korvi::kPixelsPerMetreKey;
    // The scale was measured on one plan: with another picture it would measure wrongly.
    const bool samePlan = MapPictureName() == m_planScalePicture;
    const double scale = samePlan ? m_pixelsPerMetre : 0;
    if (scale > 0) {
        // A value that reads as this scale already stays as it was written ("40.0" too).
        const auto onDisk =
            korvi::parsePixelsPerMetre(document.readString(kLayoutSection, kPixelsPerMetreKey));
        if (!onDisk || *onDisk != scale)
            document.writeString(kLayoutSection, kPixelsPerMetreKey, korvi::formatPixelsPerMetre(scale));
    } else if (!samePlan || !sameFile) {
        // Another plan, or another layout saved over: no scale of this layout belongs there. In
        // its own file an unreadable value the window did not take stays for a person to mend.
        document.deleteKey(kLayoutSection, kPixelsPerMetreKey);
    }
}

bool TfrmMain::setPlanScale(double pixelsPerMetre, QString *error)
{
    // The scale in use is the one a reload reads back.
    const double scale = korvi::parsePixelsPerMetre(korvi::formatPixelsPerMetre(pixelsPerMetre)).value_or(0);
    if (pixelsPerMetre != 0 && scale == 0) {
        *error = tr("%1 pixels per metre is no usable plan scale.").arg(pixelsPerMetre);
        return false;
    }
    if (CurFile.isEmpty()) {
        *error = tr("Save the layout first: the plan scale is kept in the layout file.");
        return false;
    }
    const bool written = editLayoutFile(
        [scale](korvi::IniDocument &document) {
            if (scale > 0)
                document.writeString(korvi::kLayoutSection, korvi::kPixelsPerMetreKey,
                                     korvi::formatPixelsPerMetre(scale));
            else
                document.deleteKey(korvi::kLayoutSection, korvi::kPixelsPerMetreKey);
        },
        error);
    if (!written)
        return false;
    m_pixelsPerMetre = scale;
    m_planScalePicture = MapPictureName();
    // Only the scale changed: a run going on keeps the rest of its snapshot.
    m_snapshot.pixelsPerMetre = m_pixelsPerMetre;
    emit layoutSnapshotChanged(m_snapshot);
    return true;
}

bool TfrmMain::editLayoutFile(const std::function<void(korvi::IniDocument &)> &edit, QString *error)
{
    if (CurFile.isEmpty()) {
        *error = tr("Save the layout first.");
        return false;
    }
    if (!QFileInfo(CurFile).isFile()) {
        *error = tr("%1\nis no longer on disk (a folder moved or removed?). Nothing was written: "
                    "save the layout again first.")
                     .arg(QDir::toNativeSeparators(CurFile));
        return false;
    }
    if (!m_layoutOnDisk.isOf(CurFile) || !m_layoutOnDisk.matchesDisk()) {
        *error = tr("%1\nhas been changed on disk since this window loaded or saved it, perhaps by another "
                    "window or program. Nothing was written: load the layout again first.")
                     .arg(QDir::toNativeSeparators(CurFile));
        return false;
    }
    korvi::IniDocument document(m_codePage);
    if (!document.load(CurFile, error))
        return false;
    edit(document);
    if (!document.save(CurFile, error))
        return false;
    m_layoutOnDisk = korvi::FileFingerprint::of(CurFile, document.toBytes());
    return true;
}

std::array<const korvi::DeviceRecord *, korvi::kSlotTableSize> TfrmMain::DeviceTable() const
{
    std::array<const korvi::DeviceRecord *, korvi::kSlotTableSize> table{};
    for (int slot = 1; slot <= korvi::kMaxSlot; ++slot)
        table[size_t(slot)] = KorviU[size_t(slot)] ? &KorviU[size_t(slot)]->Device : nullptr;
    return table;
}

void TfrmMain::OpenLayoutAtStart(const QString &path)
{
    CurFile = path;
    LoadLayout(path);
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(QFileInfo(path).isFile());
}

void TfrmMain::disableLayoutCommands()
{
    for (QWidget *w : {static_cast<QWidget *>(btn_New), static_cast<QWidget *>(btn_Edit),
                       static_cast<QWidget *>(btn_Load), static_cast<QWidget *>(btnStart),
                       static_cast<QWidget *>(btnAddTag01), static_cast<QWidget *>(btnAddTag02)})
        w->setEnabled(false);
}

void TfrmMain::btn_LoadClick()
{
    QString chosen;
    korvi::AppFolders::ensureFolder(m_folders.dataFolder());
    if (const auto answer =
            m_dialogs->openFile(this, m_folders.dataFolder(), QLatin1String(korvi::kProposedLayoutName),
                                QLatin1String(korvi::kLayoutFilter))) {
        chosen = korvi::trimControls(*answer);
        CurFile = chosen;
    }
    LoadLayout(chosen);
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(!chosen.isEmpty() && QFileInfo(chosen).isFile());
}

void TfrmMain::btn_SaveClick()
{
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);
    if (UnitCount > 0) {
        if (!ConfirmDeviceNames()) {
            // Back to editing: nothing is written.
            pnl01->setEnabled(true);
            pnl02->setEnabled(true);
            return;
        }
        // "Korvi.ini" is proposed in the program folder, or in the user's data folder when the
        // program is installed and its own folder is no place for the user's files.
        korvi::AppFolders::ensureFolder(m_folders.dataFolder());
        std::optional<QString> path;
        while (const auto answer = m_dialogs->saveFile(this, m_folders.dataFolder(),
                                                       QLatin1String(korvi::kProposedLayoutName),
                                                       QLatin1String(korvi::kLayoutFilter))) {
            const QString chosen = korvi::layoutSavePath(*answer);
            if (!CurFile.isEmpty() && m_layoutOnDisk.isOf(CurFile) && m_layoutOnDisk.isOf(chosen) &&
                !m_layoutOnDisk.matchesDisk()) {
                if (!ConfirmReplaceChanged(chosen)) {
                    // Back to editing: nothing is written.
                    pnl01->setEnabled(true);
                    pnl02->setEnabled(true);
                    return;
                }
                path = chosen;
                break;
            }
            if (ConfirmReplace(chosen)) {
                path = chosen;
                break;
            }
            // Not replaced: the save dialog comes again, as after any refused name.
        }
        if (path) {
            QString error;
            if (!WriteLayout(*path, &error)) {
                // Reloading now would quietly replace the edits with the old file: stay in edit
                // mode instead, so the layout can be saved elsewhere.
                m_dialogs->showError(this, tr("The layout could not be saved to\n%1\n\n%2")
                                               .arg(QDir::toNativeSeparators(*path), error));
                pnl01->setEnabled(true);
                pnl02->setEnabled(true);
                return;
            }
            LoadLayout(*path);
        }
    }
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
    EditMode = false;
    showViewMode();
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(!CurFile.isEmpty());
}

bool TfrmMain::ConfirmDeviceNames()
{
    const QList<korvi::UnholdableName> names = korvi::unholdableDeviceNames(m_codePage, DeviceTable());
    if (names.isEmpty())
        return true;
    QStringList lines;
    for (const korvi::UnholdableName &n : names) {
        QStringList characters;
        for (const char32_t c : n.characters.toUcs4())
            characters << QString::fromUcs4(&c, 1);
        lines << tr("  #%1 \"%2\": %3").arg(n.slot).arg(n.name, characters.join(u' '));
    }
    return m_dialogs->askQuestion(
        this,
        tr("The layout file's code page %1 cannot hold some characters of these device names:\n\n%2\n\n"
           "Saved anyway, each of these characters becomes \"?\" in the file.")
            .arg(m_codePage.name(), lines.join(u'\n')),
        tr("Save anyway"), tr("Back to editing"));
}

bool TfrmMain::ConfirmReplace(const QString &path)
{
    const QFileInfo chosen(path);
    if (!chosen.exists())
        return true;
    // Saving over the layout on screen, as this window read or wrote it, asks nothing, however
    // its path is spelled. A file that only appeared under its name since (it was missing when
    // chosen) or could not be read is another's.
    if (!CurFile.isEmpty() && m_layoutOnDisk.isOf(CurFile) && m_layoutOnDisk.isOf(path))
        return true;
    return m_dialogs->askQuestion(this,
                                  tr("%1\nalready exists and is not the layout being edited.\n\n"
                                     "Replace it with this layout?")
                                      .arg(QDir::toNativeSeparators(path)),
                                  tr("Replace"), tr("Don't replace"));
}

bool TfrmMain::ConfirmReplaceChanged(const QString &path)
{
    const QDateTime changed = m_layoutOnDisk.modifiedOnDisk();
    const QString when =
        changed.isValid()
            ? tr(" (last changed %1)").arg(changed.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"))
            : QString();
    return m_dialogs->askQuestion(this,
                                  tr("%1\nhas been changed on disk%2 since this window loaded or saved "
                                     "it, perhaps by another window or program.\n\n"
                                     "Replacing it loses those changes. Back to editing writes nothing; "
                                     "the layout can then be saved under another name.")
                                      .arg(QDir::toNativeSeparators(path), when),
                                  tr("Replace anyway"), tr("Back to editing"));
}
