#!/usr/bin/env bash
# Checks a Windows executable's import table: it may import only DLLs that
# every Windows from Vista has, and none of the functions that came after
# Vista which the toolchain's runtime or our own code might reach for. Wine
# resolves DLLs a real Windows does not have (zlib1.dll, libstdc++-6.dll),
# so a test run under Wine cannot catch this.
#   check-imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: check-imports.sh OBJDUMP PROGRAM.exe" >&2; exit 2; }
objdump=$1
program=$2

allowed_dlls="KERNEL32.DLL USER32.DLL GDI32.DLL COMCTL32.DLL COMDLG32.DLL SHELL32.DLL ADVAPI32.DLL
  VERSION.DLL IPHLPAPI.DLL WS2_32.DLL MSVCRT.DLL OLE32.DLL SHLWAPI.DLL UXTHEME.DLL DWMAPI.DLL"

# Functions of the system DLLs above that Vista lacks (Windows 7 and later).
newer_than_vista="
  GetSystemTimePreciseAsFileTime CreateFile2 SetThreadDescription GetThreadDescription
  WaitOnAddress WakeByAddressAll WakeByAddressSingle TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  GetCurrentProcessorNumberEx GetLogicalProcessorInformationEx GetActiveProcessorCount
  GetMaximumProcessorCount SetThreadGroupAffinity GetThreadGroupAffinity PowerCreateRequest
  PowerSetRequest PowerClearRequest GetDpiForWindow GetDpiForSystem SetProcessDpiAwarenessContext
  SetThreadDpiAwarenessContext AdjustWindowRectExForDpi GetSystemMetricsForDpi EnableNonClientDpiScaling
  SystemParametersInfoForDpi ChangeWindowMessageFilterEx RegisterTouchWindow GetPointerInfo
  GetDisplayConfigBufferSizes QueryDisplayConfig SetProcessMitigationPolicy GetFileInformationByName
  PathCchCombine PathCchAppend CreateRemoteThreadEx InitializeSynchronizationBarrier
  EnterSynchronizationBarrier DeleteSynchronizationBarrier GetOverlappedResultEx
  CopyFile2 GetTickCount64Ex ResolveLocaleName GetSystemFirmwareTable
"

dump=$("$objdump" -p "$program") || { echo "$program: cannot read its headers" >&2; exit 1; }
grep -q "file format pei-i386" <<<"$dump" || { echo "$program: not a 32-bit PE executable" >&2; exit 1; }

status=0
while read -r dll; do
  upper=$(tr '[:lower:]' '[:upper:]' <<<"$dll")
  if ! tr -s ' \n' '\n' <<<"$allowed_dlls" | grep -qx "$upper"; then
    echo "$program imports $dll, which is not a system DLL of every Windows from Vista" >&2
    status=1
  fi
done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")

# Import entries read "<address> <hint> <name>" under each DLL's name.
imported=$(awk '/DLL Name:/ {inside=1; next}
               inside && /^[[:space:]]*$/ {inside=0}
               inside && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}' <<<"$dump")
for name in $newer_than_vista; do
  if grep -qx "$name" <<<"$imported"; then
    echo "$program imports $name, which Windows Vista does not have" >&2
    status=1
  fi
done
[ -n "$imported" ] || { echo "$program: no imported functions found; cannot check" >&2; exit 1; }
exit "$status"
