// The progress window of the kit's long work (reading a long list, exports,
// print previews): modal, with a cancel button, shown only once the work has
// taken a moment.
#pragma once

#include <QCoreApplication>
#include <QProgressDialog>

#include <memory>

namespace kit::detail {

// maximum 0: a busy indicator without a known end.
inline std::unique_ptr<QProgressDialog> progressWindow(QWidget* parent, const QString& label, int maximum,
                                                       int showAfterMs = 300)
{
    auto d = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, maximum, parent);
    d->setWindowTitle(QStringLiteral("请稍候"));
    d->setWindowModality(Qt::ApplicationModal);
    d->setMinimumDuration(showAfterMs);
    return d;
}

// Moves the window on and lets it paint and take the cancel click; false
// once the operator has cancelled.
inline bool stepProgress(QProgressDialog& d, int value)
{
    d.setValue(value);
    QCoreApplication::processEvents();
    return !d.wasCanceled();
}

}  // namespace kit::detail
