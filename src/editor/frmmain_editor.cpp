// Edit mode, device commands, marker mouse handling, the parameter dialog and the map picture.
#include "app/frmmain.h"

#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "app/picturebox.h"
#include "editor/editorrules.h"
#include "editor/frmparameter.h"
#include "layout/layoutcommands.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Pixels the pointer must move beyond the marker's centre before a drag step is taken.
constexpr int kDragThreshold = 10;
// Smallest Left and Top a dragged marker is given.
constexpr int kDragMinimum = 20;

// The marker that sent a mouse event: the sender must be a marker whose slot holds it.
TKorviUnit *senderMarker(const TfrmMain &w, QObject *sender)
{
    auto *m = qobject_cast<TKorviUnit *>(sender);
    if (!m || !korvi::isValidSlot(m->Tag))
        return nullptr;
    return w.unit(m->Tag) == m ? m : nullptr;
}

// The marker of the selected device, or nullptr when there is none.
TKorviUnit *selectedMarker(const TfrmMain &w)
{
    if (w.unitCount() <= 0)
        return nullptr;
    return w.unit(w.selectedUnit());
}

} // namespace

// --- Edit mode and device commands ---

void TfrmMain::ShowSelectedPosition()
{
    // The stored position: the same as the marker's unless it lies where no marker can stand.
    const TKorviUnit *m = selectedMarker(*this);
    edtX->setText(m ? QString::number(m->Device.SavedLeft) : QString());
    edtY->setText(m ? QString::number(m->Device.SavedTop) : QString());
}

void TfrmMain::btn_NewClick()
{
    pnl01->setEnabled(false);
    imgMap->clearPicture();
    imgMap->move(0, 0);
    imgMap->resize(EmptyMapSize());
    SetMapPictureName(QString());
    ClearDeviceTables();
    CurFile.clear();
    RestoreZoom(); // a new layout starts at 100 %
    lblUnitText->hide(); // it named a device that is gone
    UnitCount = 0;
    SelectedUnit = 0;
    EditMode = true;
    CurFile.clear();
    m_pixelsPerMetre = 0;
    m_planScalePicture.clear();
    ShowSelectedPosition();
    showEditMode();
    pnl01->setEnabled(true);
    TakeLayoutSnapshot();
}

void TfrmMain::btn_EditClick()
{
    if (UnitCount <= 0)
        return;
    EditMode = true;
    showEditMode();
}

void TfrmMain::btn_ADDClick()
{
    int slot = 0;
    for (int s = 1; s <= korvi::kMaxSlot; ++s) {
        if (!KorviU[s]) {
            slot = s;
            break;
        }
    }
    if (slot == 0)
        return; // the table is full
    TKorviUnit *m = CreateUnit(slot, korvi::newDeviceRecord(slot));
    if (!m)
        return;
    edtX->setText(QString::number(UnitPos(m).x()));
    edtY->setText(QString::number(UnitPos(m).y()));
    ++UnitCount;
    SelectedUnit = slot;
    lblUnitText->show();
    lblUnitText->setText(m->Device.DeviceName);
    lblUnitText->resize(CaptionWidth(m->Device.DeviceName), lblUnitText->height());
    PlaceUnitCaption(m);
    lblUnitText->raise();
}

void TfrmMain::btn_DeleteClick()
{
    TKorviUnit *m = selectedMarker(*this);
    if (!m)
        return;
    // The device's status panel, if a run left one, is not touched.
    KorviU[SelectedUnit] = nullptr;
    delete m;
    SelectedUnit = 0;
    --UnitCount;
    lblUnitText->hide();
    ShowSelectedPosition();
}

void TfrmMain::btn_CancelClick()
{
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
    EditMode = false;
    showViewMode();
    if (!CurFile.isEmpty()) {
        LoadLayout(CurFile);
    } else {
        // A layout begun with NEW and never saved: its devices go, the picture stays.
        ClearDeviceTables();
        lblUnitText->hide();
        UnitCount = 0;
        SelectedUnit = 0;
        ShowSelectedPosition();
        TakeLayoutSnapshot();
    }
    btnStart->setEnabled(UnitCount > 0);
    btn_Edit->setEnabled(!CurFile.isEmpty());
}

namespace {

// Enter in the X or Y field: a whole number, not negative, moves the selected marker along that
// axis and commits the position; anything else puts the marker's coordinate back in the field.
void applyPositionField(TfrmMain &w, QLineEdit *field, bool horizontal)
{
    TKorviUnit *m = selectedMarker(w);
    if (!m)
        return;
    const std::optional<qint32> value = korvi::parseInteger(field->text());
    const QPoint pos = w.UnitPos(m);
    if (!value || *value < 0) {
        field->setText(QString::number(horizontal ? pos.x() : pos.y()));
        return;
    }
    field->setText(QString::number(*value));
    // The number is stored as typed; the marker stands as far towards it as it can.
    if (horizontal) {
        w.StandUnit(m, *value, pos.y());
        m->Device.SavedLeft = *value;
    } else {
        w.StandUnit(m, pos.x(), *value);
        m->Device.SavedTop = *value;
    }
    w.PlaceUnitCaption(m);
    w.lblUnitText->raise();
}

} // namespace

void TfrmMain::edtXKeyPress(QChar key)
{
    if (key == QChar(13))
        applyPositionField(*this, edtX, true);
}

void TfrmMain::edtYKeyPress(QChar key)
{
    if (key == QChar(13))
        applyPositionField(*this, edtY, false);
}

void TfrmMain::imgMapDblClick() {}

bool TfrmMain::addReaderForEdit(QPoint markerTopLeft, QString *error)
{
    if (Running) {
        *error = tr("Stop the run before adding a reader to the layout");
        return false;
    }
    if (!EditMode) {
        if (CurFile.isEmpty() || UnitCount <= 0) {
            *error = tr("Load or save the layout before adding a reader to it");
            return false;
        }
        btn_EditClick();
    }
    const int before = UnitCount;
    btn_ADDClick();
    if (UnitCount == before) {
        *error = tr("The layout has no free slot for another reader");
        return false;
    }
    // As if the position were typed into X and Y.
    edtX->setText(QString::number(std::max(0, markerTopLeft.x())));
    applyPositionField(*this, edtX, true);
    edtY->setText(QString::number(std::max(0, markerTopLeft.y())));
    applyPositionField(*this, edtY, false);
    return true;
}

// --- Marker selection and dragging ---

void TfrmMain::UnitMouseDown(QObject *Sender, Qt::MouseButton, int, int)
{
    lblUnitText->hide();
    lblUnitText->lower();
    TKorviUnit *m = senderMarker(*this, Sender);
    if (!m)
        return;
    lblUnitText->show();
    lblUnitText->setText(m->Device.DeviceName);
    lblUnitText->resize(CaptionWidth(m->Device.DeviceName), lblUnitText->height());
    PlaceUnitCaption(m);
    lblUnitText->raise();
    m->Device.Selected = false;
    if (DialogOpen || !EditMode)
        return;
    // Any button arms the marker; only a left-button drag moves it.
    m->Device.Selected = true;
    SelectedUnit = m->Tag;
    const QPoint pos = UnitPos(m);
    edtX->setText(QString::number(pos.x()));
    edtY->setText(QString::number(pos.y()));
    DragLeft = pos.x();
    DragTop = pos.y();
    GrabX = m->width() / 2;
    GrabY = m->height() / 2;
}

void TfrmMain::UnitMouseMove(QObject *Sender, Qt::MouseButtons Shift, int X, int Y)
{
    if (DialogOpen || !EditMode)
        return;
    TKorviUnit *m = senderMarker(*this, Sender);
    if (!m)
        return;
    if (!(Shift & Qt::LeftButton)) {
        ClearAllSelections();
        return;
    }
    if (!m->Device.Selected)
        return;
    // Each step puts the marker's centre under the pointer. DragLeft and DragTop keep the
    // running sum; only what the marker is given is held at 20 or more.
    // The sums are made in 64 bits and kept within 32, so they cannot wrap around.
    // X and Y are screen pixels; the positions are floor-plan pixels, so a step is divided by
    // the zoom (at 100 % it is the pointer's own step).
    const double zoom = mapZoom();
    auto planStep = [zoom](qint64 screenStep) {
        return zoom == 1.0 ? screenStep : qint64(std::llround(double(screenStep) / zoom));
    };
    if (std::abs(qint64(GrabX) - X) > kDragThreshold) {
        DragLeft = korvi::placeablePosition(qint64(DragLeft) + planStep(qint64(X) - GrabX), 0);
        GrabX = m->width() / 2;
        MoveLeft = std::max(DragLeft, kDragMinimum);
        StandUnit(m, MoveLeft, UnitPos(m).y());
    }
    if (std::abs(qint64(GrabY) - Y) > kDragThreshold) {
        DragTop = korvi::placeablePosition(qint64(DragTop) + planStep(qint64(Y) - GrabY), 0);
        GrabY = m->height() / 2;
        MoveTop = std::max(DragTop, kDragMinimum);
        StandUnit(m, UnitPos(m).x(), MoveTop);
    }
    PlaceUnitCaption(m);
    edtX->setText(QString::number(UnitPos(m).x()));
    edtY->setText(QString::number(UnitPos(m).y()));
    m->Device.Selected = true;
    SelectedUnit = m->Tag;
}

void TfrmMain::UnitMouseUp(QObject *Sender, Qt::MouseButton, int, int)
{
    if (TKorviUnit *m = senderMarker(*this, Sender)) {
        DragLeft = 0;
        DragTop = 0;
        GrabY = 0;
        GrabX = 0;
        m->Device.Selected = false;
        lblUnitText->show();
        lblUnitText->setText(m->Device.DeviceName);
        PlaceUnitCaption(m);
        lblUnitText->raise();
        if (!EditMode)
            return;
        const QPoint pos = UnitPos(m);
        edtX->setText(QString::number(pos.x()));
        edtY->setText(QString::number(pos.y()));
        m->Device.SavedLeft = pos.x();
        m->Device.SavedTop = pos.y();
        SelectedUnit = m->Tag;
    }
    ClearAllSelections();
}

// --- Device parameter dialog ---

void TfrmMain::UnitDblClick(QObject *Sender)
{
    if (!EditMode)
        return;
    DialogOpen = true;
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);
    ClearAllSelections();

    // The press of the same double-click has selected the marker double-clicked.
    QPointer<TKorviUnit> m = selectedMarker(*this);
    if (qobject_cast<TKorviUnit *>(Sender) && m) {
        const korvi::DeviceRecord &d = m->Device;
        auto *dialog = new TfrmParameter(this);
        frmParameter = dialog;
        dialog->edtName->setText(d.DeviceName);
        if (d.DeviceType == korvi::kTypeQL)
            dialog->rbtnType01->setChecked(true);
        else
            dialog->rbtnType02->setChecked(true);
        dialog->cmbComPort->setCurrentIndex(0);
        dialog->edtIP->setText(korvi::kDialogDefaultAddress.toString());
        dialog->edtPort->setText(QString::number(korvi::kDefaultPort));
        if (d.Manner == korvi::kMannerCom) {
            // A port outside COM1..COM32 leaves no item chosen.
            const int item =
                d.ComPortNo >= 1 && d.ComPortNo <= dialog->cmbComPort->count() ? d.ComPortNo - 1 : -1;
            dialog->cmbComPort->setCurrentIndex(item);
            dialog->rbtnManner01->setChecked(true);
        } else if (d.Manner == korvi::kMannerTcp) {
            dialog->rbtnManner02->setChecked(true);
            dialog->edtIP->setText(d.IPAddress);
            dialog->edtPort->setText(QString::number(d.PortNo));
        }
        dialog->exec();
        frmParameter = nullptr;
        delete dialog;
        if (m) {
            SetUnitPicture(m);
            lblUnitText->show();
            lblUnitText->setText(m->Device.DeviceName);
            PlaceUnitCaption(m);
            lblUnitText->raise();
        }
    }

    DialogOpen = false;
    ClearAllSelections();
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

void TfrmMain::ApplyUnitParameter()
{
    TKorviUnit *m = selectedMarker(*this);
    if (m && frmParameter) {
        const TfrmParameter &p = *frmParameter;
        korvi::DeviceRecord &d = m->Device;
        d.DeviceName = p.edtName->text();
        d.DeviceType = p.rbtnType01->isChecked() ? korvi::kTypeQL : korvi::kTypeRM800;
        d.Manner = p.rbtnManner01->isChecked() ? korvi::kMannerCom : korvi::kMannerTcp;
        // With no item chosen (a stored port outside the list) the stored port stays.
        if (p.cmbComPort->currentIndex() >= 0)
            d.ComPortNo = p.cmbComPort->currentIndex() + 1;
        d.IPAddress = p.edtIP->text();
        d.PortNo = korvi::parsePortText(p.edtPort->text());
    }
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

// --- Map picture ---

void TfrmMain::btn_LOADPICClick()
{
    // Pictures are kept in the program folder, or in maps/ of the user's data folder when the
    // program is installed. A failure to create that folder shows up as a failed copy below.
    const QString folder = m_folders.pictureFolder();
    korvi::AppFolders::ensureFolder(folder);
    const std::optional<QString> chosen =
        m_dialogs->openPicture(this, folder, QString::fromLatin1(korvi::kPictureFilter));
    if (!chosen)
        return; // the picture on show and its name stay
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);

    // Every failure leaves the plan on show as it was and says which file could not be used.
    auto fail = [this](const QString &file, const QString &reason) {
        m_dialogs->showError(this, tr("The floor plan could not be loaded from\n%1\n\n%2\n\n"
                                      "The map keeps the plan it shows.")
                                       .arg(QDir::toNativeSeparators(file), reason));
        pnl01->setEnabled(true);
        pnl02->setEnabled(true);
    };

    const QString f = QDir::fromNativeSeparators(*chosen);
    QString error;
    QImage picture = PictureBox::readFile(f, &error);
    if (picture.isNull())
        return fail(f, error);
    QString name = korvi::fileNameOfPath(f);

    // A picture from another folder is brought into the picture folder under a time-stamped
    // name. The folder texts are compared exactly: a different spelling of the same folder
    // counts as another folder. A name the layout's code page cannot hold would come back from
    // the layout file as another name, so such a picture gets a copy too, with '_' for those
    // characters.
    if (korvi::folderOfPath(f) != folder || !m_codePage.unholdableCharacters(name).isEmpty()) {
        const QString stamp = korvi::pictureTimeStamp(clock().localTime());
        const QString copyName = m_codePage.withHoldableCharacters(korvi::pictureCopyName(name, stamp), u'_');
        const QString copy = folder + copyName;
        QFile::remove(copy);
        // The copy is the picture as decoded and encoded again, in the format of its extension;
        // the map shows it as read back from the copy.
        if (!PictureBox::writeFile(picture, copy, &error))
            return fail(copy, error);
        picture = PictureBox::readFile(copy, &error);
        if (picture.isNull()) {
            QFile::remove(copy);
            return fail(copy, error);
        }
        name = copyName;
    }
    imgMap->setPicture(picture);
    SetMapPictureName(name);
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

void TfrmMain::btnClearClick()
{
    imgMap->clearPicture();
    SetMapPictureName(QString());
}
