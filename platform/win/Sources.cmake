# The Win32 implementations of the interfaces, included by platform/ on
# Windows in place of qt/ and linux/.
target_sources(lumaren_platform PRIVATE
  Paths.h
  win/Paths.cpp
  win/WideText.h
  win/WideText.cpp
)
target_link_libraries(lumaren_platform PUBLIC shell32)
