// DirectInput's keyboard and mouse on the headless host: the engine's set-up chain, the live key
// array, relative mouse movement, and foreground devices failing in the background.
#include <gtest/gtest.h>

#include "platform/dinput/dinput.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

// Drives DirectInput devices by queueing events on a headless host and checking what the devices
// report. SetUp installs the host before it makes the window and the DirectInput object, and Open
// then takes a device through the set-up steps to the point where it can be read. Queued focus
// changes are pumped through the window layer before the tests look at their effect, because
// whether a foreground device works depends on the window's focus. The window procedure leaves
// every message to the default handling.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class DirectInputDevices : public ::testing::Test {
  protected:
    host::HeadlessHost* headless = nullptr;
    HWND window = nullptr;
    IDirectInput7* directInput = nullptr;
    // Only its address is used, as a module handle that is not null.
    char instance = 0;

    void SetUp() override {
        auto created = std::make_unique<host::HeadlessHost>();
        // The pointer is taken before the move, since InstallHost becomes the owner and created is
        // null afterwards. The fixture must not delete it.
        headless = created.get();
        host::InstallHost(std::move(created));
        // Each test registers the same class name, and Win32 refuses a name that is already
        // registered, so the window state is reset first.
        win32_internal::ResetWindowManager();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "Tesmar";
        ASSERT_NE(RegisterClassA(&wc), 0);
        window =
            CreateWindowExA(0, "Tesmar", "", WS_SYSMENU, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        ASSERT_EQ(DirectInputCreateA(reinterpret_cast<HINSTANCE>(&instance), 0x0700, &directInput, nullptr),
                  DI_OK);
    }
    void TearDown() override {
        if (directInput != nullptr) {
            directInput->Release();
        }
    }

    // The order matters: DirectInput wants the data format set before Acquire, and the cooperative
    // level cannot be changed while a device is acquired. The caller owns the returned device and
    // must release it.
    IDirectInputDevice7* Open(REFGUID guid, const DIDATAFORMAT& format, DWORD flags) {
        IDirectInputDevice7* device = nullptr;
        EXPECT_EQ(directInput->CreateDevice(guid, &device, nullptr), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window, flags), DI_OK);
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    // Only queues the event. Focus events have no key and leave it at 0.
    void Give(host::EventType type, int key = 0) {
        host::Event event;
        event.type = type;
        event.key = key;
        headless->QueueEvent(event);
    }
};

TEST_F(DirectInputDevices, KeyboardReadsTheLiveStateAndFailsInTheBackgroundWhenForeground) {
    IDirectInputDevice7* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard, 0x16);
    Give(host::EventType::KeyDown, DIK_ESCAPE);
    Give(host::EventType::KeyDown, DIK_RCONTROL);
    BYTE keys[256];
    // Nothing is pumped before this read, so the read itself has to take in the two queued key
    // presses.
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_ESCAPE], 0x80);
    EXPECT_EQ(keys[DIK_RCONTROL], 0x80);
    EXPECT_EQ(keys[DIK_Q], 0);
    // The buffer size has to match the data format; a short buffer is refused, not partly filled.
    EXPECT_EQ(keyboard->GetDeviceState(16, keys), DIERR_INVALIDPARAM);

    Give(host::EventType::FocusLost);
    win32_internal::PumpHostEvents();
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    // Trying again does not help while the focus is elsewhere; the device can be acquired only
    // after FocusGained has been pumped.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);

    // The engine's fall-back chain: a background device works without the focus.
    IDirectInputDevice7* background = Open(GUID_SysKeyboard, c_dfDIKeyboard, 0x0A);
    Give(host::EventType::KeyDown, DIK_SPACE);
    ASSERT_EQ(background->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);

    Give(host::EventType::FocusGained);
    win32_internal::PumpHostEvents();
    // The focus coming back is followed by a new Acquire before the device is read again.
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    keyboard->Release();
    background->Release();
}

TEST_F(DirectInputDevices, MouseReportsMovementWheelAndPressesSinceTheLastRead) {
    IDirectInputDevice7* mouse = Open(GUID_SysMouse, c_dfDIMouse, 0x06);
    host::Event event;
    event.type = host::EventType::MouseMove;
    // The events carry positions, while the device reports movement. Starting from 0, 0 the steps
    // are 10 + 5 = 15 across and 20 - 2 = 18 down.
    event.x = 10, event.y = 20;
    headless->QueueEvent(event);
    event.x = 15, event.y = 18;
    headless->QueueEvent(event);
    event = {};
    event.type = host::EventType::MouseWheel;
    event.wheel = -120;
    headless->QueueEvent(event);
    event = {};
    event.type = host::EventType::MouseButtonDown;
    event.button = 1;
    headless->QueueEvent(event);
    // The event is reused without a reset, so the release names the same button 1 as the press.
    event.type = host::EventType::MouseButtonUp;
    headless->QueueEvent(event);
    win32_internal::PumpHostEvents();

    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 15);
    EXPECT_EQ(state.lY, 18);
    EXPECT_EQ(state.lZ, -120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);  // clicked between the reads
    // Reading uses up the movement, the wheel and the remembered click, so a second read with no
    // new events finds zeros.
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[1], 0);
    mouse->Release();
}

TEST_F(DirectInputDevices, RefusesWhatDoesNotExistAndFailsWhenTold) {
    IDirectInputDevice7* device = nullptr;
    const GUID joystick = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(directInput->CreateDevice(joystick, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(directInput->CreateDevice(GUID_SysMouse, &device, nullptr), DI_OK);
    // The mouse refuses the keyboard's data format, and the right one can still be set afterwards.
    EXPECT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
    // Foreground and background exclude each other, so asking for both is an error.
    EXPECT_EQ(device->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE),
              DIERR_INVALIDPARAM);
    DIMOUSESTATE state{};
    EXPECT_EQ(device->SetDataFormat(&c_dfDIMouse), DI_OK);
    // The format is set but Acquire was not called, which is enough to make the read fail.
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    device->Release();

    host::HeadlessConfig config;
    config.faults = {{"DirectInputCreate", 1, static_cast<int32_t>(0x80004005), 1}};
    // The fault belongs to the new host's configuration, so it cannot touch the DirectInput object
    // that SetUp made. The creation must return the configured code unchanged and leave the
    // pointer null.
    host::InstallHost(std::make_unique<host::HeadlessHost>(config));
    IDirectInput7* failed = nullptr;
    EXPECT_EQ(DirectInputCreateA(reinterpret_cast<HINSTANCE>(&instance), 0x0700, &failed, nullptr),
              static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(failed, nullptr);
}

}  // namespace
