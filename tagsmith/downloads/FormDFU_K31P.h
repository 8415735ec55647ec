// Firmware update of printers that update themselves over the printer port: switches the
// printer into its update mode, asks its packet length and sends the file packet by packet.
// Each tick of the form timer hands one packet to a worker, which writes it, waits and reads
// the answer; the answer comes back as a queued call that sets the timer for the next packet.
// The window lives for the rest of the run and is shown again on later clicks.
#pragma once

#include <memory>

#include "FirmwareUpdate.h"
#include "UpdateDialogBase.h"

class QLabel;

class TfrmDFU_K31P : public UpdateDialogBase {
    Q_OBJECT

public:
    explicit TfrmDFU_K31P(QWidget* parent = nullptr);

    QLabel* lblSelectFile = nullptr;

    void InitLanguage() override;
    void btnSelectFileClick() override;
    void btnDownloadClick() override;
    void timSendTimer() override;

    // Packets whose answer has come back accepted, or that are on their way.
    int PacketsSent() const { return packetsShown_; }

protected:
    QString DownloadText(bool sending) const override;

private:
    void UpdateModeAnswered(const FirmwareStep& step);
    void PacketWritten(int packets);
    void PacketAnswered(const FirmwareStep& step);
    void Failed(const FirmwareStep& step);

    std::shared_ptr<FirmwareUpdate> update_;
    int packetsShown_ = 0;
};
