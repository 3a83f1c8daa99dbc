// Windows-only parts of the host program. Qt's Windows platform plugin already registers the
// window class, handles per-monitor DPI changes and initialises OLE for drag-and-drop; what is
// left is the console, COM and the title bar theme.
#include "runner/win32_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

namespace velk::runner {

namespace {

constexpr DWORD kImmersiveDarkMode = 20;
constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kLightThemeValue = L"AppsUseLightTheme";

// Whether this process owes COM a matching CoUninitialize; S_FALSE, for a thread already
// initialised, counts as success and owes one too.
bool g_comInitialised = false;

void openConsole()
{
    if (!::AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

void applyTitleBarTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                          RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return; // the system's default title bar stays
    // The registry value is 1 for light apps and 0 for dark ones, so the attribute is its inverse.
    const BOOL dark = light == 0;
    ::DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

// Reapplies the theme when Windows reports a colorization change to this one window; messages for
// other windows are ignored.
class ColorizationFilter : public QAbstractNativeEventFilter {
public:
    explicit ColorizationFilter(HWND window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg && msg->hwnd == m_window && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
            applyTitleBarTheme(m_window);
        // False lets Qt go on handling the message, which is only observed here.
        return false;
    }

private:
    HWND m_window;
};

} // namespace

void prepareWindowsProcess()
{
    // Started from a terminal, the process joins that console; a new one is opened only when there
    // is none to join and a debugger is attached.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        openConsole();
    g_comInitialised = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

// Call on the thread that ran prepareWindowsProcess(), since COM initialisation is counted per
// thread.
void finishWindowsProcess()
{
    if (g_comInitialised)
        ::CoUninitialize();
}

void followTitleBarTheme(QWidget* window)
{
    // winId() creates the native window if there is none yet, so the theme can be set before the
    // window is shown.
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    applyTitleBarTheme(handle);
    QCoreApplication::instance()->installNativeEventFilter(new ColorizationFilter(handle));
}

} // namespace velk::runner
