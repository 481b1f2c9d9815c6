// Loading and writing layout files, and the LOAD INI FILE and Save commands.
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/picturebox.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "layout/layoutcommands.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

void TfrmMain::LoadLayout(const QString &path)
{
    // Only a regular file is a layout; anything else (nothing, a folder, a device) loads nothing.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);
    CurFile = path;

    // The map and the tables are rebuilt from nothing.
    imgMap->clearPicture();
    imgMap->setGeometry(QRect(QPoint(0, 0), EmptyMapSize()));
    SetMapPictureName(QString());
    ClearDeviceTables();
    UnitCount = 0;
    SelectedUnit = 0;

    cmbTag01->clear();
    cmbTag01->setEditText(QString());
    cmbTag02->clear();
    cmbTag02->setEditText(QString());

    korvi::IniDocument document(m_codePage);
    QString error;
    if (!document.load(path, &error)) {
        qWarning("korvi-signal-test: %s", qPrintable(error));
    } else {
        const korvi::LayoutContent layout = korvi::readLayout(document);

        // A picture that is missing or cannot be decoded leaves the map blank; the devices and
        // tag lists still load.
        if (!layout.picture.isEmpty()) {
            const QString picturePath = korvi::resolvePicturePath(AppDir, layout.picture);
            if (QFileInfo(picturePath).isFile() && imgMap->loadFromFile(picturePath))
                SetMapPictureName(layout.picture);
            else
                imgMap->clearPicture();
        }

        for (const korvi::DeviceRecord &device : layout.devices) {
            if (TKorviUnit *m = CreateUnit(device.UnitNo, device)) {
                m->raise();
                ++UnitCount;
            }
        }
        cmbTag01->addItems(layout.tags1);
        cmbTag02->addItems(layout.tags2);
    }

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

    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

bool TfrmMain::WriteLayout(const QString &path, QString *error)
{
    // One read, all changes in memory, one atomic replace: a failure leaves the old file whole.
    korvi::IniDocument document(m_codePage);
    if (!document.load(path, error))
        return false;
    std::array<const korvi::DeviceRecord *, korvi::kSlotTableSize> table{};
    for (int slot = 1; slot <= korvi::kMaxSlot; ++slot)
        table[slot] = KorviU[slot] ? &KorviU[slot]->Device : nullptr;
    korvi::writeLayout(document, MapPictureName(), table);
    return document.save(path, error);
}

void TfrmMain::OpenLayoutAtStart(const QString &path)
{
    CurFile = path;
    LoadLayout(path);
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(QFileInfo(path).isFile());
}

void TfrmMain::btn_LoadClick()
{
    QString chosen;
    if (const auto answer = m_dialogs->openFile(this, AppDir, QLatin1String(korvi::kProposedLayoutName),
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
        if (const auto answer = m_dialogs->saveFile(this, AppDir, QLatin1String(korvi::kProposedLayoutName),
                                                    QLatin1String(korvi::kLayoutFilter))) {
            const QString path = korvi::layoutSavePath(*answer);
            QString error;
            if (!WriteLayout(path, &error)) {
                // Reloading now would quietly replace the edits with the old file: stay in edit
                // mode instead, so the layout can be saved elsewhere.
                m_dialogs->showError(this, tr("The layout could not be saved to\n%1\n\n%2")
                                               .arg(QDir::toNativeSeparators(path), error));
                pnl01->setEnabled(true);
                pnl02->setEnabled(true);
                return;
            }
            LoadLayout(path);
        }
    }
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
    EditMode = false;
    showViewMode();
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(!CurFile.isEmpty());
}
