// MessageBoxA: the Windows type word becomes the host's buttons, icon and default button, and the
// host's answer the Windows ID code.
//
// The box is modal the Windows way: while the host waits for its answer, the thread's messages are
// dispatched to their windows (paint, activation, focus), except input, which goes to the box; a
// WM_QUIT closes the box and is posted again for the loop outside. The headless host answers at once.
#include "platform/win32/message_box.h"

#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"

namespace {

host::BoxButtons ButtonsOfType(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return host::BoxButtons::OkCancel;
        case MB_ABORTRETRYIGNORE:
            return host::BoxButtons::AbortRetryIgnore;
        case MB_YESNOCANCEL:
            return host::BoxButtons::YesNoCancel;
        case MB_YESNO:
            return host::BoxButtons::YesNo;
        case MB_RETRYCANCEL:
            return host::BoxButtons::RetryCancel;
        default:
            return host::BoxButtons::Ok;
    }
}

host::BoxIcon IconOfType(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return host::BoxIcon::Error;
        case MB_ICONQUESTION:
            return host::BoxIcon::Question;
        case MB_ICONWARNING:
            return host::BoxIcon::Warning;
        case MB_ICONINFORMATION:
            return host::BoxIcon::Information;
        default:
            return host::BoxIcon::None;
    }
}

int IdOfAnswer(host::BoxAnswer answer) {
    switch (answer) {
        case host::BoxAnswer::Ok:
            return IDOK;
        case host::BoxAnswer::Cancel:
            return IDCANCEL;
        case host::BoxAnswer::Abort:
            return IDABORT;
        case host::BoxAnswer::Retry:
            return IDRETRY;
        case host::BoxAnswer::Ignore:
            return IDIGNORE;
        case host::BoxAnswer::Yes:
            return IDYES;
        case host::BoxAnswer::No:
            return IDNO;
    }
    return 0;
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    host::Host& host = host::CurrentHost();
    if (host.InjectedFailure("MessageBoxA")) {
        return 0;
    }
    host::BoxRequest request;
    // Windows captions a box without a caption "Error".
    request.caption = caption != nullptr ? caption : "Error";
    request.text = text != nullptr ? text : "";
    request.buttons = ButtonsOfType(type);
    request.icon = IconOfType(type);
    request.defaultButton = static_cast<int>((type & 0xF00) >> 8);
    return IdOfAnswer(host.ShowModalBox(request, win32_internal::PumpWhileModal));
}
