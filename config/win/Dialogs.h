#pragma once
// The settings dialog and the about box on Windows: Win32 dialogs from the
// templates in Dialogs.rc, shown modally over the main window.

#include <functional>

#include <windows.h>

namespace lumaren {

// The main window's redraw, which the settings dialog asks for when the font
// or the colours change; empty once the window is gone.
void SetSettingsRedraw(std::function<void()> updateDisplay);

// The settings dialog: every change goes into Prefs at once; it is closed
// with its close button.
void ShowSettingsDialog(HWND owner);
bool SettingsDialogVisible();
// Fills the open dialog's controls from Prefs again (a parameter-set
// message arrived while it is open).
void RefreshSettingsDialog();
// The open settings dialog, nullptr when it is closed.
HWND SettingsDialogHandle();

void ShowAboutBox(HWND owner);

// The maker's web page, opened by the about box's link.
inline constexpr wchar_t CON_MakerWebAddress[] = L"https://www.tivora.example/";

}  // namespace lumaren
