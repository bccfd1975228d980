// The editor's read and write failures, carrying the cause that the file
// layer's status gives.
#pragma once

#include "file_layer.h"
#include "metadata_editor.h"

namespace wmeditor {

// `failure` (WMED_E_CANNOT_READ or WMED_E_WRITE) with the status's cause.
inline HRESULT FailureFrom(HRESULT failure, IoStatus status) {
    switch (status) {
    case IoStatus::AccessDenied: return WMED_WITH_CAUSE(failure, WMED_CAUSE_ACCESS_DENIED);
    case IoStatus::NotPermitted: return WMED_WITH_CAUSE(failure, WMED_CAUSE_NOT_PERMITTED);
    case IoStatus::ReadOnly: return WMED_WITH_CAUSE(failure, WMED_CAUSE_READ_ONLY);
    case IoStatus::InUse: return WMED_WITH_CAUSE(failure, WMED_CAUSE_IN_USE);
    case IoStatus::NoSpace: return WMED_WITH_CAUSE(failure, WMED_CAUSE_DISK_FULL);
    case IoStatus::DeviceError: return WMED_WITH_CAUSE(failure, WMED_CAUSE_DEVICE_ERROR);
    default: return failure;
    }
}

} // namespace wmeditor
