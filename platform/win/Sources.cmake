# The Win32 implementations of the interfaces, included by platform/ on
# Windows in place of qt/ and linux/.
target_sources(lumaren_platform PRIVATE
  win/WideText.h
  win/WideText.cpp
  Paths.h
  win/Paths.cpp
  ExecutionState.h
  win/ExecutionState.cpp
  Locale.h
  win/Locale.cpp
  MessageBox.h
  win/MessageBox.cpp
  VersionInfo.h
  win/VersionInfo.cpp
  MachineInfo.h
  win/MachineInfo.cpp
  AdapterSource.h
  win/WinAdapterSource.h
  win/WinAdapterSource.cpp
  win/MessageWindow.h
  win/MessageWindow.cpp
  ThreadTimer.h
  ThreadTimerBase.h
  ThreadTimerBase.cpp
  win/WinThreadTimer.h
  win/WinThreadTimer.cpp
  UDPServer.h
  UDPServerBase.h
  UDPServerBase.cpp
  win/WinUDPServer.h
  win/WinUDPServer.cpp
  SingleInstance.h
  win/SingleInstance.cpp
  FormWindow.h
  win/WinFormWindow.h
  win/WinFormWindow.cpp
  TextCanvas.h
  win/WinBitmap.h
  win/WinBitmap.cpp
  win/WinTextCanvas.h
  win/WinTextCanvas.cpp
  CrashReporter.h
  win/CrashReporter.cpp
  CrashReport.h
  CrashReport.cpp
  CrashReporterBase.h
  CrashReporterBase.cpp
  win/CrashReportWin.h
  win/CrashReportWin.cpp
)
target_link_libraries(lumaren_platform PUBLIC shell32 user32 gdi32 comctl32 advapi32 version iphlpapi ws2_32)

# The program file's identity and manifest, from the one place the identity
# is written (the top-level project). Every executable that reads its own
# version links this object library.
string(REPLACE "." "," LUMAREN_FILE_VERSION_COMMAS "${LUMAREN_FILE_VERSION}")
string(REPLACE "." "," LUMAREN_PRODUCT_VERSION_COMMAS "${LUMAREN_PRODUCT_VERSION}")
set(LUMAREN_MANIFEST_FILE ${CMAKE_BINARY_DIR}/generated/Lumaren.manifest)
configure_file(win/Lumaren.manifest.in ${LUMAREN_MANIFEST_FILE} @ONLY)
configure_file(win/Lumaren.rc.in ${CMAKE_BINARY_DIR}/generated/Lumaren.rc @ONLY)
add_library(lumaren_resources OBJECT ${CMAKE_BINARY_DIR}/generated/Lumaren.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/Lumaren.rc PROPERTIES
  OBJECT_DEPENDS ${LUMAREN_MANIFEST_FILE})
