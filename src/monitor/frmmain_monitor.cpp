// Monitoring: reader links, the polling loop and the display of readings.
#include "app/frmmain.h"
#include "monitor/runlinks.h"

void TfrmMain::btnStartClick() {}
void TfrmMain::OpenLinks() {}
void TfrmMain::CloseLinks() {}
void TfrmMain::SendCommand(int, int, const QByteArray &) {}
bool TfrmMain::PollDevice()
{
    return false;
}
bool TfrmMain::DecodeReport(int, qint32, const quint8 *, int)
{
    return true;
}
